// The trace drawing of a window that holds many more samples than columns:
// for each column, the lines that change in it and the levels it starts
// with (CTraceColumns); then per band one line per run of a level and one
// per edge. The pixels are those of the drawing sample by
// sample: a column where a line changes shows its edge, which covers both
// level rows; any other column shows the level in force there.
#include <algorithm>
#include <cstdint>

#include "capture/capturefile.h"
#include "gfx/graphics.h"
#include "graph/drawunknown.h"
#include "graph/drawcolumns.h"
#include "graph/graph.h"

void CColumnPainter::DrawTraceColumns(std::size_t nFirst, std::size_t nEnd)
{
  const CCaptureFile& cf = *m_graph.m_pcfFile;
  const int nPixels = m_graph.m_nMaxX - m_graph.m_nNamesWidth;
  m_traceColumns.Fill(m_graph.m_tsSummary, m_graph.Columns(), nFirst, nEnd);

  const int nBands = cf.getNoOfLines();
  setfillstyle(SOLID_FILL, YELLOW);
  for (int r = 0; r < nBands; ++r) {
    const WORD wMask = cf.getLineMask(r);
    const int yHigh = m_graph.m_nMenuHeight + r * m_graph.m_nTracePitch + m_graph.m_nHighOffset;
    const int yLow = m_graph.m_nMenuHeight + r * m_graph.m_nTracePitch + m_graph.m_nLowOffset;
    int xRun = m_graph.m_nNamesWidth;  // first column of the level's run not drawn yet
    bool bHigh = (m_traceColumns.LevelsOf(0) & wMask) != 0;
    for (int k = 0; k <= nPixels; ++k) {
      if ((m_traceColumns.EdgesOf(k) & wMask) == 0) continue;
      // Edges in neighbouring columns fill a rectangle.
      int kLast = k;
      while (kLast < nPixels && (m_traceColumns.EdgesOf(kLast + 1) & wMask) != 0) ++kLast;
      const int x = m_graph.m_nNamesWidth + k;
      if (xRun < x) line(xRun, bHigh ? yHigh : yLow, x - 1, bHigh ? yHigh : yLow);
      if (kLast == k) {
        line(x, yHigh, x, yLow);
      } else {
        bar(x, yHigh, m_graph.m_nNamesWidth + kLast, yLow);
      }
      k = kLast;
      xRun = m_graph.m_nNamesWidth + k + 1;
      if (k < nPixels) bHigh = (m_traceColumns.LevelsOf(k + 1) & wMask) != 0;
    }
    if (xRun <= m_graph.m_nMaxX) line(xRun, bHigh ? yHigh : yLow, m_graph.m_nMaxX, bHigh ? yHigh : yLow);
  }
  // Redraw left the fill so.
  setfillstyle(EMPTY_FILL, WHITE);
}

const CTraceSummary& CColumnPainter::GetSummary() const { return m_graph.m_tsSummary; }
