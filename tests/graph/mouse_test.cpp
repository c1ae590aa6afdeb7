// The mouse in the graph on the headless screen: events put as the window
// puts them, carried out by the command loop. The standard capture: 1000
// ticks a column from column 24.
#include <cstdint>
#include <vector>

#include "gfx/mouse.h"
#include "graph_test_util.h"

using namespace graphtest;

namespace {

// The standard capture fills columns 24 to 639, 615 columns of 1000 ticks, so its last sample lies
// 615000 ticks after BASE.
constexpr std::uint64_t LAST = BASE + 615000;

class MouseTest : public GraphTest {
 protected:
  void TearDown() override
  {
    MouseClear();
    MouseListen(false);
    GraphTest::TearDown();
  }
  // The events, then the commands they make until none waits.
  void Events(const std::vector<GFX_MOUSE_EVENT>& aEvents)
  {
    for (const GFX_MOUSE_EVENT& ev : aEvents) MousePutEvent(ev);
    while (MousePending()) Graph().Execute(Graph().NextCommand());
  }
  static GFX_MOUSE_EVENT Press(int x, int y, BYTE bClicks = 1)
  {
    return {MOUSE_PRESS, MOUSE_LEFT, bClicks, 0, static_cast<short>(x), static_cast<short>(y)};
  }
  static GFX_MOUSE_EVENT Release(int x, int y)
  {
    return {MOUSE_RELEASE, MOUSE_LEFT, 0, 0, static_cast<short>(x), static_cast<short>(y)};
  }
  static GFX_MOUSE_EVENT Move(int x, int y) { return {MOUSE_MOVE, 0, 0, 0, static_cast<short>(x), static_cast<short>(y)}; }
  static GFX_MOUSE_EVENT Wheel(int x, int y, int nTurn)
  {
    return {MOUSE_WHEEL, 0, 0, static_cast<signed char>(nTurn), static_cast<short>(x), static_cast<short>(y)};
  }
  void Click(int x, int y) { Events({Press(x, y), Release(x, y)}); }
  std::uint64_t Min() { return Graph().Geometry().ttWindowMin.AsNative(); }
  std::uint64_t Max() { return Graph().Geometry().ttWindowMax.AsNative(); }
};

TEST_F(MouseTest, AClickInTheTracesPlacesTheRulerThereAndMovesIt)
{
  AttachStandard();
  Click(124, 200);
  ASSERT_NE(Graph().Geometry().pRuler, nullptr);
  EXPECT_EQ(Graph().Geometry().pRuler->GetX(), 124);
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position... 100ms");
  Click(224, 300);
  EXPECT_EQ(Graph().Geometry().pRuler->GetX(), 224);
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position... 200ms");
  Run({KEY_RIGHT});
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position... 201ms") << "the keys go on from there";
  Run({KEY_ESC});
  // A click on the names column or below the traces places none.
  Click(10, 200);
  Click(300, MAX_Y - 5);
  EXPECT_EQ(Graph().Geometry().pRuler, nullptr);
}

TEST_F(MouseTest, TheWheelZoomsTwiceAroundThePointerAndZoomOutWalksBack)
{
  AttachStandard();
  Events({Wheel(124, 200, 1)});  // 100 ms stays at column 124
  // 615000 ticks are halved to 307500, or 500 a column. The 100 columns left of the pointer now
  // take 50000 ticks, so the window starts 50000 before the 100 ms mark.
  EXPECT_EQ(Max() - Min(), 307500u);
  EXPECT_EQ(Min(), BASE + 50000);
  Events({Wheel(124, 200, 2)});
  // Two units at once divide by 4: 307500 becomes 76875.
  EXPECT_EQ(Max() - Min(), 76875u);
  EXPECT_EQ(Graph().ColumnToTime(124).AsNative(), BASE + 100000);
  Events({Wheel(400, 200, -1)});
  EXPECT_EQ(Max() - Min(), 153750u);
  // The turn of 2 counts as two steps and turning back adds one of its own: 1 + 2 + 1. Four F7
  // therefore lead back to the whole capture.
  EXPECT_EQ(Graph().GetHistory().GetCount(), 4);
  for (int k = 0; k < 4; ++k) Run({KEY_F7});
  EXPECT_EQ(Min(), BASE);
  EXPECT_EQ(Max(), LAST);
}

TEST_F(MouseTest, DraggingPansTheWindowAsOneStepAndPlacesNoRuler)
{
  AttachStandard();
  ASSERT_TRUE(Graph().m_moves.ShowSpan(BASE + 300000, 61500));  // 100 ticks a column
  const std::uint64_t u64Before = Min();
  Events({Press(300, 200), Move(301, 200)});
  EXPECT_EQ(Min(), u64Before) << "a pixel is no drag yet";
  Events({Move(350, 200), Move(400, 210)});  // the pointer 100 columns to the right
  EXPECT_EQ(Min(), u64Before - 10000) << "the times follow the pointer";
  Events({Move(250, 210), Release(250, 210)});  // back, then 50 columns left of the press
  EXPECT_EQ(Min(), u64Before + 5000);
  EXPECT_EQ(Graph().Geometry().pRuler, nullptr);
  EXPECT_EQ(Graph().GetHistory().GetCount(), 2) << "ShowSpan, then the whole drag";
  // Dragged past the start, the window stops there; a drag that moved
  // nothing leaves no step.
  Run({KEY_HOME});
  Events({Press(100, 200), Move(639, 200), Release(639, 200)});
  EXPECT_EQ(Min(), BASE);
  EXPECT_EQ(Graph().GetHistory().GetCount(), 3);
  Run({KEY_F7, KEY_F7});
  EXPECT_EQ(Min(), u64Before);
}

TEST_F(MouseTest, ADoubleClickOnANameRenamesThatLineAnyOfSixteen)
{
  std::vector<RAW_SAMPLE> aSamples = {{0x8000, BASE}, {0x7FFF, BASE + 1000}, {0x8000, BASE + 2000}};
  Graph().Attach(NewCapture(aSamples, ONE_MHZ));
  Graph().Redraw();
  ASSERT_EQ(Graph().GetCapture()->getNoOfLines(), 16);
  const int yBand16 = MENU_HEIGHT + 15 * Graph().Geometry().nTracePitch + Graph().Geometry().nTracePitch / 2;
  SimPc().m_keys.QueueKeys(Keys({{KEY_END}, std::vector<WORD>(8, KEY_BACKSPACE), Typed("LAST"), {KEY_ENTER}}));
  Events({Press(5, yBand16), Release(5, yBand16), Press(5, yBand16, 2), Release(5, yBand16)});
  EXPECT_STREQ(Graph().GetCapture()->getLineName(15), "LAST");
  EXPECT_EQ(Graph().Geometry().pRuler, nullptr) << "clicks on the names place no ruler";
  // A single click renames nothing.
  Events({Press(5, yBand16), Release(5, yBand16)});
  EXPECT_EQ(SimPc().m_keys.PendingKeys(), 0u);
}

// A name dragged up or down takes its line there, band by band, with its
// name; nothing of it goes into the zoom history, and the file keeps its order.
TEST_F(MouseTest, ANameDraggedMovesItsLine)
{
  std::vector<RAW_SAMPLE> aSamples = {{0x8000, BASE}, {0x800F, BASE + 1000}, {0x8000, BASE + 2000}};
  Graph().Attach(NewCapture(aSamples, ONE_MHZ));
  Graph().GetCapture()->setLineName(0, "A");
  Graph().Redraw();
  ASSERT_EQ(Graph().GetCapture()->getNoOfLines(), 4);
  const int nPitch = Graph().Geometry().nTracePitch;
  auto Band = [nPitch](int k) { return MENU_HEIGHT + k * nPitch + nPitch / 2; };
  auto Order = [this]() {
    std::vector<WORD> aw;
    for (int j = 0; j < Graph().GetCapture()->getNoOfLines(); ++j) aw.push_back(Graph().GetCapture()->getLineMask(j));
    return aw;
  };
  const int nHistory = Graph().GetHistory().GetCount();
  Events({Press(5, Band(0)), Move(6, Band(0) + 3), Move(8, Band(2))});
  EXPECT_EQ(Order(), (std::vector<WORD>{2, 4, 1, 8})) << "two bands down";
  EXPECT_STREQ(Graph().GetCapture()->getLineName(2), "A");
  EXPECT_EQ(ReadText(0, Band(2), 1), "A") << "drawn there";
  Events({Move(200, Band(1)), Release(200, Band(1)), Move(5, Band(3))});
  EXPECT_EQ(Order(), (std::vector<WORD>{2, 1, 4, 8})) << "one back up, nothing after the release";
  EXPECT_EQ(Graph().GetHistory().GetCount(), nHistory);
  EXPECT_EQ(Graph().Geometry().pRuler, nullptr) << "no click in the traces";
  EXPECT_EQ(Graph().GetCapture()->getBitName(0), std::string("A"));

  // With the ruler shown a press on a name drags nothing.
  Run({KEY_F8});
  Events({Press(5, Band(0)), Move(5, Band(3)), Release(5, Band(3))});
  EXPECT_EQ(Order(), (std::vector<WORD>{2, 1, 4, 8}));
  Run({KEY_ESC});
}

TEST_F(MouseTest, MenusOpenAndChooseByClick)
{
  AttachStandard();
  Click(95, 5);  // the View title
  EXPECT_TRUE(g_menu.IsActive());
  EXPECT_EQ(g_menu.GetTitle(), 24);
  EXPECT_EQ(g_menu.GetItem(), 25);
  Click(120, 45);  // on the separator: nothing
  EXPECT_TRUE(g_menu.IsActive());
  const short nNames = Graph().Geometry().nNamesWidth;
  Click(120, 25);  // Names
  EXPECT_FALSE(g_menu.IsActive());
  EXPECT_EQ(Graph().Geometry().nNamesWidth, 0) << "View, Names hid the names";
  EXPECT_EQ(Graph().Geometry().pRuler, nullptr) << "the menu's click places no ruler";
  Click(95, 5);
  Click(100, 120);  // the sixth entry: Zoom to fit, which beeps for the whole capture
  EXPECT_FALSE(g_menu.IsActive());
  // A click on the open menu's title, or beside the menu, closes it.
  Click(10, 5);
  EXPECT_EQ(g_menu.GetTitle(), 0);
  Click(10, 5);
  EXPECT_FALSE(g_menu.IsActive());
  Click(10, 5);
  Click(400, 300);
  EXPECT_FALSE(g_menu.IsActive());
  EXPECT_EQ(Graph().Geometry().pRuler, nullptr) << "the click that closed the menu places no ruler";
  Run({KEY_F9});
  EXPECT_EQ(Graph().Geometry().nNamesWidth, nNames);
}

TEST_F(MouseTest, WhileAZoomEdgeIsChosenAClickMovesItAndTheWheelDoesNothing)
{
  AttachStandard();
  Run({KEY_F6});
  Click(124, 200);
  EXPECT_EQ(Graph().Geometry().pZoomStart->GetX(), 124);
  EXPECT_EQ(MessageLine1(), "Zoom: choose edge 1... 100ms");
  Run({KEY_ENTER});
  Click(224, 200);
  EXPECT_EQ(Graph().Geometry().pZoomEnd->GetX(), 224);
  Events({Wheel(300, 200, 1), Press(300, 200), Move(400, 200), Release(400, 200)});
  EXPECT_EQ(Min(), BASE);
  EXPECT_EQ(Max(), LAST) << "neither the wheel nor a drag moves the window";
  EXPECT_EQ(Graph().Geometry().pZoomEnd->GetX(), 300) << "the press moved the edge";
  Run({KEY_ENTER});
  EXPECT_EQ(Min(), BASE + 100000);
  EXPECT_EQ(Max(), BASE + 276000);
}

// Uses MouseFromWindow, the entry that obeys MouseListen, and needs no graph, hence no fixture.
TEST(MouseQueue, TheWindowIsHeardOnlyWhileTheLoopListensAndWakesItOnce)
{
  SimPc().Reset();
  const GFX_MOUSE_EVENT evPress = {MOUSE_PRESS, MOUSE_LEFT, 1, 0, 10, 20};
  const GFX_MOUSE_EVENT evMove = {MOUSE_MOVE, 0, 0, 0, 11, 21};
  MouseFromWindow(&evPress);
  EXPECT_FALSE(MousePending()) << "not listening: dropped";
  EXPECT_FALSE(KeyboardHit());
  MouseListen(true);
  MouseFromWindow(&evPress);
  MouseFromWindow(&evMove);
  const GFX_MOUSE_EVENT evMove2 = {MOUSE_MOVE, 0, 0, 0, 30, 40};
  MouseFromWindow(&evMove2);
  // Ending the listening keeps what is already queued: the wake-up key and the events are still
  // read below.
  MouseListen(false);
  EXPECT_EQ(GetKey(), KEY_MOUSE);
  EXPECT_FALSE(KeyboardHit()) << "one wake-up for the events waiting";
  GFX_MOUSE_EVENT ev;
  ASSERT_TRUE(MouseTakeEvent(&ev));
  EXPECT_EQ(ev.bAction, MOUSE_PRESS);
  ASSERT_TRUE(MouseTakeEvent(&ev));
  EXPECT_EQ(ev.bAction, MOUSE_MOVE);
  // The second move replaced the first at (11, 21), so three events put leave two to take; the
  // press before them is kept apart.
  EXPECT_EQ(ev.x, 30) << "moves after moves wait as the last";
  EXPECT_FALSE(MouseTakeEvent(&ev));
}

}  // namespace

