#include "timearith/duration.h"

#include <string>

WORD64 MicrosFromTicks(WORD48 ttTicks, std::uint64_t w64Frequency)
{
  // A 128-bit intermediate keeps the result exact far beyond the 2^64 wrap of
  // ticks * 1000000 (1.7 hours at today's GHz counters); below it the
  // 64-bit division gives the same, several times faster.
  constexpr std::uint64_t TICKS_64BIT = ~std::uint64_t{0} / 1000000u;
  if (ttTicks.AsNative() <= TICKS_64BIT) return WORD64::FromNative(ttTicks.AsNative() * 1000000u / w64Frequency);
  const UINT128 product = static_cast<UINT128>(ttTicks.AsNative()) * 1000000u;
  return WORD64::FromNative(static_cast<std::uint64_t>(product / w64Frequency));
}

bool WriteDurationUnit(std::ostream& os, WORD64& w64Remaining, const char* pszUnit,
                       DWORD dwDivisor1, DWORD dwDivisor2, bool bSkipZero)
{
  const WORD64 w64Count = (w64Remaining / dwDivisor1) / dwDivisor2;
  if (w64Count == WORD64(0) && bSkipZero) return false;
  // Digits written by hand: the caller's stream may be left in hex mode.
  os << ' ' << std::to_string(w64Count.GetLow()) << pszUnit;
  w64Remaining = w64Remaining - w64Count * dwDivisor1 * dwDivisor2;
  return true;
}

std::ostream& WriteDuration(std::ostream& os, WORD64 w64Micros)
{
  bool bAny = false;
  bAny |= WriteDurationUnit(os, w64Micros, "d", 86400, 1000000, true);
  bAny |= WriteDurationUnit(os, w64Micros, "h", 3600, 1000000, true);
  bAny |= WriteDurationUnit(os, w64Micros, "'", 60, 1000000, true);
  bAny |= WriteDurationUnit(os, w64Micros, "\"", 1, 1000000, true);
  bAny |= WriteDurationUnit(os, w64Micros, "ms", 1, 1000, true);
  WriteDurationUnit(os, w64Micros, MICROSECOND_UNIT, 1, 1, bAny);
  return os;
}
