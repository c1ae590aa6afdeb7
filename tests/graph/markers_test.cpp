// Measuring on the ruler: markers set, drawn, read out, kept through zooms and
// saved nowhere; the current line with its levels, its cycle and its changes
// reached by Tab and Shift+Tab; the standard screens untouched after.
#include <fstream>
#include <iterator>

#include "gfx/window_backend.h"
#include "graph_test_util.h"

using namespace graphtest;

namespace {

constexpr int TOP_ROW = MENU_HEIGHT + 2;  // a row of the trace area no trace crosses
constexpr int BAND_PITCH = 213;           // of the standard capture's two bands
constexpr int NAMES_WIDTH = 24;           // of the standard capture
constexpr int LEVEL_X = NAMES_WIDTH - 8;  // the cell beside the names

std::vector<WORD> Repeat(WORD wKey, int n) { return std::vector<WORD>(static_cast<std::size_t>(n), wKey); }

std::string LevelText(int nBand) { return ReadText(LEVEL_X, MENU_HEIGHT + nBand * BAND_PITCH + BAND_PITCH / 2, 1); }

// D0 a clock of 20 ms at 25 % from 10 ms on, D1 high once in the middle:
// 1 tick = 1 us.
CCaptureFile* NewClockCapture()
{
  std::vector<RAW_SAMPLE> a = {{0x8000, BASE}};
  for (int c = 0; c < 15; ++c) {
    a.push_back({0x8001, BASE + 10000 + c * 20000u});
    a.push_back({0x8000, BASE + 15000 + c * 20000u});
  }
  a.push_back({0x8002, BASE + 400000});
  a.push_back({0x8000, BASE + 615000});
  return NewCapture(a, ONE_MHZ);
}

// Pixels of colour nColour in the name of band nBand.
int NameColourCount(int nBand, int nColour)
{
  int n = 0;
  const int y = MENU_HEIGHT + nBand * BAND_PITCH + BAND_PITCH / 2;
  for (const int nPixel : Pixels(0, y, LEVEL_X - 1, y + 13)) n += nPixel == nColour;
  return n;
}

using MarkersTest = GraphTest;

TEST_F(MarkersTest, MarkersAreDrawnInTheirColoursAndReadOutAgainstTheRulerAndEachOther)
{
  AttachStandard();
  Run(Keys({{KEY_F8}, Repeat(KEY_RIGHT, 100), {KEY_CTRL_1}}));
  EXPECT_EQ(Graph().Geometry().pRuler->GetX(), 124);
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position... 100ms");
  EXPECT_EQ(MessageLine2(), "1:0\xE6s");
  Run(Keys({Repeat(KEY_RIGHT, 50), {KEY_CTRL_1 + 0x100}}));
  EXPECT_EQ(getpixel(124, TOP_ROW), LIGHTRED);
  EXPECT_EQ(MessageLine2(), "1:-50ms 20.00Hz  2:0\xE6s  1-2:+50ms 20.00Hz");
  Run(Keys({Repeat(KEY_LEFT, 150), {KEY_CTRL_4}}));
  EXPECT_EQ(getpixel(174, TOP_ROW), LIGHTCYAN);
  // What does not fit on the line is left out whole.
  EXPECT_EQ(MessageLine2(), "1:+100ms 10.00Hz  2:+150ms 6.667Hz  4:0\xE6s  1-2:+50ms 20.00Hz");
  // Ctrl+4 again on its marker takes it away.
  Run({KEY_CTRL_4});
  EXPECT_FALSE(Graph().m_measuring.GetMarkers().IsSet(3));
  EXPECT_EQ(MessageLine2(), "1:+100ms 10.00Hz  2:+150ms 6.667Hz  1-2:+50ms 20.00Hz");
  Run({KEY_ESC});
  EXPECT_EQ(Graph().Geometry().pRuler, nullptr);
  EXPECT_EQ(MessageLine2(), "");
  EXPECT_EQ(getpixel(124, TOP_ROW), LIGHTRED);
  EXPECT_EQ(getpixel(174, TOP_ROW), LIGHTCYAN);
  EXPECT_NE(getpixel(24, TOP_ROW), LIGHTBLUE);
}

// A counter of 150.4 MHz, 1001 ticks a column over the 615 columns, D0 a
// clock of 3001 ticks high for 751: times that fall between microseconds.
CCaptureFile* NewFineClockCapture()
{
  constexpr DWORD FREQUENCY = 150400000;
  std::vector<RAW_SAMPLE> a = {{0x8000, BASE}};
  for (std::uint64_t c = 0; c < 190; ++c) {
    a.push_back({0x8001, BASE + 10000 + c * 3001});
    a.push_back({0x8000, BASE + 10751 + c * 3001});
  }
  a.push_back({0x8000, BASE + 615 * 1001});
  return NewCapture(a, FREQUENCY);
}

TEST_F(MarkersTest, MarkersAndTheCycleReadInTheFormatInsertSelectsExactFromTheTicks)
{
  Graph().Attach(NewFineClockCapture());
  Graph().Redraw();
  Run(Keys({{KEY_F8}, Repeat(KEY_RIGHT, 100), {KEY_CTRL_1}, Repeat(KEY_RIGHT, 160), {KEY_CTRL_1 + 0x100}}));
  // 160 columns are 160160 ticks, 1064893.6 ns; the period 3001 ticks, 19953.46 ns.
  struct FORMAT_CASE {
    const char* pszName;
    const char* pszMarkers;  // line 2 with no current line
    const char* pszCycle;    // line 2 with D0 the current line: whole marker entries as fit
  };
  const FORMAT_CASE aCases[] = {
      {"a duration", "1:-1ms 64\xE6s 939.1Hz  2:0\xE6s  1-2:+1ms 64\xE6s 939.1Hz",
       "D0: T 19\xE6s 50.12kHz hi 4\xE6s lo 14\xE6s 25.0%  1:-1ms 64\xE6s 939.1Hz  2:0\xE6s"},
      {"grouped microseconds", "1:-1.064\xE6s 939.1Hz  2:0\xE6s  1-2:+1.064\xE6s 939.1Hz",
       "D0: T 19\xE6s 50.12kHz hi 4\xE6s lo 14\xE6s 25.0%  1:-1.064\xE6s 939.1Hz  2:0\xE6s"},
      {"a duration down to ns", "1:-1ms 64\xE6s 893ns 939.1Hz  2:0ns  1-2:+1ms 64\xE6s 893ns 939.1Hz",
       "D0: T 19\xE6s 953ns 50.12kHz hi 4\xE6s 993ns lo 14\xE6s 960ns 25.0%"},
  };
  for (const FORMAT_CASE& c : aCases) {
    SCOPED_TRACE(c.pszName);
    EXPECT_EQ(MessageLine2(), c.pszMarkers);
    Run({KEY_DOWN});
    EXPECT_EQ(MessageLine2(), c.pszCycle);
    Run({KEY_UP, KEY_INSERT});
  }
  // The third Insert returns to the duration.
  EXPECT_EQ(MessageLine2(), aCases[0].pszMarkers);
}

TEST_F(MarkersTest, MarkersStayAtTheirTimesThroughZoomsAndAreSavedNowhere)
{
  AttachStandard();
  Graph().SaveFile("before.dat");
  Run(Keys({{KEY_F8}, Repeat(KEY_RIGHT, 100), {KEY_CTRL_1}, {KEY_ESC}}));
  // Zoom to 50 ms .. 150 ms: 100 ms lies in the middle.
  Run(Keys({{KEY_F6}, Repeat(KEY_RIGHT, 50), {KEY_ENTER}, Repeat(KEY_RIGHT, 98), {KEY_ENTER}}));
  ASSERT_EQ(Graph().Geometry().ttWindowMin.AsNative(), BASE + 50000);
  EXPECT_EQ(getpixel(Graph().TimeToColumn(WORD48::FromNative(BASE + 100000)), TOP_ROW), LIGHTRED);
  EXPECT_NE(getpixel(124, TOP_ROW), LIGHTRED);
  Run({KEY_F7});
  EXPECT_EQ(getpixel(124, TOP_ROW), LIGHTRED);
  Graph().SaveFile("after.dat");
  auto Bytes = [](const char* pszName) {
    std::ifstream is(pszName, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(is), {});
  };
  EXPECT_EQ(Bytes("after.dat"), Bytes("before.dat"));
  // A new capture has no markers.
  AttachStandard();
  EXPECT_FALSE(Graph().m_measuring.GetMarkers().IsSet(0));
  EXPECT_NE(getpixel(124, TOP_ROW), LIGHTRED);
}

TEST_F(MarkersTest, TheCurrentLineShowsTheLevelsAndItsCycleAndLeavesTheScreenAsItWas)
{
  Graph().Attach(NewClockCapture());
  Graph().Redraw();
  const std::vector<int> anBefore = TraceArea();
  Run(Keys({{KEY_F8}, Repeat(KEY_RIGHT, 12), {KEY_DOWN}}));
  EXPECT_EQ(Graph().m_measuring.GetCurrentLine().Get(), 0);
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position... 12ms");
  EXPECT_EQ(MessageLine2(), "D0: T 20ms 50.00Hz hi 5ms lo 15ms 25.0%");
  EXPECT_EQ(LevelText(0), "1");
  EXPECT_EQ(LevelText(1), "0");
  EXPECT_GT(NameColourCount(0, GREEN), 0);
  EXPECT_EQ(NameColourCount(1, GREEN), 0);
  // Each level stands apart from its name: a bar between them, and the
  // level in the traces' colour, so that "D1" and "0" never read "D10".
  for (int nBand = 0; nBand < 2; ++nBand) {
    const int yText = MENU_HEIGHT + nBand * BAND_PITCH + BAND_PITCH / 2;
    const std::vector<int> anBar = Pixels(LEVEL_X - 1, yText, LEVEL_X - 1, yText + 13);
    EXPECT_EQ(std::count(anBar.begin(), anBar.end(), LIGHTGRAY), 14) << nBand;
    const std::vector<int> anLevel = Pixels(LEVEL_X, yText, LEVEL_X + 7, yText + 13);
    EXPECT_GT(std::count(anLevel.begin(), anLevel.end(), YELLOW), 0) << nBand;
    EXPECT_EQ(std::count(anLevel.begin(), anLevel.end(), LIGHTGRAY) + std::count(anLevel.begin(), anLevel.end(), GREEN), 0)
        << nBand;
  }
  Run({KEY_DOWN});
  EXPECT_EQ(MessageLine2(), "D1: no whole cycle");
  // Past the last band: a beep, the line stays.
  const std::size_t nBeeps = SimPc().m_log.Beeps().size();
  Run({KEY_DOWN});
  EXPECT_EQ(SimPc().m_log.Beeps().size(), nBeeps + 1);
  EXPECT_EQ(Graph().m_measuring.GetCurrentLine().Get(), 1);
  // Up above the top band: no current line, no levels.
  Run({KEY_UP, KEY_UP});
  EXPECT_EQ(Graph().m_measuring.GetCurrentLine().Get(), -1);
  EXPECT_EQ(MessageLine2(), "");
  EXPECT_EQ(LevelText(0), "");
  EXPECT_EQ(NameColourCount(0, GREEN), 0);
  Run({KEY_DOWN, KEY_ESC});
  EXPECT_EQ(TraceArea(), anBefore);
}

TEST_F(MarkersTest, TabAndShiftTabStepThroughTheCurrentLinesChanges)
{
  AttachStandard();
  Run({KEY_F8, KEY_TAB});
  // No current line: Tab only beeps.
  EXPECT_EQ(Graph().Geometry().pRuler->GetX(), 24);
  Run({KEY_DOWN, KEY_TAB});
  EXPECT_EQ(Graph().Geometry().pRuler->GetX(), 124);
  EXPECT_EQ(LevelText(0), "1");
  Run({KEY_TAB});
  EXPECT_EQ(Graph().Geometry().pRuler->GetX(), 324);
  const std::size_t nBeeps = SimPc().m_log.Beeps().size();
  Run({KEY_TAB});
  EXPECT_EQ(SimPc().m_log.Beeps().size(), nBeeps + 1);
  EXPECT_EQ(Graph().Geometry().pRuler->GetX(), 324);
  Run({KEY_SHIFT_TAB});
  EXPECT_EQ(Graph().Geometry().pRuler->GetX(), 124);
  Run({KEY_SHIFT_TAB});
  EXPECT_EQ(Graph().Geometry().pRuler->GetX(), 124);
  Run({KEY_DOWN, KEY_TAB});  // D2 changes at 200 ms only
  EXPECT_EQ(Graph().Geometry().pRuler->GetX(), 224);
}

TEST_F(MarkersTest, TabToAChangeOutsideTheWindowMovesTheWindowThere)
{
  AttachStandard();
  // The window 10 ms .. 60 ms; D0 changes at 100 ms and 300 ms.
  Run(Keys({{KEY_F6}, Repeat(KEY_RIGHT, 10), {KEY_ENTER}, Repeat(KEY_RIGHT, 48), {KEY_ENTER}}));
  const WORD48 ttWidth = Graph().Geometry().ttWindowWidth;
  Run({KEY_F8, KEY_DOWN, KEY_TAB});
  EXPECT_EQ(Graph().Geometry().ttWindowWidth, ttWidth);
  EXPECT_EQ(Graph().GetHistory().GetCount(), 2);
  const WORD48 ttChange = WORD48::FromNative(BASE + 100000);
  EXPECT_TRUE(Graph().Geometry().ttWindowMin < ttChange && ttChange < Graph().Geometry().ttWindowMax);
  EXPECT_EQ(Graph().Geometry().pRuler->GetX(), Graph().TimeToColumn(ttChange));
  EXPECT_EQ(LevelText(0), "1");
  Run({KEY_TAB});
  EXPECT_EQ(Graph().Geometry().pRuler->GetX(), Graph().TimeToColumn(WORD48::FromNative(BASE + 300000)));
  Run({KEY_ESC, KEY_F7});
  EXPECT_EQ(Graph().GetHistory().GetCount(), 2);
}

TEST_F(MarkersTest, AClickOnABandPlacesTheRulerAndMakesItsLineTheCurrentOne)
{
  AttachStandard();
  auto Click = [this](int x, int y) {
    Graph().m_mouse.MouseCommand({MOUSE_PRESS, MOUSE_LEFT, 1, 0, static_cast<short>(x), static_cast<short>(y)});
    Graph().m_mouse.MouseCommand({MOUSE_RELEASE, MOUSE_LEFT, 0, 0, static_cast<short>(x), static_cast<short>(y)});
  };
  Click(174, BAND1_HIGH);
  ASSERT_NE(Graph().Geometry().pRuler, nullptr);
  EXPECT_EQ(Graph().Geometry().pRuler->GetX(), 174);
  EXPECT_EQ(Graph().m_measuring.GetCurrentLine().Get(), 1);
  EXPECT_EQ(MessageLine2(), "D2: no whole cycle");
  EXPECT_EQ(LevelText(0), "1");
  Click(224, BAND0_LOW);
  EXPECT_EQ(Graph().m_measuring.GetCurrentLine().Get(), 0);
  EXPECT_EQ(LevelText(1), "1");
  Run({KEY_TAB});
  EXPECT_EQ(Graph().Geometry().pRuler->GetX(), 324);
}

}  // namespace

