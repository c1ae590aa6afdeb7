// The painters of the measuring ruler's additions: the markers in colours of
// their own, and the names column with the levels of all lines at the ruler
// and the current line marked.
#include "capture/capturefile.h"
#include "gfx/graphics.h"
#include "graph/graph.h"

namespace {

constexpr int MARKER_COLOURS[MARKER_COUNT] = {LIGHTRED, LIGHTCYAN, LIGHTMAGENTA, LIGHTBLUE};

}  // namespace

void CGraph::DrawMarkers()
{
  const CColumnMap cm = Columns();
  for (short k = 0; k < MARKER_COUNT; ++k) {
    const WORD48 ttMarker = m_markers.Get(k);
    if (!m_markers.IsSet(k) || ttMarker < ttWindowMin || ttMarker > ttWindowMax) continue;
    const short x = cm.TimeToColumn(ttMarker);
    if (x < m_nNamesWidth || x > m_nMaxX) continue;
    setcolor(MARKER_COLOURS[k]);
    line(x, m_nMenuHeight + 1, x, m_nMaxY - m_nBottomMargin - 1);
  }
  setcolor(WHITE);
}

void CGraph::ClearNamesMarks()
{
  if (m_bNamesMarked) DrawNamesColumn(false, ttWindowMin);
}

void CGraph::DrawNamesColumn(bool bLevels, WORD48 ttAt)
{
  m_bNamesMarked = bLevels && m_nNamesWidth != 0;
  if (m_nNamesWidth == 0 || m_pcfFile == nullptr) return;
  const CCaptureFile& cf = *m_pcfFile;
  setfillstyle(EMPTY_FILL, WHITE);
  bar(0, m_nMenuHeight + 1, m_nNamesWidth - 1, m_nMaxY - m_nBottomMargin - 1);
  const WORD wLevels = m_tsSummary.LevelsOf(SampleInForce(m_tsSummary, ttAt));
  for (int r = 0; r < cf.getNoOfLines(); ++r) {
    const int y = m_nMenuHeight + r * m_nTracePitch;
    setcolor(LIGHTGRAY);
    // The top band's separator is the white line under the menu bar.
    if (y > m_nMenuHeight) line(0, y, m_nNamesWidth - 1, y);
    if (bLevels) {
      // The level stands apart from the name (a name "D14" and a level 0
      // must not read "D140"): behind a bar, in the traces' colour.
      const int xLevel = m_nNamesWidth - textwidth("W");
      const int yText = y + m_nTracePitch / 2;
      line(xLevel - 1, yText - 1, xLevel - 1, yText + textheight("W"));
      setcolor(YELLOW);
      outtextxy(xLevel, yText, (wLevels & cf.getLineMask(r)) ? "1" : "0");
      setcolor(LIGHTGRAY);
    }
    if (bLevels && r == m_currentLine.Get()) setcolor(GREEN);
    outtextxy(0, y + m_nTracePitch / 2, cf.getLineName(r));
  }
  setcolor(WHITE);
}
