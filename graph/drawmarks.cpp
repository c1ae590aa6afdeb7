// The painters of the measuring ruler's additions: the markers in colours of
// their own, and the names column with the levels of all lines at the ruler
// and the current line marked.
#include "capture/capturefile.h"
#include "gfx/graphics.h"
#include "graph/drawmarks.h"
#include "graph/graph.h"

namespace {

constexpr int MARKER_COLOURS[MARKER_COUNT] = {LIGHTRED, LIGHTCYAN, LIGHTMAGENTA, LIGHTBLUE};

}  // namespace

void CMarkPainter::DrawMarkers()
{
  const CColumnMap cm = m_graph.Columns();
  for (short k = 0; k < MARKER_COUNT; ++k) {
    const WORD48 ttMarker = m_graph.m_markers.Get(k);
    if (!m_graph.m_markers.IsSet(k) || ttMarker < m_graph.ttWindowMin || ttMarker > m_graph.ttWindowMax) continue;
    const short x = cm.TimeToColumn(ttMarker);
    if (x < m_graph.m_nNamesWidth || x > m_graph.m_nMaxX) continue;
    setcolor(MARKER_COLOURS[k]);
    line(x, m_graph.m_nMenuHeight + 1, x, m_graph.m_nMaxY - m_graph.m_nBottomMargin - 1);
  }
  setcolor(WHITE);
}

void CMarkPainter::ClearNamesMarks()
{
  if (m_bNamesMarked) DrawNamesColumn(false, m_graph.ttWindowMin);
}

void CMarkPainter::DrawNamesColumn(bool bLevels, WORD48 ttAt)
{
  m_bNamesMarked = bLevels && m_graph.m_nNamesWidth != 0;
  if (m_graph.m_nNamesWidth == 0 || m_graph.m_pcfFile == nullptr) return;
  const CCaptureFile& cf = *m_graph.m_pcfFile;
  setfillstyle(EMPTY_FILL, WHITE);
  bar(0, m_graph.m_nMenuHeight + 1, m_graph.m_nNamesWidth - 1, m_graph.m_nMaxY - m_graph.m_nBottomMargin - 1);
  const WORD wLevels = m_graph.m_tsSummary.LevelsOf(SampleInForce(m_graph.m_tsSummary, ttAt));
  for (int r = 0; r < cf.getNoOfLines(); ++r) {
    const int y = m_graph.m_nMenuHeight + r * m_graph.m_nTracePitch;
    setcolor(LIGHTGRAY);
    // The top band's separator is the white line under the menu bar.
    if (y > m_graph.m_nMenuHeight) line(0, y, m_graph.m_nNamesWidth - 1, y);
    if (bLevels) {
      // The level stands apart from the name (a name "D14" and a level 0
      // must not read "D140"): behind a bar, in the traces' colour.
      const int xLevel = m_graph.m_nNamesWidth - textwidth("W");
      const int yText = y + m_graph.m_nTracePitch / 2;
      line(xLevel - 1, yText - 1, xLevel - 1, yText + textheight("W"));
      setcolor(YELLOW);
      outtextxy(xLevel, yText, (wLevels & cf.getLineMask(r)) ? "1" : "0");
      setcolor(LIGHTGRAY);
    }
    if (bLevels && r == m_graph.m_currentLine.Get()) setcolor(GREEN);
    outtextxy(0, y + m_graph.m_nTracePitch / 2, cf.getLineName(r));
  }
  setcolor(WHITE);
}
