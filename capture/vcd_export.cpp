// Writing a capture as a value change dump: the shown lines as one-bit wires,
// their changes in nanoseconds after sample 0.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <ctime>
#include <string>
#include <strings.h>
#include <vector>

#include "capture/capturefile.h"
#include "capture/parts.h"
#include "platform/replacefile.h"
#include "capture/vcd.h"
#include "timearith/decimal.h"

#ifndef SIGTRACE_VERSION
#define SIGTRACE_VERSION "unknown"
#endif

namespace {

// The dump's time unit, 10^-nDigits s: 1 ns for every counter a .DAT holds
// (as always), else the coarsest of 100 ps down to 1 fs that is at least as
// fine as the capture's tick (1 ps for a 10^12 Hz capture), 1 fs at the
// finest.
struct DUMP_UNIT {
  int nDigits;                // decimals of a second
  std::uint64_t w64PerSecond; // 10^nDigits
  const char* pszTimescale;   // as $timescale writes it
};

DUMP_UNIT DumpUnit(std::uint64_t w64Frequency)
{
  static const DUMP_UNIT s_aUnits[] = {
      {10, 10000000000u, "100 ps"},   {11, 100000000000u, "10 ps"},   {12, 1000000000000u, "1 ps"},
      {13, 10000000000000u, "100 fs"}, {14, 100000000000000u, "10 fs"}, {15, 1000000000000000u, "1 fs"},
  };
  if (w64Frequency <= DAT_MAX_FREQUENCY) return {9, 1000000000u, "1 ns"};
  for (const DUMP_UNIT& unit : s_aUnits)
    if (w64Frequency <= unit.w64PerSecond) return unit;
  return s_aUnits[std::size(s_aUnits) - 1];
}

// A dump's time: round(ticks * 10^nDigits / f) units, halves rounding up, as
// whole seconds and the units of the rest (the product of 48-bit ticks and
// 10^9 leaves 64 bits), exact for every 48-bit tick count.
struct DUMP_TIME {
  std::uint64_t w64Seconds;
  std::uint64_t w64Units;  // below the unit's w64PerSecond
  friend bool operator==(const DUMP_TIME& a, const DUMP_TIME& b) = default;
};

// Computes the times of one dump, the frequency's divisions made once.
class CDumpTimes {
 public:
  CDumpTimes(std::uint64_t w64Frequency, const DUMP_UNIT& unit)
      : m_w64Frequency(w64Frequency), m_unit(unit), m_seconds(w64Frequency),
        m_units(w64Frequency <= DAT_MAX_FREQUENCY ? 2 * w64Frequency : 1)
  {
  }

  DUMP_TIME Time(std::uint64_t w64Ticks) const
  {
    DUMP_TIME t;
    t.w64Seconds = m_seconds.Divide(w64Ticks);
    const std::uint64_t w64Rest = w64Ticks - t.w64Seconds * m_w64Frequency;
    // Below 2^32 Hz in nanoseconds no product leaves 64 bits; else 128 bits
    // hold 2 * rest * 10^15.
    t.w64Units = m_w64Frequency <= DAT_MAX_FREQUENCY
                     ? m_units.Divide(2 * w64Rest * m_unit.w64PerSecond + m_w64Frequency)
                     : static_cast<std::uint64_t>((static_cast<UINT128>(w64Rest) * 2 * m_unit.w64PerSecond + m_w64Frequency) /
                                                  (static_cast<UINT128>(m_w64Frequency) * 2));
    if (t.w64Units == m_unit.w64PerSecond) {
      ++t.w64Seconds;
      t.w64Units = 0;
    }
    return t;
  }

  // The time's digits at p (up to 36 and DECIMAL_STORE_BYTES past them
  // stored); returns their end.
  char* Write(char* p, const DUMP_TIME& t) const
  {
    if (t.w64Seconds == 0) return WriteDecimal(p, t.w64Units);
    p = WriteDecimal(p, t.w64Seconds);
    if (m_unit.nDigits == 9) return WritePadded9(p, static_cast<std::uint32_t>(t.w64Units));
    std::uint64_t w64Units = t.w64Units;
    for (int i = m_unit.nDigits - 1; i >= 0; --i) {
      p[i] = static_cast<char>('0' + w64Units % 10);
      w64Units /= 10;
    }
    return p + m_unit.nDigits;
  }

