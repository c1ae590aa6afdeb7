// The unknown levels of each column of a window.
#include "view/unknowncolumns.h"

#include <algorithm>
#include <cstdint>

void CUnknownColumns::Fill(const CTraceSummary& ts, const CUnknownSummary& us, const CColumnMap& cm, std::size_t nFirst,
                           std::size_t nEnd)
{
  const int nPixels = cm.Pixels();
  m_awFilled.assign(static_cast<std::size_t>(nPixels) + 1, 0);
  m_awMiddle.assign(static_cast<std::size_t>(nPixels) + 1, 0);
  m_awLowGone.assign(static_cast<std::size_t>(nPixels) + 1, 0);
  const std::size_t nSamples = ts.GetCount();
  const bool bAfter = nEnd > nFirst && cm.GetMin() + cm.GetWidth() < ts.TimeOf(nEnd - 1);
  // Column k holds the samples from the first at or after its start time
  // on: exactly those whose column offset (t - ttMin) * pixels / width is k.
  std::size_t nAt = nFirst;
  for (int k = 0; k <= nPixels; ++k) {
    const std::uint64_t w64Bound = cm.ColumnStart(cm.GetFirst() + k + 1);
    std::size_t nNext = nEnd;
    if (w64Bound < (std::uint64_t{1} << 48)) nNext = std::min(nEnd, ts.FirstAtOrAfterFrom(WORD48::FromNative(w64Bound), nAt));
    // The one after the window, right of the last column: its span reaches
    // back to it unless it is the capture's last sample.
    if (k == nPixels && bAfter && nNext < nEnd) {
      const int xAfter = cm.TimeToColumn(ts.TimeOf(nEnd - 1));
      if (xAfter < 0 || nEnd < nSamples) nNext = nEnd;
    }
    // The capture's last sample spans its own column only.
    UNKNOWN_RUN run;
    if (nAt > 0 && nAt < nSamples) run = us.RunOf(nAt - 1);
    run = Then(run, us.RunIn(nAt, nNext));
    const std::size_t kk = static_cast<std::size_t>(k);
    m_awFilled[kk] = run.wFilled;
    m_awMiddle[kk] = static_cast<WORD>(run.wUnknown & run.wLastHighZ);
    // The last sample drawn over it, if its span goes on right of it.
    const std::size_t nLast = nNext > nAt ? nNext - 1 : nAt - 1;
    if (k < nPixels && (nNext > nAt || nAt > 0) && nLast + 1 < nSamples) m_awLowGone[kk] = us.RunOf(nLast).wLastHighZ;
    nAt = nNext;
  }
}
