// Writing a capture as a value change dump: the shown lines as one-bit wires,
// their changes in nanoseconds after sample 0.
#include <algorithm>
#include <charconv>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <string>
#include <strings.h>
#include <vector>

#include "capture/capturefile.h"
#include "platform/replacefile.h"
#include "capture/vcd.h"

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

// Appends round(w64Ticks * 10^unit.nDigits / w64Frequency) in decimal, halves
// rounding up. The whole seconds and the units of the rest are computed
// apart, so the number is exact for every 48-bit tick count.
void AppendTime(std::string& str, std::uint64_t w64Ticks, std::uint64_t w64Frequency, const DUMP_UNIT& unit)
{
  std::uint64_t w64Seconds = w64Ticks / w64Frequency;
  const std::uint64_t w64Rest = w64Ticks % w64Frequency;
  // Below 2^32 Hz in nanoseconds no product leaves 64 bits; else 128 bits
  // hold 2 * rest * 10^15.
  std::uint64_t w64Units =
      w64Frequency <= DAT_MAX_FREQUENCY
          ? (2 * w64Rest * unit.w64PerSecond + w64Frequency) / (2 * w64Frequency)
          : static_cast<std::uint64_t>((static_cast<UINT128>(w64Rest) * 2 * unit.w64PerSecond + w64Frequency) /
                                       (static_cast<UINT128>(w64Frequency) * 2));
  if (w64Units == unit.w64PerSecond) {
    ++w64Seconds;
    w64Units = 0;
  }
  // A million times in a long dump: no formatted printing.
  char achText[48];
  char* pEnd;
  if (w64Seconds == 0) {
    pEnd = std::to_chars(achText, achText + sizeof achText, w64Units).ptr;
  } else {
    pEnd = std::to_chars(achText, achText + sizeof achText - unit.nDigits, w64Seconds).ptr;
    for (int i = unit.nDigits - 1; i >= 0; --i) {
      pEnd[i] = static_cast<char>('0' + w64Units % 10);
      w64Units /= 10;
    }
    pEnd += unit.nDigits;
  }
  str.append(achText, static_cast<std::size_t>(pEnd - achText));
}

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

bool VcdFromCapture(const CCaptureFile& cf, const char* pszDate, std::string& strVcd, std::string* pstrReason)
{
  // Neither the constructor nor load lets a frequency of 0 through.
  if (cf.getFrequency() == 0) {
    if (pstrReason != nullptr) *pstrReason = "frequency is 0";
    return false;
  }
  const int nLines = cf.getNoOfLines();
  // Shown line j is written with the identifier code '!' + j.
  strVcd = "$date ";
  strVcd += pszDate;
  const DUMP_UNIT unit = DumpUnit(cf.getFrequency());
  strVcd += " $end\n$version SIGTRACE " SIGTRACE_VERSION " $end\n$timescale ";
  strVcd += unit.pszTimescale;
  strVcd += " $end\n";
  strVcd += "$scope module sigtrace $end\n";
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
    strVcd += "$var wire 1 ";
    strVcd += static_cast<char>('!' + j);
    strVcd += ' ';
    strVcd += strName;
    strVcd += " $end\n";
  }
  strVcd += "$upscope $end\n$enddefinitions $end\n";

  const std::int64_t nSamples = cf.getNoOfInfoLines();
  if (nSamples == 0) return true;
  // A time and a change or two per sample: one allocation for the whole dump.
  strVcd.reserve(strVcd.size() + 16 * static_cast<std::size_t>(nSamples) + 64 * static_cast<std::size_t>(nLines));
  const auto AppendLevels = [&](WORD wLevels, WORD wWhich) {
    for (int j = 0; j < nLines; ++j) {
      const WORD wMask = cf.getLineMask(j);
      if ((wWhich & wMask) == 0) continue;
      strVcd += (wLevels & wMask) != 0 ? '1' : '0';
      strVcd += static_cast<char>('!' + j);
      strVcd += '\n';
    }
  };
  const WORD48 ttFirst = cf.getFirstTime();
  WORD wPrevious = CCaptureFile::getLines(cf.getSample(0));
  strVcd += "#0\n$dumpvars\n";
  AppendLevels(wPrevious, 0xFFFF);
  strVcd += "$end\n";

  std::uint64_t w64PreviousTicks = 0;  // after sample 0, of the last sample written
  std::string strTime;
  std::string strWritten = "0";  // the last time written
  for (std::int64_t i = 1; i < nSamples; ++i) {
    const SAMPLE& s = cf.getSample(i);
    const std::uint64_t w64Ticks = (CCaptureFile::getTime(s) - ttFirst).AsNative();
    // A dump's times only go forward; the table export shows such a capture as it is.
    if (w64Ticks < w64PreviousTicks) {
      if (pstrReason != nullptr) *pstrReason = "sample " + std::to_string(i) + "'s time is before the one before it";
      return false;
    }
    w64PreviousTicks = w64Ticks;
    const WORD wLevels = CCaptureFile::getLines(s);
    const bool bLast = i + 1 == nSamples;
    if (wLevels == wPrevious && !bLast) continue;
    strTime.clear();
    AppendTime(strTime, w64Ticks, cf.getFrequency(), unit);
    // The last sample's time also ends the span, changed or not.
    if (strTime != strWritten) {
      strVcd += '#';
      strVcd += strTime;
      strVcd += '\n';
      strWritten = strTime;
    }
    AppendLevels(wLevels, static_cast<WORD>(wLevels ^ wPrevious));
    wPrevious = wLevels;
  }
  return true;
}

bool HasVcdExtension(const char* pszName)
{
  const std::size_t nLen = std::char_traits<char>::length(pszName);
  return nLen >= 4 && strcasecmp(pszName + nLen - 4, ".VCD") == 0;
}

bool CCaptureFile::exportVcd(const char* pFilename, std::string* pstrReason) const
{
  const auto Refuse = [pstrReason](const std::string& strReason) {
    if (pstrReason != nullptr) *pstrReason = strReason;
    return false;
  };
  if (pFilename == nullptr) return Refuse("no file name");

  char achDate[64] = "";
  const std::time_t tNow = std::time(nullptr);
  std::tm tmNow{};
  if (localtime_r(&tNow, &tmNow) != nullptr) std::strftime(achDate, sizeof achDate, "%a %b %d %H:%M:%S %Y", &tmNow);
  std::string strVcd;
  std::string strReason;
  if (!VcdFromCapture(*this, achDate, strVcd, &strReason)) return Refuse(strReason);

  CReplaceFile file(pFilename);
  if (!file.IsOpen()) return Refuse(file.Reason());
  file.Write(strVcd.data(), strVcd.size());
  // The dump can be made again from the capture, so no waiting for the disk.
  if (!file.Commit(false)) return Refuse(file.Reason());
  return true;
}
