// The time window: mapping between times and columns, the first sample in
// view, zoom in and out with the history of 20 windows.
#include "graph_test_util.h"

using namespace graphtest;

// A full stack turns new windows away rather than dropping its oldest: of the 25 pushed, numbers 0
// to 19 stay and 20 to 24 are lost, so the pops run from 19 down to 0. A pop from an empty stack
// returns false.
TEST(ZoomStack, KeepsTwentyWindowsAndHandsThemBackNewestFirst)
{
  CZoomStack zs;
  WORD48 ttMin, ttMax;
  EXPECT_FALSE(zs.Pop(ttMin, ttMax));
  for (DWORD k = 0; k < 25; ++k) zs.Push(WORD48(k), WORD48(100 + k));
  EXPECT_EQ(zs.GetCount(), ZOOM_DEPTH);
  for (DWORD k = 20; k-- > 0;) {
    ASSERT_TRUE(zs.Pop(ttMin, ttMax));
    EXPECT_EQ(ttMin, WORD48(k));
    EXPECT_EQ(ttMax, WORD48(100 + k));
  }
  EXPECT_FALSE(zs.Pop(ttMin, ttMax));
  // The pops above emptied the stack, so one window goes in to give Clear something to drop.
  zs.Push(WORD48(7), WORD48(8));
  zs.Clear();
  EXPECT_FALSE(zs.Pop(ttMin, ttMax));
}

using ViewTest = GraphTest;

// The names take columns 0 to 23, which leaves 615 steps from column 24 to MAX_X for 615000 ticks:
// 1000 ticks a column. Sample time BASE + 100000 thus lies at 24 + 100 = 124.
TEST_F(ViewTest, WholeCaptureSpansTheTraceArea)
{
  AttachStandard();
  CGraph& g = Graph();
  EXPECT_EQ(g.Geometry().nNamesWidth, 24);
  EXPECT_EQ(g.Geometry().ttOrigin, WORD48(BASE));
  EXPECT_EQ(g.Geometry().ttWindowMin, WORD48(BASE));
  EXPECT_EQ(g.Geometry().ttWindowMax, WORD48(BASE + 615000));
  EXPECT_EQ(g.TimeToColumn(WORD48(BASE)), 24);
  EXPECT_EQ(g.TimeToColumn(WORD48(BASE + 615000)), MAX_X);
  EXPECT_EQ(g.TimeToColumn(WORD48(BASE + 100000)), 124);
  EXPECT_EQ(g.ColumnToTime(24), WORD48(BASE));
  EXPECT_EQ(g.ColumnToTime(MAX_X), WORD48(BASE + 615000));
  EXPECT_EQ(g.ColumnToMicros(24), WORD64(0));
  EXPECT_EQ(g.ColumnToMicros(124), WORD64(100000));
}

TEST_F(ViewTest, TimesOffTheRangeMapToMinusOne)
{
  AttachStandard();
  CGraph& g = Graph();
  // One tick left of the window wraps to an offset near 2^48.
  EXPECT_EQ(g.TimeToColumn(WORD48(BASE - 1)), -1);
  // 1000 ticks a column: 32767 columns is the last that maps.
  EXPECT_EQ(g.TimeToColumn(WORD48(BASE + 32767ull * 1000)), static_cast<short>(24 + 32767));
  // The limit applies to the offset from the left edge, before the 24 columns of the names are
  // added: 32768 is the first offset beyond a signed 16-bit value.
  EXPECT_EQ(g.TimeToColumn(WORD48(BASE + 32768ull * 1000)), -1);
}

TEST_F(ViewTest, ColumnOfAColumnsTimeNeverLiesRightOfIt)
{
  // 300 ticks over 615 columns: neighbours share ticks, remainders everywhere.
  Graph().Attach(NewCapture({{0x8000, 5}, {0x8001, 100}, {0x8001, 305}}, ONE_MHZ));
  CGraph& g = Graph();
  int nShared = 0;
  for (short x = 24; x <= MAX_X; ++x) {
    const WORD48 tt = g.ColumnToTime(x);
    EXPECT_LE(g.TimeToColumn(tt), x) << "column " << x;
    if (x > 24 && tt == g.ColumnToTime(static_cast<short>(x - 1))) ++nShared;
  }
  // 616 columns share at most 301 tick values, so equal neighbours must exist. The search below
  // has no bound of its own and relies on that.
  EXPECT_GT(nShared, 0);
  // A zoom between two columns of the same tick is refused with the beep.
  short x = 25;
  while (g.ColumnToTime(x) != g.ColumnToTime(static_cast<short>(x + 1))) ++x;
  // Emptied first, so that the log holds only what the refused zoom adds.
  SimPc().m_log.ClearLogs();
  EXPECT_FALSE(g.ZoomIn(x, static_cast<short>(x + 1)));
  EXPECT_EQ(SimPc().m_log.Beeps(), (std::vector<SIM_BEEP>{{900, 50}}));
  // A refused zoom leaves the window as it was and saves nothing in the history.
  EXPECT_EQ(g.Geometry().ttWindowMin, WORD48(5));
  EXPECT_EQ(g.GetHistory().GetCount(), 0);
}

