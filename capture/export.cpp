// The text export: a tab-separated table of change times in microseconds from
// sample 0, one column per shown line, CR LF line ends.
#include <cstdio>

#include "capture/capturefile.h"
#include "capture/replacefile.h"
#include "timearith/duration.h"

namespace {

void WriteItem(CReplaceFile& file, const char* pszText, char cEnd)
{
  file.Write(pszText);
  // Linux has no text mode: the line break is written as CR LF by hand.
  file.Write(cEnd == '\n' ? "\r\n" : "\t");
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

  const int nLines = getNoOfLines();
  for (int j = 0; j < nLines; ++j) WriteItem(file, getLineName(j), j + 1 < nLines ? '\t' : '\n');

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
      bool bOpen = true;
      // A row always takes its first sample, so a window of 0 ticks (below
      // 5 Hz) still makes progress.
      for (bool bFirst = true;
           i < m_nSamples && bOpen && (bFirst || getTime(m_aSamples[i]) - ttStart < ttWindow);
           bFirst = false) {
        const WORD wCurrent = getLines(m_aSamples[i]);
        const WORD wChanged = static_cast<WORD>(wPrevious ^ wCurrent);
        for (int j = 0; j < nLines; ++j)
          if ((wChanged & getLineMask(j)) && abFilled[j]) bOpen = false;
        if (!bOpen) break;  // a second change of a line starts the next row
        const WORD64 w64Micros = MicrosFromTicks(getTime(m_aSamples[i]) - t0, m_dwFrequency);
        for (int j = 0; j < nLines; ++j) {
          if (wChanged & getLineMask(j)) {
            aw64Cell[j] = w64Micros;
            abFilled[j] = true;
          }
        }
        wPrevious = wCurrent;
        ++i;
      }

      for (int j = 0; j < nLines; ++j) {
        char szCell[24] = "";
        if (abFilled[j])
          std::snprintf(szCell, sizeof szCell, "%llu", static_cast<unsigned long long>(aw64Cell[j].AsNative()));
        WriteItem(file, szCell, j + 1 < nLines ? '\t' : '\n');
      }
    }
  }

  // The table can be made again from the capture, so no waiting for the disk.
  if (!file.Commit(false)) return Refuse(file.Reason().c_str());
  return true;
}