 private:
  std::uint64_t m_w64Frequency;  // Hz, above 0
  DUMP_UNIT m_unit;
  CReciprocal m_seconds;         // divides by f
  CReciprocal m_units;           // divides by 2 f, below 2^32 Hz
};

// The line's name with what a dump's reference cannot hold written as '_'.
std::string VariableName(const char* pszName, int nBit)
{
  std::string strName;
  for (const char* p = pszName; *p != '\0'; ++p) {
    const unsigned char ch = static_cast<unsigned char>(*p);
    strName += ch < 0x80 && (std::isalnum(ch) || ch == '_') ? static_cast<char>(ch) : '_';
  }
  if (strName.empty()) {
    strName = std::to_string(nBit);
    strName.insert(strName.begin(), 'D');
  }
  return strName;
}

int BitOf(WORD wMask)
{
  int nBit = 0;
  while ((wMask >> nBit) != 1) ++nBit;
  return nBit;
}

}  // namespace

namespace {

// Most bytes a sample's text takes: '#', 20 digits of seconds, 15 of
// the unit and LF, then a level, a code and LF for each of 16 lines; and
// what its copies of whole words may store past its end.
constexpr std::size_t SAMPLE_BYTES = 37 + 3 * LINE_COUNT;
constexpr std::size_t SAMPLE_SLACK = DECIMAL_STORE_BYTES;
// From this many samples on, the changes are written in parts side by side
// (capture/parts.h), of PART_SAMPLES samples each (about 0.4 MB of dump).
constexpr std::int64_t PARALLEL_SAMPLES = 1 << 17;
constexpr std::int64_t PART_SAMPLES = 1 << 15;

// The changes of a dump: the text of the samples from sample 1 on, by any
// range of them.
class CDumpChanges {
 public:
  CDumpChanges(const CCaptureFile& cf, const DUMP_UNIT& unit)
      : m_aSamples(cf.m_aSamples), m_nSamples(cf.getNoOfInfoLines()), m_times(cf.getFrequency(), unit),
        m_pwUnknown(cf.hasUnknown() ? cf.m_awUnknown.data() : nullptr),
        m_pwHighZ(cf.m_awHighZ.empty() ? nullptr : cf.m_awHighZ.data())
  {
    for (int j = 0; j < cf.getNoOfLines(); ++j) {
      const WORD wMask = cf.getLineMask(j);
      m_wShown = static_cast<WORD>(m_wShown | wMask);
      m_anColumn[BitOf(wMask)] = j;
      // Shown line j is written with the identifier code '!' + j.
      for (int nLevel = 0; nLevel < 4; ++nLevel) {
        const char achText[4] = {"01xz"[nLevel], static_cast<char>('!' + j), '\n', '\0'};
        std::memcpy(&m_aadwLevelText[j][nLevel], achText, 4);
      }
    }
    m_w64First = Raw(0) >> 16;
  }

  // "#0", $dumpvars with the first levels and its $end, at p (room for
  // SAMPLE_BYTES + SAMPLE_SLACK); returns the end.
  char* PutFirst(char* p) const
  {
    static constexpr char DUMPVARS[] = "#0\n$dumpvars\n";
    std::memcpy(p, DUMPVARS, sizeof DUMPVARS - 1);
    p += sizeof DUMPVARS - 1;
    p = PutLevels(p, Lines(Raw(0)), Unknown(0), HighZ(0), 0xFFFF);
    std::memcpy(p, "$end\n", 5);
    return p + 5;
  }

