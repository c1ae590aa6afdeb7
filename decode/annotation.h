// What a decoder finds: annotations with their span of counter ticks, a fixed
// class and a value, from which the fixed texts of -a and the bands are made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

enum ANNOTATION_CLASS : BYTE {
  AC_UART_START,
  AC_UART_DATA,
  AC_UART_PARITY,
  AC_UART_STOP,
  AC_UART_FRAMING_ERROR,
  AC_UART_PARITY_ERROR,
  AC_UART_BREAK,
  AC_SPI_MOSI,
  AC_SPI_MISO,
  AC_I2C_START,
  AC_I2C_REPEATED_START,
  AC_I2C_ADDRESS,
  AC_I2C_DATA,
  AC_I2C_ACK,
  AC_I2C_NACK,
  AC_I2C_STOP,
  AC_FOREIGN,  // libsigrokdecode's: its class and text kept beside (DECODED::astrTexts)
  AC_COUNT
};

struct ANNOTATION {
  std::uint64_t w64Start;  // counter ticks since the first sample
  std::uint64_t w64End;    // ticks, not before w64Start
  DWORD dwValue;           // data word, address, or parity bit
  BYTE bClass;             // ANNOTATION_CLASS
  BYTE bBits;              // width of dwValue in bits (data and addresses)
  BYTE bRead;              // I2C address: 1 for a read, 0 for a write
};

// The class as -a writes it: "start", "data", "error", "mosi", "address", ...
const char* AnnotationClassName(BYTE bClass);
// Errors and breaks: drawn in their own colour.
bool AnnotationIsError(BYTE bClass);
// The fixed text of -a: "53\tS", "50 W", "framing error", ...
void AnnotationText(const ANNOTATION& ann, std::string& strText);
// The text a band's box shows: the character for printable UART data, else as -a without the TAB part.
void AnnotationShortText(const ANNOTATION& ann, std::string& strText);

// The annotations of one decoder, in the order of their starts.
typedef std::vector<ANNOTATION> ANNOTATIONS;
