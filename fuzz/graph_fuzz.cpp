// A capture file opened in the graph on the headless screen, then a fixed
// script of keys: the ruler with both readouts, zoom in with reversed and
// refused edges and more zooms than the history holds, zoom out past the
// history, the names hidden and shown, a line renamed and Exit (letting the
// rename go). No check of
// the system may fail, and zooming out all the way restores the first window.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "gfx/mouse.h"
#include "graph/graph.h"
#include "menu/ruler.h"
#include "platform/keys.h"
#include "platform/sim/simpc.h"

namespace {

// The input as a file, rewritten for every input; an absolute name, typed at
// the Open prompt, as the fuzzer's own files are relative to where it started.
std::string g_strInputFile;
constexpr int ZOOMS = ZOOM_DEPTH + 2;         // zoom-ins tried, more than the history holds

std::vector<WORD> Typed(const char* psz)
{
  std::vector<WORD> aKeys;
  for (; *psz != '\0'; ++psz) aKeys.push_back(static_cast<unsigned char>(*psz));
  return aKeys;
}

// Types the keys and carries out the commands they make; true when one was Exit.
bool Run(CGraph& graph, const std::vector<WORD>& aKeys)
{
  SimPc().m_keys.QueueKeys(aKeys);
  bool bExit = false;
  while (SimPc().m_keys.PendingKeys() > 0 && !bExit) bExit = graph.Execute(graph.NextCommand());
  FUZZ_REQUIRE(SimPc().m_keys.PendingKeys() == 0, "only the last key exits");
  return bExit;
}

// Puts the mouse events and carries out the commands they make.
void Mouse(CGraph& graph, const std::vector<GFX_MOUSE_EVENT>& aEvents)
{
  for (const GFX_MOUSE_EVENT& ev : aEvents) MousePutEvent(ev);
  while (MousePending()) graph.Execute(graph.NextCommand());
  FUZZ_REQUIRE(SimPc().m_keys.PendingKeys() == 0, "the mouse's prompts took their keys");
}

GFX_MOUSE_EVENT MouseAt(BYTE bAction, int x, int y, BYTE bClicks = 1, int nWheel = 0)
{
  return {bAction, static_cast<BYTE>(bAction == MOUSE_MOVE || bAction == MOUSE_WHEEL ? 0 : MOUSE_LEFT), bClicks,
          static_cast<signed char>(nWheel), static_cast<short>(x), static_cast<short>(y)};
}

// Both zoom edges chosen with Enter: the zoom happens and the edges close, or
// it is refused and both stay, in which case Esc gives it up.
void ZoomWith(CGraph& graph, const std::vector<WORD>& aEdge1, const std::vector<WORD>& aEdge2)
{
  const short nSaved = graph.GetHistory().GetCount();
  const WORD48 ttMin = graph.Geometry().ttWindowMin;
  const WORD48 ttMax = graph.Geometry().ttWindowMax;
  Run(graph, {KEY_F6});
  FUZZ_REQUIRE(graph.Geometry().pZoomStart != nullptr, "zoom in shows its first edge");
  Run(graph, aEdge1);
  Run(graph, {KEY_ENTER});
  FUZZ_REQUIRE(graph.Geometry().pZoomEnd != nullptr, "Enter on the first edge shows the second");
  Run(graph, aEdge2);
  Run(graph, {KEY_ENTER});
  if (graph.Geometry().pZoomEnd == nullptr) {
    FUZZ_REQUIRE(graph.Geometry().pZoomStart == nullptr, "a zoom closes both edges");
    const short nExpected = nSaved < ZOOM_DEPTH ? static_cast<short>(nSaved + 1) : nSaved;
    FUZZ_REQUIRE(graph.GetHistory().GetCount() == nExpected, "a zoom is remembered while there is room");
    FUZZ_REQUIRE(graph.Geometry().ttWindowMin < graph.Geometry().ttWindowMax, "the new window has a width");
    FUZZ_REQUIRE(!(graph.Geometry().ttWindowMin < ttMin) && !(ttMax < graph.Geometry().ttWindowMax), "zoom in narrows the window");
    return;
  }
  FUZZ_REQUIRE(graph.Geometry().pZoomStart != nullptr, "a refused zoom keeps both edges");
  FUZZ_REQUIRE(graph.GetHistory().GetCount() == nSaved, "a refused zoom saves no window");
  FUZZ_REQUIRE(graph.Geometry().ttWindowMin == ttMin && graph.Geometry().ttWindowMax == ttMax, "a refused zoom keeps the window");
  Run(graph, {KEY_ESC});
  FUZZ_REQUIRE(graph.Geometry().pZoomEnd == nullptr && graph.Geometry().pZoomStart == nullptr, "Esc gives the zoom up");
}

void RunScript(CGraph& graph)
{
  const WORD48 ttFirstMin = graph.Geometry().ttWindowMin;
  const WORD48 ttFirstMax = graph.Geometry().ttWindowMax;
  const short nNamesWidth = graph.Geometry().nNamesWidth;

  // The menu opened and closed again.
  Run(graph, {KEY_F10, KEY_RIGHT, KEY_DOWN, KEY_DOWN, KEY_ESC});

  // The ruler in both readouts, to both ends and past them.
  Run(graph, {KEY_F8, KEY_RIGHT, KEY_RIGHT, KEY_CTRL_RIGHT, KEY_INSERT, KEY_ALT_RIGHT, KEY_PGDN, KEY_END,
              KEY_RIGHT, KEY_INSERT, KEY_HOME, KEY_LEFT, KEY_ALT_LEFT, KEY_PGUP, KEY_ENTER});
  FUZZ_REQUIRE(graph.Geometry().pRuler == nullptr, "Enter ends the ruler");
  Run(graph, {KEY_F8, KEY_PGDN, KEY_INSERT, KEY_CTRL_LEFT, KEY_ESC});
  FUZZ_REQUIRE(graph.Geometry().pRuler == nullptr, "Esc ends the ruler");

  // Reversed edges: the first at the right end, the second left of it.
  ZoomWith(graph, {KEY_END}, {KEY_PGUP, KEY_PGUP, KEY_PGUP});
  // Refused: the second edge back on the first one's column.
  {
    Run(graph, {KEY_F6, KEY_PGDN, KEY_ENTER, KEY_LEFT, KEY_LEFT, KEY_ENTER});
    FUZZ_REQUIRE(graph.Geometry().pZoomEnd != nullptr && graph.Geometry().pZoomStart != nullptr, "edges on one column are refused");
    Run(graph, {KEY_ESC});
  }
  // More zooms than the history holds, each to half the window and less.
  for (int k = 0; k < ZOOMS; ++k) ZoomWith(graph, {KEY_CTRL_RIGHT, KEY_INSERT}, {KEY_PGDN, KEY_PGDN, KEY_PGDN, KEY_PGDN});
  // Zoom out past the oldest window.
  for (int k = 0; k < ZOOM_DEPTH + 3; ++k) Run(graph, {KEY_F7});
  FUZZ_REQUIRE(graph.GetHistory().GetCount() == 0, "zoom out empties the history");
  FUZZ_REQUIRE(graph.Geometry().ttWindowMin == ttFirstMin && graph.Geometry().ttWindowMax == ttFirstMax,
               "zooming out all the way restores the first window");

  // Names hidden, a zoom without them, names shown again.
  Run(graph, {KEY_F9});
  FUZZ_REQUIRE(graph.Geometry().nNamesWidth == 0, "F9 hides the names");
  ZoomWith(graph, {KEY_HOME, KEY_ALT_RIGHT}, {KEY_END});
  Run(graph, {KEY_F7, KEY_F9});
  FUZZ_REQUIRE(graph.Geometry().nNamesWidth == nNamesWidth, "F9 shows the names again");
  FUZZ_REQUIRE(graph.Geometry().ttWindowMin == ttFirstMin && graph.Geometry().ttWindowMax == ttFirstMax,
               "zoom out restores the window without the names");

  // Scrolling and 2x zooms with the time axis shown, every step walked back by Zoom out.
  Run(graph, {KEY_ALT_T, '+', '+', KEY_RIGHT, KEY_PGDN, KEY_END, KEY_LEFT, KEY_PGUP, KEY_HOME, '-', KEY_ALT_Z});
  Run(graph, {KEY_F8, KEY_END, '+', '+', '-', KEY_ESC, KEY_ALT_T});
  FUZZ_REQUIRE(!graph.m_bandLayout.IsTimeAxisShown(), "Alt+T hides the time axis again");
  for (int k = 0; k < ZOOM_DEPTH + 3; ++k) Run(graph, {KEY_F7});
  FUZZ_REQUIRE(graph.Geometry().ttWindowMin == ttFirstMin && graph.Geometry().ttWindowMax == ttFirstMax,
               "zooming out all the way after scrolling restores the first window");

  // The mouse: the ruler by click, the wheel both ways, drags past both ends,
  // View, Names by click twice, a rename by double click given up.
  const int xMiddle = (graph.Geometry().nNamesWidth + graph.Geometry().nMaxX) / 2;  // in the traces, however wide the names
  Mouse(graph, {MouseAt(MOUSE_PRESS, xMiddle, 200), MouseAt(MOUSE_RELEASE, xMiddle, 200)});
  FUZZ_REQUIRE(graph.Geometry().pRuler != nullptr, "a click places the ruler");
  Mouse(graph, {MouseAt(MOUSE_WHEEL, xMiddle, 200, 0, 3), MouseAt(MOUSE_WHEEL, 630, 100, 0, 1),
                MouseAt(MOUSE_WHEEL, 100, 300, 0, -2)});
  Run(graph, {KEY_ESC});
  Mouse(graph, {MouseAt(MOUSE_PRESS, xMiddle, 100), MouseAt(MOUSE_MOVE, 639, 100), MouseAt(MOUSE_MOVE, 0, 300),
                MouseAt(MOUSE_RELEASE, 0, 300)});
  FUZZ_REQUIRE(graph.Geometry().pRuler == nullptr, "a drag places no ruler");
  Mouse(graph, {MouseAt(MOUSE_PRESS, 95, 5), MouseAt(MOUSE_RELEASE, 95, 5), MouseAt(MOUSE_PRESS, 120, 25),
                MouseAt(MOUSE_RELEASE, 120, 25), MouseAt(MOUSE_PRESS, 95, 5), MouseAt(MOUSE_RELEASE, 95, 5),
                MouseAt(MOUSE_PRESS, 120, 25), MouseAt(MOUSE_RELEASE, 120, 25)});
  FUZZ_REQUIRE(graph.Geometry().nNamesWidth == nNamesWidth, "Names chosen twice by click shows the names again");
  SimPc().m_keys.QueueKeys({KEY_ESC});
  Mouse(graph, {MouseAt(MOUSE_PRESS, 2, graph.Geometry().nMenuHeight + 2, 2), MouseAt(MOUSE_RELEASE, 2, graph.Geometry().nMenuHeight + 2)});
  for (int k = 0; k < ZOOM_DEPTH + 3; ++k) Run(graph, {KEY_F7});
  FUZZ_REQUIRE(graph.Geometry().ttWindowMin == ttFirstMin && graph.Geometry().ttWindowMax == ttFirstMax,
               "zooming out all the way after the mouse restores the first window");

  // Measuring: markers set, one taken away again, current lines chosen past
  // both ends, its changes stepped through (moving the window), all walked back.
  Run(graph, {KEY_F8, KEY_CTRL_1, KEY_PGDN, KEY_CTRL_1 + 0x100, KEY_CTRL_4, KEY_CTRL_4, KEY_UP, KEY_DOWN, KEY_TAB,
              KEY_TAB, KEY_SHIFT_TAB, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_END, KEY_TAB, KEY_SHIFT_TAB, KEY_ESC});
  FUZZ_REQUIRE(graph.m_measuring.GetMarkers().IsSet(0) && graph.m_measuring.GetMarkers().IsSet(1) && !graph.m_measuring.GetMarkers().IsSet(3), "Ctrl+4 twice takes marker 4 away");
  for (int k = 0; k < ZOOM_DEPTH + 3; ++k) Run(graph, {KEY_F7});
  FUZZ_REQUIRE(graph.Geometry().ttWindowMin == ttFirstMin && graph.Geometry().ttWindowMax == ttFirstMax,
               "zooming out all the way after Tab restores the first window");

  // Renaming: edited and accepted, edited and given up, a line that may not exist.
  std::vector<WORD> aRename = {KEY_ALT_1, KEY_HOME, KEY_DELETE, KEY_INSERT};
  for (WORD w : Typed("renamed line with a long name to fill the field")) aRename.push_back(w);
  aRename.insert(aRename.end(), {KEY_END, KEY_BACKSPACE, KEY_ENTER});
  Run(graph, aRename);
  Run(graph, {KEY_ALT_2, KEY_BACKSPACE, 'x', KEY_ESC, KEY_ALT_0, KEY_ESC});
  for (int j = 0; j < graph.GetCapture()->getNoOfLines(); ++j)
    FUZZ_REQUIRE(std::strlen(graph.GetCapture()->getLineName(j)) <= MAX_NAME_LEN, "renamed names fit their field");
  FUZZ_REQUIRE(graph.Geometry().ttWindowMin == ttFirstMin && graph.Geometry().ttWindowMax == ttFirstMax, "renaming keeps the window");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*pnArgs*/, char*** /*pppszArgs*/)
{
  char szDir[] = "/tmp/sigtrace-fuzz-XXXXXX";
  if (mkdtemp(szDir) == nullptr) {
    std::perror("sigtrace graph fuzzer: private directory");
    std::exit(1);
  }
  g_strInputFile = std::string(szDir) + "/IN.DAT";
  static std::string s_strDir = szDir;
  std::atexit([] {
    std::remove(g_strInputFile.c_str());
    rmdir(s_strDir.c_str());
  });
  // The Open prompt must take the whole name.
  FUZZ_REQUIRE(g_strInputFile.size() <= FILENAME_INPUT_LEN, "the input file's name fits the prompt");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pbData, std::size_t nBytes)
{
  std::FILE* pFile = std::fopen(g_strInputFile.c_str(), "wb");
  FUZZ_REQUIRE(pFile != nullptr, "the input file can be written");
  FUZZ_REQUIRE(std::fwrite(pbData, 1, nBytes, pFile) == nBytes && std::fclose(pFile) == 0,
               "the input file can be written");

  PcInstallSimulator();
  CGraph graph;
  graph.PrepareMenu();
  graph.Redraw();
  // The prompt reads its keys within the command, so they go in together.
  std::vector<WORD> aOpen = {KEY_F3};
  for (WORD w : Typed(g_strInputFile.c_str())) aOpen.push_back(w);
  aOpen.push_back(KEY_ENTER);
  Run(graph, aOpen);
  if (graph.GetCapture() == nullptr) {
    FUZZ_REQUIRE(!graph.GetFailure().empty(), "a refused file says why");
  } else {
    FUZZ_REQUIRE(graph.GetFailure().empty(), "an opened file leaves no failure");
    RunScript(graph);
  }
  // After the rename Alt+X asks whether to discard it: Y.
  if (graph.m_confirm.HasUnsavedChanges()) {
    FUZZ_REQUIRE(Run(graph, {KEY_ALT_X, 'y'}), "Alt+X with Y exits");
  } else {
    FUZZ_REQUIRE(Run(graph, {KEY_ALT_X}), "Alt+X exits");
  }
  return 0;
}
