// The text export: a tab-separated table of change times in microseconds from
// sample 0, one column per shown line, CR LF line ends.
#include <charconv>
#include <cstring>
#include <memory>
#include <string>

#include "capture/capturefile.h"
#include "platform/replacefile.h"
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
    for (const char* psz = cf.getLineName(j); *psz != '\0'; ++psz) {
      const unsigned char ch = static_cast<unsigned char>(*psz);
      *p++ = ch < 0x20 || ch == 0x7F ? ' ' : *psz;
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

}  // namespace

bool CCaptureFile::exportAscii(const char* pFilename, std::string* pstrReason) const
{
  const auto Refuse = [pstrReason](const char* pszReason) {
    if (pstrReason != nullptr) *pstrReason = pszReason;
    return false;
  };
  if (pFilename == nullptr) return Refuse("no file name");
  // Neither the constructor nor load lets a frequency of 0 through.
  if (m_w64Frequency == 0) return Refuse("frequency is 0");

  CReplaceFile file(pFilename);
  if (!file.IsOpen()) return Refuse(file.Reason().c_str());
  PutTable(*this, [&file](const char* pData, std::size_t nBytes) { file.Write(pData, nBytes); });
  // The table can be made again from the capture, so no waiting for the disk.
  if (!file.Commit(false)) return Refuse(file.Reason().c_str());
  return true;
}

void CCaptureFile::exportAsciiText(std::string& strText) const
{
  SIG_ASSERT(m_w64Frequency != 0, "FILE");
  strText.clear();
  PutTable(*this, [&strText](const char* pData, std::size_t nBytes) { strText.append(pData, nBytes); });
}
