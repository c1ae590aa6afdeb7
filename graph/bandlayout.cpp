// The bands' layout beyond the capture's own: the lines shown and their
// order, the names column's width, the room below the lines for the time
// axis and the decoder bands.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "capture/capturefile.h"
#include "gfx/graphics.h"
#include "graph/bandlayout.h"
#include "graph/graph.h"
#include "menu/menu.h"

short CBandLayout::NamesWidthFor() const
{
  // The decoder bands' labels stand in the names column too.
  std::size_t nLongest = static_cast<std::size_t>(m_graph.m_pcfFile->getMaxNameLen());
  for (std::size_t d = 0; d < static_cast<std::size_t>(m_graph.m_bands.GetDecodedCount()); ++d)
    nLongest = std::max(nLongest, m_graph.m_bands.BandLabel(d, *m_graph.m_pcfFile).size());
  nLongest = std::min<std::size_t>(nLongest, MAX_NAME_LEN);
  return static_cast<short>((nLongest + 1) * static_cast<std::size_t>(textwidth("W")));
}

void CBandLayout::FitBands()
{
  const short nBands = m_graph.m_pcfFile->getNoOfLines();
  m_graph.m_nTracePitch = static_cast<short>((m_graph.m_nMaxY - m_graph.m_nMenuHeight - m_graph.m_nBottomMargin) / nBands);
  m_graph.m_nHighOffset = static_cast<short>(m_graph.m_nTracePitch / 4);
  m_graph.m_nLowOffset = static_cast<short>(m_graph.m_nTracePitch - m_graph.m_nHighOffset);
}

int TimeAxisHeight() { return textheight("W") + 6; }

void CBandLayout::ShowLines(const short* anBit, int nLines)
{
  m_graph.m_pcfFile->setShownLines(anBit, nLines);
  m_graph.m_currentLine.Clear();
  FitBands();
  if (m_graph.m_nNamesWidth != 0) m_graph.m_nNamesWidth = NamesWidthFor();
  for (short nCommand = CMD_LINE_FIRST; nCommand <= CMD_LINE_LAST; ++nCommand)
    g_menu.SetGreyed(nCommand, nCommand - CMD_LINE_FIRST >= nLines);
}

void CBandLayout::ShowLinesInOrder(const std::vector<short>& anBit)
{
  if (anBit.empty() || anBit.size() > static_cast<std::size_t>(LINE_COUNT)) return;
  bool bSame = static_cast<int>(anBit.size()) == m_graph.m_pcfFile->getNoOfLines();
  for (int j = 0; bSame && j < m_graph.m_pcfFile->getNoOfLines(); ++j) bSame = m_graph.m_pcfFile->getLineMask(j) == (1u << anBit[j]);
  if (!bSame) ShowLines(anBit.data(), static_cast<int>(anBit.size()));
}

void CBandLayout::SetTimeAxis(bool bShown)
{
  m_bTimeAxis = bShown;
  UpdateBottomMargin();
}

void CBandLayout::UpdateBottomMargin()
{
  // The bands make room for the decoder bands and the axis, in this order,
  // between them and the message lines.
  m_graph.m_nBottomMargin = static_cast<short>(m_graph.m_nMessageHeight + (m_bTimeAxis ? TimeAxisHeight() : 0) +
                                       (m_graph.m_bands.GetDecodedCount() + m_graph.m_bands.GetDecodingCount()) * DECODER_BAND_HEIGHT);
  if (m_graph.m_pcfFile != nullptr) FitBands();
}
