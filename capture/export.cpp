// The text export: a tab-separated table of change times in microseconds (or
// the unit -u asks for) from sample 0, one column per shown line, CR LF line
// ends.
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "capture/capturefile.h"
#include "capture/export.h"
#include "platform/codepage.h"
#include "capture/parts.h"
#include "platform/replacefile.h"
#include "platform/sysassert.h"
#include "timearith/decimal.h"
#include "timearith/duration.h"

namespace {

// Longest data row: 16 cells of up to 20 digits, each with its TAB or CR LF.
constexpr std::size_t ROW_BYTES = LINE_COUNT * 21 + 1;
// A row is written with copies of 16 and 24 bytes whatever the lengths: the
// bytes past its end are overwritten by what follows or lie beyond the row.
constexpr std::size_t ROW_SLACK = 24;
constexpr char TABS[LINE_COUNT + 1] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
static_assert(sizeof TABS == LINE_COUNT + 1, "a TAB per line");

// The rows of the table, one at a time: which samples a row takes, and its
// text. One per run of rows: the table, or one of its parts.
class CRows {
 public:
  CRows(const CCaptureFile& cf, std::uint64_t w64UnitsPerSecond)
      : m_aSamples(cf.m_aSamples),
        m_nSamples(cf.m_nSamples),
        m_nLines(cf.getNoOfLines()),
        m_w64Frequency(cf.m_w64Frequency),
        m_w64First(CCaptureFile::getTime(cf.m_aSamples[0]).AsNative()),
        // Two tenths of a second: 2 * f / 10 rounded down is f / 5, free of
        // overflow; at 2^48 * 5 Hz and more it is beyond every tick difference.
        m_w64Window(cf.m_w64Frequency / 5),
        m_micros(m_w64Frequency),
        m_w64UnitsPerSecond(w64UnitsPerSecond)
  {
    for (int j = 0; j < m_nLines; ++j) {
      const WORD wMask = cf.getLineMask(j);
      m_wShown = static_cast<WORD>(m_wShown | wMask);
      m_anColumn[__builtin_ctz(wMask)] = j;
    }
  }

  // Appends the row that starts at sample i (from 1, below m_nSamples) at p,
  // which has room for ROW_BYTES + ROW_SLACK; returns the next row's first
  // sample.
  std::int64_t PutRow(std::int64_t i, char*& p)
  {
    WORD wPrevious = Lines(Raw(i - 1));
    WORD wFilled = 0;  // lines whose cell holds a time
    int nTimes = 0;
    const std::uint64_t w64Start = Ticks(Raw(i));
    // A row always takes its first sample, so a window of 0 ticks (below
    // 5 Hz) still makes progress.
    bool bFirst = true;
    for (; i < m_nSamples; ++i) {
      const std::uint64_t w64Raw = Raw(i);
      if (!bFirst && ((Ticks(w64Raw) - w64Start) & WORD48::MASK) >= m_w64Window) break;
      bFirst = false;
      const WORD wCurrent = Lines(w64Raw);
      const WORD wChanged = static_cast<WORD>((wPrevious ^ wCurrent) & m_wShown);
      if ((wChanged & wFilled) != 0) break;  // a second change: the sample starts the next row
      if (wChanged != 0) {
        char* const pText = m_aachTime[nTimes];
        char* const pEnd = WriteDecimal(pText, Micros((Ticks(w64Raw) - m_w64First) & WORD48::MASK));
        *pEnd = '\t';
        m_anTimeLen[nTimes] = static_cast<std::size_t>(pEnd + 1 - pText);
        for (unsigned w = wChanged; w != 0; w &= w - 1) m_anCellTime[__builtin_ctz(w)] = nTimes;
        ++nTimes;
      }
      wFilled = static_cast<WORD>(wFilled | wChanged);
      wPrevious = wCurrent;
    }
    if (m_nLines > 0) PutText(wFilled, p);  // without a line that changes: rows without cells
    return i;
  }

  // Where the row that starts at sample i ends, as PutRow finds it:
  // the next row's first sample. Both ends of a row in one test, a branch
  // the processor mispredicts once a row instead of twice.
  std::int64_t RowEnd(std::int64_t i) const
  {
    WORD wPrevious = Lines(Raw(i));
    const std::uint64_t w64Start = Ticks(Raw(i));
    WORD wFilled = static_cast<WORD>((Lines(Raw(i - 1)) ^ wPrevious) & m_wShown);
    for (++i; i < m_nSamples; ++i) {
      const std::uint64_t w64Raw = Raw(i);
      const WORD wCurrent = Lines(w64Raw);
      const WORD wChanged = static_cast<WORD>((wPrevious ^ wCurrent) & m_wShown);
      const bool bLate = ((Ticks(w64Raw) - w64Start) & WORD48::MASK) >= m_w64Window;
      if (bLate | ((wChanged & wFilled) != 0)) break;
      wFilled = static_cast<WORD>(wFilled | wChanged);
      wPrevious = wCurrent;
    }
    return i;
  }

