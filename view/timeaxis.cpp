// The time axis's steps, labels and ticks.
#include "view/timeaxis.h"

#include "timearith/duration.h"
#include "timearith/nanos.h"

UINT128 TimeAxisStep(UINT128 uSpanNanos, int nPixels, int nMinSpacing)
{
  if (nPixels <= 0) nPixels = 1;
  // The step must cover nMinSpacing columns' worth of the span.
  const UINT128 uNeeded = (uSpanNanos * static_cast<unsigned>(nMinSpacing) + static_cast<unsigned>(nPixels) - 1) /
                          static_cast<unsigned>(nPixels);
  static const unsigned s_anMantissas[] = {1, 2, 5};
  for (UINT128 uDecade = 1;; uDecade *= 10)
    for (unsigned nMantissa : s_anMantissas)
      if (uDecade * nMantissa >= uNeeded) return uDecade * nMantissa;
}

std::string TimeAxisLabel(UINT128 uNanos, UINT128 uStepNanos, bool bPicos)
{
  struct UNIT {
    const char* pszName;
    std::uint64_t u64Picos;
  };
  static const UNIT s_aUnits[] = {{"s", 1000000000000u}, {"ms", 1000000000u}, {MICROSECOND_UNIT, 1000000u},
                                  {"ns", 1000u},         {"ps", 1u}};
  // The times count nanoseconds, or picoseconds with ps the last unit.
  const std::uint64_t u64PerUnit = bPicos ? 1 : 1000;
  for (const UNIT& u : s_aUnits) {
    const UINT128 uUnit = u.u64Picos / u64PerUnit;
    if (uStepNanos >= uUnit || uUnit == 1)
      return std::to_string(static_cast<std::uint64_t>(uNanos / uUnit)) + u.pszName;
  }
  return std::string();
}

std::vector<AXIS_TICK> TimeAxisTicks(const CColumnMap& cm, WORD48 ttOrigin, std::uint64_t w64Frequency, int nMinSpacing,
                                     bool bZero)
{
  __extension__ typedef __int128 INT128;
  std::vector<AXIS_TICK> aTicks;
  // Ticks shorter than 1 ns (a picosecond dump, a GHz counter): the axis
  // counts picoseconds, else nanoseconds.
  const bool bPicos = TicksFinerThanNanos(w64Frequency);
  // A time from the origin, signed: one before a zero counts down from it.
  const auto Time = [&](WORD48 ttAt) -> INT128 {
    const bool bBefore = bZero && ttAt < ttOrigin;
    const WORD48 ttTicks = bBefore ? ttOrigin - ttAt : ttAt - ttOrigin;
    const UINT128 u = bPicos ? PicosFromTicks(ttTicks, w64Frequency) : NanosFromTicks(ttTicks, w64Frequency);
    return bBefore ? -static_cast<INT128>(u) : static_cast<INT128>(u);
  };
  const INT128 iMin = Time(cm.GetMin());
  const INT128 iMax = Time(cm.GetMin() + cm.GetWidth());
  if (iMax <= iMin || cm.Pixels() <= 0) return aTicks;  // a window narrower than the axis's unit
  const UINT128 uSpan = static_cast<UINT128>(iMax - iMin);
  const INT128 iStep = static_cast<INT128>(TimeAxisStep(uSpan, cm.Pixels(), nMinSpacing));
  // The first multiple of the step at or after iMin, rounded towards +infinity.
  INT128 iTick = iMin >= 0 ? (iMin + iStep - 1) / iStep * iStep : -((-iMin) / iStep * iStep);
  for (; iTick <= iMax; iTick += iStep) {
    const UINT128 uAbs = static_cast<UINT128>(iTick < 0 ? -iTick : iTick);
    std::string strLabel = bZero && iTick == 0 ? std::string("t0") : TimeAxisLabel(uAbs, static_cast<UINT128>(iStep), bPicos);
    if (iTick < 0) strLabel.insert(0, 1, '-');
    aTicks.push_back({cm.ColumnOfShare(static_cast<UINT128>(iTick - iMin), uSpan), strLabel});
  }
  return aTicks;
}