namespace {

GFX_MOUSE_EVENT With(GFX_MOUSE_EVENT ev, BYTE bButton, BYTE bMods)
{
  ev.bButton = ev.bAction == MOUSE_MOVE ? 0 : bButton;
  ev.bMods = bMods;
  return ev;
}

// A drag with the right button, or with Ctrl and the left, across the
// traces zooms to the region between press and release, its edges shown as
// the zoom's while it is chosen; a click there changes nothing; Shift and the
// wheel scroll in time. Each is a step of the history.
TEST_F(MouseTest, ARegionDraggedWithTheRightButtonOrCtrlIsZoomedToAndShiftAndTheWheelScroll)
{
  AttachStandard();
  const std::vector<int> anFirst = TraceArea();
  for (const auto& [bButton, bMods] : {std::pair<BYTE, BYTE>{MOUSE_RIGHT, 0}, {MOUSE_LEFT, MOUSE_MOD_CTRL}}) {
    SCOPED_TRACE(bButton);
    Events({With(Press(124, 200), bButton, bMods), With(Move(200, 210), bButton, bMods)});
    ASSERT_NE(Graph().Geometry().pZoomStart, nullptr);
    ASSERT_NE(Graph().Geometry().pZoomEnd, nullptr);
    EXPECT_EQ(MessageLine1(), "Zoom: choose edge 1... 100ms");
    Events({With(Move(224, 210), bButton, bMods), With(Release(224, 210), bButton, bMods)});
    EXPECT_EQ(Graph().Geometry().pZoomStart, nullptr);
    EXPECT_EQ(Graph().Geometry().pZoomEnd, nullptr);
    EXPECT_EQ(Min(), BASE + 100000);
    EXPECT_EQ(Max(), BASE + 200000);
    EXPECT_EQ(Graph().GetHistory().GetCount(), 1);
    EXPECT_EQ(MessageLine1(), "");
    Run({KEY_F7});
    EXPECT_EQ(TraceArea(), anFirst);
  }
  // A right click: no region, nothing changes.
  Events({With(Press(124, 200), MOUSE_RIGHT, 0), With(Release(125, 200), MOUSE_RIGHT, 0)});
  EXPECT_EQ(Graph().GetHistory().GetCount(), 0);
  EXPECT_EQ(Graph().Geometry().pZoomStart, nullptr);
  EXPECT_EQ(TraceArea(), anFirst);

  ASSERT_TRUE(Graph().ZoomIn(124, 224));
  Graph().Redraw();
  GFX_MOUSE_EVENT evWheel = Wheel(300, 200, -1);
  evWheel.bMods = MOUSE_MOD_SHIFT;
  Events({evWheel});
  EXPECT_EQ(Min(), BASE + 110000) << "towards the user: a tenth later";
  evWheel.nWheel = 2;
  Events({evWheel});
  EXPECT_EQ(Min(), BASE + 90000) << "away: two tenths earlier";
  EXPECT_EQ(Max() - Min(), 100000u) << "the width kept";
  EXPECT_EQ(Graph().GetHistory().GetCount(), 4);
}

}  // namespace
