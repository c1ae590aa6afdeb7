// View, Lines: the capture's lines on one screen over the traces, the shown
// ones first in their order, then the hidden ones; the list becomes the shown
// lines only on Enter.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

#include "capture/capturefile.h"
#include "capture/vcd/header.h"
#include "gfx/graphics.h"
#include "menu/menu.h"
#include "menu/ruler.h"
#include "graph/graph.h"
#include "platform/keys.h"
#include "platform/sysassert.h"
#include "view/linechoice.h"

namespace {

constexpr int LIST_X = 8;    // left edge of the text, pixels
constexpr int LIST_TOP = 4;  // top of the title, pixels
constexpr int LIST_ROW = 14; // pixels from one row to the next

const char* const s_pszListTitle = "Lines: Up/Down, Space hides/shows, +/- moves, Enter applies, Esc";
const char* const s_pszDumpTitle = "Lines: type to filter, Up/Down, Space picks, Enter reads them, Esc";
constexpr std::size_t MAX_HEADER_BYTES = 64u << 20;  // a header longer than this is not listed

bool IsDumpName(const std::string& strName)
{
  if (strName.size() < 4) return false;
  std::string strExt = strName.substr(strName.size() - 4);
  for (char& c : strExt) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return strExt == ".vcd";
}

// The dump's variables as its header declares them; false when the header
// cannot be read. Only the header is read, not the changes after it.
bool ReadDumpVariables(const std::string& strName, std::vector<CHOOSABLE_VARIABLE>& aVariables)
{
  std::ifstream is(strName, std::ios::binary);
  if (!is) return false;
  std::string strText;
  char achChunk[65536];
  while (strText.size() < MAX_HEADER_BYTES) {
    is.read(achChunk, sizeof achChunk);
    const std::size_t nRead = static_cast<std::size_t>(is.gcount());
    if (nRead == 0) break;
    const std::size_t nFrom = strText.size() > 16 ? strText.size() - 16 : 0;
    strText.append(achChunk, nRead);
    if (strText.find("$enddefinitions", nFrom) != std::string::npos) break;
  }
  vcd::VCD_REPORT report;
  vcd::CVcdHeader header(std::string(), report);
  vcd::CVcdWords words(strText.data(), strText.size());
  if (!header.Read(words)) return false;
  for (const vcd::VCD_DECL& decl : header.m_aDecls) {
    if (decl.eKind != vcd::KIND_BIT && decl.eKind != vcd::KIND_VECTOR) continue;
    CHOOSABLE_VARIABLE var;
    for (const std::string& strScope : decl.astrScopes) var.strPath += strScope + ".";
    var.strPath += decl.strBase;
    if (decl.nBits <= 1) var.strPath += decl.strSelect;
    var.nWidth = static_cast<int>(decl.nBits);
    var.strKind = decl.eKind == vcd::KIND_BIT ? "bit" : "vector";
    var.nLowBit = decl.nLowBit;
    var.nBitStep = decl.nBitStep;
    aVariables.push_back(std::move(var));
  }
  return !aVariables.empty();
}

}  // namespace

void CGraph::ChooseLines()
{
  if (m_pcfFile == nullptr) return;
  if (IsDumpName(m_strShownFile) && ChooseDumpLines()) return;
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

bool CGraph::ChooseDumpLines()
{
  std::vector<CHOOSABLE_VARIABLE> aVariables;
  if (!ReadDumpVariables(m_strShownFile, aVariables)) return false;
  CLineChoice choice(std::move(aVariables));
  // The lines shown now are picked first, by the names the dump gave them.
  std::string strShown;
  for (int j = 0; j < m_pcfFile->getNoOfLines(); ++j) {
    if (!strShown.empty()) strShown += ',';
    strShown += m_pcfFile->getLineName(j);
  }
  choice.PickNamed(strShown);
  const std::string strBefore = choice.SelectionTerms();

  void* pSaved = std::malloc(imagesize(0, 0, m_nMaxX, m_nMaxY));
  SIG_ASSERT(pSaved, "GRAPHIC");
  getimage(0, 0, m_nMaxX, m_nMaxY, pSaved);
  std::size_t nCursor = 0;  // into choice.Shown()
  bool bApply = false;
  for (bool bDone = false; !bDone;) {
    DrawDumpList(choice, nCursor);
    const WORD wKey = GetKey();
    const std::size_t nShown = choice.Shown().size();
    if (wKey == KEY_UP && nCursor > 0) {
      --nCursor;
    } else if (wKey == KEY_DOWN && nCursor + 1 < nShown) {
      ++nCursor;
    } else if (wKey == ' ' && nCursor < nShown) {
      const std::size_t nRow = choice.Shown()[nCursor];
      if (choice.Picked(nRow)) {
        for (std::size_t k = 0; k < choice.Chosen().size(); ++k)
          if (choice.Chosen()[k].nRow == nRow) {
            choice.Unpick(k);
            break;
          }
      } else if (!choice.Pick(nRow)) {
        Beep();
      }
    } else if (wKey == KEY_BACKSPACE) {
      std::string strFilter = choice.Filter();
      if (!strFilter.empty()) strFilter.pop_back();
      choice.SetFilter(strFilter);
      nCursor = 0;
    } else if (wKey == KEY_ENTER) {
      // At least one line: a window of no bands has nothing to draw.
      if (choice.Chosen().empty()) {
        Beep();
      } else {
        bApply = bDone = true;
      }
    } else if (wKey == KEY_ESC) {
      bDone = true;
    } else if (wKey > ' ' && wKey < 0x7F) {
      choice.SetFilter(choice.Filter() + static_cast<char>(wKey));
      nCursor = 0;
    }
  }
  putimage(0, 0, pSaved, COPY_PUT);
  std::free(pSaved);
  if (!bApply || choice.SelectionTerms() == strBefore) return true;
  m_chosenSelection.strTerms = choice.SelectionTerms();
  m_pSelection = &m_chosenSelection;
  Reload(false);
  return true;
}

void CGraph::DrawDumpList(const CLineChoice& choice, std::size_t nCursor)
{
  setfillstyle(EMPTY_FILL, WHITE);
  bar(0, 0, m_nMaxX, m_nMaxY);
  setcolor(GREEN);
  outtextxy(LIST_X, LIST_TOP, s_pszDumpTitle);
  setcolor(WHITE);
  const std::string strFilter = "Filter: " + choice.Filter() + "_";
  outtextxy(LIST_X, LIST_TOP + LIST_ROW, strFilter.c_str());
  const std::size_t nFit = static_cast<std::size_t>((m_nMaxY - LIST_TOP) / LIST_ROW - 2);
  const std::size_t nFirst = nCursor >= nFit ? nCursor - nFit + 1 : 0;
  const std::vector<std::size_t>& anShown = choice.Shown();
  for (std::size_t r = nFirst; r < anShown.size() && r < nFirst + nFit; ++r) {
    const CHOICE_ROW& row = choice.Rows()[anShown[r]];
    const CHOOSABLE_VARIABLE& var = choice.Variables()[row.nVariable];
    char szRow[100];
    std::snprintf(szRow, sizeof szRow, "%c %s %-40.40s %2d %s", r == nCursor ? '>' : ' ',
                  choice.Picked(anShown[r]) ? "[x]" : "[ ]", row.strName.c_str(), var.nWidth, var.strKind.c_str());
    setcolor(r == nCursor ? YELLOW : WHITE);
    outtextxy(LIST_X, LIST_TOP + static_cast<int>(r - nFirst + 2) * LIST_ROW, szRow);
  }
  setcolor(WHITE);
}
