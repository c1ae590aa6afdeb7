// The text export: a tab-separated table of change times in microseconds from
// sample 0, one column per shown line, CR LF line ends.
#include <charconv>
#include <cstring>
#include <string>

#include "capture/capturefile.h"
#include "capture/replacefile.h"
#include "platform/sysassert.h"
#include "timearith/duration.h"

namespace {

// Longest data row: 16 cells of up to 20 digits, each with its TAB or CR LF.
constexpr std::size_t ROW_BYTES = LINE_COUNT * 21 + 1;

// Appends one item and what follows it: TAB, or for the last item the line
// break, which Linux has no text mode for, so CR LF is written by hand.
char* PutItem(char* p, const char* pszText, std::size_t nLen, bool bLast)
{
  std::memcpy(p, pszText, nLen);
  p += nLen;
  if (!bLast) {
    *p++ = '\t';
  } else {
    *p++ = '\r';
    *p++ = '\n';
  }
  return p;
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
  if (m_dwFrequency == 0) return Refuse("frequency is 0");

  CReplaceFile file(pFilename);
  if (!file.IsOpen()) return Refuse(file.Reason().c_str());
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
  for (int j = 0; j < nLines; ++j) {
    awMask[j] = getLineMask(j);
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

    WORD64 aw64Cell[LINE_COUNT];  // microseconds after sample 0, valid where abFilled
    bool abFilled[LINE_COUNT];
    int i = 1;
    while (i < m_nSamples) {
      for (bool& bFilled : abFilled) bFilled = false;
      const WORD48 ttStart = getTime(m_aSamples[i]);
      // A row always takes its first sample, so a window of 0 ticks (below
      // 5 Hz) still makes progress.
      for (bool bFirst = true; i < m_nSamples && (bFirst || getTime(m_aSamples[i]) - ttStart < ttWindow);
           bFirst = false) {
        const WORD wCurrent = getLines(m_aSamples[i]);
        const WORD wChanged = static_cast<WORD>(wPrevious ^ wCurrent);
        bool bSecondChange = false;
        for (int j = 0; j < nLines; ++j) bSecondChange |= (wChanged & awMask[j]) && abFilled[j];
        if (bSecondChange) break;  // the sample starts the next row
        const WORD64 w64Micros = MicrosFromTicks(getTime(m_aSamples[i]) - t0, m_dwFrequency);
        for (int j = 0; j < nLines; ++j) {
          if (wChanged & awMask[j]) {
            aw64Cell[j] = w64Micros;
            abFilled[j] = true;
          }
        }
        wPrevious = wCurrent;
        ++i;
      }

      char achRow[ROW_BYTES];
      char* p = achRow;
      for (int j = 0; j < nLines; ++j) {
        char achCell[20];  // 2^64 - 1 has 20 digits
        std::size_t nLen = 0;
        if (abFilled[j])
          nLen = static_cast<std::size_t>(
              std::to_chars(achCell, achCell + sizeof achCell, aw64Cell[j].AsNative()).ptr - achCell);
        p = PutItem(p, achCell, nLen, j + 1 == nLines);
      }
      strText.append(achRow, static_cast<std::size_t>(p - achRow));
    }
  }
}