  // The text of the samples iFrom (from 1) to iTo - 1 at p, with room made
  // by fnRoom(p, nBytes) (which returns where to go on) before each sample;
  // returns the text's end. Stops at a sample whose time is before the one
  // before it: its index goes to iBack, else left as it was.
  template <class FN_ROOM>
  char* PutSamples(std::int64_t iFrom, std::int64_t iTo, char* p, FN_ROOM fnRoom, std::int64_t& iBack) const
  {
    WORD wPrevious = Lines(Raw(iFrom - 1));
    WORD wPreviousUnknown = Unknown(iFrom - 1);
    WORD wPreviousHighZ = HighZ(iFrom - 1);
    std::uint64_t w64PreviousTicks = Ticks(Raw(iFrom - 1));  // of the sample before
    DUMP_TIME written = WrittenBefore(iFrom);                 // the last time written
    for (std::int64_t i = iFrom; i < iTo; ++i) {
      const std::uint64_t w64Raw = Raw(i);
      const std::uint64_t w64Ticks = Ticks(w64Raw);
      // A dump's times only go forward; the table export shows such a capture as it is.
      if (w64Ticks < w64PreviousTicks) {
        iBack = i;
        return p;
      }
      w64PreviousTicks = w64Ticks;
      const WORD wLevels = Lines(w64Raw);
      const WORD wUnknown = Unknown(i);
      const WORD wHighZ = HighZ(i);
      const bool bLast = i + 1 == m_nSamples;
      const WORD wChanged = static_cast<WORD>((wLevels ^ wPrevious) | (wUnknown ^ wPreviousUnknown) | (wHighZ ^ wPreviousHighZ));
      if (wChanged == 0 && !bLast) continue;
      p = fnRoom(p, SAMPLE_BYTES + SAMPLE_SLACK);
      // The last sample's time also ends the span, changed or not.
      const DUMP_TIME time = m_times.Time(w64Ticks);
      if (!(time == written)) {
        *p++ = '#';
        p = m_times.Write(p, time);
        *p++ = '\n';
        written = time;
      }
      p = PutLevels(p, wLevels, wUnknown, wHighZ, wChanged);
      wPrevious = wLevels;
      wPreviousUnknown = wUnknown;
      wPreviousHighZ = wHighZ;
    }
    return p;
  }

 private:
  const SAMPLE* m_aSamples;
  std::int64_t m_nSamples;
  CDumpTimes m_times;
  std::uint64_t m_w64First = 0;  // ticks of sample 0
  WORD m_wShown = 0;             // bits of the shown lines
  int m_anColumn[LINE_COUNT] = {};  // shown line of bit b
  // "0!\n", "1!\n", "x!\n", "z!\n" ... of each shown line, a byte to spare
  std::uint32_t m_aadwLevelText[LINE_COUNT][4] = {};
  const WORD* m_pwUnknown;  // the capture's unknown lines a sample, null without any
  const WORD* m_pwHighZ;    // of them those in high impedance, null without any

  std::uint64_t Raw(std::int64_t i) const
  {
    std::uint64_t w64Raw;  // the port word in bits 0..15, the ticks above
    std::memcpy(&w64Raw, &m_aSamples[i], sizeof w64Raw);
    return w64Raw;
  }
  // After sample 0.
  std::uint64_t Ticks(std::uint64_t w64Raw) const { return ((w64Raw >> 16) - m_w64First) & WORD48::MASK; }
  static WORD Lines(std::uint64_t w64Raw) { return static_cast<WORD>(w64Raw ^ 0x8000); }
  WORD Unknown(std::int64_t i) const { return m_pwUnknown != nullptr ? m_pwUnknown[i] : 0; }
  WORD HighZ(std::int64_t i) const { return m_pwHighZ != nullptr ? m_pwHighZ[i] : 0; }
  bool SameState(std::int64_t i, std::int64_t j) const
  {
    return Lines(Raw(i)) == Lines(Raw(j)) && Unknown(i) == Unknown(j) && HighZ(i) == HighZ(j);
  }

  // The lines of wWhich: 0 or 1, x for an unknown level, z for high impedance.
  char* PutLevels(char* p, WORD wLevels, WORD wUnknown, WORD wHighZ, WORD wWhich) const
  {
    for (unsigned w = wWhich & m_wShown; w != 0; w &= w - 1) {
      const int nBit = __builtin_ctz(w);
      const unsigned nText = ((wUnknown >> nBit) & 1) != 0 ? 2 + ((wHighZ >> nBit) & 1) : (wLevels >> nBit) & 1;
      std::memcpy(p, &m_aadwLevelText[m_anColumn[nBit]][nText], 4);
      p += 3;
    }
    return p;
  }

