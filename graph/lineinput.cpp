// Editing short texts on the graphics screen: the line editor, the file-name
// prompt on the first message line, default extensions and renaming a line.
#include <cstring>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "capture/capturefile.h"
#include "gfx/graphics.h"
#include "graph/graph.h"
#include "menu/ruler.h"
#include "platform/codepage.h"
#include "platform/sysassert.h"
#include "view/completion.h"

namespace {

// LineInput asserts nMaxLen below 256, so the longest text it accepts, 255 characters, still
// leaves one byte for the terminator.
constexpr int WORK_SIZE = 256;  // working copy, terminator included

// The hot key of Edit, Line n (1..13), as the menu shows it.
std::string LineKeyName(int nLine)
{
  static const char* const s_apszKeys[] = {"Alt+1", "Alt+2", "Alt+3", "Alt+4", "Alt+5", "Alt+6", "Alt+7",
                                            "Alt+8", "Alt+9", "Alt+0", "Alt+L", "Alt+I", "Alt+N"};
  return nLine >= 1 && nLine <= 13 ? s_apszKeys[nLine - 1] : "";
}

// Tab in a file-name prompt of graph: the text before the cursor completed as a
// file name in the working copy pszWork (nLen characters, the cursor at
// nPos, at most nMaxLen); with nothing to add a beep, or on a second Tab
// (bTabAgain) the choices on the second message line. True when the next
// Tab is the second.
bool CompleteName(CGraph& graph, char* pszWork, int& nLen, int& nPos, short nMaxLen, bool bTabAgain)
{
  // Typed in code page 437; the file system names files in UTF-8.
  const std::string strHead(pszWork, static_cast<std::size_t>(nPos));
  const NAME_COMPLETION completion = CompleteFileName(Utf8FromCp437(strHead.c_str()));
  const std::string strCompleted = Cp437NameFromUtf8(completion.strCompleted.c_str());
  const int nAdded = static_cast<int>(strCompleted.size()) - nPos;
  if (nAdded > 0 && nLen + nAdded <= nMaxLen && strCompleted.compare(0, strHead.size(), strHead) == 0) {
    std::memmove(pszWork + nPos + nAdded, pszWork + nPos, static_cast<std::size_t>(nLen - nPos) + 1);
    std::memcpy(pszWork + nPos, strCompleted.c_str() + nPos, static_cast<std::size_t>(nAdded));
    nPos += nAdded;
    nLen += nAdded;
    return completion.astrChoices.size() > 1;
  }
  // Nothing to add: a beep, and the choices listed on a second Tab.
  if (completion.astrChoices.size() > 1 && bTabAgain) {
    std::vector<std::string> astrShown;
    for (const std::string& strChoice : completion.astrChoices) astrShown.push_back(Cp437NameFromUtf8(strChoice.c_str()));
    graph.ShowMessageLine2(ChoicesListing(astrShown, graph.m_messages.MessageCells()).c_str());
    return true;
  }
  Beep();
  return completion.astrChoices.size() > 1;
}

}  // namespace

bool CGraph::LineInput(short x, short y, char* pszText, short nMaxLen, unsigned nFlags)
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
  bool bTabAgain = false;  // the next Tab is a second one, which lists the choices
  bool bOffered = (nFlags & INPUT_OFFERED) != 0 && nLen > 0;  // the text is still as offered
  int nDrawn = nLen;  // characters the field showed last
  for (;;) {
    setfillstyle(EMPTY_FILL, WHITE);
    bar(x, y, x + ((nDrawn > nLen ? nDrawn : nLen) + 2) * w, y + h + 1);
    nDrawn = nLen;
    if (bOffered) setcolor(LIGHTCYAN);
    outtextxy(x, y + 1, szWork);
    setcolor(WHITE);
    setcolor(bOverwrite ? GREEN : WHITE);
    line(x + nPos * w, y + h + 1, x + (nPos + 1) * w, y + h + 1);
    setcolor(WHITE);

    const WORD wKey = GetKey();
    // An offered text goes at the first key that types or removes, and stays for any other.
    if (bOffered && ((wKey >= 32 && wKey <= 255) || wKey == KEY_BACKSPACE || wKey == KEY_DELETE)) {
      nLen = nPos = 0;
      szWork[0] = '\0';
      bOffered = false;
      if (wKey == KEY_BACKSPACE || wKey == KEY_DELETE) continue;
    }
    if (wKey != KEY_ENTER) bOffered = false;
    if (wKey == KEY_TAB && (nFlags & INPUT_FILE_NAME) != 0) {
      bTabAgain = CompleteName(*this, szWork, nLen, nPos, nMaxLen, bTabAgain);
      continue;
    }
    bTabAgain = false;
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


bool CGraph::Prompt(const char* pszPrompt, char* pszText, short nMaxLen, unsigned nFlags, const char* pszHint)
{
  SIG_ASSERT_AT(nMaxLen < 256, "GRAPHIC", 900);
  ShowMessage(pszPrompt, pszHint);
  const bool bOk = LineInput(static_cast<short>(textwidth(pszPrompt) + 10),
                             static_cast<short>(m_nMaxY - m_nMessageHeight + 2), pszText, nMaxLen, nFlags);
  ShowMessage(nullptr, nullptr);
  return bOk;
}

// A dot anywhere in pszName counts as an extension. pszExt brings its own dot, and the buffer must
// have room for it.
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
  m_nNamesWidth = m_bandLayout.NamesWidthFor();
  Redraw();
}
