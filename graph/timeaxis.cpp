// The time axis below the bands, with the times of its ticks since the
// capture's first sample.
#include "capture/capturefile.h"
#include "gfx/graphics.h"
#include "graph/graph.h"
#include "graph/timeaxis.h"
#include "view/timeaxis.h"

namespace {

constexpr int TICK_SPACING_MIN = 80;  // pixels between ticks at least, room for a label
constexpr int TICK_LENGTH = 4;        // pixels below the axis line
constexpr int LABEL_GAP = 5;          // from the axis line to the labels' top

}  // namespace

void CTimeAxisPainter::DrawTimeAxis()
{
  const int yAxis = m_graph.m_nMaxY - m_graph.m_nMessageHeight - TimeAxisHeight();
  setfillstyle(EMPTY_FILL, WHITE);
  bar(0, yAxis, m_graph.m_nMaxX, m_graph.m_nMaxY - m_graph.m_nMessageHeight - 1);
  setcolor(WHITE);
  line(m_graph.m_nNamesWidth, yAxis, m_graph.m_nMaxX, yAxis);
  if (m_graph.m_pcfFile == nullptr) return;
  for (const AXIS_TICK& tick : TimeAxisTicks(m_graph.Columns(), m_graph.m_zero.IsSet() ? m_graph.m_zero.Get() : m_graph.m_ttOrigin, m_graph.m_pcfFile->getFrequency(),
                                                   TICK_SPACING_MIN, m_graph.m_zero.IsSet())) {
    line(tick.x, yAxis, tick.x, yAxis + TICK_LENGTH);
    // Centred under its tick, but kept on the screen and right of the names.
    const int nWidth = textwidth(tick.strLabel.c_str());
    int xText = tick.x - nWidth / 2;
    if (xText > m_graph.m_nMaxX + 1 - nWidth) xText = m_graph.m_nMaxX + 1 - nWidth;
    if (xText < m_graph.m_nNamesWidth) xText = m_graph.m_nNamesWidth;
    outtextxy(xText, yAxis + LABEL_GAP, tick.strLabel.c_str());
  }
}