  // What the samples before sample i leave as the last time written, as far
  // as the samples from i on can tell (the time of the last sample before i
  // in which a line changes, 0 without one): where it is before the time of
  // sample i - 1, any time before that one tells them the same, as times
  // only go forward. Found by a walk back through the samples of that time.
  DUMP_TIME WrittenBefore(std::int64_t i) const
  {
    if (i <= 1) return DUMP_TIME{0, 0};
    const DUMP_TIME last = m_times.Time(Ticks(Raw(i - 1)));
    for (std::int64_t j = i - 1; j >= 1; --j) {
      const std::uint64_t w64Raw = Raw(j);
      const DUMP_TIME time = m_times.Time(Ticks(w64Raw));
      if (!(time == last)) return time;
      if (!SameState(j, j - 1)) return time;
    }
    return DUMP_TIME{0, 0};
  }
};

// The dump, handed out as fnPut(pData, nBytes): in reused blocks, or for a
// large capture in parts made side by side; false with a reason as
// VcdFromCapture.
template <class FN_PUT>
bool PutVcd(const CCaptureFile& cf, const char* pszDate, FN_PUT fnPut, std::string* pstrReason)
{
  // Neither the constructor nor load lets a frequency of 0 through.
  if (cf.getFrequency() == 0) {
    if (pstrReason != nullptr) *pstrReason = "frequency is 0";
    return false;
  }
  const int nLines = cf.getNoOfLines();
  // Shown line j is written with the identifier code '!' + j.
  std::string strHead = "$date ";
  strHead += pszDate;
  const DUMP_UNIT unit = DumpUnit(cf.getFrequency());
  strHead += " $end\n$version SIGTRACE " SIGTRACE_VERSION " $end\n$timescale ";
  strHead += unit.pszTimescale;
  strHead += " $end\n";
  strHead += "$scope module sigtrace $end\n";
  std::vector<std::string> astrNames;  // written so far: a tool shows each name once
  for (int j = 0; j < nLines; ++j) {
    const std::string strBase = VariableName(cf.getLineName(j), BitOf(cf.getLineMask(j)));
    std::string strName = strBase;
    for (int nNumber = 2; std::find(astrNames.begin(), astrNames.end(), strName) != astrNames.end(); ++nNumber) {
      // Appended, not prepended to the number's temporary: GCC 12 takes the
      // prepending insert for an overlapping copy (-Wrestrict).
      const std::string strSuffix = std::string(1, '_').append(std::to_string(nNumber));
      strName = strBase.substr(0, MAX_NAME_LEN - strSuffix.size()) + strSuffix;
    }
    astrNames.push_back(strName);
    strHead += "$var wire 1 ";
    strHead += static_cast<char>('!' + j);
    strHead += ' ';
    strHead += strName;
    strHead += " $end\n";
  }
  strHead += "$upscope $end\n$enddefinitions $end\n";

  const std::int64_t nSamples = cf.getNoOfInfoLines();
  if (nSamples == 0) {
    fnPut(strHead.data(), strHead.size());
    return true;
  }
  const CDumpChanges changes(cf, unit);
  std::int64_t iBack = -1;  // the first sample whose time goes back
  const auto Refuse = [pstrReason](std::int64_t i) {
    if (pstrReason != nullptr) *pstrReason = CCaptureFile::timeBackText(i);
    return false;
  };
  if (nSamples >= PARALLEL_SAMPLES) {
    strHead.resize(strHead.size() + SAMPLE_BYTES + SAMPLE_SLACK);
    strHead.resize(static_cast<std::size_t>(changes.PutFirst(strHead.data() + strHead.size() - SAMPLE_BYTES - SAMPLE_SLACK) -
                                            strHead.data()));
    fnPut(strHead.data(), strHead.size());
    const std::int64_t nParts = (nSamples - 1 + PART_SAMPLES - 1) / PART_SAMPLES;
    std::vector<std::int64_t> aiBack(static_cast<std::size_t>(nParts), -1);  // each part's iBack
    const bool bWritten = PutPartsInOrder(
        nParts,
        [&](std::int64_t nPart, CPartText& text) {
          const std::int64_t iFrom = 1 + nPart * PART_SAMPLES;
          std::int64_t& iPartBack = aiBack[static_cast<std::size_t>(nPart)];
          text.End(changes.PutSamples(
              iFrom, std::min(iFrom + PART_SAMPLES, nSamples), text.Begin(),
              [&text](char* p, std::size_t nBytes) { return text.Room(p, nBytes); }, iPartBack));
          return iPartBack < 0;
        },
        fnPut, cf.m_pLoadProgress);
    if (bWritten) return true;
    const auto itBack = std::find_if(aiBack.begin(), aiBack.end(), [](std::int64_t i) { return i >= 0; });
    if (itBack != aiBack.end()) return Refuse(*itBack);
    if (pstrReason != nullptr) *pstrReason = WRITE_STOPPED;  // the capture's progress asked to stop
    return false;
  }

  fnPut(strHead.data(), strHead.size());
  constexpr std::size_t BLOCK_BYTES = 64 * 1024;
  // Left uninitialised: only what the dump filled goes out.
  const std::unique_ptr<char[]> pBlock(new char[BLOCK_BYTES]);
  char* const achBlock = pBlock.get();
  char* p = changes.PutFirst(achBlock);
  p = changes.PutSamples(
      1, nSamples, p,
      [&](char* pAt, std::size_t nBytes) {
        if (static_cast<std::size_t>(pAt - achBlock) + nBytes <= BLOCK_BYTES) return pAt;
        fnPut(achBlock, static_cast<std::size_t>(pAt - achBlock));
        return achBlock;
      },
      iBack);
  if (iBack >= 0) return Refuse(iBack);
  fnPut(achBlock, static_cast<std::size_t>(p - achBlock));
  return true;
}

}  // namespace

