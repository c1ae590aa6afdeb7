// The visible time window: its times over the columns, microseconds since
// the first sample, the first sample in view, zoom in and out with their
// history, and any other window shown, which goes into that history too.
#include "capture/capturefile.h"
#include "graph/graph.h"
#include "graph/windowmoves.h"
#include "menu/ruler.h"
#include "platform/sysassert.h"
#include "timearith/duration.h"

void CGraph::SetWindow(WORD48 ttMin, WORD48 ttMax)
{
  ttWindowMin = ttMin;
  ttWindowMax = ttMax;
  SIG_ASSERT(ttWindowMin < ttWindowMax, "GRAPHIC");
  m_ttWindowWidth = ttWindowMax - ttWindowMin;
}

CColumnMap CGraph::Columns() const { return CColumnMap(ttWindowMin, m_ttWindowWidth, m_nNamesWidth, m_nMaxX); }

short CGraph::TimeToColumn(WORD48 ttTime) const { return Columns().TimeToColumn(ttTime); }

WORD48 CGraph::ColumnToTime(short x) const { return Columns().ColumnToTime(x); }

WORD64 CGraph::ColumnToMicros(short x) const { return TicksToMicros(ColumnToTime(x)); }


WORD64 CGraph::TicksToMicros(WORD48 ttTime) const
{
  SIG_ASSERT(m_pcfFile, "GRAPHIC");
  return MicrosFromTicks(ttTime - m_ttOrigin, m_pcfFile->getFrequency());
}

std::int64_t CGraph::FirstVisibleSample() const
{
  SIG_ASSERT(m_pcfFile, "GRAPHIC");
  const std::int64_t nSamples = m_pcfFile->getNoOfInfoLines();
  std::int64_t i = 0;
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


