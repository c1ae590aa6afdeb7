// The writers of the text table and of the value change dump as they were
// before they were made fast, kept word for word as the reference that the
// fast writers must match byte for byte (export_identity_test.cpp).
#include "tests/capture/export_reference.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "capture/capturefile.h"
#include "platform/codepage.h"
#include "platform/sysassert.h"
#include "timearith/duration.h"

namespace {

// Longest data row: 16 cells of up to 20 digits, each with its TAB or CR LF.
constexpr std::size_t ROW_BYTES = LINE_COUNT * 21 + 1;

// A cell's text with its TAB is copied as CELL_COPY bytes whatever its
// length, one move of the processor's; the bytes past its end are overwritten
// by what follows or lie beyond the row. Longer texts (above 10^14 us, three
// years) take a second copy of the rest of their CELL_BYTES.
constexpr std::size_t CELL_COPY = 16;
constexpr std::size_t CELL_BYTES = 24;
static_assert(CELL_BYTES >= 21, "2^64 - 1 has 20 digits, and the TAB follows");

// The table, handed out block by block as fnPut(pData, nBytes): a block of
// BLOCK_BYTES is reused, so that the export touches 64 KiB of fresh memory
// (each new page costs a fault) instead of the whole table's 330 KiB, for
// six writes.
template <class FN_PUT>
void PutTable(const CCaptureFile& cf, FN_PUT fnPut)
{
  constexpr std::size_t BLOCK_BYTES = 64 * 1024;
  static_assert(BLOCK_BYTES >= LINE_COUNT * (MAX_NAME_LEN + 2) + ROW_BYTES + CELL_BYTES, "the header and a row fit");
  // Left uninitialised: only what the table filled goes out.
  const std::unique_ptr<char[]> pBlock(new char[BLOCK_BYTES]);
  char* const achBlock = pBlock.get();
  char* p = achBlock;

  const int nLines = cf.getNoOfLines();
  WORD awMask[LINE_COUNT] = {};  // mask of shown line j, 0 past the shown lines
  WORD wShown = 0;               // masks of all shown lines
  for (int j = 0; j < nLines; ++j) {
    awMask[j] = cf.getLineMask(j);
    wShown = static_cast<WORD>(wShown | awMask[j]);
    // A TAB, CR or LF in a name would add columns or rows to the table: every
    // control character goes out as a space (the capture keeps the name).
    // Code page 437 goes out as UTF-8.
    const std::string strName = Utf8FromCp437(cf.getLineName(j));
    for (const char ch : strName) {
      const unsigned char b = static_cast<unsigned char>(ch);
      *p++ = b < 0x20 || b == 0x7F ? ' ' : ch;
    }
    if (j + 1 < nLines) {
      *p++ = '\t';
    } else {
      *p++ = '\r';
      *p++ = '\n';
    }
  }

  const std::int64_t nSamples = cf.m_nSamples;
  const SAMPLE* const aSamples = cf.m_aSamples;
  if (nSamples > 0) {
    const WORD48 t0 = CCaptureFile::getTime(aSamples[0]);
    WORD wPrevious = CCaptureFile::getLines(aSamples[0]);
    // Two tenths of a second: 2 * f / 10 rounded down is f / 5, free of
    // overflow; at 2^48 * 5 Hz and more it is beyond every tick difference.
    const std::uint64_t w64Window = cf.m_w64Frequency / 5;

    // The cells of a row take the time text of the sample that filled them;
    // a sample's text is made once however many cells it fills.
    constexpr int EMPTY = LINE_COUNT;  // index of the empty text
    char aachTime[LINE_COUNT + 1][CELL_BYTES] = {};  // texts of the row's samples with their TAB, then the empty one
    std::size_t anTimeLen[LINE_COUNT + 1] = {};      // their lengths with the TAB
    aachTime[EMPTY][0] = '\t';
    anTimeLen[EMPTY] = 1;
    int anCellTime[LINE_COUNT];  // text index of line j's cell
    std::int64_t i = 1;
    while (i < nSamples) {
      for (int& nTime : anCellTime) nTime = EMPTY;
      int nTimes = 0;
      WORD wFilled = 0;  // lines whose cell holds a time
      const WORD48 ttStart = CCaptureFile::getTime(aSamples[i]);
      // A row always takes its first sample, so a window of 0 ticks (below
      // 5 Hz) still makes progress.
      for (bool bFirst = true; i < nSamples && (bFirst || (CCaptureFile::getTime(aSamples[i]) - ttStart).AsNative() < w64Window);
           bFirst = false) {
        const WORD wCurrent = CCaptureFile::getLines(aSamples[i]);
        const WORD wChanged = static_cast<WORD>((wPrevious ^ wCurrent) & wShown);
        if ((wChanged & wFilled) != 0) break;  // a second change: the sample starts the next row
        if (wChanged != 0) {
          const WORD64 w64Micros = MicrosFromTicks(CCaptureFile::getTime(aSamples[i]) - t0, cf.m_w64Frequency);
          char* const pEnd = std::to_chars(aachTime[nTimes], aachTime[nTimes] + CELL_BYTES, w64Micros.AsNative()).ptr;
          *pEnd = '\t';
          anTimeLen[nTimes] = static_cast<std::size_t>(pEnd + 1 - aachTime[nTimes]);
          // Masks instead of a branch per line: which lines change is as good
          // as random, and mispredicted branches would cost more than the
          // whole row's text.
          for (int j = 0; j < LINE_COUNT; ++j) {
            const int nTake = -static_cast<int>((wChanged & awMask[j]) != 0);  // all ones or 0
            anCellTime[j] = (nTimes & nTake) | (anCellTime[j] & ~nTake);
          }
          ++nTimes;
          wFilled = static_cast<WORD>(wFilled | wChanged);
        }
        wPrevious = wCurrent;
        ++i;
      }

      if (nLines == 0) continue;  // no line changes: rows without cells
      if (static_cast<std::size_t>(p - achBlock) + ROW_BYTES + CELL_BYTES > BLOCK_BYTES) {
        fnPut(achBlock, static_cast<std::size_t>(p - achBlock));
        p = achBlock;
      }
      // Each cell with its TAB; the last TAB becomes the line break, which
      // Linux has no text mode for, so CR LF is written by hand.
      for (int j = 0; j < nLines; ++j) {
        const int nTime = anCellTime[j];
        std::memcpy(p, aachTime[nTime], CELL_COPY);
        if (anTimeLen[nTime] > CELL_COPY) std::memcpy(p + CELL_COPY, aachTime[nTime] + CELL_COPY, CELL_BYTES - CELL_COPY);
        p += anTimeLen[nTime];
      }
      p[-1] = '\r';
      *p++ = '\n';
    }
  }
  if (p != achBlock) fnPut(achBlock, static_cast<std::size_t>(p - achBlock));
}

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

std::string ReferenceAsciiText(const CCaptureFile& cf)
{
  std::string strText;
  PutTable(cf, [&strText](const char* pData, std::size_t nBytes) { strText.append(pData, nBytes); });
  return strText;
}

bool ReferenceVcdFromCapture(const CCaptureFile& cf, const char* pszDate, const char* pszVersion, std::string& strVcd,
                             std::string* pstrReason)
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
  strVcd += " $end\n$version SIGTRACE ";
  strVcd += pszVersion;
  strVcd += " $end\n$timescale ";
  strVcd += unit.pszTimescale;
  strVcd += " $end\n";
  strVcd += "$scope module sigtrace $end\n";
  std::vector<std::string> astrNames;  // written so far: a tool shows each name once
  for (int j = 0; j < nLines; ++j) {
    const std::string strBase = VariableName(cf.getLineName(j), BitOf(cf.getLineMask(j)));
    std::string strName = strBase;
    for (int nNumber = 2; std::find(astrNames.begin(), astrNames.end(), strName) != astrNames.end(); ++nNumber) {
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