bool VcdFromCapture(const CCaptureFile& cf, const char* pszDate, std::string& strVcd, std::string* pstrReason)
{
  strVcd.clear();
  // A time and a change or two per sample: few allocations for the whole dump.
  strVcd.reserve(512 + 16 * static_cast<std::size_t>(cf.getNoOfInfoLines()));
  return PutVcd(cf, pszDate, [&strVcd](const char* pData, std::size_t nBytes) { strVcd.append(pData, nBytes); },
                pstrReason);
}

bool HasVcdExtension(const char* pszName)
{
  const std::size_t nLen = std::char_traits<char>::length(pszName);
  return nLen >= 4 && strcasecmp(pszName + nLen - 4, ".VCD") == 0;
}

bool CCaptureFile::exportVcdTo(std::FILE* pStream, std::string* pstrReason) const
{
  const auto Refuse = [pstrReason](const std::string& strReason) {
    if (pstrReason != nullptr) *pstrReason = strReason;
    return false;
  };
  if (getFrequency() == 0) return Refuse("frequency is 0");
  char achDate[64] = "";
  const std::time_t tNow = std::time(nullptr);
  std::tm tmNow{};
  if (localtime_r(&tNow, &tmNow) != nullptr) std::strftime(achDate, sizeof achDate, "%a %b %d %H:%M:%S %Y", &tmNow);
  std::string strReason;
  bool bWritten = true;
  if (!PutVcd(*this, achDate,
              [pStream, &bWritten](const char* pData, std::size_t nBytes) {
                bWritten = bWritten && std::fwrite(pData, 1, nBytes, pStream) == nBytes;
              },
              &strReason))
    return Refuse(strReason);
  if (!bWritten || std::fflush(pStream) != 0) return Refuse(std::strerror(errno));
  LoadProgressAt(m_pLoadProgress, 1, 1);
  return true;
}

bool CCaptureFile::exportVcd(const char* pFilename, std::string* pstrReason) const
{
  const auto Refuse = [pstrReason](const std::string& strReason) {
    if (pstrReason != nullptr) *pstrReason = strReason;
    return false;
  };
  if (pFilename == nullptr) return Refuse("no file name");
  // Refused before a file is made, as the times that go back below.
  if (getFrequency() == 0) return Refuse("frequency is 0");

  char achDate[64] = "";
  const std::time_t tNow = std::time(nullptr);
  std::tm tmNow{};
  if (localtime_r(&tNow, &tmNow) != nullptr) std::strftime(achDate, sizeof achDate, "%a %b %d %H:%M:%S %Y", &tmNow);
  CReplaceFile file(pFilename);
  if (!file.IsOpen()) return Refuse(file.Reason());
  // Times that go back are found while writing: the destructor removes the
  // temporary file then.
  std::string strReason;
  if (!PutVcd(*this, achDate, [&file](const char* pData, std::size_t nBytes) { file.Write(pData, nBytes); }, &strReason))
    return Refuse(strReason);
  LoadProgressAt(m_pLoadProgress, 1, 1);
  // The dump can be made again from the capture, so no waiting for the disk.
  if (!file.Commit(false)) return Refuse(file.Reason());
  return true;
}
