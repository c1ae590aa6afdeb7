// View, Lines: the capture's lines on one screen over the traces, the shown
// ones first in their order, then the hidden ones; the list becomes the shown
// lines only on Enter. On a dump, its picked lines above its variables.
#include <algorithm>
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
#include "graph/linelist.h"
#include "platform/keys.h"
#include "platform/sysassert.h"
#include "view/linechoice.h"
#include "view/linelist.h"

namespace {

constexpr int LIST_X = 8;    // left edge of the text, pixels
constexpr int LIST_TOP = 4;  // top of the title, pixels
constexpr int LIST_ROW = 14; // pixels from one row to the next

const char* const s_pszListTitle = "Lines: Up/Down, Space hides/shows, +/- moves, Enter applies, Esc";
const char* const s_pszDumpTitle = "Lines: type to filter, Space picks/hides, +/- moves, Del unpicks, Enter, Esc";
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

void CLineLists::ChooseLines()
{
  if (m_graph.m_pcfFile == nullptr) return;
  if (IsDumpName(m_graph.m_shownFile.GetName()) && ChooseDumpLines()) return;
  short anBit[LINE_COUNT];
  bool abShown[LINE_COUNT];
  int nRows = 0;
  WORD wListed = 0;
  for (int j = 0; j < m_graph.m_pcfFile->getNoOfLines(); ++j) {
    const WORD wMask = m_graph.m_pcfFile->getLineMask(j);
    short b = 0;
    while ((wMask >> b & 1) == 0) ++b;
    anBit[nRows] = b;
    abShown[nRows++] = true;
    wListed = static_cast<WORD>(wListed | wMask);
  }
  for (short b = 0; b < LINE_COUNT; ++b)
    if ((m_graph.m_pcfFile->getChangeMask() >> b & 1) != 0 && (wListed >> b & 1) == 0) {
      anBit[nRows] = b;
      abShown[nRows++] = false;
    }
  if (nRows == 0) return;

  void* pSaved = std::malloc(imagesize(0, 0, m_graph.m_nMaxX, m_graph.m_nMaxY));
  SIG_ASSERT(pSaved, "GRAPHIC");
  getimage(0, 0, m_graph.m_nMaxX, m_graph.m_nMaxY, pSaved);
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
  bool bSame = nShown == m_graph.m_pcfFile->getNoOfLines();
  for (int j = 0; bSame && j < nShown; ++j) bSame = m_graph.m_pcfFile->getLineMask(j) == (1u << anShown[j]);
  if (bSame) return;
  m_graph.m_bandLayout.ShowLines(anShown, nShown);
  m_graph.Redraw();
}

void CLineLists::DrawLineList(const short* anBit, const bool* abShown, int nRows, int nCursor)
{
  setfillstyle(EMPTY_FILL, WHITE);
  bar(0, 0, m_graph.m_nMaxX, m_graph.m_nMaxY);
  setcolor(GREEN);
  outtextxy(LIST_X, LIST_TOP, s_pszListTitle);
  for (int r = 0; r < nRows; ++r) {
    char szRow[80];
    std::snprintf(szRow, sizeof szRow, "%c %s D%-2d %s", r == nCursor ? '>' : ' ', abShown[r] ? "[x]" : "[ ]", anBit[r],
                  m_graph.m_pcfFile->getBitName(anBit[r]));
    setcolor(r == nCursor ? YELLOW : WHITE);
    outtextxy(LIST_X, LIST_TOP + (r + 1) * LIST_ROW, szRow);
  }
  setcolor(WHITE);
}

bool CLineLists::ChooseDumpLines()
{
  std::vector<CHOOSABLE_VARIABLE> aVariables;
  if (!ReadDumpVariables(m_graph.m_shownFile.GetName(), aVariables)) return false;
  CLineChoice choice(std::move(aVariables));
  // The lines read now come up picked, by the variable each came from: the
  // shown ones in their order, then the hidden ones.
  const std::vector<LINE_SOURCE> aShown = ShownLineSources(*m_graph.m_pcfFile);
  WORD wShown = 0;
  for (const LINE_SOURCE& line : aShown) {
    choice.PickRowNamed(line.strSource);
    wShown = static_cast<WORD>(wShown | 1u << line.nBit);
  }
  for (const LINE_SOURCE& line : AllLineSources(*m_graph.m_pcfFile))
    if ((wShown >> line.nBit & 1) == 0 && choice.PickRowNamed(line.strSource))
      choice.ToggleHidden(choice.Chosen().size() - 1);
  const CLineChoice before = choice;

  void* pSaved = std::malloc(imagesize(0, 0, m_graph.m_nMaxX, m_graph.m_nMaxY));
  SIG_ASSERT(pSaved, "GRAPHIC");
  getimage(0, 0, m_graph.m_nMaxX, m_graph.m_nMaxY, pSaved);
  CDumpListCursor cursor(choice);
  CDumpListCursor::LIST_STEP eStep = CDumpListCursor::LIST_GOES_ON;
  while (eStep != CDumpListCursor::LIST_APPLIES && eStep != CDumpListCursor::LIST_LEAVES) {
    DrawDumpList(choice, cursor);
    eStep = cursor.Key(GetKey());
    if (eStep == CDumpListCursor::LIST_BEEPS) Beep();
  }
  putimage(0, 0, pSaved, COPY_PUT);
  std::free(pSaved);
  if (eStep != CDumpListCursor::LIST_APPLIES) return true;
  // Only other variables need the dump read again; an order or lines hidden
  // are shown as they are.
  std::vector<std::size_t> anRows, anRowsBefore;
  for (const CHOSEN_LINE& line : choice.Chosen()) anRows.push_back(line.nRow);
  for (const CHOSEN_LINE& line : before.Chosen()) anRowsBefore.push_back(line.nRow);
  std::sort(anRows.begin(), anRows.end());
  std::sort(anRowsBefore.begin(), anRowsBefore.end());
  const DUMP_SELECTION chosen = m_graph.m_chosenSelection;
  m_graph.m_chosenSelection.strTerms = choice.SelectionTerms();
  if (anRows != anRowsBefore && !m_graph.m_viewFiles.Reload(false)) {
    m_graph.m_chosenSelection = chosen;  // the dump shown as it was read
    return true;
  }
  short anBit[LINE_COUNT];
  int nLines = 0;
  const std::vector<LINE_SOURCE> aRead = AllLineSources(*m_graph.m_pcfFile);
  // Each picked row its line, the first one of its name not taken yet: a
  // dump may declare two variables of one name in one scope.
  WORD wTaken = 0;
  for (const CHOSEN_LINE& line : choice.Chosen())
    for (const LINE_SOURCE& read : aRead)
      if ((wTaken >> read.nBit & 1) == 0 && read.strSource == choice.Rows()[line.nRow].strName) {
        wTaken = static_cast<WORD>(wTaken | 1u << read.nBit);
        if (!line.bHidden) anBit[nLines++] = read.nBit;
        break;
      }
  // Picked lines that do not change are no lines of the capture.
  if (nLines == 0) return true;
  m_graph.m_bandLayout.ShowLines(anBit, nLines);
  m_graph.Redraw();
  return true;
}

void CLineLists::DrawDumpList(const CLineChoice& choice, const CDumpListCursor& cursor)
{
  setfillstyle(EMPTY_FILL, WHITE);
  bar(0, 0, m_graph.m_nMaxX, m_graph.m_nMaxY);
  setcolor(GREEN);
  outtextxy(LIST_X, LIST_TOP, s_pszDumpTitle);
  setcolor(WHITE);
  const std::string strFilter = "Filter: " + choice.Filter() + "_";
  outtextxy(LIST_X, LIST_TOP + LIST_ROW, strFilter.c_str());
  // The picked lines, a heading, then the variables that fit the filter:
  // as many rows as fit, the cursor's among them.
  const std::size_t nFit = static_cast<std::size_t>((m_graph.m_nMaxY - LIST_TOP) / LIST_ROW - 2);
  const std::size_t nFirst = cursor.Row() >= nFit ? cursor.Row() - nFit + 1 : 0;
  const std::size_t nPicked = choice.Chosen().size();
  const std::vector<std::size_t>& anShown = choice.Shown();
  for (std::size_t r = nFirst; r < nPicked + 1 + anShown.size() && r < nFirst + nFit; ++r) {
    const int y = LIST_TOP + static_cast<int>(r - nFirst + 2) * LIST_ROW;
    char szRow[100];
    if (r == nPicked) {
      setcolor(GREEN);
      outtextxy(LIST_X, y, nPicked == 0 ? "No line picked. Variables:" : "Variables:");
      continue;
    }
    const bool bPicked = r < nPicked;
    const std::size_t nRow = bPicked ? choice.Chosen()[r].nRow : anShown[r - nPicked - 1];
    const CHOICE_ROW& row = choice.Rows()[nRow];
    const CHOOSABLE_VARIABLE& var = choice.Variables()[row.nVariable];
    // A picked line's mark says whether it is shown, a variable's whether it is picked.
    const bool bMarked = bPicked ? !choice.Chosen()[r].bHidden : choice.Picked(nRow);
    std::snprintf(szRow, sizeof szRow, "%c %s %-40.40s %2d %s", r == cursor.Row() ? '>' : ' ', bMarked ? "[x]" : "[ ]",
                  row.strName.c_str(), var.nWidth, var.strKind.c_str());
    setcolor(r == cursor.Row() ? YELLOW : WHITE);
    outtextxy(LIST_X, y, szRow);
  }
  setcolor(WHITE);
}
