// The times' zero without a screen: a time read from it, signed, and the
// time axis counting down to it and up from it.
#include "view/zero.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "view/timeaxis.h"

namespace {

constexpr std::uint64_t MHZ = 1000000;  // a tick a microsecond

TEST(TimeZero, ATimeReadsFromTheZeroSignedInEachFormat)
{
  CTimeZero zero;
  EXPECT_FALSE(zero.IsSet());
  zero.Set(WORD48::FromNative(100000));
  struct CASE {
    std::uint64_t u64At;
    short nFormat;
    const char* pszText;
  };
  const CASE aCases[] = {
      {100000, 0, "t0"},
      {101500, 0, "t0+1ms 500\xE6s"},
      {98500, 0, "t0-1ms 500\xE6s"},
      {101500, 1, "t0+1.500\xE6s"},
      {99999, 2, "t0-1\xE6s"},
  };
  for (const CASE& c : aCases) EXPECT_EQ(zero.Readout(WORD48::FromNative(c.u64At), MHZ, c.nFormat), c.pszText) << c.u64At;
  zero.Clear();
  EXPECT_FALSE(zero.IsSet());
}

TEST(TimeZero, TheAxisCountsDownToTheZeroAndUpFromIt)
{
  // 600 ms over 600 columns from column 40, the zero 250 ms in.
  const WORD48 ttMin = WORD48::FromNative(1000000);
  const CColumnMap cm(ttMin, WORD48::FromNative(600000), 40, 640);
  const std::vector<AXIS_TICK> aTicks = TimeAxisTicks(cm, ttMin + WORD48::FromNative(250000), MHZ, 80, true);
  ASSERT_EQ(aTicks.size(), 6u);
  EXPECT_EQ(aTicks[0].strLabel, "-200ms");
  EXPECT_EQ(aTicks[0].x, 40 + 50);
  EXPECT_EQ(aTicks[2].strLabel, "t0");
  EXPECT_EQ(aTicks[2].x, 40 + 250);
  EXPECT_EQ(aTicks[5].strLabel, "300ms");
  // Without a zero the same window counts from its origin, as before.
  EXPECT_EQ(TimeAxisTicks(cm, ttMin, MHZ, 80)[0].strLabel, "0ms");
}

}  // namespace
