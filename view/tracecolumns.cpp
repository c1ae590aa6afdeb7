// The lines changing in each column of a window, and its levels.
#include "view/tracecolumns.h"

#include <algorithm>
#include <cstdint>

void CTraceColumns::Fill(const CTraceSummary& ts, const CColumnMap& cm, std::size_t nFirst, std::size_t nEnd)
{
  const int nPixels = cm.Pixels();
  m_awEdges.assign(static_cast<std::size_t>(nPixels) + 1, 0);
  m_awLevels.assign(static_cast<std::size_t>(nPixels) + 1, 0);
  // Column k holds the samples from the first at or after its start time
  // on: exactly those whose column offset (t - ttMin) * pixels / width is k.
  std::size_t nAt = nFirst;
  for (int k = 0; k <= nPixels; ++k) {
    // The last column too: the first sample after the window may lie beyond it.
    const std::uint64_t w64Bound = cm.ColumnStart(cm.GetFirst() + k + 1);
    std::size_t nNext = nEnd;
    if (w64Bound < (std::uint64_t{1} << 48)) nNext = std::min(nEnd, ts.FirstAtOrAfterFrom(WORD48::FromNative(w64Bound), nAt));
    m_awLevels[static_cast<std::size_t>(k)] = ts.LevelsOf(nAt > 0 ? nAt - 1 : 0);
    m_awEdges[static_cast<std::size_t>(k)] = ts.ChangesIn(nAt, nNext);
    nAt = nNext;
  }
}
