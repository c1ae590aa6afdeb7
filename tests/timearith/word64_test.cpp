// WORD64: wrapping arithmetic, floor division and the grouped decimal text.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include "timearith/word48.h"
#include "timearith/word64.h"

namespace {

// Compares WORD64 with native 64-bit arithmetic: construction and memory layout, the operators,
// division by 32-bit and 64-bit divisors, and the dotted decimal text. W and Grouped carry native
// numbers into the class and its text, and AsNative brings results back. Fixed tables hold the
// boundary cases, and a seeded random run adds many divisors of 2^32 and above.
constexpr std::uint64_t MAX64 = ~std::uint64_t{0};
constexpr std::uint64_t P32 = std::uint64_t{1} << 32;

WORD64 W(std::uint64_t u) { return WORD64::FromNative(u); }

std::string Grouped(std::uint64_t u)
{
  std::ostringstream os;
  WriteGrouped(os, W(u));
  return os.str();
}

TEST(Word64Construction, FromDwordWord48AndSigned16)
{
  EXPECT_EQ(WORD64().AsNative(), 0u);
  EXPECT_EQ(WORD64(DWORD{0xFFFFFFFF}).AsNative(), 0xFFFFFFFFu);
  // A negative pixel count is widened with sign to 32 bits, then taken unsigned.
  const short nMinusOne = -1;
  const WORD64 w64(nMinusOne);
  EXPECT_EQ(w64.m_low, 0xFFFFFFFFu);
  // The sign stops at bit 31: -1 becomes 2^32 - 1 and not 2^64 - 1.
  EXPECT_EQ(w64.m_high, 0u);
  // From a WORD48: the high 16 bits are zero-extended.
  const WORD64 w64Tt(WORD48(0x89ABCDEF, 0xFFFF));
  EXPECT_EQ(w64Tt.AsNative(), 0xFFFF89ABCDEFu);
  EXPECT_EQ(W(0x123456789ABCDEF0u).GetLow(), 0x9ABCDEF0u);
}

TEST(Word64Construction, BytesInMemoryAreLittleEndian)
{
  const WORD64 w64 = W(0x0807060504030201u);
  unsigned char ab[8];
  std::memcpy(ab, &w64, sizeof ab);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ab[i], i + 1) << "byte " << i;
}

enum class Op { Add, Sub, MulDword, DivDword };
struct ArithCase {
  const char* pszName;
  Op op;
  std::uint64_t a;
  // Must fit 32 bits for MulDword and DivDword, because the test casts it to DWORD.
  std::uint64_t b;  // WORD64 operand, or the DWORD for * and /
  std::uint64_t expected;
};

// The long division carries the high half's remainder down: for MAX64 / 10 that is 0xFFFFFFFF % 10
// = 5, and dropping it would spoil the low half of the quotient.
const ArithCase g_aArith[] = {
    {"add wraps past 2^64-1", Op::Add, MAX64, 1, 0},
    {"add carries into the high half", Op::Add, 0xFFFFFFFF, 1, P32},
    {"sub of a larger subtrahend wraps", Op::Sub, 3, 5, MAX64 - 1},
    {"sub borrows from the high half", Op::Sub, P32, 1, 0xFFFFFFFF},
    {"mul wraps: 2^63 * 4", Op::MulDword, std::uint64_t{1} << 63, 4, 0},
    {"mul carries the low product", Op::MulDword, P32 + 3, std::uint64_t{1} << 31,
     (std::uint64_t{1} << 63) + 3 * (std::uint64_t{1} << 31)},
    {"mul of the low half beyond 32 bits", Op::MulDword, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFE00000001u},
    {"div uses the remainder of the high half", Op::DivDword, MAX64, 10, 1844674407370955161u},
    {"div by 1", Op::DivDword, MAX64, 1, MAX64},
    {"div truncates", Op::DivDword, 7 * P32 + 6, 7, P32},
};

TEST(Word64Arithmetic, Table)
{
  for (const ArithCase& c : g_aArith) {
    WORD64 w64Result;
    switch (c.op) {
      case Op::Add: w64Result = W(c.a) + W(c.b); break;
      case Op::Sub: w64Result = W(c.a) - W(c.b); break;
      case Op::MulDword: w64Result = W(c.a) * static_cast<DWORD>(c.b); break;
      // The cast selects division by a DWORD; the Word64Divide tests pass a WORD64 divisor
      // instead.
      case Op::DivDword: w64Result = W(c.a) / static_cast<DWORD>(c.b); break;
    }
    EXPECT_EQ(w64Result.AsNative(), c.expected) << c.pszName;
  }
}

