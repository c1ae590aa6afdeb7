// Drawing: the trace area with its bands, names and traces, the two white
// frame lines and the two message lines at the bottom.
#include "capture/capturefile.h"
#include "gfx/graphics.h"
#include "graph/graph.h"

void CGraph::Redraw()
{
  setfillstyle(EMPTY_FILL, WHITE);
  bar(0, m_nMenuHeight + 1, m_nMaxX, m_nMaxY - m_nBottomMargin - 1);
  setcolor(WHITE);
  line(0, m_nMenuHeight, m_nMaxX, m_nMenuHeight);
  line(0, m_nMaxY - m_nMessageHeight, m_nMaxX, m_nMaxY - m_nMessageHeight);
  if (m_pcfFile == nullptr) return;
  DrawTraces();
  // Separators and traces may have crossed the frame lines.
  setcolor(WHITE);
  line(0, m_nMenuHeight, m_nMaxX, m_nMenuHeight);
  line(0, m_nMaxY - m_nMessageHeight, m_nMaxX, m_nMaxY - m_nMessageHeight);
}

void CGraph::DrawTraces()
{
  const CCaptureFile& cf = *m_pcfFile;
  const int nBands = cf.getNoOfLines();

  setcolor(LIGHTGRAY);
  for (int r = 0; r < nBands; ++r) {
    const int y = m_nMenuHeight + r * m_nTracePitch;
    line(0, y, m_nMaxX, y);
    if (m_nNamesWidth != 0) outtextxy(0, y + m_nTracePitch / 2, cf.getLineName(r));
  }

  int i = FirstVisibleSample();
  setcolor(YELLOW);
  int xPrev = m_nNamesWidth;
  WORD wPrev = CCaptureFile::getLines(cf.getSample(i > 0 ? i - 1 : 0));
  const int nSamples = cf.getNoOfInfoLines();
  while (i < nSamples) {
    const SAMPLE& sample = cf.getSample(i);
    WORD wCur = CCaptureFile::getLines(sample);
    int x = TimeToColumn(CCaptureFile::getTime(sample));
    if (x < 0) {
      // Beyond what a column can say: run the levels to the edge, no edge.
      x = m_nMaxX;
      wCur = wPrev;
    }
    for (int r = 0; r < nBands; ++r) {
      const WORD wMask = cf.getLineMask(r);
      const int y = m_nMenuHeight + r * m_nTracePitch;
      const int yLevel = y + ((wPrev & wMask) ? m_nHighOffset : m_nLowOffset);
      line(xPrev, yLevel, x, yLevel);
      if ((wCur ^ wPrev) & wMask) line(x, y + m_nHighOffset, x, y + m_nLowOffset);
    }
    xPrev = x;
    wPrev = CCaptureFile::getLines(sample);
    if (CCaptureFile::getTime(sample) > ttWindowMax) break;
    ++i;
  }
}

void CGraph::ShowMessage(const char* pszLine1, const char* pszLine2)
{
  ShowMessageLine1(pszLine1);
  ShowMessageLine2(pszLine2);
}

void CGraph::ShowMessageLine1(const char* pszText)
{
  setfillstyle(EMPTY_FILL, WHITE);
  bar(0, m_nMaxY - m_nMessageHeight + 1, m_nMaxX, m_nMaxY);
  if (pszText != nullptr) outtextxy(10, m_nMaxY - m_nMessageHeight + 2, pszText);
}

void CGraph::ShowMessageLine2(const char* pszText)
{
  setfillstyle(EMPTY_FILL, WHITE);
  bar(0, m_nMaxY - m_nLineHeight + 1, m_nMaxX, m_nMaxY);
  if (pszText != nullptr) outtextxy(10, m_nMaxY - m_nLineHeight + 2, pszText);
}
