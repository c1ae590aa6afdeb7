// The visible time window: times to columns and back, microseconds since the
// first sample, the first sample in view, zoom in and out with their history.
#include "capture/capturefile.h"
#include "graph/graph.h"
#include "menu/ruler.h"
#include "platform/sysassert.h"
#include "timearith/duration.h"

// Keeps the range of ticks in view and converts between ticks, pixel columns right of the names
// and microseconds since the origin. SetWindow stores the bounds and the width by which the
// conversions scale. ZoomIn turns two columns into times, pushes the old bounds on a bounded stack
// and sets the new ones; ZoomOut pops the last pair pushed, or leaves the window alone when the
// stack is empty.
void CZoomStack::Push(WORD48 ttMin, WORD48 ttMax)
{
  if (m_nCount >= ZOOM_DEPTH) return;  // the zoom still happens, unremembered
  m_attMin[m_nCount] = ttMin;
  m_attMax[m_nCount] = ttMax;
  ++m_nCount;
}

bool CZoomStack::Pop(WORD48& ttMin, WORD48& ttMax)
{
  if (m_nCount <= 0) return false;
  --m_nCount;
  ttMin = m_attMin[m_nCount];
  ttMax = m_attMax[m_nCount];
  return true;
}

void CGraph::SetWindow(WORD48 ttMin, WORD48 ttMax)
{
  ttWindowMin = ttMin;
  ttWindowMax = ttMax;
  SIG_ASSERT(ttWindowMin < ttWindowMax, "GRAPHIC");
  m_ttWindowWidth = ttWindowMax - ttWindowMin;
}

// Scales with truncation: with m_nNamesWidth 100, m_nMaxX 600 and a window of 1000 ticks, an
// offset of 250 gives 250 * 500 / 1000 = 125, so column 225.
short CGraph::TimeToColumn(WORD48 ttTime) const
{
  const WORD64 w64Offset(ttTime - ttWindowMin);
  // The pixel count goes in sign-extended, as an unsigned 32-bit factor.
  const DWORD dwPixels = static_cast<DWORD>(static_cast<int>(m_nMaxX - m_nNamesWidth));
  const WORD64 w64Column = (w64Offset * dwPixels) / WORD64(m_ttWindowWidth);
  if (w64Column > WORD64(32767)) return -1;
  return static_cast<short>(m_nNamesWidth + static_cast<short>(w64Column.GetLow()));
}

WORD48 CGraph::ColumnToTime(short x) const
{
  const DWORD dwColumns = static_cast<DWORD>(static_cast<int>(x - m_nNamesWidth));
  const DWORD dwPixels = static_cast<DWORD>(static_cast<int>(m_nMaxX - m_nNamesWidth));
  const WORD64 w64Ticks = (WORD64(m_ttWindowWidth) * dwColumns) / dwPixels;
  return ttWindowMin + WORD48(w64Ticks.m_low, static_cast<WORD>(w64Ticks.m_high));
}

WORD64 CGraph::TicksToMicros(WORD48 ttTime) const
{
  SIG_ASSERT(m_pcfFile, "GRAPHIC");
  return MicrosFromTicks(ttTime - m_ttOrigin, m_pcfFile->getFrequency());
}

WORD64 CGraph::ColumnToMicros(short x) const { return TicksToMicros(ColumnToTime(x)); }

std::int64_t CGraph::FirstVisibleSample() const
{
  SIG_ASSERT(m_pcfFile, "GRAPHIC");
  const std::int64_t nSamples = m_pcfFile->getNoOfInfoLines();
  std::int64_t i = 0;
  // An ordered summary lets the scan below start close to its goal; otherwise it starts at sample
  // 0.
  if (m_tsSummary.IsOrdered()) i = static_cast<std::int64_t>(m_tsSummary.FirstAtOrAfter(ttWindowMin));
  while (i < nSamples && CCaptureFile::getTime(m_pcfFile->getSample(i)) < ttWindowMin) ++i;
  SIG_ASSERT(i<m_pcfFile->getNoOfInfoLines(), "GRAPHIC");
  return i;
}

bool CGraph::ZoomIn(short x1, short x2)
{
  const short xLow = x1 < x2 ? x1 : x2;
  const short xHigh = x1 < x2 ? x2 : x1;
  const WORD48 tt1 = ColumnToTime(xLow);
  const WORD48 tt2 = ColumnToTime(xHigh);
  // Far zoomed in, neighbouring columns can fall on the same tick, and SetWindow needs a width of
  // at least one.
  if (tt1 == tt2) {
    Beep();
    return false;
  }
  m_zsHistory.Push(ttWindowMin, ttWindowMax);
  SetWindow(tt1, tt2);
  return true;
}

void CGraph::ZoomOut()
{
  WORD48 ttMin;
  WORD48 ttMax;
  if (m_zsHistory.Pop(ttMin, ttMax)) SetWindow(ttMin, ttMax);
}
