// Drawing: the trace area with its bands, names and traces, and the two
// white frame lines, the painters of the additions called in their order.
#include <algorithm>
#include <bit>
#include <cstdint>

#include "capture/capturefile.h"
#include "gfx/graphics.h"
#include "graph/drawunknown.h"
#include "graph/graph.h"


void CGraph::Redraw()
{
  setfillstyle(EMPTY_FILL, WHITE);
  bar(0, m_nMenuHeight + 1, m_nMaxX, m_nMaxY - m_nBottomMargin - 1);
  setcolor(WHITE);
  line(0, m_nMenuHeight, m_nMaxX, m_nMenuHeight);
  line(0, m_nMaxY - m_nMessageHeight, m_nMaxX, m_nMaxY - m_nMessageHeight);
  if (m_bandLayout.IsTimeAxisShown()) m_timeAxisPainter.DrawTimeAxis();
  if (m_pcfFile == nullptr) return;
  DrawTraces();
  if (m_pcfFile->hasUnknown()) m_unknownPainter.DrawUnknownLevels();
  m_bandPainter.DrawDecoderBands();
  m_markPainter.NamesDrawnAnew();  // the names column is drawn anew
  m_markPainter.DrawMarkers();
  // Separators and traces may have crossed the frame lines.
  setcolor(WHITE);
  line(0, m_nMenuHeight, m_nMaxX, m_nMenuHeight);
  line(0, m_nMaxY - m_nMessageHeight, m_nMaxX, m_nMaxY - m_nMessageHeight);
}

namespace {

// The level of one band being collected into one span: the columns its
// segments have covered since the level last changed.
struct LEVEL_RUN {
  int xLo;    // leftmost column covered
  int xHi;    // rightmost column covered
  int xEdge;  // column of the band's last edge, -1 for none yet
};

// Spans of one row not drawn yet: those that touch or overlap are joined
// first, so a row whose level returns within a column costs one line.
class CRowSpans {
 public:
  void Add(int xLo, int xHi, int y)
  {
    if (m_bPending && xLo <= m_xHi + 1 && xHi >= m_xLo - 1) {
      m_xLo = std::min(m_xLo, xLo);
      m_xHi = std::max(m_xHi, xHi);
      return;
    }
    Flush(y);
    m_xLo = xLo;
    m_xHi = xHi;
    m_bPending = true;
  }
  void Flush(int y)
  {
    if (m_bPending) line(m_xLo, y, m_xHi, y);
    m_bPending = false;
  }

 private:
  int m_xLo = 0, m_xHi = 0;  // columns of the span waiting, both included
  bool m_bPending = false;   // a span is waiting
};

}  // namespace

// Every trace pixel is yellow, so the picture is the union of the segments
// and edges, in whatever order they are drawn. Consecutive segments of a band
// at one level join end to end and make one span; it is drawn when the level
// changes, joined with the row's spans before it where they meet. An edge
// repeated in the column of the one before adds no pixel.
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

  short anBandOfBit[LINE_COUNT] = {};
  int ayHigh[LINE_COUNT] = {};
  int ayLow[LINE_COUNT] = {};
  WORD awMask[LINE_COUNT] = {};
  WORD wShown = 0;
  for (int r = 0; r < nBands; ++r) {
    const WORD wMask = cf.getLineMask(r);
    awMask[r] = wMask;
    wShown = static_cast<WORD>(wShown | wMask);
    anBandOfBit[std::countr_zero(wMask)] = static_cast<short>(r);
    ayHigh[r] = m_nMenuHeight + r * m_nTracePitch + m_nHighOffset;
    ayLow[r] = m_nMenuHeight + r * m_nTracePitch + m_nLowOffset;
  }

  // Columns of times: offset * pixels / width, exact in 64 bits while the
  // pixel count stays below 2^16 (offsets are below 2^48).
  const CColumnMap cm = Columns();
  const int nPixels = cm.Pixels();
  const bool bNativeColumns = nPixels > 0 && nPixels < 0x10000;

  std::int64_t i = FirstVisibleSample();
  setcolor(YELLOW);
  if (m_tsSummary.IsOrdered() && bNativeColumns) {
    // The samples drawn: those in the window and the first one after it.
    const std::size_t nEnd = std::min(m_tsSummary.FirstAfter(ttWindowMax) + 1, m_tsSummary.GetCount());
    if (nEnd - static_cast<std::size_t>(i) > m_columnPainter.GetColumnDrawingFrom()) {
      m_columnPainter.DrawTraceColumns(static_cast<std::size_t>(i), nEnd);
      return;
    }
  }
  LEVEL_RUN alr[LINE_COUNT];
  CRowSpans arsRows[LINE_COUNT][2];  // per band: the low row's spans, the high row's
  for (int r = 0; r < nBands; ++r) alr[r] = {m_nNamesWidth, m_nNamesWidth, -1};
  WORD wPrev = CCaptureFile::getLines(cf.getSample(i > 0 ? i - 1 : 0));
  WORD wUncovered = 0;  // bands whose level has no segment yet
  const std::int64_t nSamples = cf.getNoOfInfoLines();
  while (i < nSamples) {
    const SAMPLE& sample = cf.getSample(i);
    const WORD wCur = CCaptureFile::getLines(sample);
    const WORD48 ttTime = CCaptureFile::getTime(sample);
    int x = cm.TimeToColumn(ttTime);
    // Beyond what a column can say: run the levels to the edge, no edge.
    const bool bEdges = x >= 0;
    if (!bEdges) x = m_nMaxX;
    for (int r = 0; r < nBands; ++r) {
      alr[r].xLo = std::min(alr[r].xLo, x);
      alr[r].xHi = std::max(alr[r].xHi, x);
    }
    wUncovered = 0;
    for (WORD wChanged = static_cast<WORD>((wCur ^ wPrev) & wShown); wChanged != 0;
         wChanged = static_cast<WORD>(wChanged & (wChanged - 1))) {
      const int r = anBandOfBit[std::countr_zero(wChanged)];
      wUncovered = static_cast<WORD>(wUncovered | awMask[r]);
      // A level that covered only the column of the band's edge there adds
      // no pixel: the edge spans both level rows.
      if (alr[r].xEdge == x && alr[r].xLo == x && alr[r].xHi == x) continue;
      const bool bHigh = (wPrev & awMask[r]) != 0;
      arsRows[r][bHigh].Add(alr[r].xLo, alr[r].xHi, bHigh ? ayHigh[r] : ayLow[r]);
      alr[r].xLo = alr[r].xHi = x;
      if (bEdges && alr[r].xEdge != x) {
        line(x, ayHigh[r], x, ayLow[r]);
        alr[r].xEdge = x;
      }
    }
    wPrev = wCur;
    if (ttTime > ttWindowMax) break;
    ++i;
  }
  for (int r = 0; r < nBands; ++r) {
    const bool bHigh = (wPrev & awMask[r]) != 0;
    if ((wUncovered & awMask[r]) == 0) arsRows[r][bHigh].Add(alr[r].xLo, alr[r].xHi, bHigh ? ayHigh[r] : ayLow[r]);
    arsRows[r][0].Flush(ayLow[r]);
    arsRows[r][1].Flush(ayHigh[r]);
  }
}
