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

std::vector<AXIS_TICK> TimeAxisTicks(const CColumnMap& cm, WORD48 ttOrigin, std::uint64_t w64Frequency, int nMinSpacing)
{
  std::vector<AXIS_TICK> aTicks;
  // Ticks shorter than 1 ns (a picosecond dump, a GHz counter): the axis
  // counts picoseconds, else nanoseconds.
  const bool bPicos = TicksFinerThanNanos(w64Frequency);
  const auto Time = [&](WORD48 ttTicks) {
    return bPicos ? PicosFromTicks(ttTicks, w64Frequency) : NanosFromTicks(ttTicks, w64Frequency);
  };
  const UINT128 uMin = Time(cm.GetMin() - ttOrigin);
  const UINT128 uMax = Time(cm.GetMin() + cm.GetWidth() - ttOrigin);
  if (uMax <= uMin || cm.Pixels() <= 0) return aTicks;  // a window narrower than the axis's unit
  const UINT128 uStep = TimeAxisStep(uMax - uMin, cm.Pixels(), nMinSpacing);
  for (UINT128 uTick = (uMin + uStep - 1) / uStep * uStep; uTick <= uMax; uTick += uStep)
    aTicks.push_back({cm.ColumnOfShare(uTick - uMin, uMax - uMin), TimeAxisLabel(uTick, uStep, bPicos)});
  return aTicks;
}
