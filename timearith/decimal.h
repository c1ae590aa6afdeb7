// Writing millions of times as decimal text: an exact division by a divisor
// fixed for the whole export (a multiplication instead of the processor's
// division, which costs ten times as much), and decimal digits made eight at
// a time in one 64-bit register instead of two by two.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/types.h"

// floor(n / d) for every 64-bit n, d fixed and above 0.
class CReciprocal {
 public:
  explicit CReciprocal(std::uint64_t w64Divisor)
      : m_w64Divisor(w64Divisor), m_w64Reciprocal(~std::uint64_t{0} / w64Divisor)
  {
  }

  std::uint64_t Divide(std::uint64_t w64Value) const
  {
    // The estimate is floor(n / d) or up to 2 below it (m_w64Reciprocal is
    // 2^64 / d less at most 1, which n below 2^64 makes less than 2 quotients).
    std::uint64_t w64Quotient = static_cast<std::uint64_t>((static_cast<UINT128>(w64Value) * m_w64Reciprocal) >> 64);
    std::uint64_t w64Rest = w64Value - w64Quotient * m_w64Divisor;
    while (w64Rest >= m_w64Divisor) {
      w64Rest -= m_w64Divisor;
      ++w64Quotient;
    }
    return w64Quotient;
  }
  std::uint64_t Divisor() const { return m_w64Divisor; }

 private:
  std::uint64_t m_w64Divisor;     // d, above 0
  std::uint64_t m_w64Reciprocal;  // floor((2^64 - 1) / d)
};

namespace decimal_detail {

// The eight digits of dwValue < 10^8, leading zeros included, as the binary
// values 0..9 of eight bytes, the first digit in the lowest byte (the first
// in memory on this little-endian machine). Each step halves the digits per
// lane: 10 000s in 32-bit lanes, 100s in 16-bit lanes, 10s in bytes, with a
// multiplication by a scaled reciprocal that is exact for the lanes' ranges.
inline std::uint64_t DigitBytes8(std::uint32_t dwValue)
{
  const std::uint64_t w64Fours = (dwValue / 10000) | (static_cast<std::uint64_t>(dwValue % 10000) << 32);
  // a * 5243 >> 19 is a / 100 for every a < 43699.
  const std::uint64_t w64Hundreds = ((w64Fours * 5243) >> 19) & 0x0000007F0000007Full;
  const std::uint64_t w64Twos = w64Hundreds | ((w64Fours - w64Hundreds * 100) << 16);
  // b * 103 >> 10 is b / 10 for every b < 179.
  const std::uint64_t w64Tens = ((w64Twos * 103) >> 10) & 0x000F000F000F000Full;
  return w64Tens | ((w64Twos - w64Tens * 10) << 8);
}

constexpr std::uint64_t ASCII_ZEROS = 0x3030303030303030ull;
constexpr std::uint64_t TEN_8 = 100000000;

// The digits of dwValue < 10^8 without leading zeros at p; returns the end.
// Writes 8 bytes at p whatever the length.
inline char* WriteUpTo8(char* p, std::uint32_t dwValue)
{
  const std::uint64_t w64Digits = DigitBytes8(dwValue);
  // Leading zeros are the low zero bytes; a 0 keeps its one digit.
  const int nLead = w64Digits == 0 ? 7 : __builtin_ctzll(w64Digits) / 8;
  const std::uint64_t w64Text = (w64Digits | ASCII_ZEROS) >> (8 * nLead);
  std::memcpy(p, &w64Text, 8);
  return p + 8 - nLead;
}

inline char* WriteExactly8(char* p, std::uint32_t dwValue)
{
  const std::uint64_t w64Text = DigitBytes8(dwValue) | ASCII_ZEROS;
  std::memcpy(p, &w64Text, 8);
  return p + 8;
}

}  // namespace decimal_detail

// Largest count of bytes WriteDecimal may store at p (the digits of 2^64 - 1
// are 20, but it stores whole blocks of 8).
inline constexpr int DECIMAL_STORE_BYTES = 24;

// The decimal digits of w64Value (as std::to_chars writes them) at p; returns
// the end of the digits. Stores up to DECIMAL_STORE_BYTES bytes at p: those
// past the end are left to be overwritten.
inline char* WriteDecimal(char* p, std::uint64_t w64Value)
{
  using namespace decimal_detail;
  if (w64Value < TEN_8) return WriteUpTo8(p, static_cast<std::uint32_t>(w64Value));
  const std::uint64_t w64High = w64Value / TEN_8;
  const auto dwLow = static_cast<std::uint32_t>(w64Value - w64High * TEN_8);
  if (w64High < TEN_8) {
    p = WriteUpTo8(p, static_cast<std::uint32_t>(w64High));
  } else {
    const std::uint64_t w64Top = w64High / TEN_8;  // below 1845
    p = WriteUpTo8(p, static_cast<std::uint32_t>(w64Top));
    p = WriteExactly8(p, static_cast<std::uint32_t>(w64High - w64Top * TEN_8));
  }
  return WriteExactly8(p, dwLow);
}

// The nine digits of dwValue < 10^9, leading zeros included, at p; returns
// their end. Stores 9 bytes.
inline char* WritePadded9(char* p, std::uint32_t dwValue)
{
  using namespace decimal_detail;
  const std::uint32_t dwFirst = dwValue / static_cast<std::uint32_t>(TEN_8);
  *p = static_cast<char>('0' + dwFirst);
  return WriteExactly8(p + 1, dwValue - dwFirst * static_cast<std::uint32_t>(TEN_8));
}
