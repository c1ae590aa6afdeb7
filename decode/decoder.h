// One decoder as -P and the window's Decode ask for it, in sigrok-cli's
// words: "uart:rx=TXD:baudrate=9600". The text is read first, its lines are
// found in the capture later, then the decoder runs on the change list.
#pragma once

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "decode/annotation.h"
#include "decode/changes.h"
#include "decode/i2c.h"
#include "decode/spi.h"
#include "decode/uart.h"

enum DECODER_KIND : BYTE { DK_UART, DK_SPI, DK_I2C, DK_FOREIGN };

struct DECODER_LINE {
  std::string strRole;  // "rx", "clk", "sda", ...
  std::string strLine;  // as given: a number or a line name
  int* pnBit;           // where its bit number goes, in the settings below; null for libsigrokdecode's
  int nBit = -1;        // its bit number once resolved
};

class CDecoderRequest {
 public:
  CDecoderRequest() = default;
  CDecoderRequest(const CDecoderRequest& other) { *this = other; }
  CDecoderRequest& operator=(const CDecoderRequest& other);

  // Reads the decoder option string; false and one line saying what is wrong
  // and what is valid. A decoder that is not ours is kept as DK_FOREIGN with
  // its lines and options as given.
  bool Parse(const char* pszText, std::string& strError);
  // Finds the lines by number (0..15) or by name (apszNames: the capture's
  // name of each bit); wShown: the lines that change, whose names the
  // message lists. False and one line when a line is not there.
  bool ResolveLines(const char* const apszNames[16], WORD wShown, std::string& strError);
  // Runs one of ours over the whole list, the annotations in the order of
  // their starts. A UART without a baud rate finds
  // it first; strNote then says which rate. False and one line when it
  // cannot be found.
  bool Run(const CChangeList& changes, ANNOTATIONS& aOut, std::string& strNote, std::string& strError);

  std::string m_strText;   // the decoder option string as given
  std::string m_strId;     // "uart", "spi", "i2c" or another decoder's id
  BYTE m_bKind = DK_UART;  // DECODER_KIND
  std::vector<DECODER_LINE> m_aLines;  // the lines given, in the order given
  std::vector<std::pair<std::string, std::string>> m_aOptions;  // every option=value, as given
  UART_SETTINGS m_uart;
  SPI_SETTINGS m_spi;
  I2C_SETTINGS m_i2c;
  std::vector<std::string> m_astrForeign;  // libsigrokdecode's annotations' "class\ttext", set by Run
  std::atomic<int>* m_pnPerMille = nullptr;  // where Run tells libsigrokdecode's progress; not copied
  const std::atomic<bool>* m_pbCancel = nullptr;  // set: Run stops libsigrokdecode's sending; not copied

 private:
  bool ParseOption(const std::string& strName, const std::string& strValue, std::string& strError);
  int* LineTarget(const std::string& strRole);
  void RepointLines();
};

// "uart, spi, i2c": the decoders of our own, for messages.
const char* OwnDecoderNames();

struct DECODED;
class CCaptureFile;


// Finds the requests' lines in the capture (names as the capture has them
// now) and runs them all on its change list: one DECODED each, named by
// NameDecoded. astrNotes gets what the decoders found out (a baud rate).
// False and one line when a line is not there or a decoder cannot run.
bool DecodeCapture(const CCaptureFile& cf, std::vector<CDecoderRequest>& aRequests, std::vector<DECODED>& aDecoded,
                   std::vector<std::string>& astrNotes, std::string& strError);
