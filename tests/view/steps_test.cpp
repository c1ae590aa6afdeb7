// The window's steps over a capture without a screen: each lies within the
// capture, and one at the end gives the window shown back.
#include "view/steps.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// Runs each kind of window step against one fixed capture and compares the resulting start and
// width in ticks. A step is worked out first and then held within the capture, so a 1000-tick
// window can start no later than 10000.
constexpr std::uint64_t FIRST = 1000;
constexpr std::uint64_t LAST = 11000;  // the capture: 10000 ticks

const CWindowSteps STEPS(WORD48::FromNative(FIRST), WORD48::FromNative(LAST));

TEST(WindowSteps, EveryStepLiesWithinTheCaptureAndKeepsItsWidth)
{
  struct CASE {
    const char* pszWhat;
    TIME_SPAN tsGot;
    TIME_SPAN tsWanted;
  };
  const TIME_SPAN tsMiddle{5000, 1000};
  TIME_SPAN tsZoomed;
  // The result comes back through the last argument, so it is made before the table. 5250 lies a
  // quarter into the window; a quarter of the halved width is 125, hence a start of 5125.
  ASSERT_TRUE(STEPS.ZoomedAround(tsMiddle, WORD48::FromNative(5250), true, tsZoomed));
  // One scroll unit is a tenth of the width, here 100 ticks, so -10 moves by a whole window.
  const CASE aCases[] = {
      {"a tenth right", STEPS.Scrolled(tsMiddle, 1), {5100, 1000}},
      {"a whole width left", STEPS.Scrolled(tsMiddle, -10), {4000, 1000}},
      {"left past the start stops there", STEPS.Scrolled({1500, 1000}, -10), {FIRST, 1000}},
      {"right past the end stops there", STEPS.Scrolled({9500, 1000}, 10), {LAST - 1000, 1000}},
      {"at the start", STEPS.AtStart(tsMiddle), {FIRST, 1000}},
      {"at the end", STEPS.AtEnd(tsMiddle), {LAST - 1000, 1000}},
      {"the whole capture", STEPS.Whole(), {FIRST, 10000}},
      {"wider than the capture: the whole", STEPS.Fit(0, 50000), {FIRST, 10000}},
      {"no window narrower than a tick", STEPS.Fit(5000, 0), {5000, 1}},
      {"2x in keeps 5250 at its place", tsZoomed, {5125, 500}},
      {"centred on a time", STEPS.CentredOn(tsMiddle, WORD48::FromNative(8000)), {7500, 1000}},
      {"centred near the end: as far as it goes", STEPS.CentredOn(tsMiddle, WORD48::FromNative(10900)), {LAST - 1000, 1000}},
      {"dragged right: earlier times", STEPS.Dragged(5000, 1000, 300, true), {4700, 1000}},
      {"dragged left past the end", STEPS.Dragged(9800, 1000, 900, false), {LAST - 1000, 1000}},
  };
  for (const CASE& c : aCases) {
    EXPECT_EQ(c.tsGot.u64Min, c.tsWanted.u64Min) << c.pszWhat;
    EXPECT_EQ(c.tsGot.u64Width, c.tsWanted.u64Width) << c.pszWhat;
  }
}

TEST(WindowSteps, AtTheEndTheShownWindowComesBackAndATickIsNoNarrower)
{
  const TIME_SPAN tsEnd{LAST - 1000, 1000};
  EXPECT_EQ(STEPS.Scrolled(tsEnd, 1), tsEnd) << "the caller tells the end by an unchanged window";
  // The parentheses around the braced value keep its comma from splitting the macro's arguments.
  EXPECT_EQ(STEPS.AtStart({FIRST, 1000}), (TIME_SPAN{FIRST, 1000}));
  // A tenth of 5 ticks is 0 in whole ticks, which would leave the window standing still.
  EXPECT_EQ(STEPS.Scrolled({5000, 5}, 1), (TIME_SPAN{5001, 5})) << "a step of at least a tick";
  TIME_SPAN ts;
  // Only the refusal is checked here, not what ts holds afterwards.
  EXPECT_FALSE(STEPS.ZoomedAround({5000, 1}, WORD48::FromNative(5000), true, ts)) << "a tick wide already";
}

}  // namespace
