// View, Lines: the capture's lines on one screen over the traces, the shown
// ones first in their order, then the hidden ones; the list becomes the shown
// lines only on Enter.
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "capture/capturefile.h"
#include "gfx/graphics.h"
#include "menu/menu.h"
#include "menu/ruler.h"
#include "graph/graph.h"
#include "platform/keys.h"
#include "platform/sysassert.h"

namespace {

constexpr int LIST_X = 8;    // left edge of the text, pixels
constexpr int LIST_TOP = 4;  // top of the title, pixels
constexpr int LIST_ROW = 14; // pixels from one row to the next

const char* const s_pszListTitle = "Lines: Up/Down, Space hides/shows, +/- moves, Enter applies, Esc";

}  // namespace

void CGraph::ChooseLines()
{
  if (m_pcfFile == nullptr) return;
  short anBit[LINE_COUNT];
  bool abShown[LINE_COUNT];
  int nRows = 0;
  WORD wListed = 0;
  for (int j = 0; j < m_pcfFile->getNoOfLines(); ++j) {
    const WORD wMask = m_pcfFile->getLineMask(j);
    short b = 0;
    while ((wMask >> b & 1) == 0) ++b;
    anBit[nRows] = b;
    abShown[nRows++] = true;
    wListed = static_cast<WORD>(wListed | wMask);
  }
  for (short b = 0; b < LINE_COUNT; ++b)
    if ((m_pcfFile->getChangeMask() >> b & 1) != 0 && (wListed >> b & 1) == 0) {
      anBit[nRows] = b;
      abShown[nRows++] = false;
    }
  if (nRows == 0) return;

  void* pSaved = std::malloc(imagesize(0, 0, m_nMaxX, m_nMaxY));
  SIG_ASSERT(pSaved, "GRAPHIC");
  getimage(0, 0, m_nMaxX, m_nMaxY, pSaved);
  int nCursor = 0;
  bool bApply = false;
  for (bool bDone = false; !bDone;) {
    DrawLineList(anBit, abShown, nRows, nCursor);
    const WORD wKey = GetKey();
    if (wKey == KEY_UP && nCursor > 0) {
      --nCursor;
    } else if (wKey == KEY_DOWN && nCursor + 1 < nRows) {
      ++nCursor;
    } else if (wKey == ' ') {
      abShown[nCursor] = !abShown[nCursor];
    } else if ((wKey == '-' || wKey == KEY_PGUP) && nCursor > 0) {
      std::swap(anBit[nCursor], anBit[nCursor - 1]);
      std::swap(abShown[nCursor], abShown[nCursor - 1]);
      --nCursor;
    } else if ((wKey == '+' || wKey == KEY_PGDN) && nCursor + 1 < nRows) {
      std::swap(anBit[nCursor], anBit[nCursor + 1]);
      std::swap(abShown[nCursor], abShown[nCursor + 1]);
      ++nCursor;
    } else if (wKey == KEY_ENTER) {
      int nShown = 0;
      for (int r = 0; r < nRows; ++r) nShown += abShown[r] ? 1 : 0;
      // At least one line stays: a window of no bands has nothing to draw.
      if (nShown == 0) {
        Beep();
      } else {
        bApply = bDone = true;
      }
    } else if (wKey == KEY_ESC) {
      bDone = true;
    }
  }
  putimage(0, 0, pSaved, COPY_PUT);
  std::free(pSaved);
  if (!bApply) return;

  short anShown[LINE_COUNT];
  int nShown = 0;
  for (int r = 0; r < nRows; ++r)
    if (abShown[r]) anShown[nShown++] = anBit[r];
  bool bSame = nShown == m_pcfFile->getNoOfLines();
  for (int j = 0; bSame && j < nShown; ++j) bSame = m_pcfFile->getLineMask(j) == (1u << anShown[j]);
  if (bSame) return;
  ShowLines(anShown, nShown);
  Redraw();
}

void CGraph::ShowLines(const short* anBit, int nLines)
{
  m_pcfFile->setShownLines(anBit, nLines);
  m_currentLine.Clear();
  FitBands();
  if (m_nNamesWidth != 0) m_nNamesWidth = NamesWidthFor();
  for (short nCommand = CMD_LINE_FIRST; nCommand <= CMD_LINE_LAST; ++nCommand)
    g_menu.SetGreyed(nCommand, nCommand - CMD_LINE_FIRST >= nLines);
}

void CGraph::DrawLineList(const short* anBit, const bool* abShown, int nRows, int nCursor)
{
  setfillstyle(EMPTY_FILL, WHITE);
  bar(0, 0, m_nMaxX, m_nMaxY);
  setcolor(GREEN);
  outtextxy(LIST_X, LIST_TOP, s_pszListTitle);
  for (int r = 0; r < nRows; ++r) {
    char szRow[80];
    std::snprintf(szRow, sizeof szRow, "%c %s D%-2d %s", r == nCursor ? '>' : ' ', abShown[r] ? "[x]" : "[ ]", anBit[r],
                  m_pcfFile->getBitName(anBit[r]));
    setcolor(r == nCursor ? YELLOW : WHITE);
    outtextxy(LIST_X, LIST_TOP + (r + 1) * LIST_ROW, szRow);
  }
  setcolor(WHITE);
}
