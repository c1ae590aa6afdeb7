// WORD48 tick counts, the tick-to-microsecond rule and the duration text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "timearith/duration.h"
#include "timearith/word48.h"
#include "timearith/word64.h"

namespace {

// Checks WORD48 arithmetic, then the conversion of tick counts to microseconds, then the text that
// such a count becomes on a stream. Values enter through FromNative or the constructors and come
// back through AsNative, so plain 64-bit numbers serve as the reference. The conversion and text
// cases sit in tables, and a failing row prints its input.
constexpr std::uint64_t MAX48 = (std::uint64_t{1} << 48) - 1;

TEST(Word48, WrapsModulo2To48)
{
  // The carry out of bit 47 is dropped, so the largest count plus one is 0.
  EXPECT_EQ((WORD48::FromNative(MAX48) + WORD48(1)).AsNative(), 0u);
  // Here the carry out of the low 32 bits must reach the 16-bit high part.
  EXPECT_EQ((WORD48(0xFFFFFFFF) + WORD48(1)).AsNative(), std::uint64_t{1} << 32);
  // A later stamp minus an earlier one across the wrap of bit 47.
  EXPECT_EQ((WORD48(5) - WORD48::FromNative(MAX48 - 2)).AsNative(), 8u);
  EXPECT_EQ((WORD48(0) - WORD48(1)).AsNative(), MAX48);
}

TEST(Word48, NarrowsAWord64ToItsLow48Bits)
{
  const WORD64 w64 = WORD64::FromNative((std::uint64_t{1} << 48) + 5);
  // m_high is 0x10000 here; the cast to 16 bits drops that bit and leaves the value 5.
  const WORD48 tt(w64.m_low, static_cast<WORD>(w64.m_high));
  EXPECT_EQ(tt.AsNative(), 5u);
  EXPECT_EQ(WORD48::FromNative(0xABCD123456789ABCu).AsNative(), 0x123456789ABCu);
}

TEST(Word48, ComparesHighPartFirst)
{
  // The low part is given first: this is 2^32 - 1 against 2^32, so comparing low parts first would
  // give the opposite answer.
  const WORD48 ttLowBig(0xFFFFFFFF, 0);
  const WORD48 ttHigh(0, 1);
  EXPECT_TRUE(ttHigh > ttLowBig);
  EXPECT_TRUE(ttLowBig < ttHigh);
  EXPECT_TRUE(ttHigh >= ttLowBig);
  EXPECT_TRUE(ttHigh >= WORD48(0, 1));
  EXPECT_FALSE(ttLowBig >= ttHigh);
  EXPECT_TRUE(WORD48(7, 3) == WORD48(7, 3));
}

TEST(Word48, SixBytesLittleEndian)
{
  const WORD48 tt(0x04030201, 0x0605);
  unsigned char ab[6];
  std::memcpy(ab, &tt, sizeof ab);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ab[i], i + 1) << "byte " << i;
}

struct MicrosCase {
  std::uint64_t ticks;
  std::uint64_t w64Frequency;
  // floor(ticks * 10^6 / w64Frequency), of which the low 64 bits count: 7 ticks at 3 Hz give
  // 2333333.
  std::uint64_t micros;
};

const MicrosCase g_aMicros[] = {
    {150400000, 150400000, 1000000},
    {1, 150400000, 0},
    {151, 150400000, 1},  // 1.0039... truncated
    {0, 1, 0},
    {3, 1000000, 3},
    {7, 3, 2333333},
    // Past 18 446 744 073 709 ticks a 64-bit product would wrap; the result stays exact.
    {18446744073710u, 150400000, 122651223894u},
    {MAX48, 150400000, 1871509153661u},
    {MAX48, 3000000000u, 93824992236u},
    {MAX48, 16, 17592186044415937500u},  // the lowest frequency whose results all fit 64 bits
    {MAX48, 15, 318254373667448384u},    // below it the low 64 bits remain
    {1, 1, 1000000},
    // Counters beyond 32 bits: a picosecond dump, 2^63 Hz and the fastest.
    {1000000000000u, 1000000000000u, 1000000},
    {MAX48, 1000000000000u, 281474976},
    {MAX48 - 1, 999999999999u, 281474976},
    {999999, 1000000000000u, 0},
    {MAX48, std::uint64_t{1} << 63, 30},
    {MAX48, UINT64_MAX, 15},
};