namespace {

// 0 on the measuring ruler puts the times' zero there: the readouts and the
// time axis count from it, signed, until 0 again clears it; a triggered
// capture opens with its zero at the trigger.
TEST_F(MarkersTest, ZeroAtTheRulerOrTheTriggerAndClearedAgain)
{
  AttachStandard();
  Graph().m_bandLayout.SetTimeAxis(true);
  Graph().Redraw();
  Run(Keys({{KEY_F8}, Repeat(KEY_RIGHT, 100), {'0'}}));
  EXPECT_TRUE(Graph().m_measuring.GetZero().IsSet());
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position...t0");
  Run(Keys({Repeat(KEY_LEFT, 50)}));
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position...t0-50ms");
  Run(Keys({{KEY_INSERT}, Repeat(KEY_RIGHT, 60)}));
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position...t0+10.000\xE6s");
  const int yLabels = MAX_Y - Graph().Geometry().nBottomMargin + 5;
  EXPECT_EQ(ReadText(124 - 8, yLabels, 2), "t0") << "centred under the zero's tick";
  EXPECT_EQ(ReadText(24, yLabels, 6), "-100ms") << "the first sample, before the zero";
  Run(Keys({{KEY_INSERT, KEY_INSERT, '0'}}));
  EXPECT_FALSE(Graph().m_measuring.GetZero().IsSet());
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position... 110ms") << "since the first sample again";
  Run({KEY_ESC});

  // A triggered capture: its zero is the trigger's time.
  std::vector<RAW_SAMPLE> aSamples;
  for (int i = 0; i < 200; ++i) aSamples.push_back({static_cast<WORD>(0x8000 | (i & 1)), BASE + 1000 * static_cast<std::uint64_t>(i)});
  CCaptureFile* pcf = NewCapture(aSamples, ONE_MHZ);
  pcf->m_nTriggerSample = 50;
  Graph().Attach(pcf);
  Graph().Redraw();
  ASSERT_TRUE(Graph().m_measuring.GetZero().IsSet());
  EXPECT_EQ(Graph().m_measuring.GetZero().Get().AsNative(), BASE + 50000);
  Run({KEY_F8});
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position...t0-50ms");
}

// Tab puts the ruler on the current line's change itself: its readout, a
// marker set there, the distance from it and the zoom around it are the
// change's exact time, not its column's; a step off reads the column again;
// a click a few columns off the change snaps to it.
TEST_F(MarkersTest, TheRulerOnAChangeReadsTheChangesExactTime)
{
  // 1 us ticks: a change at 10001 us and at 700000 us, in columns of about 1.6 ms.
  Graph().Attach(NewCapture({{0x8000, BASE}, {0x8001, BASE + 10001}, {0x8000, BASE + 700000}, {0x8000, BASE + 1000000}},
                            ONE_MHZ));
  Graph().Redraw();
  const WORD48 ttFirst = WORD48::FromNative(BASE + 10001);
  Run({KEY_F8, KEY_DOWN, KEY_TAB});
  ASSERT_NE(Graph().ColumnToTime(Graph().Geometry().pRuler->GetX()), ttFirst) << "the column's own time is another";
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position... 10ms 1\xE6s");
  Run({KEY_CTRL_1});
  ASSERT_TRUE(Graph().m_measuring.GetMarkers().IsSet(0));
  EXPECT_EQ(Graph().m_measuring.GetMarkers().Get(0), ttFirst);
  Run({KEY_TAB});
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position... 700ms");
  EXPECT_NE(MessageLine2().find("689ms 999\xE6s"), std::string::npos) << MessageLine2();
  Run(Repeat('+', 12));
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position... 700ms") << "zoomed in around the change, still on it";
  Run({KEY_SHIFT_TAB, KEY_SHIFT_TAB});
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position... 10ms 1\xE6s");
  Run({KEY_ESC, KEY_F7, KEY_F7, KEY_F7, KEY_F7, KEY_F7, KEY_F7, KEY_F7, KEY_F7, KEY_F7, KEY_F7, KEY_F7, KEY_F7, KEY_F7});
  // A click two columns right of the change on its band.
  const short xChange = Graph().TimeToColumn(ttFirst);
  const short xClick = static_cast<short>(xChange + 2);
  Graph().m_mouse.MouseCommand({MOUSE_PRESS, MOUSE_LEFT, 1, 0, xClick, static_cast<short>(MENU_HEIGHT + BAND_PITCH / 2)});
  Graph().m_mouse.MouseCommand({MOUSE_RELEASE, MOUSE_LEFT, 0, 0, xClick, static_cast<short>(MENU_HEIGHT + BAND_PITCH / 2)});
  ASSERT_NE(Graph().Geometry().pRuler, nullptr);
  EXPECT_EQ(Graph().Geometry().pRuler->GetX(), xChange);
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position... 10ms 1\xE6s");
  Run({KEY_RIGHT});
  EXPECT_NE(MessageLine1(), "Ruler: Choose position... 10ms 1\xE6s") << "off the change: the column's time";
}

}  // namespace
