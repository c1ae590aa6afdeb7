// The mouse without a screen: where a pointer is, and a press that stays a
// click until it moves far enough to be a drag.
#include "view/mouse.h"

#include <gtest/gtest.h>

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
