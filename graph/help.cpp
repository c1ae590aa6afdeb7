// F1: the keys on one screen over whatever is shown, which comes back as it
// was when any key closes it.
#include <cstdlib>

#include "platform/keys.h"
#include "gfx/graphics.h"
#include "graph/graph.h"
#include "graph/help.h"
#include "platform/sysassert.h"

namespace {

// Each line at most 78 characters: the whole screen holds them a cell's height apart.
const char* const s_apszKeysHelp[] = {
    "SIGTRACE keys                                      any key closes this screen",
    "F10, Alt+F/E/V  the menus: arrows move, Enter or a letter chooses, Esc closes",
    "F3 / F2         open / save a capture (Tab completes a name, Tab Tab lists)",
    "File, Export    a table (.ASC), a dump (.VCD) or the annotations (.ANN)",
    "File, Collect   record a new capture until a key is pressed (or -n, -l)",
    "Alt+X           exit, from the ruler, a zoom edge or a menu too",
    "F8              the ruler: Left/Right a column, Ctrl 5, Alt 10, PgUp/PgDn",
    "  Insert          its format: duration, microseconds, nanoseconds",
    "  Up / Down       the current line; every line's level beside its name",
    "  Tab / Shift+Tab the current line's next / previous change",
    "  Ctrl+1..Ctrl+4  set or take away marker 1..4 at the ruler",
    "  T / 0           the ruler to the trigger / the times' zero at the ruler",
    "  Enter, Esc      the ruler ends",
    "F6 / F7         zoom in between two edges (Enter on each) / zoom out",
    "+ / -           zoom 2x in / out, around the ruler or the middle",
    "Alt+Z           zoom to fit: the whole capture",
    "Left / Right    scroll a tenth of the width; PgUp / PgDn a whole width",
    "Home / End      to the capture's start / end",
    "Alt+T           show or hide the time axis",
    "F9              show or hide the line names",
    "Ctrl+R          reload the shown file, the view kept",
    "Alt+1..Alt+0    rename line 1..10 (Alt+L, Alt+I, Alt+N: lines 11, 12, 13)",
    "Alt+D           add a decoder band, as -P takes it: uart:rx=TXD:baudrate=9600",
    "Alt+G           add a bus band, as -B takes it: DATA=0,1,2,3",
    "Alt+V, S        View, Save view: the view kept for the next opening",
    "Alt+V, L        View, Lines...: Space hides, -/PgUp +/PgDn move, Enter shows",
    "  on a dump       type to filter, Space picks (up to 16) or hides, Del unpicks",
    "F12             save the screen as sigtrace-N.png",
    "F1              this screen",
    "Mouse           click a menu; in the traces: the ruler and the current line",
    "  wheel           zoom 2x around the pointer; with Shift: scroll in time",
    "  drag            left: pan; right (or Ctrl and left): zoom to the region",
    "  on a name       drag: move its line up or down; double click: rename it",
    "Line editor     Left Right Home End Backspace Delete Insert, Enter, Esc",
};

constexpr int HELP_X = 8;         // left edge of the text, pixels
constexpr int HELP_TOP = 4;       // top of the first line, pixels
constexpr int HELP_ROW = 14;      // pixels from one line to the next

}  // namespace

void CKeysScreen::ShowKeys()
{
  // The screen under it, menu, rulers and messages included, comes back as it was.
  void* pSaved = std::malloc(imagesize(0, 0, m_graph.m_nMaxX, m_graph.m_nMaxY));
  SIG_ASSERT(pSaved, "GRAPHIC");
  getimage(0, 0, m_graph.m_nMaxX, m_graph.m_nMaxY, pSaved);
  DrawKeys();
  GetKey();
  putimage(0, 0, pSaved, COPY_PUT);
  std::free(pSaved);
}

void CKeysScreen::DrawKeys()
{
  setfillstyle(EMPTY_FILL, WHITE);
  bar(0, 0, m_graph.m_nMaxX, m_graph.m_nMaxY);
  int y = HELP_TOP;
  for (const char* pszLine : s_apszKeysHelp) {
    setcolor(y == HELP_TOP ? GREEN : WHITE);
    outtextxy(HELP_X, y, pszLine);
    y += HELP_ROW;
  }
  setcolor(WHITE);
}