  // The rows that begin at sample iFrom (a row's first) and after, before
  // sample iTo, at p with room made in text; returns the text's end.
  char* PutRows(std::int64_t iFrom, std::int64_t iTo, char* p, CPartText& text)
  {
    for (std::int64_t i = iFrom; i < iTo;) {
      p = text.Room(p, ROW_BYTES + ROW_SLACK);
      i = PutRow(i, p);
    }
    return p;
  }

 private:
  const SAMPLE* m_aSamples;
  std::int64_t m_nSamples;
  int m_nLines;                  // shown lines, the table's columns
  std::uint64_t m_w64Frequency;  // Hz, above 0
  std::uint64_t m_w64First;      // ticks of sample 0
  std::uint64_t m_w64Window;     // ticks of the 0.2 s that a row spans at most
  CReciprocal m_micros;          // divides by the frequency
  std::uint64_t m_w64UnitsPerSecond;  // of the table's times: 10^6 for microseconds
  WORD m_wShown = 0;             // bits of the shown lines
  int m_anColumn[LINE_COUNT] = {};  // column of the shown line of bit b
  // The texts of the row's samples with their TABs, and their lengths; a
  // sample's text is made once however many cells it fills.
  char m_aachTime[LINE_COUNT][ROW_SLACK + 8] = {};
  std::size_t m_anTimeLen[LINE_COUNT] = {};
  int m_anCellTime[LINE_COUNT] = {};  // text index of the cell of bit b, where the row fills it

  std::uint64_t Raw(std::int64_t i) const
  {
    std::uint64_t w64Raw;  // the port word in bits 0..15, the ticks above
    std::memcpy(&w64Raw, &m_aSamples[i], sizeof w64Raw);
    return w64Raw;
  }
  static std::uint64_t Ticks(std::uint64_t w64Raw) { return w64Raw >> 16; }
  static WORD Lines(std::uint64_t w64Raw) { return static_cast<WORD>(w64Raw ^ 0x8000); }

  // floor(ticks * 10^6 / f), as MicrosFromTicks, without a division where
  // the product fits 64 bits (for 1.8 * 10^13 ticks: 33 hours at 150 MHz);
  // in another unit the same with its units a second.
  std::uint64_t Micros(std::uint64_t w64Ticks) const
  {
    constexpr std::uint64_t TICKS_64BIT = ~std::uint64_t{0} / 1000000u;
    if (m_w64UnitsPerSecond == 1000000u) {
      if (w64Ticks <= TICKS_64BIT) return m_micros.Divide(w64Ticks * 1000000u);
      return MicrosFromTicks(WORD48::FromNative(w64Ticks), m_w64Frequency).AsNative();
    }
    return UnitsOf(w64Ticks, m_w64UnitsPerSecond, m_w64Frequency);
  }

 public:
  // floor(ticks * units a second / f); the caller knows that it fits 64 bits.
  static std::uint64_t UnitsOf(std::uint64_t w64Ticks, std::uint64_t w64UnitsPerSecond, std::uint64_t w64Frequency)
  {
    return static_cast<std::uint64_t>(static_cast<UINT128>(w64Ticks) * w64UnitsPerSecond / w64Frequency);
  }

 private:

