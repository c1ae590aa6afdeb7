// The export's number writing: the digits std::to_chars writes and the
// quotients of the processor's division, at every digit count's edges.
#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "timearith/decimal.h"

namespace {

// 0, each power of ten and its neighbours, 2^64 - 1, and random values of
// every bit length.
std::vector<std::uint64_t> EdgeValues()
{
  std::vector<std::uint64_t> aw64 = {0, ~std::uint64_t{0}, ~std::uint64_t{0} - 1, std::uint64_t{1} << 63};
  for (std::uint64_t w64Power = 1; w64Power <= 10000000000000000000u; w64Power *= 10) {
    aw64.insert(aw64.end(), {w64Power - 1, w64Power, w64Power + 1});
    if (w64Power == 10000000000000000000u) break;
  }
  std::mt19937_64 rng(7);
  for (int nBits = 1; nBits <= 64; ++nBits)
    for (int k = 0; k < 200; ++k) aw64.push_back(rng() >> (64 - nBits));
  return aw64;
}

std::string Text(std::uint64_t w64Value)
{
  char ach[24];
  return std::string(ach, std::to_chars(ach, ach + sizeof ach, w64Value).ptr);
}

TEST(DecimalTest, WritesTheDigitsOfToChars)
{
  for (const std::uint64_t w64Value : EdgeValues()) {
    char ach[DECIMAL_STORE_BYTES + 8];
    char* const pEnd = WriteDecimal(ach, w64Value);
    EXPECT_EQ(std::string(+ach, pEnd), Text(w64Value));
    if (w64Value < 1000000000) {
      const std::string strPadded = std::string(9 - Text(w64Value).size(), '0') + Text(w64Value);
      EXPECT_EQ(std::string(+ach, WritePadded9(ach, static_cast<std::uint32_t>(w64Value))), strPadded);
    }
  }
}

TEST(DecimalTest, ReciprocalDividesExactly)
{
  const std::vector<std::uint64_t> aw64Values = EdgeValues();
  std::vector<std::uint64_t> aw64Divisors = {1, 2, 3, 5, 7, 10, 1000000, 150400000, 2999999999u, 4294967295u,
                                             4294967296u, 8589934590u, ~std::uint64_t{0}, std::uint64_t{1} << 63};
  std::mt19937_64 rng(11);
  for (int k = 0; k < 100; ++k) aw64Divisors.push_back((rng() >> (rng() % 64)) | 1);
  for (const std::uint64_t w64Divisor : aw64Divisors) {
    const CReciprocal reciprocal(w64Divisor);
    for (const std::uint64_t w64Value : aw64Values)
      ASSERT_EQ(reciprocal.Divide(w64Value), w64Value / w64Divisor) << w64Value << " / " << w64Divisor;
    // Just below and at each multiple near the top, where the estimate is furthest off.
    const std::uint64_t w64Top = ~std::uint64_t{0} / w64Divisor * w64Divisor;
    for (const std::uint64_t w64Value : {w64Top, w64Top - 1, w64Divisor, w64Divisor - 1})
      ASSERT_EQ(reciprocal.Divide(w64Value), w64Value / w64Divisor) << w64Value << " / " << w64Divisor;
  }
}

}  // namespace
