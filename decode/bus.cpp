/*
 * Reads up to 16 lines as one binary number and emits an annotation for each stretch of time in
 * which that number stays the same. RunBus maps the bits to lines, feeds the changes through
 * CBusStretches and closes the last stretch with Finish. CheckBus rejects a gap in the roles,
 * which RunBus would take for the end of the bus. ValueText turns the number into text.
 */
#include "decode/bus.h"

#include <cstdio>
#include <string>

#include "decode/decoder.h"

namespace {

enum BUS_FORMAT : long { BF_HEX, BF_DEC, BF_CHAR };

const OPTION_WORD s_aFormats[] = {{"hex", BF_HEX}, {"dec", BF_DEC}, {"char", BF_CHAR}};

const DECODER_LINE_ROLE s_aLines[] = {
    {"d0", LN_REQUIRED},  {"d1", LN_OPTIONAL},  {"d2", LN_OPTIONAL},  {"d3", LN_OPTIONAL},
    {"d4", LN_OPTIONAL},  {"d5", LN_OPTIONAL},  {"d6", LN_OPTIONAL},  {"d7", LN_OPTIONAL},
    {"d8", LN_OPTIONAL},  {"d9", LN_OPTIONAL},  {"d10", LN_OPTIONAL}, {"d11", LN_OPTIONAL},
    {"d12", LN_OPTIONAL}, {"d13", LN_OPTIONAL}, {"d14", LN_OPTIONAL}, {"d15", LN_OPTIONAL},
};
const DECODER_OPTION s_aOptions[] = {
    {"format", "", "hex", "hex, dec or char", 1, 0, s_aFormats},
};
const ANNOTATION_KIND s_aClasses[] = {{"value", AR_FRAME, 0}};

// The value in the format its annotation carries in bRead.
void ValueText(const ANNOTATION& ann, bool, std::string& strText)
{
  if (ann.bRead == BF_DEC) {
    strText += std::to_string(ann.dwValue);
  } else if (ann.bRead == BF_CHAR && ann.dwValue >= 0x20 && ann.dwValue < 0x7F) {
    strText += static_cast<char>(ann.dwValue);
  } else {
    // Unprintable values in the char format end up here too: with 8 bits, 0x41 shows as A but 0x0A
    // as 0A.
    AppendHex(ann.dwValue, ann.bBits, strText);
  }
}

// Each stretch of one value, from the change that set it to the next one's.
class CBusStretches {
 public:
  // Keeps a pointer and a reference, not copies: anBit and aOut must outlive the object.
  CBusStretches(const int* anBit, int nBits, BYTE bFormat, ANNOTATIONS& aOut)
      : m_anBit(anBit), m_nBits(nBits), m_bFormat(bFormat), m_aOut(aOut)
  {
  }
  void Feed(const CHANGE* pChanges, std::size_t nChanges)
  {
    for (std::size_t i = 0; i < nChanges; ++i) {
      const DWORD dw = ValueOf(pChanges[i].Lines());
      // Changes on lines outside the bus leave the value as it was and must not cut the stretch.
      // The open stretch lives in members, so it continues across calls of Feed.
      if (m_bOpen && dw == m_dwValue) continue;
      if (m_bOpen) m_aOut.push_back({m_w64Start, pChanges[i].Tick(), m_dwValue, 0, static_cast<BYTE>(m_nBits), m_bFormat});
      m_w64Start = pChanges[i].Tick();
      m_dwValue = dw;
      m_bOpen = true;
    }
  }
  // The last stretch, up to the capture's end.
  void Finish(std::uint64_t w64EndTick)
  {
    // A last stretch without any length is dropped.
    if (m_bOpen && w64EndTick > m_w64Start)
      m_aOut.push_back({m_w64Start, w64EndTick, m_dwValue, 0, static_cast<BYTE>(m_nBits), m_bFormat});
  }

 private:
  DWORD ValueOf(WORD wLines) const
  {
    DWORD dw = 0;
    // With d0 on bit 3 and d1 on bit 5, wLines 0x20 gives the value 2.
    for (int k = 0; k < m_nBits; ++k)
      if (wLines & (1u << m_anBit[k])) dw |= DWORD{1} << k;
    return dw;
  }

  const int* m_anBit;  // the line of each bit, d0 first
  int m_nBits;
  BYTE m_bFormat;
  ANNOTATIONS& m_aOut;
  std::uint64_t m_w64Start = 0;  // of the open stretch
  DWORD m_dwValue = 0;           // its value
  bool m_bOpen = false;
};

bool RunBus(const CDecoderRequest& request, DECODE_RUN& run)
{
  int anBit[16];
  int nBits = 0;
  for (int k = 0; k < 16; ++k) {
    const std::string strRole = "d" + std::to_string(k);
    const int nBit = request.LineBit(strRole.c_str());
    if (nBit < 0) break;  // the bus's bits are d0 on, without a gap
    anBit[nBits++] = nBit;
  }
  CBusStretches stretches(anBit, nBits, static_cast<BYTE>(request.Value("format")), run.aOut);
  if (!FeedInChunks(stretches, run)) return false;
  stretches.Finish(run.changes.EndTick());
  return true;
}

// The bus's lines are d0, d1, ... without a gap.
bool CheckBus(const CDecoderRequest& request, std::string& strError)
{
  // With d0 and d2 given, the missing d1 sets bGap and d2 is then refused. A request without any
  // of these lines passes here.
  bool bGap = false;
  for (int k = 0; k < 16; ++k) {
    bool bGiven = false;
    const std::string strRole = "d" + std::to_string(k);
    for (const DECODER_LINE& line : request.m_aLines) bGiven = bGiven || line.strRole == strRole;
    if (bGiven && bGap) {
      strError = "decoder bus: " + strRole + " is given, but not every line below it; give d0, d1, ... in order";
      return false;
    }
    bGap = bGap || !bGiven;
  }
  return true;
}

}  // namespace

const DECODER_DESCRIPTOR g_descBus = {"bus", s_aLines, s_aOptions, s_aClasses, ValueText, RunBus, CheckBus, true};

std::string BusText(const CDecoderRequest& request)
{
  if (request.m_strId != "bus" || request.m_strName.empty()) return std::string();
  std::string str = request.m_strName + "=";
  for (std::size_t i = 0; i < request.m_aLines.size(); ++i) str += (i > 0 ? "," : "") + request.m_aLines[i].strLine;
  return str;
}
