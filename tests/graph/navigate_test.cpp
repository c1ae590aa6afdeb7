// Moving the window with keys: scrolling, 2x zoom around the ruler or the
// middle, zoom to fit, all of it walked back by Zoom out; the time axis and
// the window's title. On the headless screen with the standard capture:
// 1000 ticks (1 ms) a column from column 24.
#include <cstdint>
#include <string>
#include <vector>

#include "graph_test_util.h"

using namespace graphtest;

namespace {

constexpr std::uint64_t LAST = BASE + 615000;  // the standard capture's last time stamp
constexpr std::uint64_t BEEPS_NONE = 0;

struct WINDOW {
  std::uint64_t u64Min;
  std::uint64_t u64Max;
};

class NavigateTest : public GraphTest {
 protected:
  WINDOW Window() { return {Graph().Geometry().ttWindowMin.AsNative(), Graph().Geometry().ttWindowMax.AsNative()}; }
  // The standard capture, shown from BASE + 100 ms for 61.5 ms.
  void AttachZoomed()
  {
    AttachStandard();
    ASSERT_TRUE(Graph().m_moves.ShowSpan(BASE + 100000, 61500));
    Graph().Redraw();
  }
};

TEST_F(NavigateTest, KeysWithoutARulerScrollByATenthAWidthOrToTheEnds)
{
  struct CASE {
    const char* pszName;
    std::vector<WORD> aKeys;
    WINDOW window;  // afterwards, from the zoomed window at BASE + 100 ms
    std::size_t nBeeps;
  };
  const CASE aCases[] = {
      {"Right: a tenth", {KEY_RIGHT}, {BASE + 106150, BASE + 167650}, BEEPS_NONE},
      {"Left: a tenth back", {KEY_LEFT}, {BASE + 93850, BASE + 155350}, BEEPS_NONE},
      {"PgDn: a width", {KEY_PGDN}, {BASE + 161500, BASE + 223000}, BEEPS_NONE},
      {"PgUp: a width back", {KEY_PGUP}, {BASE + 38500, BASE + 100000}, BEEPS_NONE},
      {"PgUp twice: stops at the start", {KEY_PGUP, KEY_PGUP}, {BASE, BASE + 61500}, BEEPS_NONE},
      {"Home", {KEY_HOME}, {BASE, BASE + 61500}, BEEPS_NONE},
      {"End", {KEY_END}, {LAST - 61500, LAST}, BEEPS_NONE},
      {"Home, Left: beeps at the start", {KEY_HOME, KEY_LEFT}, {BASE, BASE + 61500}, 1},
      {"End, PgDn: beeps at the end", {KEY_END, KEY_PGDN}, {LAST - 61500, LAST}, 1},
  };
  for (const CASE& c : aCases) {
    SCOPED_TRACE(c.pszName);
    AttachZoomed();
    SimPc().Reset();
    Run(c.aKeys);
    EXPECT_EQ(Window().u64Min, c.window.u64Min);
    EXPECT_EQ(Window().u64Max, c.window.u64Max);
    EXPECT_EQ(SimPc().m_log.Beeps().size(), c.nBeeps);
  }
}

TEST_F(NavigateTest, PlusAndMinusZoomAroundTheMiddleAndToTheWholeCaptureAtMost)
{
  AttachStandard();
  Run({'+'});
  EXPECT_EQ(Window().u64Min, BASE + 153750);
  EXPECT_EQ(Window().u64Max, BASE + 461250);
  Run({'+'});
  EXPECT_EQ(Window().u64Max - Window().u64Min, 153750u);
  EXPECT_EQ(Window().u64Min, BASE + 230625) << "the middle stays";
  Run({'-', '-'});
  EXPECT_EQ(Window().u64Min, BASE);
  EXPECT_EQ(Window().u64Max, LAST);
  SimPc().Reset();
  Run({'-'});
  EXPECT_EQ(Window().u64Max, LAST) << "no wider than the capture";
  EXPECT_EQ(SimPc().m_log.Beeps().size(), 1u);
}

TEST_F(NavigateTest, PlusWithTheRulerZoomsAroundItsTimeAndTheRulerStaysReadingIt)
{
  AttachStandard();
  Run({KEY_F8});
  Run(std::vector<WORD>(10, KEY_RIGHT));
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position... 10ms");
  Run({'+'});
  // 10 ms keeps column 34: the left edge moves to 10 ms - 10 columns of 500 ticks.
  EXPECT_EQ(Window().u64Min, BASE + 5000);
  EXPECT_EQ(Window().u64Max, BASE + 5000 + 307500);
  ASSERT_NE(Graph().Geometry().pRuler, nullptr);
  EXPECT_EQ(Graph().Geometry().pRuler->GetX(), 34);
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position... 10ms");
  EXPECT_EQ(getpixel(34, MENU_HEIGHT + 1), WHITE) << "the ruler is drawn again over the new window";
  Run({KEY_RIGHT});
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position... 10ms 500\xE6s") << "the ruler moves in the new window";
  EXPECT_EQ(Window().u64Min, BASE + 5000) << "Right moves the ruler, not the window";
  Run({KEY_ESC});
}

TEST_F(NavigateTest, EveryStepGoesIntoTheHistoryThatZoomOutWalksBack)
{
  AttachStandard();
  Run({'+', KEY_RIGHT, KEY_HOME, KEY_END, KEY_ALT_Z});
  EXPECT_EQ(Graph().GetHistory().GetCount(), 5);
  EXPECT_EQ(Window().u64Min, BASE);
  EXPECT_EQ(Window().u64Max, LAST) << "zoom to fit shows the whole capture";
  const WINDOW aBack[] = {
      {LAST - 307500, LAST},            // End
      {BASE, BASE + 307500},            // Home
      {BASE + 184500, BASE + 492000},   // Right
      {BASE + 153750, BASE + 461250},   // +
      {BASE, LAST},
  };
  for (const WINDOW& w : aBack) {
    Run({KEY_F7});
    EXPECT_EQ(Window().u64Min, w.u64Min);
    EXPECT_EQ(Window().u64Max, w.u64Max);
  }
  EXPECT_EQ(Graph().GetHistory().GetCount(), 0);
  // The history keeps 20 steps as it keeps 20 zooms.
  AttachStandard();
  Run({'+', '+', '+'});
  Run(std::vector<WORD>(25, KEY_RIGHT));
  EXPECT_EQ(Graph().GetHistory().GetCount(), ZOOM_DEPTH);
  EXPECT_EQ(Window().u64Min, BASE + 269063 + 25 * 7687) << "the steps beyond it still move";
}

TEST_F(NavigateTest, StepsThatChangeNothingBeepAndStayOutOfTheHistory)
{
  AttachStandard();
  SimPc().Reset();
  Run({KEY_LEFT, KEY_RIGHT, KEY_HOME, KEY_END, KEY_PGUP, KEY_PGDN, KEY_ALT_Z, '-'});
  EXPECT_EQ(SimPc().m_log.Beeps().size(), 8u);
  EXPECT_EQ(Graph().GetHistory().GetCount(), 0);
  // A window of one tick cannot be halved.
  ASSERT_TRUE(Graph().m_moves.ShowSpan(BASE + 5, 1));
  SimPc().Reset();
  Run({'+'});
  EXPECT_EQ(Window().u64Max - Window().u64Min, 1u);
  EXPECT_EQ(SimPc().m_log.Beeps().size(), 1u);
}

TEST_F(NavigateTest, TheOpenMenuAndTheZoomRulersKeepTheirKeys)
{
  AttachZoomed();
  const WINDOW before = Window();
  Run({KEY_F10, KEY_RIGHT, KEY_LEFT, KEY_HOME, KEY_ESC});  // the bar moves its highlight
  Run({KEY_F6, KEY_RIGHT, KEY_END, '+', KEY_ESC});         // the first edge moves
  EXPECT_EQ(Window().u64Min, before.u64Min);
  EXPECT_EQ(Window().u64Max, before.u64Max);
  EXPECT_EQ(Graph().GetHistory().GetCount(), 1);
}

TEST_F(NavigateTest, WithoutACaptureTheKeysDoNothing)
{
  SimPc().Reset();
  Run({KEY_RIGHT, KEY_END, '+', KEY_ALT_Z});
  EXPECT_EQ(Graph().GetCapture(), nullptr);
  EXPECT_TRUE(SimPc().m_log.Beeps().empty());
}

TEST_F(NavigateTest, TimeAxisOfPicosecondTicksCountsPicoseconds)
{
  Graph().Attach(NewCapture({{0x8000, 0}, {0x8001, 1500}, {0x8000, 3000}}, 1000000000000u));
  Graph().Redraw();
  Run({KEY_ALT_T});
  ASSERT_TRUE(Graph().m_bandLayout.IsTimeAxisShown());
  // Steps of 500 ps; the labels that fall on the text grid read back.
  const std::string strLabels = ReadText(0, MAX_Y - Graph().Geometry().nBottomMargin + 5, 78);
  EXPECT_EQ(strLabels.rfind("   0ps ", 0), 0u) << strLabels;
  EXPECT_NE(strLabels.find(" 2500ps "), std::string::npos) << strLabels;
  Run({KEY_ALT_T});
}

TEST_F(NavigateTest, TimeAxisMakesRoomBelowTheBandsAndLabelsItsTicks)
{
  AttachStandard();
  const short nPitch = Graph().Geometry().nTracePitch;
  Run({KEY_ALT_T});
  ASSERT_TRUE(Graph().m_bandLayout.IsTimeAxisShown());
  const int yAxis = MAX_Y - Graph().Geometry().nBottomMargin;
  EXPECT_EQ(Graph().Geometry().nBottomMargin, 34 + 20);
  EXPECT_EQ(Graph().Geometry().nTracePitch, (MAX_Y - MENU_HEIGHT - 54) / 2) << "the bands are shorter";
  EXPECT_LT(Graph().Geometry().nTracePitch, nPitch);
  EXPECT_EQ(getpixel(300, yAxis), WHITE);
  // Steps of 100 ms: a tick at column 124 labelled 100ms, centred under it.
  EXPECT_EQ(getpixel(124, yAxis + 4), WHITE);
  EXPECT_EQ(getpixel(125, yAxis + 4), BLACK);
  EXPECT_EQ(ReadText(104, yAxis + 5, 5), "100ms");
  EXPECT_EQ(ReadText(24, yAxis + 5, 3), "0ms") << "the first label kept right of the names";
  // A ruler ends above the axis.
  Run({KEY_F8, KEY_RIGHT});
  int nRulerPixels = 0;
  for (int y = MENU_HEIGHT + 1; y < yAxis; ++y) nRulerPixels += getpixel(25, y) == WHITE;
  EXPECT_GT(nRulerPixels, 100);
  for (int y = yAxis + 1; y < yAxis + 5; ++y) EXPECT_EQ(getpixel(25, y), BLACK) << y;
  Run({KEY_ESC});
  // Zoomed in, the labels follow the window: steps of 50 ms from 200 ms at
  // column 116.
  Run({'+'});
  EXPECT_EQ(ReadText(96, yAxis + 5, 5), "200ms") << ReadText(0, yAxis + 5, 78);
  Run({KEY_ALT_T});
  EXPECT_FALSE(Graph().m_bandLayout.IsTimeAxisShown());
  EXPECT_EQ(Graph().Geometry().nTracePitch, nPitch);
  EXPECT_EQ(Graph().Geometry().nBottomMargin, 34);
}

TEST_F(NavigateTest, TheTitleNamesTheCaptureFile)
{
  AttachStandard();
  Graph().SaveFile("cap.dat");
  EXPECT_STREQ(GfxTitle(), "SIGTRACE - cap.dat");
  ASSERT_TRUE(Graph().OpenFile((m_pathDir / "cap.dat").c_str()));
  EXPECT_STREQ(GfxTitle(), "SIGTRACE - cap.dat") << "the name without its folder";
  EXPECT_FALSE(Graph().OpenFile("missing.dat"));
  EXPECT_STREQ(GfxTitle(), "SIGTRACE - cap.dat") << "a failed open keeps the capture shown";
}

}  // namespace
