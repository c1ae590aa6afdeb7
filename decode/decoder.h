// One decoder as -P and the window's Decode ask for it, in sigrok-cli's
// words: "uart:rx=TXD:baudrate=9600". The text is read once into the
// decoder's descriptor, its lines and its options' values; its lines are found
// in the capture later, then its factory runs it on the change list.
#pragma once

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "decode/annotation.h"
#include "decode/changes.h"
#include "decode/descriptor.h"

struct DECODER_LINE {
  std::string strRole;  // "rx", "clk", "sda", ...
  std::string strLine;  // as given: a number or a line name
  int nBit = -1;        // its bit number once resolved
};

// A decoder stacked on the one below it (sigrok-cli's -P<below>,<stacked>):
// it decodes the output of that decoder, not lines.
struct STACKED_DECODER {
  std::string strId;  // libsigrokdecode's id: "eeprom24xx"
  std::vector<std::pair<std::string, std::string>> aOptions;  // every option=value, as given
};

// One of our decoder's options as given, read.
struct DECODER_VALUE {
  std::size_t nOption;  // index in its descriptor's aOptions
  long lValue;          // as ReadOptionValue reads it
};

class CDecoderRequest {
 public:
  // Reads the decoder option string; false and one line saying what is wrong
  // and what is valid. A decoder that is not ours keeps its lines and
  // options as given, for libsigrokdecode's descriptor.
  bool Parse(const char* pszText, std::string& strError);
  // Finds the lines by number (0..15) or by name (apszNames: the capture's
  // name of each bit); wShown: the lines that change, whose names the
  // message lists. False and one line when a line is not there.
  bool ResolveLines(const char* const apszNames[16], WORD wShown, std::string& strError);
  // Runs the decoder over the whole list, the annotations in the order of
  // their starts; strNote says what it found out (a UART's rate). False and
  // one line when it cannot run.
  bool Run(const CChangeList& changes, ANNOTATIONS& aOut, std::string& strNote, std::string& strError);

  // Whether the decoder is one of ours (else libsigrokdecode's).
  bool IsOurs() const { return m_pDescriptor->pszId[0] != '\0'; }
  // The id that names its annotations: the top of a stack's, else the decoder's.
  // A name the user gave the band (-B) names it instead.
  const std::string& ShownId() const { return !m_strName.empty() ? m_strName : m_aStack.empty() ? m_strId : m_aStack.back().strId; }
  // The bit of the line given for the role, once resolved; -1 when none was given.
  int LineBit(const char* pszRole) const;
  // The value of one of our decoder's options: the last one given, else its default.
  long Value(const char* pszOption) const;
  // Whether Parse's or ResolveLines' last refusal was of a number beyond its
  // range (an option's value, a line number above 15), not of malformed text.
  bool RefusedOutOfRange() const { return m_bOutOfRange; }

  const DECODER_DESCRIPTOR* m_pDescriptor = nullptr;  // set by Parse
  std::string m_strId;     // "uart", "spi", "i2c" or another decoder's id
  std::string m_strName;   // the band's name the user gave (-B's bus), else empty; ShownId
  std::vector<DECODER_LINE> m_aLines;  // the lines given, in the order given
  std::vector<DECODER_VALUE> m_aValues;  // our decoder's options, in the order given
  std::vector<std::pair<std::string, std::string>> m_aOptions;  // every option=value, as given
  std::vector<STACKED_DECODER> m_aStack;  // the decoders stacked on it, lowest first; a stack runs in libsigrokdecode
  std::vector<std::string> m_astrForeign;  // libsigrokdecode's annotations' "class\ttext", set by Run
  std::string m_strWarning;  // a doubt about Run's result (a rate guessed), set by Run
  // Set by Run (a failure): the decoder made no progress for a while and was
  // stopped, as a stop asked stops it; what it found until then is kept.
  bool m_bNoProgress = false;
  std::atomic<int>* m_pnPerMille = nullptr;  // where Run tells the progress, or null
  const std::atomic<bool>* m_pbCancel = nullptr;  // set: Run stops (a failure); or null
  void (*m_pfnTell)(void* pContext, const std::string& strLine) = nullptr;  // where Run says at once what a long run will take; or null
  void* m_pTellContext = nullptr;
  void (*m_pfnDrain)(void* pContext, DECODE_RUN& run) = nullptr;  // where Run hands its annotations over as found; or null
  void* m_pDrainContext = nullptr;

 private:
  bool m_bOutOfRange = false;  // set by Parse and ResolveLines; RefusedOutOfRange
  bool ParseOption(const std::string& strName, const std::string& strValue, std::string& strError);
  bool ParseStacked(const std::string& strText, std::string& strError);
  bool CheckLines(std::string& strError) const;
};

// "NAME=<line>,<line>...", as -B and View, Group take it: the bus decoder's
// request for those lines (d0 the first), its band named NAME; false and one
// line when the text is none.
bool ParseBus(const std::string& strText, CDecoderRequest& request, std::string& strError);
