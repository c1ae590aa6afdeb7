// The text export: a tab-separated table of change times in microseconds from
// sample 0, one column per shown line, CR LF line ends.
#include <charconv>
#include <cstring>
#include <string>

#include "capture/capturefile.h"
#include "platform/replacefile.h"
#include "platform/sysassert.h"
#include "timearith/duration.h"

namespace {

// Longest data row: 16 cells of up to 20 digits, each with its TAB or CR LF.
constexpr std::size_t ROW_BYTES = LINE_COUNT * 21 + 1;

// A cell's text is copied as this many bytes whatever its length, which the
// compiler turns into a few moves; the bytes past its end are overwritten by
// what follows or lie beyond the row.
constexpr std::size_t TIME_COPY = 24;
static_assert(TIME_COPY >= 20, "2^64 - 1 has 20 digits");

}  // namespace

bool CCaptureFile::exportAscii(const char* pFilename, std::string* pstrReason) const
{
  const auto Refuse = [pstrReason](const char* pszReason) {
    if (pstrReason != nullptr) *pstrReason = pszReason;
    return false;
  };
  if (pFilename == nullptr) return Refuse("no file name");
  // Neither the constructor nor load lets a frequency of 0 through.
  if (m_dwFrequency == 0) return Refuse("frequency is 0");

  CReplaceFile file(pFilename);
  if (!file.IsOpen()) return Refuse(file.Reason().c_str());
  // The whole table goes to the file in one write.
  std::string strText;
  exportAsciiText(strText);
  file.Write(strText.data(), strText.size());
  // The table can be made again from the capture, so no waiting for the disk.
  if (!file.Commit(false)) return Refuse(file.Reason().c_str());
  return true;
}

void CCaptureFile::exportAsciiText(std::string& strText) const
{
  SIG_ASSERT(m_dwFrequency != 0, "FILE");
  strText.clear();
  const int nLines = getNoOfLines();
  WORD awMask[LINE_COUNT];  // mask of shown line j
  WORD wShown = 0;          // masks of all shown lines
  for (int j = 0; j < nLines; ++j) {
    awMask[j] = getLineMask(j);
    wShown = static_cast<WORD>(wShown | awMask[j]);
    // A TAB, CR or LF in a name would add columns or rows to the table: every
    // control character goes out as a space (the capture keeps the name).
    for (const char* p = getLineName(j); *p != '\0'; ++p) {
      const unsigned char ch = static_cast<unsigned char>(*p);
      strText += ch < 0x20 || ch == 0x7F ? ' ' : *p;
    }
    strText += j + 1 < nLines ? "\t" : "\r\n";
  }

  if (m_nSamples > 0) {
    const WORD48 t0 = getTime(m_aSamples[0]);
    WORD wPrevious = getLines(m_aSamples[0]);
    // Two tenths of a second: 2 * f / 10 rounded down is f / 5, free of overflow.
    const WORD48 ttWindow(m_dwFrequency / 5);

    // The cells of a row take the time text of the sample that filled them;
    // a sample's text is made once however many cells it fills.
    constexpr int EMPTY = LINE_COUNT;  // index of the empty text
    char aachTime[LINE_COUNT + 1][TIME_COPY] = {};  // texts of the row's samples, then the empty one
    std::size_t anTimeLen[LINE_COUNT + 1] = {};
    int anCellTime[LINE_COUNT];  // text index of line j's cell
    // One row, with room for the last cell's whole copy.
    char achRow[ROW_BYTES + TIME_COPY];
    // Room for the longest table at once: at most a row per sample after the
    // first, so the text is never copied while it grows.
    strText.reserve(strText.size() + static_cast<std::size_t>(m_nSamples - 1) * (static_cast<std::size_t>(nLines) * 21 + 1));
    int i = 1;
    while (i < m_nSamples) {
      for (int& nTime : anCellTime) nTime = EMPTY;
      int nTimes = 0;
      WORD wFilled = 0;  // lines whose cell holds a time
      const WORD48 ttStart = getTime(m_aSamples[i]);
      // A row always takes its first sample, so a window of 0 ticks (below
      // 5 Hz) still makes progress.
      for (bool bFirst = true; i < m_nSamples && (bFirst || getTime(m_aSamples[i]) - ttStart < ttWindow);
           bFirst = false) {
        const WORD wCurrent = getLines(m_aSamples[i]);
        const WORD wChanged = static_cast<WORD>((wPrevious ^ wCurrent) & wShown);
        if ((wChanged & wFilled) != 0) break;  // a second change: the sample starts the next row
        if (wChanged != 0) {
          const WORD64 w64Micros = MicrosFromTicks(getTime(m_aSamples[i]) - t0, m_dwFrequency);
          anTimeLen[nTimes] = static_cast<std::size_t>(
              std::to_chars(aachTime[nTimes], aachTime[nTimes] + TIME_COPY, w64Micros.AsNative()).ptr -
              aachTime[nTimes]);
          for (int j = 0; j < nLines; ++j)
            if (wChanged & awMask[j]) anCellTime[j] = nTimes;
          ++nTimes;
          wFilled = static_cast<WORD>(wFilled | wChanged);
        }
        wPrevious = wCurrent;
        ++i;
      }

      if (nLines == 0) continue;  // no line changes: rows without cells
      // Each cell with its TAB; the last TAB becomes the line break, which
      // Linux has no text mode for, so CR LF is written by hand.
      char* p = achRow;
      for (int j = 0; j < nLines; ++j) {
        const int nTime = anCellTime[j];
        std::memcpy(p, aachTime[nTime], TIME_COPY);
        p += anTimeLen[nTime];
        *p++ = '\t';
      }
      p[-1] = '\r';
      *p++ = '\n';
      strText.append(achRow, static_cast<std::size_t>(p - achRow));
    }
  }
}
