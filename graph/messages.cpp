// The two message lines at the bottom of the screen, and the text of a job
// under way that goes on them (or on its band).
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/codepage.h"
#include "gfx/font.h"
#include "gfx/graphics.h"
#include "graph/graph.h"
#include "graph/messagelines.h"
#include "platform/textescape.h"
#include "view/messagefit.h"

namespace {

// An ellipsis in the cell at (x, y): three of the font's full stops side by side.
void DrawEllipsis(int x, int y)
{
  const unsigned char* pbDot = g_abFont[static_cast<unsigned char>('.')];
  for (int r = 0; r < FONT_HEIGHT; ++r) {
    if (pbDot[r] == 0) continue;
    for (int nDot = 0; nDot < 3; ++nDot) putpixel(x + 1 + 3 * nDot, y + r, WHITE);
  }
}

}  // namespace

void CGraph::ShowMessage(const char* pszLine1, const char* pszLine2)
{
  // Without a second text the first may wrap onto the second line.
  if (pszLine2 == nullptr) {
    ShowMessageLine1(pszLine1);
    return;
  }
  m_messages.PaintMessageLine1(pszLine1, false);
  ShowMessageLine2(pszLine2);
}

void CGraph::ShowMessageLine1(const char* pszText)
{
  m_messages.PaintMessageLine1(pszText, true);
}

void CGraph::ShowMessageLine2(const char* pszText)
{
  m_messages.PaintMessageLine2(pszText);
}

CMessageLines::CMessageLines(CGraph& graph)
  : m_graph(graph), m_pCutMessages(isatty(STDERR_FILENO) ? stderr : nullptr)  // a cut message can be read there in full
{
}

void CMessageLines::PaintMessageLine2(const char* pszText)
{
  // A first line wrapped onto this one is cut on its own line instead.
  if (m_bMessageWrapped) {
    const std::string strLine1 = m_strMessage1;
    PaintMessageLine1(strLine1.c_str(), false);
  }
  setfillstyle(EMPTY_FILL, WHITE);
  bar(0, m_graph.m_nMaxY - m_graph.m_nLineHeight + 1, m_graph.m_nMaxX, m_graph.m_nMaxY);
  m_strMessage2 = pszText != nullptr ? pszText : "";
  if (pszText == nullptr) return;
  const MESSAGE_FIT fit = FitMessage(WindowText(pszText), MessageCells(), false);
  PaintMessageText(m_graph.m_nMaxY - m_graph.m_nLineHeight + 2, fit.strLine1, fit.bEllipsis1);
  if (fit.IsCut()) EchoCutMessage(pszText);
}

void CMessageLines::PaintMessageLine1(const char* pszText, bool bMayWrap)
{
  setfillstyle(EMPTY_FILL, WHITE);
  bar(0, m_graph.m_nMaxY - m_graph.m_nMessageHeight + 1, m_graph.m_nMaxX, bMayWrap ? m_graph.m_nMaxY : m_graph.m_nMaxY - m_graph.m_nLineHeight);
  m_bMessageWrapped = false;
  m_strMessage1 = pszText != nullptr ? pszText : "";
  if (bMayWrap) m_strMessage2.clear();  // the bar took the second line as well
  if (pszText == nullptr) return;
  // A file name or a dump's note may hold control characters: shown as \xNN.
  const MESSAGE_FIT fit = FitMessage(WindowText(pszText), MessageCells(), bMayWrap);
  PaintMessageText(m_graph.m_nMaxY - m_graph.m_nMessageHeight + 2, fit.strLine1, fit.bEllipsis1);
  if (!fit.strLine2.empty()) {
    PaintMessageText(m_graph.m_nMaxY - m_graph.m_nLineHeight + 2, fit.strLine2, fit.bEllipsis2);
    m_bMessageWrapped = true;
  }
  if (fit.IsCut()) EchoCutMessage(pszText);
}

void CMessageLines::PaintMessageText(int y, const std::string& strText, bool bEllipsis)
{
  outtextxy(10, y, strText.c_str());
  if (bEllipsis) DrawEllipsis(10 + textwidth(strText.c_str()), y);
}

std::size_t CMessageLines::MessageCells() const
{
  const int nCell = textwidth("W");
  return nCell > 0 ? static_cast<std::size_t>((m_graph.m_nMaxX + 1 - 10) / nCell) : 0;
}

void CMessageLines::EchoCutMessagesTo(std::FILE* pFile)
{
  m_pCutMessages = pFile;
  m_strLastEchoed.clear();
}

void CMessageLines::Forget()
{
  m_strMessage1.clear();
  m_strMessage2.clear();
}

void CMessageLines::EchoCutMessage(const char* pszText)
{
  // Once for each text: a readout redrawn as it was says nothing new.
  if (m_pCutMessages == nullptr || m_strLastEchoed == pszText) return;
  m_strLastEchoed = pszText;
  std::fprintf(m_pCutMessages, "%s\n", TerminalText(Utf8FromCp437(pszText)).c_str());
  std::fflush(m_pCutMessages);
}

std::string JobText(const char* pszDoing, const std::string& strName, int nPercent)
{
  // Appended, not a literal prepended to a temporary: GCC 12 takes that front
  // insert for an overlapping copy (-Wrestrict).
  const std::string strText = std::string(pszDoing)
                                  .append(1, ' ')
                                  .append(Cp437NameFromUtf8(strName.c_str()))
                                  .append("...")
                                  .append(LoadPercentText(nPercent))
                                  .append("  (Esc stops)");
  return strText.substr(0, RULER_TEXT_SIZE - 1);
}