  // Each filled cell with its TAB, each run of empty ones as its TABs; the
  // last TAB becomes the line break, which Linux has no text mode for, so
  // CR LF is written by hand.
  void PutText(WORD wFilled, char*& p) const
  {
    int nNext = 0;  // the first column not yet written
    for (unsigned w = wFilled; w != 0; w &= w - 1) {
      const int nBit = __builtin_ctz(w);
      const int nColumn = m_anColumn[nBit];
      std::memcpy(p, TABS, LINE_COUNT);
      p += nColumn - nNext;
      const int nTime = m_anCellTime[nBit];
      std::memcpy(p, m_aachTime[nTime], 16);
      if (m_anTimeLen[nTime] > 16) std::memcpy(p + 16, m_aachTime[nTime] + 16, ROW_SLACK - 16);
      p += m_anTimeLen[nTime];
      nNext = nColumn + 1;
    }
    std::memcpy(p, TABS, LINE_COUNT);
    p += m_nLines - nNext;
    p[-1] = '\r';
    *p++ = '\n';
  }
};

// From this many samples on, the rows are made in parts side by side.
constexpr std::int64_t PARALLEL_SAMPLES = 1 << 17;
// Part k holds the rows that begin at samples 1 + k * PART_SAMPLES up to
// 1 + (k + 1) * PART_SAMPLES (about 0.35 MB of table, which the processor's
// cache holds while the file takes it): it begins at the first row that
// begins there, its start.
constexpr std::int64_t PART_SAMPLES = 1 << 15;

// Where the rows of a large table begin: where each part begins is known
// only once the rows before it are, so a thread of its own walks through
// them (without their text, several times faster than the parts are made)
// ahead of the threads that make the parts.
class CPartStarts {
 public:
  CPartStarts(const CCaptureFile& cf, std::int64_t nParts, std::uint64_t w64UnitsPerSecond)
      : m_cf(cf), m_nParts(nParts), m_w64UnitsPerSecond(w64UnitsPerSecond), m_anStart(static_cast<std::size_t>(nParts), 0)
  {
    // Without a thread to spare (a limit of the user's) the walk is made first.
    try {
      m_thScan = std::thread([this]() { Scan(); });
    } catch (const std::system_error&) {
      Scan();
    }
  }
  ~CPartStarts()
  {
    if (m_thScan.joinable()) m_thScan.join();
  }
  CPartStarts(const CPartStarts&) = delete;
  CPartStarts& operator=(const CPartStarts&) = delete;

  // The first sample of part nPart, once it is known.
  std::int64_t Start(std::int64_t nPart)
  {
    std::unique_lock<std::mutex> lock(m_mx);
    m_cvKnown.wait(lock, [this, nPart]() { return m_nKnown > nPart; });
    return m_anStart[static_cast<std::size_t>(nPart)];
  }

 private:
  const CCaptureFile& m_cf;
  std::int64_t m_nParts;
  std::uint64_t m_w64UnitsPerSecond;    // of the table's times
  std::vector<std::int64_t> m_anStart;  // first sample of each part; the first m_nKnown are set
  std::int64_t m_nKnown = 0;            // guarded by m_mx
  std::mutex m_mx;
  std::condition_variable m_cvKnown;    // m_nKnown grew
  std::thread m_thScan;                 // the walk, started once everything else is in place