TEST_F(ViewTest, FirstVisibleSampleIsTheFirstAtOrAfterTheLeftEdge)
{
  AttachStandard();
  CGraph& g = Graph();
  EXPECT_EQ(g.FirstVisibleSample(), 0);
  // Column 124 is exactly sample 1; one column more is past it.
  ASSERT_TRUE(g.ZoomIn(124, 400));
  EXPECT_EQ(g.FirstVisibleSample(), 1);
  // Back to the whole capture, so that the next columns count 1000 ticks each again.
  g.ZoomOut();
  ASSERT_TRUE(g.ZoomIn(400, 125));  // either order
  // (125 - 24) * 1000 = 101000 and (400 - 24) * 1000 = 376000: the smaller column becomes the left
  // edge. Sample 1 at 100000 is now just outside.
  EXPECT_EQ(g.Geometry().ttWindowMin, WORD48(BASE + 101000));
  EXPECT_EQ(g.Geometry().ttWindowMax, WORD48(BASE + 376000));
  EXPECT_EQ(g.FirstVisibleSample(), 2);
}

TEST_F(ViewTest, TwentyOneZoomsRememberTwentyWindows)
{
  // Long enough that every zoom by one column still leaves a window.
  Graph().Attach(NewCapture({{0x8000, 0}, {0x8001, 300000000}, {0x8001, 615000000}}, ONE_MHZ));
  CGraph& g = Graph();
  std::vector<std::pair<WORD48, WORD48>> aWindows;
  for (int k = 0; k < 21; ++k) {
    // Taken before the zoom, so aWindows[k] is what undoing zoom k + 1 must bring back.
    aWindows.emplace_back(g.Geometry().ttWindowMin, g.Geometry().ttWindowMax);
    ASSERT_TRUE(g.ZoomIn(25, MAX_X)) << "zoom " << k;
  }
  EXPECT_EQ(g.GetHistory().GetCount(), ZOOM_DEPTH);
  // The window before the 21st zoom was not saved.
  for (int k = 19; k >= 0; --k) {
    g.ZoomOut();
    EXPECT_EQ(g.Geometry().ttWindowMin, aWindows[k].first) << "zoom out to before zoom " << k + 1;
    EXPECT_EQ(g.Geometry().ttWindowMax, aWindows[k].second);
    EXPECT_EQ(g.Geometry().ttWindowWidth, aWindows[k].second - aWindows[k].first);
  }
  // With the history empty, one more zoom out still shows the whole capture.
  g.ZoomOut();
  EXPECT_EQ(g.Geometry().ttWindowMin, WORD48(0));
  EXPECT_EQ(g.Geometry().ttWindowMax, WORD48(615000000));
}

TEST_F(ViewTest, HidingTheNamesKeepsTheWindow)
{
  AttachStandard();
  CGraph& g = Graph();
  ASSERT_TRUE(g.ZoomIn(124, 324));
  const WORD48 ttMin = g.Geometry().ttWindowMin, ttMax = g.Geometry().ttWindowMax;
  Run({KEY_F9});
  EXPECT_EQ(g.Geometry().nNamesWidth, 0);
  EXPECT_EQ(g.Geometry().ttWindowMin, ttMin);
  EXPECT_EQ(g.Geometry().ttWindowMax, ttMax);
  // The same left edge moves from column 24 to column 0, as the traces now start at the screen's
  // edge.
  EXPECT_EQ(g.TimeToColumn(ttMin), 0);
  EXPECT_EQ(g.GetHistory().GetCount(), 1);
}

TEST_F(ViewTest, AttachForgetsTheZoomHistory)
{
  AttachStandard();
  ASSERT_TRUE(Graph().ZoomIn(124, 324));
  AttachStandard();
  EXPECT_EQ(Graph().GetHistory().GetCount(), 0);
  EXPECT_EQ(Graph().Geometry().ttWindowMin, WORD48(BASE));
  EXPECT_EQ(Graph().Geometry().ttWindowMax, WORD48(BASE + 615000));
}

TEST_F(ViewTest, MicrosecondsCountFromTheFirstSampleAtTheCapturesFrequency)
{
  // 150.4 MHz: 150400 ticks are one millisecond.
  Graph().Attach(NewCapture({{0x8000, 0xFFFFFFF00000ull}, {0x8001, 0xFFFFFFF00000ull + 150400}}, 150400000));
  // 150400 ticks * 1000000 / 150400000 Hz = 1000. The argument is an absolute time, just under
  // 2^48, so the first sample's time has to be subtracted before scaling.
  EXPECT_EQ(Graph().TicksToMicros(WORD48::FromNative(0xFFFFFFF00000ull + 150400)), WORD64(1000));
  EXPECT_EQ(Graph().ColumnToMicros(MAX_X), WORD64(1000));
}

TEST_F(ViewTest, AttachingTheHeldCaptureAgainKeepsItAndLaysItOutAfresh)
{
  AttachStandard();
  CCaptureFile* pcf = Graph().GetCapture();
  ASSERT_TRUE(Graph().ZoomIn(124, 324));
  // The graph already holds this very object: freeing the old capture before taking the new one
  // would leave pcf dangling, which the reads below would touch.
  Graph().Attach(pcf);
  ASSERT_EQ(Graph().GetCapture(), pcf);
  EXPECT_EQ(pcf->getNoOfLines(), 2);
  EXPECT_EQ(Graph().Geometry().ttWindowMin, WORD48(BASE));
  EXPECT_EQ(Graph().GetHistory().GetCount(), 0);
}
