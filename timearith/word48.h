// WORD48: an unsigned 48-bit count of time-stamp counter ticks, arithmetic
// modulo 2^48. Packed to 6 bytes (low 32 bits, then high 16 bits) because it is
// the time stamp inside the 8-byte sample record.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "timearith/word64.h"

#pragma pack(push, 1)
class WORD48 {
 public:
  DWORD m_low = 0;   // bits 0..31
  WORD m_high = 0;   // bits 32..47

  static constexpr std::uint64_t MASK = (std::uint64_t{1} << 48) - 1;

  WORD48() = default;
  WORD48(DWORD dwLow) : m_low(dwLow) {}  // NOLINT: implicit on purpose
  WORD48(DWORD dwLow, WORD wHigh) : m_low(dwLow), m_high(wHigh) {}

  // Keeps the low 48 bits of u.
  static WORD48 FromNative(std::uint64_t u)
  {
    return WORD48(static_cast<DWORD>(u), static_cast<WORD>(u >> 32));
  }
  std::uint64_t AsNative() const { return (static_cast<std::uint64_t>(m_high) << 32) | m_low; }

  friend WORD48 operator+(const WORD48& a, const WORD48& b) { return FromNative(a.AsNative() + b.AsNative()); }
  friend WORD48 operator-(const WORD48& a, const WORD48& b) { return FromNative(a.AsNative() - b.AsNative()); }
  friend bool operator==(const WORD48& a, const WORD48& b) { return a.AsNative() == b.AsNative(); }
  friend bool operator!=(const WORD48& a, const WORD48& b) { return a.AsNative() != b.AsNative(); }
  friend bool operator>(const WORD48& a, const WORD48& b) { return a.AsNative() > b.AsNative(); }
  friend bool operator<(const WORD48& a, const WORD48& b) { return a.AsNative() < b.AsNative(); }
  friend bool operator>=(const WORD48& a, const WORD48& b) { return a.AsNative() >= b.AsNative(); }
};
#pragma pack(pop)
static_assert(sizeof(WORD48) == 6, "WORD48 must stay a packed 6-byte value");

inline WORD64::WORD64(const WORD48& tt) : m_low(tt.m_low), m_high(tt.m_high) {}
