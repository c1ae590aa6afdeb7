// Editing short texts on the graphics screen: the line editor, the file-name
// prompt on the first message line, default extensions and renaming a line.
#include <cstring>
#include <string>

#include "platform/keys.h"
#include "capture/capturefile.h"
#include "gfx/graphics.h"
#include "graph/graph.h"
#include "platform/sysassert.h"

namespace {

constexpr int WORK_SIZE = 256;  // working copy, terminator included

// The hot key of Edit, Line n (1..13), as the menu shows it.
std::string LineKeyName(int nLine)
{
  static const char* const s_apszKeys[] = {"Alt+1", "Alt+2", "Alt+3", "Alt+4", "Alt+5", "Alt+6", "Alt+7",
                                            "Alt+8", "Alt+9", "Alt+0", "Alt+L", "Alt+I", "Alt+N"};
  return nLine >= 1 && nLine <= 13 ? s_apszKeys[nLine - 1] : "";
}

}  // namespace

bool CGraph::LineInput(short x, short y, char* pszText, short nMaxLen)
{
  SIG_ASSERT_AT(nMaxLen < 256, "GRAPHIC", 781);
  SIG_ASSERT(pszText, "GRAPHIC");
  char szWork[WORK_SIZE];
  std::size_t nInitial = std::strlen(pszText);
  if (nInitial > static_cast<std::size_t>(WORK_SIZE - 1)) nInitial = WORK_SIZE - 1;
  std::memcpy(szWork, pszText, nInitial);
  szWork[nInitial] = '\0';
  int nLen = static_cast<int>(nInitial);
  int nPos = nLen;
  bool bOverwrite = false;

  const int w = textwidth("W");
  const int h = textheight("W");
  for (;;) {
    setfillstyle(EMPTY_FILL, WHITE);
    bar(x, y, x + (nLen + 2) * w, y + h + 1);
    outtextxy(x, y + 1, szWork);
    setcolor(bOverwrite ? GREEN : WHITE);
    line(x + nPos * w, y + h + 1, x + (nPos + 1) * w, y + h + 1);
    setcolor(WHITE);

    const WORD wKey = GetKey();
    switch (wKey) {
      case KEY_ENTER:
        std::memcpy(pszText, szWork, static_cast<std::size_t>(nLen) + 1);
        return true;
      case KEY_ESC:
        return false;
      case KEY_BACKSPACE:
        if (nPos > 0) {
          std::memmove(szWork + nPos - 1, szWork + nPos, static_cast<std::size_t>(nLen - nPos) + 1);
          --nPos;
          --nLen;
        }
        break;
      case KEY_HOME: nPos = 0; break;
      case KEY_LEFT:
        if (nPos > 0) --nPos;
        break;
      case KEY_RIGHT:
        if (nPos < nLen) ++nPos;
        break;
      case KEY_END: nPos = nLen; break;
      case KEY_INSERT: bOverwrite = !bOverwrite; break;
      case KEY_DELETE:
        if (nPos < nLen) {
          std::memmove(szWork + nPos, szWork + nPos + 1, static_cast<std::size_t>(nLen - nPos));
          --nLen;
        }
        break;
      default:
        if (wKey < 32 || wKey > 255 || nPos >= nMaxLen) break;
        if (bOverwrite) {
          szWork[nPos] = static_cast<char>(wKey);
          if (nPos == nLen) szWork[++nLen] = '\0';
          ++nPos;
        } else if (nLen < nMaxLen) {
          std::memmove(szWork + nPos + 1, szWork + nPos, static_cast<std::size_t>(nLen - nPos) + 1);
          szWork[nPos] = static_cast<char>(wKey);
          ++nPos;
          ++nLen;
        }
        break;
    }
  }
}

bool CGraph::Prompt(const char* pszPrompt, char* pszText, short nMaxLen)
{
  SIG_ASSERT_AT(nMaxLen < 256, "GRAPHIC", 900);
  ShowMessage(pszPrompt, nullptr);
  const bool bOk = LineInput(static_cast<short>(textwidth(pszPrompt) + 10),
                             static_cast<short>(m_nMaxY - m_nMessageHeight + 2), pszText, nMaxLen);
  ShowMessage(nullptr, nullptr);
  return bOk;
}

void CGraph::AddExtension(char* pszName, const char* pszExt)
{
  SIG_ASSERT(pszName, "GRAPHIC");
  if (std::strchr(pszName, '.') == nullptr) std::strcat(pszName, pszExt);
}

void CGraph::RenameLine(short nLine)
{
  SIG_ASSERT(nLine >= 1, "GRAPHIC");
  // Nothing to rename: said on the first message line, the screen above left as it is.
  if (m_pcfFile == nullptr) {
    ShowMessage(std::string("Line ").append(std::to_string(nLine)).append(": no capture is shown").c_str(), nullptr);
    return;
  }
  if (nLine - 1 >= m_pcfFile->getNoOfLines()) {
    const int nShown = m_pcfFile->getNoOfLines();
    std::string strWhy = std::string("Line ").append(std::to_string(nLine)).append(": the capture shows ");
    strWhy.append(nShown == 1 ? std::string("one line (Alt+1)")
                              : std::to_string(nShown).append(" lines (Alt+1 to ").append(LineKeyName(nShown)).append(")"));
    ShowMessage(strWhy.c_str(), nullptr);
    return;
  }
  const short i = static_cast<short>(nLine - 1);
  char szName[MAX_NAME_LEN + 1] = {};
  std::strncpy(szName, m_pcfFile->getLineName(i), MAX_NAME_LEN);
  if (LineInput(0, static_cast<short>(m_nMenuHeight + i * m_nTracePitch + m_nTracePitch / 2), szName,
                MAX_NAME_LEN)) {
    if (std::strcmp(szName, m_pcfFile->getLineName(i)) != 0) m_bUnsaved = true;
    m_pcfFile->setLineName(i, szName);
  }
  m_nNamesWidth = NamesWidthFor();
  Redraw();
}
