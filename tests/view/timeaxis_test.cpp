// The time axis's arithmetic without a screen: its steps, its labels and
// the columns of its ticks under a window.
#include "view/timeaxis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(TimeAxisStep, IsTheSmallestOneTwoFiveStepThatKeepsTheTicksApart)
{
  struct CASE {
    std::uint64_t u64SpanNanos;
    int nPixels;
    std::uint64_t u64Step;
  };
  const CASE aCases[] = {
      {615000000, 615, 100000000},  // 80 ms wanted: 100 ms
      {615000, 615, 100000},
      {400000, 800, 50000},         // exactly 40 us wanted at 80 px: 50 us (1-2-5 gives no 40)
      {200000, 800, 20000},         // exactly 20 us: taken
      {200001, 800, 50000},         // a bit more: the next step
      {10, 615, 2},                 // 1.3 ns wanted
      {1, 615, 1},                  // never below a nanosecond
      {86400000000000u, 615, 20000000000000u},  // a day: 20 000 s
  };
  for (const CASE& c : aCases) {
    SCOPED_TRACE(c.u64SpanNanos);
    EXPECT_EQ(static_cast<std::uint64_t>(TimeAxisStep(c.u64SpanNanos, c.nPixels, 80)), c.u64Step);
  }
}

TEST(TimeAxisLabel, CountsInTheLargestUnitNotAboveTheStep)
{
  struct CASE {
    std::uint64_t u64Nanos;
    std::uint64_t u64Step;
    const char* pszLabel;
    bool bPicos = false;  // the two count picoseconds
  };
  const CASE aCases[] = {
      {0, 100000000, "0ms"},
      {300000000, 100000000, "300ms"},
      {1500, 500, "1500ns"},
      {4000, 2000, "4\xE6s"},
      {3000000000u, 1000000000, "3s"},
      {20000000000000u, 20000000000000u, "20000s"},
      {7, 1, "7ns"},
      // An axis in picoseconds: the same units, and ps below them.
      {7, 1, "7ps", true},
      {1500, 500, "1500ps", true},
      {4000, 2000, "4ns", true},
      {300000000000u, 100000000000u, "300ms", true},
      {3000000000000u, 1000000000000u, "3s", true},
  };
  for (const CASE& c : aCases) EXPECT_EQ(TimeAxisLabel(c.u64Nanos, c.u64Step, c.bPicos), c.pszLabel) << c.u64Nanos;
}

// A capture in picoseconds (a 1 ps dump): the axis counts them, where one in
// nanoseconds would have no tick between 0 and 3 ns.
// The ticks lie at round times under the window, at the columns of their
// share of it, each labelled in the largest unit not above the step.
TEST(TimeAxisTicks, RoundTimesAtTheirColumns)
{
  // 1 ms a column over 600 columns from column 40, the window 100 ms after
  // the first sample; 1 MHz: a tick a microsecond.
  const WORD48 ttOrigin = WORD48::FromNative(5000);
  const CColumnMap cm(ttOrigin + WORD48::FromNative(100000), WORD48::FromNative(600000), 40, 640);
  const std::vector<AXIS_TICK> aTicks = TimeAxisTicks(cm, ttOrigin, 1000000, 80);
  ASSERT_EQ(aTicks.size(), 7u) << "both edges included";
  EXPECT_EQ(aTicks[0].x, 40);
  EXPECT_EQ(aTicks[0].strLabel, "100ms");
  EXPECT_EQ(aTicks[1].x, 140);
  EXPECT_EQ(aTicks[1].strLabel, "200ms");
  EXPECT_EQ(aTicks[6].x, 640);
  EXPECT_EQ(aTicks[6].strLabel, "700ms");
  EXPECT_TRUE(TimeAxisTicks(CColumnMap(ttOrigin, WORD48::FromNative(1), 40, 640), ttOrigin, 2000000000000u, 80).empty())
      << "a window narrower than the axis's unit has none";
}

}  // namespace
