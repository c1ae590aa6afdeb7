// The unknown levels over the traces, as waveform viewers show them: column
// by column from the summaries, or sample by sample for windows of few
// samples and times that go back; both draw the same pixels.
#include <algorithm>
#include <cstdint>

#include "capture/capturefile.h"
#include "gfx/graphics.h"
#include "graph/drawunknown.h"
#include "graph/graph.h"

namespace {

// Over the traces, where a dump left the level unknown (which the traces
// draw low), as waveform viewers show it: an unknown level as a band filled
// between the two levels in a colour of its own, high impedance as a line
// midway, the low line under it taken away. Sample by sample, for windows of
// few samples and times that go back; DrawUnknownColumns draws the same.
void DrawUnknownSamples(const CCaptureFile& cf, const CColumnMap& cm, std::int64_t iFirst, WORD48 ttWindowMax, int xFirst,
                       int xLast, int yTop, int nPitch, int nHighOffset, int nLowOffset)
{
  const int nBands = cf.getNoOfLines();
  WORD wShown = 0;
  for (int r = 0; r < nBands; ++r) wShown = static_cast<WORD>(wShown | cf.getLineMask(r));
  const std::int64_t nSamples = cf.getNoOfInfoLines();
  // The sample before the window stands at its left edge.
  for (std::int64_t i = iFirst > 0 ? iFirst - 1 : 0; i < nSamples; ++i) {
    const WORD48 ttTime = CCaptureFile::getTime(cf.getSample(i));
    const WORD wUnknown = static_cast<WORD>(cf.getUnknown(i) & wShown);
    if (wUnknown != 0) {
      const int xColumn = i < iFirst ? xFirst : cm.TimeToColumn(ttTime);
      const int xFrom = xColumn < 0 ? xLast : std::max(xColumn, xFirst);
      int xTo = xFrom;
      if (i + 1 < nSamples) {
        const WORD48 ttNext = CCaptureFile::getTime(cf.getSample(i + 1));
        const int xNext = ttNext > ttWindowMax ? -1 : cm.TimeToColumn(ttNext);
        xTo = xNext < 0 ? xLast : std::max(xNext, xFrom);
      }
      for (int r = 0; r < nBands; ++r) {
        const WORD wMask = cf.getLineMask(r);
        if ((wUnknown & wMask) == 0) continue;
        const int yHigh = yTop + r * nPitch + nHighOffset;
        const int yLow = yTop + r * nPitch + nLowOffset;
        if ((cf.getHighZ(i) & wMask) != 0) {
          // The low line drawn under it goes, but for the next edge's foot.
          if (xTo > xFrom) {
            setfillstyle(EMPTY_FILL, BLACK);
            bar(xFrom, yLow, xTo - 1, yLow);
          }
          setcolor(YELLOW);
          line(xFrom, (yHigh + yLow) / 2, xTo, (yHigh + yLow) / 2);
        } else {
          setfillstyle(SOLID_FILL, LIGHTRED);
          bar(xFrom, yHigh, xTo, yLow);
        }
      }
    }
    if (ttTime > ttWindowMax) break;
  }
}

}  // namespace

void CUnknownPainter::DrawUnknownLevels()
{
  const CColumnMap cm = m_graph.Columns();
  const std::int64_t i = m_graph.FirstVisibleSample();
  if (m_graph.m_usUnknown.IsBuilt() && m_graph.m_tsSummary.IsOrdered() && cm.Pixels() > 0 && cm.Pixels() < 0x10000) {
    const std::size_t nEnd = std::min(m_graph.m_tsSummary.FirstAfter(m_graph.ttWindowMax) + 1, m_graph.m_tsSummary.GetCount());
    if (nEnd - static_cast<std::size_t>(i) > m_graph.m_columnPainter.GetColumnDrawingFrom()) {
      DrawUnknownColumns(static_cast<std::size_t>(i), nEnd);
      return;
    }
  }
  DrawUnknownSamples(*m_graph.m_pcfFile, cm, i, m_graph.ttWindowMax, m_graph.m_nNamesWidth, m_graph.m_nMaxX, m_graph.m_nMenuHeight, m_graph.m_nTracePitch, m_graph.m_nHighOffset,
                     m_graph.m_nLowOffset);
}

// The unknown levels from the columns' runs (CUnknownColumns): per band the
// fill of the unknown columns, then the low line's gaps, then the middle
// lines, the order in which the drawing sample by sample leaves each pixel.
void CUnknownPainter::DrawUnknownColumns(std::size_t nFirst, std::size_t nEnd)
{
  const CCaptureFile& cf = *m_graph.m_pcfFile;
  const int nPixels = m_graph.m_nMaxX - m_graph.m_nNamesWidth;
  m_unknownColumns.Fill(m_graph.m_tsSummary, m_graph.m_usUnknown, m_graph.Columns(), nFirst, nEnd);
  const int nBands = cf.getNoOfLines();
  for (int r = 0; r < nBands; ++r) {
    const WORD wMask = cf.getLineMask(r);
    const int yHigh = m_graph.m_nMenuHeight + r * m_graph.m_nTracePitch + m_graph.m_nHighOffset;
    const int yLow = m_graph.m_nMenuHeight + r * m_graph.m_nTracePitch + m_graph.m_nLowOffset;
    // Each run of columns where a word of the band is set, drawn at once.
    auto ForEachRun = [&](WORD (CUnknownColumns::*pfnOf)(int) const, auto Draw) {
      for (int k = 0; k <= nPixels; ++k) {
        if (((m_unknownColumns.*pfnOf)(k) & wMask) == 0) continue;
        int kLast = k;
        while (kLast < nPixels && ((m_unknownColumns.*pfnOf)(kLast + 1) & wMask) != 0) ++kLast;
        Draw(m_graph.m_nNamesWidth + k, m_graph.m_nNamesWidth + kLast);
        k = kLast;
      }
    };
    setfillstyle(SOLID_FILL, LIGHTRED);
    ForEachRun(&CUnknownColumns::FilledOf, [&](int x1, int x2) { bar(x1, yHigh, x2, yLow); });
    setfillstyle(EMPTY_FILL, BLACK);
    ForEachRun(&CUnknownColumns::LowGoneOf, [&](int x1, int x2) { bar(x1, yLow, x2, yLow); });
    setcolor(YELLOW);
    ForEachRun(&CUnknownColumns::MiddleOf, [&](int x1, int x2) { line(x1, (yHigh + yLow) / 2, x2, (yHigh + yLow) / 2); });
  }
}
