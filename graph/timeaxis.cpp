// The time axis below the bands, with the times of its ticks since the
// capture's first sample; and the window's title.
#include <filesystem>

#include "capture/capturefile.h"
#include "gfx/graphics.h"
#include "graph/graph.h"
#include "platform/textescape.h"
#include "view/timeaxis.h"

namespace {

constexpr int TICK_SPACING_MIN = 80;  // pixels between ticks at least, room for a label
constexpr int TICK_LENGTH = 4;        // pixels below the axis line
constexpr int LABEL_GAP = 5;          // from the axis line to the labels' top

}  // namespace

void CGraph::DrawTimeAxis()
{
  const int yAxis = m_nMaxY - m_nMessageHeight - TimeAxisHeight();
  setfillstyle(EMPTY_FILL, WHITE);
  bar(0, yAxis, m_nMaxX, m_nMaxY - m_nMessageHeight - 1);
  setcolor(WHITE);
  line(m_nNamesWidth, yAxis, m_nMaxX, yAxis);
  if (m_pcfFile == nullptr) return;
  for (const AXIS_TICK& tick : TimeAxisTicks(Columns(), m_zero.IsSet() ? m_zero.Get() : m_ttOrigin, m_pcfFile->getFrequency(),
                                                   TICK_SPACING_MIN, m_zero.IsSet())) {
    line(tick.x, yAxis, tick.x, yAxis + TICK_LENGTH);
    // Centred under its tick, but kept on the screen and right of the names.
    const int nWidth = textwidth(tick.strLabel.c_str());
    int xText = tick.x - nWidth / 2;
    if (xText > m_nMaxX + 1 - nWidth) xText = m_nMaxX + 1 - nWidth;
    if (xText < m_nNamesWidth) xText = m_nNamesWidth;
    outtextxy(xText, yAxis + LABEL_GAP, tick.strLabel.c_str());
  }
}

void CGraph::ShowTitle(const std::string& strFilename)
{
  const std::string strName = TerminalText(std::filesystem::path(strFilename).filename().string());
  GfxSetTitle(strName.empty() ? "SIGTRACE" : ("SIGTRACE - " + strName).c_str());
}
