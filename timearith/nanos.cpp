#include "timearith/nanos.h"

#include "timearith/duration.h"

UINT128 NanosFromTicks(WORD48 ttTicks, std::uint64_t w64Frequency)
{
  return static_cast<UINT128>(ttTicks.AsNative()) * 1000000000u / w64Frequency;
}

UINT128 PicosFromTicks(WORD48 ttTicks, std::uint64_t w64Frequency)
{
  return static_cast<UINT128>(ttTicks.AsNative()) * 1000000000000u / w64Frequency;
}

std::string DurationTicksText(WORD48 ttTicks, std::uint64_t w64Frequency)
{
  if (!TicksFinerThanNanos(w64Frequency)) return DurationNanosText(NanosFromTicks(ttTicks, w64Frequency));
  const UINT128 uPicos = PicosFromTicks(ttTicks, w64Frequency);
  const unsigned nPicos = static_cast<unsigned>(uPicos % 1000u);
  const UINT128 uNanos = uPicos / 1000u;
  if (nPicos == 0) return DurationNanosText(uNanos);
  // Appended to the space, not the space prepended to the number: GCC 12 takes
  // that front insert for an overlapping copy (-Wrestrict).
  const std::string strPicos = std::string(1, ' ').append(std::to_string(nPicos)).append("ps");
  return uNanos == 0 ? strPicos : DurationNanosText(uNanos) + strPicos;
}

std::string DurationNanosText(UINT128 uNanos)
{
  struct UNIT {
    const char* pszUnit;
    std::uint64_t u64Nanos;  // nanoseconds in one
  };
  static const UNIT s_aUnits[] = {
      {"d", 86400000000000u}, {"h", 3600000000000u}, {"'", 60000000000u}, {"\"", 1000000000u},
      {"ms", 1000000u},       {MICROSECOND_UNIT, 1000u}, {"ns", 1u},
  };
  std::string strText;
  for (const UNIT& u : s_aUnits) {
    const UINT128 uCount = uNanos / u.u64Nanos;
    uNanos -= uCount * u.u64Nanos;
    // The days of a 48-bit tick count stay far below 2^64 at any frequency.
    const bool bLast = u.u64Nanos == 1;
    if (uCount == 0 && !(bLast && strText.empty())) continue;
    strText += ' ';
    strText += std::to_string(static_cast<std::uint64_t>(uCount));
    strText += u.pszUnit;
  }
  return strText;
}