TEST(Word64Compare, WholeValueHighHalfFirst)
{
  // The smaller value has the larger low half (0xFFFFFFFF against 0), so only a comparison that
  // puts the high half first passes.
  const WORD64 w64Small = W(0xFFFFFFFF);
  const WORD64 w64Big = W(P32);
  EXPECT_TRUE(w64Big > w64Small);
  EXPECT_TRUE(w64Small < w64Big);
  EXPECT_FALSE(w64Small > w64Big);
  EXPECT_TRUE(w64Small != w64Big);
  EXPECT_TRUE(W(P32 + 1) == W(P32 + 1));
  // Both orderings are strict: equal values are neither less nor greater.
  EXPECT_FALSE(W(5) < W(5));
  EXPECT_FALSE(W(5) > W(5));
}

struct DivCase {
  const char* pszName;
  std::uint64_t value;
  std::uint64_t divisor;
  std::uint64_t expected;
};

// With a divisor of 2^32 or more the quotient fits 32 bits; the extreme is MAX64 / 2^32 =
// 0xFFFFFFFF. Rows one below a multiple and on it, 639 and 640, catch a search that stops one step
// off.
const DivCase g_aDiv64[] = {
    {"divisor with high half 0 takes the DWORD path", MAX64, 10, 1844674407370955161u},
    {"DWORD path keeps a quotient beyond 32 bits", 5 * P32 + 4, 2, (5 * P32 + 4) / 2},
    {"exact at the upper bound", 7 * P32 * 640, 7 * P32, 640},
    {"quotient 0", P32 - 1, P32, 0},
    {"quotient 0, both large", 5 * P32, 5 * P32 + 1, 0},
    {"bisection where a * mid passes 2^64-1", MAX64, P32 + (P32 >> 1), 2863311530u},
    {"largest quotient", MAX64, P32, 0xFFFFFFFF},
    {"value equals divisor", MAX64, MAX64, 1},
    {"one below an exact multiple", 640 * (3 * P32 + 17) - 1, 3 * P32 + 17, 639},
    {"exact multiple", 640 * (3 * P32 + 17), 3 * P32 + 17, 640},
};

TEST(Word64Divide, Table)
{
  for (const DivCase& c : g_aDiv64)
    EXPECT_EQ((W(c.value) / W(c.divisor)).AsNative(), c.expected) << c.pszName;
}

// The bisection against the native division over many 64-bit divisors, small
// and large quotients alike.
TEST(Word64Divide, MatchesNativeFloorDivision)
{
  // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
  std::mt19937_64 rng(20240611);
  for (int k = 0; k < 20000; ++k) {
    const std::uint64_t value = rng();
    const int nShift = static_cast<int>(rng() % 32);  // divisor from 2^32 up to 2^64-1
    // Setting bit 32 keeps the high half of the divisor nonzero whatever the shift leaves, so no
    // case falls back to the DWORD path.
    const std::uint64_t divisor = (rng() >> nShift) | P32;
    ASSERT_EQ((W(value) / W(divisor)).AsNative(), value / divisor) << value << " / " << divisor;
    // divisor * 3 may wrap past 2^64, but both sides divide the same wrapped value. Without a wrap
    // the quotient is 3, which covers the small quotients.
    ASSERT_EQ((W(divisor * 3) / W(divisor)).AsNative(), (divisor * 3) / divisor) << divisor;
  }
}

struct GroupedCase {
  std::uint64_t value;
  const char* pszText;
};

// Groups after the first keep their leading zeros, as in "1.000"; 100000 and 1000000 lie on either
// side of the point where another group begins.
const GroupedCase g_aGrouped[] = {
    {0, "0"},
    {7, "7"},
    {999, "999"},
    {1000, "1.000"},
    {100000, "100.000"},
    {1000000, "1.000.000"},
    {1234567, "1.234.567"},
    {P32, "4.294.967.296"},
    {MAX64, "18.446.744.073.709.551.615"},
};

TEST(Word64Grouped, Table)
{
  for (const GroupedCase& c : g_aGrouped) EXPECT_EQ(Grouped(c.value), c.pszText) << c.value;
}

TEST(Word64Grouped, DecimalEvenOnAHexStream)
{
  std::ostringstream os;
  // Were this base used, 1234 would come out as 4d2.
  os << std::hex;
  WriteGrouped(os, W(1234));
  EXPECT_EQ(os.str(), "1.234");
}

}  // namespace
