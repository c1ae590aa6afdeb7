// The mouse without a screen: where a pointer is, and a press that stays a
// click until it moves far enough to be a drag.
#include "view/mouse.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

TEST(TraceArea, BandsRowsAndColumnsOfThePointer)
{
  const TRACE_AREA area{24, 639, 19, 445, 213, 2};  // two bands of 213 rows below the menu bar
  EXPECT_FALSE(area.InRows(19)) << "the line under the menu bar";
  EXPECT_TRUE(area.InRows(20));
  EXPECT_FALSE(area.InRows(445));
  EXPECT_EQ(area.BandAt(20), 0);
  EXPECT_EQ(area.BandAt(19 + 213), 1);
  EXPECT_EQ(area.BandAt(19 + 2 * 213), -1) << "below the last line's band";
  EXPECT_EQ(area.ColumnOf(3), 24);
  EXPECT_EQ(area.ColumnOf(700), 639);
}

TEST(MouseDrag, APressIsAClickUntilItMovesThreePixels)
{
  CMouseDrag drag;
  bool bStarts = true;
  EXPECT_FALSE(drag.DragsTo(200, bStarts)) << "no press";
  drag.Press(100, WORD48::FromNative(5000));
  EXPECT_FALSE(drag.DragsTo(102, bStarts));
  EXPECT_FALSE(bStarts);
  EXPECT_TRUE(drag.Release()) << "a click";
  EXPECT_FALSE(drag.IsPressed());

  drag.Press(100, WORD48::FromNative(5000));
  EXPECT_TRUE(drag.DragsTo(97, bStarts));
  EXPECT_TRUE(bStarts) << "this move made it a drag";
  drag.SetRemembered(true);
  EXPECT_TRUE(drag.DragsTo(99, bStarts)) << "a drag stays one, back near the press too";
  EXPECT_FALSE(bStarts);
  EXPECT_FALSE(drag.Release()) << "the end of a drag";
  EXPECT_TRUE(drag.ForgetsItsStep(WORD48::FromNative(5000))) << "ended where it began";
  EXPECT_FALSE(drag.ForgetsItsStep(WORD48::FromNative(5100)));
}

TEST(MouseDrag, ARegionNeedsThreePixelsBetweenPressAndRelease)
{
  CMouseDrag drag;
  drag.Press(100, WORD48::FromNative(5000));
  drag.PressRegion(200);
  EXPECT_TRUE(drag.IsRegion());
  EXPECT_FALSE(drag.IsPressed()) << "a region is no pan";
  EXPECT_FALSE(drag.ReleaseRegion(202)) << "a click";
  EXPECT_FALSE(drag.IsRegion());
  drag.PressRegion(200);
  EXPECT_TRUE(drag.ReleaseRegion(197));
  EXPECT_EQ(drag.GetPressX(), 200);
}

}  // namespace

// A name dragged: its line follows the pointer band by band, rows above the
// bands taken for the first, below them for the last.
TEST(LineDrag, TheLineFollowsThePointerBandByBand)
{
  const TRACE_AREA area{24, 639, 19, 445, 100, 4};  // four bands of 100 rows
  struct STEP {
    int y;
    bool bMoves;
    int nFrom, nTo;
  };
  const STEP aSteps[] = {
      {150, false, 0, 0},  // within the pressed band
      {260, true, 1, 2},   // the next band but one
      {330, true, 2, 3},
      {444, false, 0, 0},  // the last band's again
      {470, false, 0, 0},  // below the bands: still the last
      {5, true, 3, 0},     // above them: the first
  };
  CLineDrag drag;
  int nFrom = -1, nTo = -1;
  EXPECT_FALSE(drag.MovesTo(area, 300, nFrom, nTo)) << "no press";
  drag.Press(1);
  for (const STEP& step : aSteps) {
    nFrom = nTo = -1;
    ASSERT_EQ(drag.MovesTo(area, step.y, nFrom, nTo), step.bMoves) << step.y;
    if (step.bMoves) {
      EXPECT_EQ(std::make_pair(nFrom, nTo), std::make_pair(step.nFrom, step.nTo)) << step.y;
    }
  }
  drag.Release();
  EXPECT_FALSE(drag.MovesTo(area, 300, nFrom, nTo)) << "released";
}
