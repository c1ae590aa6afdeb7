// Ticks to nanoseconds and the duration text with nanoseconds.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "timearith/nanos.h"
#include "timearith/word48.h"

namespace {

constexpr std::uint64_t MAX48 = (std::uint64_t{1} << 48) - 1;

TEST(NanosFromTicks, IsExactWhereTheProductNeedsMoreThan64Bits)
{
  struct CASE {
    std::uint64_t u64Ticks;
    std::uint64_t w64Frequency;
    UINT128 uNanos;
  };
  const CASE aCases[] = {
      {0, 150400000, 0},
      {1, 150400000, 6},               // 6.649 ns, truncated
      {188, 150400000, 1250},          // 1250.0 ns exactly
      {150400000, 150400000, 1000000000},
      {3, 1000000000, 3},              // a GHz counter: one tick, one ns
      {7, 4000000000u, 1},             // 1.75 ns
      // 2^48 - 1 ticks at 1 Hz: 2.8 * 10^23 ns, far beyond 2^64.
      {MAX48, 1, static_cast<UINT128>(MAX48) * 1000000000u},
      {MAX48, 150400000, static_cast<UINT128>(MAX48) * 1000000000u / 150400000u},
      // Counters beyond 32 bits: picoseconds, femtoseconds, 2^63 Hz, the fastest.
      {999, 1000000000000u, 0},
      {1000, 1000000000000u, 1},
      {MAX48, 1000000000000u, 281474976710},
      {std::uint64_t{1} << 47, 1000000000000000u, 140737488},
      {MAX48, std::uint64_t{1} << 63, 30517},
      {MAX48, UINT64_MAX, 15258},
  };
  for (const CASE& c : aCases) {
    SCOPED_TRACE(c.u64Ticks);
    EXPECT_TRUE(NanosFromTicks(WORD48::FromNative(c.u64Ticks), c.w64Frequency) == c.uNanos);
  }
}

TEST(DurationNanosText, WritesEveryComponentDownToNanoseconds)
{
  struct CASE {
    UINT128 uNanos;
    const char* pszText;
  };
  const std::string MU = "\xE6s";
  const CASE aCases[] = {
      {0, " 0ns"},
      {30, " 30ns"},
      {1250, " 1\xE6s 250ns"},
      {1000, " 1\xE6s"},                     // no zero nanoseconds after a larger unit
      {1500000, " 1ms 500\xE6s"},
      {2000000007, " 2\" 7ns"},
      {61000000000u, " 1' 1\""},
      {static_cast<UINT128>(90061001001001u), " 1d 1h 1' 1\" 1ms 1\xE6s 1ns"},
      // The longest 48-bit span at 1 Hz: 3 257 812 230 days and more.
      {static_cast<UINT128>(MAX48) * 1000000000u, " 3257812230d 10h 44' 15\""},
  };
  for (const CASE& c : aCases) EXPECT_EQ(DurationNanosText(c.uNanos), c.pszText);
}

// The ruler's third format from ticks: nanoseconds, and picoseconds where a
// tick is shorter than 1 ns; floored.
TEST(DurationTicksText, AddsPicosecondsWhereATickIsShorterThanANanosecond)
{
  struct CASE {
    std::uint64_t u64Ticks;
    std::uint64_t w64Frequency;
    const char* pszText;
  };
  const CASE aCases[] = {
      {1250, 1000000000, " 1\xE6s 250ns"},         // 1 GHz: no picoseconds
      {1, 150400000, " 6ns"},
      {0, 1000000000000u, " 0ns"},
      {1, 1000000000000u, " 1ps"},
      {1000, 1000000000000u, " 1ns"},               // no 0ps
      {1255005, 1000000000000u, " 1\xE6s 255ns 5ps"},
      {1, 2899999000u, " 344ps"},                   // 344.8 ps
      {MAX48, 1000000000000u, " 4' 41\" 474ms 976\xE6s 710ns 655ps"},
      {1999, 1000000000000000u, " 1ps"},            // femtoseconds floor to the picosecond
      {MAX48, UINT64_MAX, " 15\xE6s 258ns 789ps"},
  };
  for (const CASE& c : aCases) EXPECT_EQ(DurationTicksText(WORD48::FromNative(c.u64Ticks), c.w64Frequency), c.pszText) << c.u64Ticks;
}

}  // namespace
