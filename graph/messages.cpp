// The two message lines at the bottom of the screen, and the text of a job
// under way that goes on them (or on its band).
#include <string>

#include "gfx/codepage.h"
#include "gfx/graphics.h"
#include "graph/graph.h"
#include "platform/textescape.h"

void CGraph::ShowMessage(const char* pszLine1, const char* pszLine2)
{
  ShowMessageLine1(pszLine1);
  ShowMessageLine2(pszLine2);
}

void CGraph::ShowMessageLine1(const char* pszText)
{
  setfillstyle(EMPTY_FILL, WHITE);
  bar(0, m_nMaxY - m_nMessageHeight + 1, m_nMaxX, m_nMaxY);
  m_strMessageLine1 = pszText != nullptr ? pszText : "";
  m_strMessageLine2.clear();  // the bar took line 2 as well
  // A file name or a dump's note may hold control characters: shown as \xNN.
  if (pszText != nullptr) outtextxy(10, m_nMaxY - m_nMessageHeight + 2, WindowText(pszText).c_str());
}

void CGraph::ShowMessageLine2(const char* pszText)
{
  setfillstyle(EMPTY_FILL, WHITE);
  bar(0, m_nMaxY - m_nLineHeight + 1, m_nMaxX, m_nMaxY);
  m_strMessageLine2 = pszText != nullptr ? pszText : "";
  if (pszText != nullptr) outtextxy(10, m_nMaxY - m_nLineHeight + 2, WindowText(pszText).c_str());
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
