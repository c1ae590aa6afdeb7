// What a decoder finds: annotations with their span of counter ticks, a class
// of their decoder's own and a value, from which the fixed texts of -a and the
// bands are made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

struct ANNOTATION {
  std::uint64_t w64Start;  // counter ticks since the first sample
  std::uint64_t w64End;    // ticks, not before w64Start
  DWORD dwValue;           // data word, address, or parity bit
  BYTE bClass;             // index in its decoder's classes (DECODER_DESCRIPTOR::aClasses)
  BYTE bBits;              // width of dwValue in bits (data and addresses)
  BYTE bRead;              // I2C address: 1 for a read, 0 for a write
  BYTE bStyle = 0;         // how the text shows dwValue: its decoder's format option (0: the default)
};

// Upper-case hex, as many digits as nBits need (at least one).
void AppendHex(DWORD dwValue, int nBits, std::string& strText);
// A character that a text may show as it is.
inline bool IsPrintable(DWORD dwValue) { return dwValue >= 0x20 && dwValue <= 0x7E; }

// The annotations of one decoder, in the order of their starts.
typedef std::vector<ANNOTATION> ANNOTATIONS;