  void Scan()
  {
    const CRows rows(m_cf, m_w64UnitsPerSecond);
    std::int64_t nPart = 0;
    for (std::int64_t i = 1; nPart < m_nParts;) {
      // i is a row's first sample: it starts each part not yet started whose
      // samples begin at or before it.
      std::int64_t nPartsThere = nPart;
      while (nPartsThere < m_nParts && (i >= 1 + nPartsThere * PART_SAMPLES || i >= m_cf.m_nSamples)) {
        m_anStart[static_cast<std::size_t>(nPartsThere)] = i;
        ++nPartsThere;
      }
      if (nPartsThere != nPart) {
        {
          const std::lock_guard<std::mutex> lock(m_mx);
          m_nKnown = nPart = nPartsThere;
        }
        m_cvKnown.notify_all();
      }
      if (i < m_cf.m_nSamples) i = rows.RowEnd(i);
    }
  }
};

// The rows of a large table, made in parts side by side (capture/parts.h)
// and handed out in order as fnPut(pData, nBytes); false when the capture's
// progress asked to stop.
template <class FN_PUT>
bool PutRowsInParts(const CCaptureFile& cf, std::uint64_t w64UnitsPerSecond, FN_PUT fnPut)
{
  const std::int64_t nParts = (cf.m_nSamples - 1 + PART_SAMPLES - 1) / PART_SAMPLES;
  CPartStarts starts(cf, nParts, w64UnitsPerSecond);
  return PutPartsInOrder(
      nParts,
      [&cf, &starts, w64UnitsPerSecond](std::int64_t nPart, CPartText& text) {
        CRows rows(cf, w64UnitsPerSecond);
        const std::int64_t iEnd = std::min(1 + (nPart + 1) * PART_SAMPLES, cf.m_nSamples);
        text.End(rows.PutRows(starts.Start(nPart), iEnd, text.Begin(), text));
        return true;
      },
      fnPut, cf.m_pLoadProgress);
}

// The table, handed out block by block as fnPut(pData, nBytes): a block of
// BLOCK_BYTES is reused, so that the export touches 64 KiB of fresh memory
// (each new page costs a fault) instead of the whole table's, and the kernel
// copies from memory the cache holds. False when the capture's progress
// asked to stop.
template <class FN_PUT>
bool PutTable(const CCaptureFile& cf, std::uint64_t w64UnitsPerSecond, FN_PUT fnPut)
{
  constexpr std::size_t BLOCK_BYTES = 64 * 1024;
  // A name's character takes up to 3 bytes of UTF-8.
  static_assert(BLOCK_BYTES >= LINE_COUNT * (3 * MAX_NAME_LEN + 2) + ROW_BYTES + ROW_SLACK, "the header and a row fit");
  // Left uninitialised: only what the table filled goes out.
  const std::unique_ptr<char[]> pBlock(new char[BLOCK_BYTES]);
  char* const achBlock = pBlock.get();
  char* p = achBlock;

  const int nLines = cf.getNoOfLines();
  for (int j = 0; j < nLines; ++j) {
    // A TAB, CR or LF in a name would add columns or rows to the table: every
    // control character goes out as a space (the capture keeps the name).
    // The window's code page 437 goes out as UTF-8, which other programs read.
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

  if (cf.m_nSamples >= PARALLEL_SAMPLES) {
    fnPut(achBlock, static_cast<std::size_t>(p - achBlock));
    return PutRowsInParts(cf, w64UnitsPerSecond, fnPut);
  }
  if (cf.m_nSamples > 1) {
    CRows rows(cf, w64UnitsPerSecond);
    for (std::int64_t i = 1; i < cf.m_nSamples;) {
      if (static_cast<std::size_t>(p - achBlock) + ROW_BYTES + ROW_SLACK > BLOCK_BYTES) {
        fnPut(achBlock, static_cast<std::size_t>(p - achBlock));
        p = achBlock;
      }
      i = rows.PutRow(i, p);
    }
  }
  if (p != achBlock) fnPut(achBlock, static_cast<std::size_t>(p - achBlock));
  return true;
}

std::uint64_t UnitsPerSecond(int nUnitExponent)
{
  std::uint64_t w64 = 1;
  for (int k = nUnitExponent; k < 0; ++k) w64 *= 10;
  return w64;
}

// The latest time of the capture in ticks after sample 0.
std::uint64_t LatestTicks(const CCaptureFile& cf)
{
  std::uint64_t w64Latest = 0;
  const std::uint64_t w64First = CCaptureFile::getTime(cf.m_aSamples[0]).AsNative();
  for (std::int64_t i = 0; i < cf.m_nSamples; ++i)
    w64Latest = std::max(w64Latest, (CCaptureFile::getTime(cf.m_aSamples[i]).AsNative() - w64First) & WORD48::MASK);
  return w64Latest;
}

}  // namespace

bool CCaptureFile::exportAscii(const char* pFilename, std::string* pstrReason) const
{
  return CTableExport(*this).WriteFile(pFilename, TABLE_UNIT_EXPONENT, pstrReason);
}

std::int64_t CTableExport::CountChangesSharingUnit(int nUnitExponent) const
{
  if (m_cf.m_nSamples < 2 || m_cf.m_w64Frequency == 0) return 0;
  const std::uint64_t w64UnitsPerSecond = UnitsPerSecond(nUnitExponent);
  // A counter no faster than the unit gives every tick a unit of its own.
  if (m_cf.m_w64Frequency <= w64UnitsPerSecond) return 0;
  WORD wShown = 0;
  for (int j = 0; j < m_cf.getNoOfLines(); ++j) wShown = static_cast<WORD>(wShown | m_cf.getLineMask(j));
  const std::uint64_t w64First = CCaptureFile::getTime(m_cf.m_aSamples[0]).AsNative();
  const CReciprocal divide(m_cf.m_w64Frequency);
  // floor(ticks * units / f), by the reciprocal where the product fits 64 bits.
  const auto Units = [&](std::uint64_t w64Ticks) {
    return w64Ticks <= UINT64_MAX / w64UnitsPerSecond ? divide.Divide(w64Ticks * w64UnitsPerSecond)
                                                      : CRows::UnitsOf(w64Ticks, w64UnitsPerSecond, m_cf.m_w64Frequency);
  };
  std::int64_t nShared = 0;
  bool bChangeBefore = false;   // a sample changed a shown line
  std::uint64_t w64Before = 0;  // ticks after sample 0 of the last that did
  WORD wBefore = CCaptureFile::getLines(m_cf.m_aSamples[0]);
  for (std::int64_t i = 1; i < m_cf.m_nSamples; ++i) {
    const WORD wLines = CCaptureFile::getLines(m_cf.m_aSamples[i]);
    if (((wLines ^ wBefore) & wShown) == 0) continue;
    wBefore = wLines;
    const std::uint64_t w64Ticks = (CCaptureFile::getTime(m_cf.m_aSamples[i]).AsNative() - w64First) & WORD48::MASK;
    // Changes a unit or more apart never share one: most need no division.
    const std::uint64_t w64Apart = w64Ticks - w64Before;
    if (bChangeBefore && w64Ticks >= w64Before && w64Apart < m_cf.m_w64Frequency / w64UnitsPerSecond + 1 &&
        Units(w64Ticks) == Units(w64Before))
      ++nShared;
    bChangeBefore = true;
    w64Before = w64Ticks;
  }
  return nShared;
}

std::string CTableExport::Refusal(int nUnitExponent) const
{
  // Neither the constructor nor load lets a frequency of 0 through.
  if (m_cf.m_w64Frequency == 0) return "frequency is 0";
  // Rows of times that went back would read as the counter's wrap.
  const std::int64_t iBack = m_cf.getFirstTimeBack();
  if (iBack >= 0) return CCaptureFile::timeBackText(iBack);
  const std::uint64_t w64UnitsPerSecond = UnitsPerSecond(nUnitExponent);
  // A slow counter's 48 bits of ticks can be more picoseconds than 64 bits hold.
  if (nUnitExponent != TABLE_UNIT_EXPONENT && m_cf.m_nSamples > 0 && static_cast<UINT128>(WORD48::MASK) * w64UnitsPerSecond / m_cf.m_w64Frequency > UINT64_MAX &&
      static_cast<UINT128>(LatestTicks(m_cf)) * w64UnitsPerSecond / m_cf.m_w64Frequency > UINT64_MAX)
    return "its times in that unit have more than 20 digits";
  return std::string();
}

bool CTableExport::WriteTo(std::FILE* pStream, int nUnitExponent, std::string* pstrReason) const
{
  const std::string strRefusal = Refusal(nUnitExponent);
  if (!strRefusal.empty()) {
    if (pstrReason != nullptr) *pstrReason = strRefusal;
    return false;
  }
  bool bWritten = true;
  const bool bDone = PutTable(m_cf, UnitsPerSecond(nUnitExponent), [pStream, &bWritten](const char* pData, std::size_t nBytes) {
    bWritten = bWritten && std::fwrite(pData, 1, nBytes, pStream) == nBytes;
  });
  if (!bDone || !bWritten || std::fflush(pStream) != 0) {
    if (pstrReason != nullptr) *pstrReason = !bDone ? WRITE_STOPPED : std::strerror(errno);
    return false;
  }
  LoadProgressAt(m_cf.m_pLoadProgress, 1, 1);
  return true;
}

bool CTableExport::WriteFile(const char* pFilename, int nUnitExponent, std::string* pstrReason) const
{
  const auto Refuse = [pstrReason](const char* pszReason) {
    if (pstrReason != nullptr) *pstrReason = pszReason;
    return false;
  };
  if (pFilename == nullptr) return Refuse("no file name");
  const std::string strRefusal = Refusal(nUnitExponent);
  if (!strRefusal.empty()) return Refuse(strRefusal.c_str());
  const std::uint64_t w64UnitsPerSecond = UnitsPerSecond(nUnitExponent);
  CReplaceFile file(pFilename);
  if (!file.IsOpen()) return Refuse(file.Reason().c_str());
  // A stopped export leaves the old file: the destructor removes the temporary one.
  if (!PutTable(m_cf, w64UnitsPerSecond, [&file](const char* pData, std::size_t nBytes) { file.Write(pData, nBytes); }))
    return Refuse(WRITE_STOPPED);
  LoadProgressAt(m_cf.m_pLoadProgress, 1, 1);
  // The table can be made again from the capture, so no waiting for the disk.
  if (!file.Commit(false)) return Refuse(file.Reason().c_str());
  return true;
}

void CTableExport::WriteText(std::string& strText, int nUnitExponent) const
{
  SIG_ASSERT(m_cf.m_w64Frequency != 0, "FILE");
  strText.clear();
  PutTable(m_cf, UnitsPerSecond(nUnitExponent), [&strText](const char* pData, std::size_t nBytes) { strText.append(pData, nBytes); });
}
