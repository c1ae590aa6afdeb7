// The one mapping between times and columns, without a screen: its edges,
// the times off the window, and the first time of each column.
#include "view/columns.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr short FIRST = 24;  // the names column's width
constexpr short LAST = 639;

// Windows of every kind: fewer ticks than columns, exactly one a column, many.
const std::uint64_t WIDTHS[] = {7, 615, 615000, 123456789, (std::uint64_t{1} << 47) + 3};

TEST(ColumnMap, EdgesMapToEachOtherAndEveryColumnRoundTripsToItsLeft)
{
  for (const std::uint64_t u64Width : WIDTHS) {
    SCOPED_TRACE(u64Width);
    const WORD48 ttMin = WORD48::FromNative(1000);
    const CColumnMap cm(ttMin, WORD48::FromNative(u64Width), FIRST, LAST);
    EXPECT_EQ(cm.TimeToColumn(ttMin), FIRST);
    EXPECT_EQ(cm.TimeToColumn(ttMin + WORD48::FromNative(u64Width)), LAST);
    EXPECT_EQ(cm.ColumnToTime(FIRST), ttMin);
    EXPECT_EQ(cm.ColumnToTime(LAST).AsNative(), 1000 + u64Width);
    for (short x = FIRST; x <= LAST; ++x) {
      // The column of a column's time never lies right of it; the first
      // time of a column maps to it (or, in a window of fewer ticks than
      // columns, to the column that tick belongs to, left of it).
      const WORD48 tt = cm.ColumnToTime(x);
      ASSERT_LE(cm.TimeToColumn(tt), x);
      const std::uint64_t u64Start = cm.ColumnStart(x);
      ASSERT_GE(cm.TimeToColumn(WORD48::FromNative(u64Start)), x) << x;
      if (u64Start > ttMin.AsNative()) {
        ASSERT_LT(cm.TimeToColumn(WORD48::FromNative(u64Start - 1)), x) << x;
      }
    }
  }
}

TEST(ColumnMap, TimesOffTheWindowMapBeyondItOrToMinusOne)
{
  const WORD48 ttMin = WORD48::FromNative(1000000);
  const CColumnMap cm(ttMin, WORD48::FromNative(615000), FIRST, LAST);  // 1000 ticks a column
  EXPECT_EQ(cm.TimeToColumn(ttMin - WORD48(1)), -1) << "left of the window wraps far right";
  EXPECT_EQ(cm.TimeToColumn(ttMin + WORD48::FromNative(1000 * 30000)), FIRST + 30000) << "beyond the screen, not clipped";
  EXPECT_LT(cm.TimeToColumn(ttMin + WORD48::FromNative(1000 * 32767)), 0) << "the sum wraps in 16 bits: beyond";
  EXPECT_EQ(cm.TimeToColumn(ttMin + WORD48::FromNative(1000 * 32768)), -1) << "past 32767 columns";
  EXPECT_EQ(cm.TimeToColumn(ttMin + WORD48::FromNative(999)), FIRST) << "the remainder is dropped";
  EXPECT_EQ(cm.ColumnOfShare(1, 2), FIRST + 307);
  EXPECT_EQ(cm.ColumnOfShare(2, 2), LAST);
}

}  // namespace
