// WORD64: the system's unsigned 64-bit integer with wrapping arithmetic and
// floor division. Plain value type; the halves are held low first so that the
// bytes in memory are the value in little-endian order.
#pragma once

#include <cstdint>
#include <ostream>

#include "platform/types.h"

class WORD48;

class WORD64 {
 public:
  DWORD m_low = 0;   // bits 0..31
  DWORD m_high = 0;  // bits 32..63

  WORD64() = default;
  // A signed 16-bit argument is widened with sign to 32 bits first (standard
  // conversion), which is what callers that pass pixel counts rely on.
  WORD64(DWORD dwValue) : m_low(dwValue) {}  // NOLINT: implicit on purpose
  WORD64(const WORD48& tt);                  // NOLINT: widening, zero-extended

  static WORD64 FromNative(std::uint64_t u)
  {
    WORD64 w;
    w.m_low = static_cast<DWORD>(u);
    w.m_high = static_cast<DWORD>(u >> 32);
    return w;
  }
  std::uint64_t AsNative() const { return (static_cast<std::uint64_t>(m_high) << 32) | m_low; }

  DWORD GetLow() const { return m_low; }

  friend WORD64 operator+(const WORD64& a, const WORD64& b) { return FromNative(a.AsNative() + b.AsNative()); }
  friend WORD64 operator-(const WORD64& a, const WORD64& b) { return FromNative(a.AsNative() - b.AsNative()); }
  friend WORD64 operator*(const WORD64& a, DWORD m) { return FromNative(a.AsNative() * m); }
  friend WORD64 operator/(const WORD64& a, DWORD d);
  WORD64 operator/(const WORD64& a) const;

  friend bool operator==(const WORD64& a, const WORD64& b) { return a.AsNative() == b.AsNative(); }
  friend bool operator!=(const WORD64& a, const WORD64& b) { return a.AsNative() != b.AsNative(); }
  friend bool operator>(const WORD64& a, const WORD64& b) { return a.AsNative() > b.AsNative(); }
  friend bool operator<(const WORD64& a, const WORD64& b) { return a.AsNative() < b.AsNative(); }
};
static_assert(sizeof(WORD64) == 8, "WORD64 must stay an 8-byte value");

// Decimal text with a '.' between groups of three digits: 1234567 -> "1.234.567".
std::ostream& WriteGrouped(std::ostream& os, WORD64 w64Value);
