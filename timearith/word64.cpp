#include "timearith/word64.h"

#include "platform/sysassert.h"

WORD64 operator/(const WORD64& a, DWORD d)
{
  // Schoolbook division, high half first; r < d keeps the second step in range.
  WORD64 w64Ret;
  w64Ret.m_high = a.m_high / d;
  const std::uint64_t r = a.m_high % d;
  w64Ret.m_low = static_cast<DWORD>(((r << 32) | a.m_low) / d);
  return w64Ret;
}

WORD64 WORD64::operator/(const WORD64& a) const
{
  if (a.m_high == 0) return *this / a.m_low;

  // With a 64-bit divisor the quotient is below 2^32 and lies between
  // H / (A + 1) and H / A; bisect between them with exact products.
  const std::uint64_t value = AsNative();
  const std::uint64_t divisor = a.AsNative();
  const auto product = [divisor](std::uint64_t q) { return static_cast<UINT128>(divisor) * q; };
  std::uint64_t lo = m_high / (static_cast<std::uint64_t>(a.m_high) + 1);
  const std::uint64_t hi = m_high / a.m_high;

  std::uint64_t quotient;
  if (product(hi) == value) {
    quotient = hi;
  } else {
    std::uint64_t u = hi + 1;  // exclusive upper bound
    for (;;) {
      const std::uint64_t mid = (lo + u) / 2;
      const UINT128 p = product(mid);
      if (p == value) {
        quotient = mid;
        break;
      }
      if (p > value) {
        u = mid;
      } else if (lo == mid) {
        quotient = lo;
        break;
      } else {
        lo = mid;
      }
    }
  }

  WORD64 w64Ret;
  w64Ret.m_low = static_cast<DWORD>(quotient);
  w64Ret.m_high = static_cast<DWORD>(quotient >> 32);
  const WORD64 w64Tmp = a * w64Ret.m_low;
  SIG_ASSERT(w64Ret.m_high == 0, "MISC");
  SIG_ASSERT(!(w64Tmp > *this), "MISC");
  // The next multiple must lie beyond the value. Compared as a difference:
  // w64Tmp + a itself may pass 2^64 - 1 and wrap, e.g. (2^64 - 1) / (2^32 + 2^31).
  if (w64Tmp < *this && !(*this - w64Tmp < a)) SysAssertFail("!(w64Tmp + a < *this)", "MISC", __LINE__);
  return w64Ret;
}

std::ostream& WriteGrouped(std::ostream& os, WORD64 w64Value)
{
  // 20 digits and 6 separators at most.
  char szText[28];
  int nDigits = 0;
  do {
    const WORD64 w64Quotient = w64Value / DWORD{10};
    const WORD64 w64Remainder = w64Value - w64Quotient * 10;
    const int nRemainder = static_cast<int>(w64Remainder.GetLow());
    SIG_ASSERT(WORD64(nRemainder)==w64Remainder, "MISC");
    szText[nDigits++] = static_cast<char>('0' + nRemainder);
    w64Value = w64Quotient;
  } while (w64Value > WORD64(0));

  // Digits were produced right to left; lay them out left to right with a
  // separator in front of every full group of three from the right.
  char szOut[28];
  int nOut = 0;
  for (int i = nDigits - 1; i >= 0; --i) {
    szOut[nOut++] = szText[i];
    if (i > 0 && i % 3 == 0) szOut[nOut++] = '.';
  }
  szOut[nOut] = '\0';
  return os << szOut;
}