TEST(MicrosFromTicks, ExactFloorForEvery48BitCount)
{
  for (const MicrosCase& c : g_aMicros)
    EXPECT_EQ(MicrosFromTicks(WORD48::FromNative(c.ticks), c.w64Frequency).AsNative(), c.micros)
        << c.ticks << " ticks at " << c.w64Frequency << " Hz";
}

struct DurationCase {
  std::uint64_t micros;
  const char* pszText;
};

// \xE6 is the micro sign in code page 437; the escape ends there because "s" is no hex digit.
// Units with a zero count are left out, but a duration of 0 still gives " 0" and the smallest
// unit.
const DurationCase g_aDuration[] = {
    {0, " 0\xE6s"},
    {1, " 1\xE6s"},
    {1000, " 1ms"},
    {1500, " 1ms 500\xE6s"},
    {2000000, " 2\""},
    {61000000, " 1' 1\""},
    {3600000000u, " 1h"},
    {86400000000u, " 1d"},
    {86400000001u, " 1d 1\xE6s"},
    {90061001001u, " 1d 1h 1' 1\" 1ms 1\xE6s"},
    {~std::uint64_t{0}, " 213503982d 8h 1' 49\" 551ms 615\xE6s"},
};

TEST(WriteDuration, Table)
{
  for (const DurationCase& c : g_aDuration) {
    std::ostringstream os;
    WriteDuration(os, WORD64::FromNative(c.micros));
    EXPECT_EQ(os.str(), c.pszText) << c.micros;
  }
}

TEST(WriteDuration, DecimalEvenOnAHexStream)
{
  std::ostringstream os;
  // std::hex stays set on the stream, so the writer has to choose decimal itself.
  os << std::hex;
  WriteDuration(os, WORD64(61012345));
  EXPECT_EQ(os.str(), " 1' 1\" 12ms 345\xE6s");
}

TEST(WriteDurationUnit, SkipsOnlyAZeroCountWhenAsked)
{
  struct {
    std::uint64_t remaining;
    bool bSkipZero;
    bool bWritten;
    const char* pszText;
    // What the call leaves in w64Remaining: 12345 % 1000 = 345, while 999 holds no whole
    // millisecond and stays as it was.
    std::uint64_t left;
  } const aCase[] = {
      {999, true, false, "", 999},
      {999, false, true, " 0ms", 999},
      {12345, true, true, " 12ms", 345},
      {12345, false, true, " 12ms", 345},
  };
  for (const auto& c : aCase) {
    std::ostringstream os;
    WORD64 w64Remaining = WORD64::FromNative(c.remaining);
    EXPECT_EQ(WriteDurationUnit(os, w64Remaining, "ms", 1, 1000, c.bSkipZero), c.bWritten) << c.remaining;
    EXPECT_EQ(os.str(), c.pszText) << c.remaining;
    EXPECT_EQ(w64Remaining.AsNative(), c.left) << c.remaining;
  }
  // Both divisors apply, first then second: minutes of 125 s.
  std::ostringstream os;
  // 125000000 / 60 / 1000000 gives 2, and 125000000 - 2 * 60000000 leaves 5000000.
  WORD64 w64Remaining(125000000);
  EXPECT_TRUE(WriteDurationUnit(os, w64Remaining, "'", 60, 1000000, true));
  EXPECT_EQ(os.str(), " 2'");
  EXPECT_EQ(w64Remaining.AsNative(), 5000000u);
}

}  // namespace
