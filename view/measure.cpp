// The cycle of a line under a time, and the short texts of the readouts.
#include "view/measure.h"

#include <cstdio>
#include <sstream>

#include "timearith/duration.h"
#include "timearith/nanos.h"

namespace {

// The change of wMask at nFrom, or the first after it.
std::size_t ChangeFrom(const CTraceSummary& ts, std::size_t nFrom, WORD wMask)
{
  if (nFrom >= ts.GetCount()) return CTraceSummary::NONE;
  if ((ts.ChangeOf(nFrom) & wMask) != 0) return nFrom;
  return ts.NextChange(nFrom, wMask);
}

bool IsRising(const CTraceSummary& ts, std::size_t nChange, WORD wMask) { return (ts.LevelsOf(nChange) & wMask) != 0; }

// v with 4 significant digits and the unit of its range: apszUnits from the
// largest, each 1000 times the next.
std::string FourDigits(double v, const char* const* apszUnits, int nUnits, double dLargest)
{
  double dScale = dLargest;
  int k = 0;
  while (k < nUnits - 1 && v < dScale) {
    dScale /= 1000.0;
    ++k;
  }
  double m = v / dScale;
  // 999.96 of a unit reads as 1.000 of the next.
  if (k > 0 && m >= 999.95) {
    --k;
    m /= 1000.0;
  }
  char sz[32];
  if (k == 0 && m >= 1000.0) {
    std::snprintf(sz, sizeof sz, "%.0f%s", m, apszUnits[k]);
  } else {
    const char* pszFormat = m >= 99.995 ? "%.1f%s" : m >= 9.9995 ? "%.2f%s" : "%.3f%s";
    std::snprintf(sz, sizeof sz, pszFormat, m, apszUnits[k]);
  }
  return sz;
}

}  // namespace

short RulerModeOf(short nMode)
{
  const short nCycle = static_cast<short>(nMode % RULER_MODES);
  return static_cast<short>(nCycle < 0 ? nCycle + RULER_MODES : nCycle);
}

bool MeasureCycle(const CTraceSummary& ts, WORD48 ttAt, WORD wMask, CYCLE_MEASURE& cm)
{
  if (!ts.IsOrdered() || ts.GetCount() == 0) return false;
  const std::size_t nAfter = ts.FirstAfter(ttAt);
  // The last rising edge at or before the time, else the first after it.
  std::size_t nRise = ts.PreviousChange(nAfter, wMask);
  if (nRise != CTraceSummary::NONE && !IsRising(ts, nRise, wMask)) nRise = ts.PreviousChange(nRise, wMask);
  if (nRise == CTraceSummary::NONE) {
    nRise = ChangeFrom(ts, nAfter, wMask);
    if (nRise != CTraceSummary::NONE && !IsRising(ts, nRise, wMask)) nRise = ts.NextChange(nRise, wMask);
    if (nRise == CTraceSummary::NONE) return false;
  }
  std::size_t nFall = ts.NextChange(nRise, wMask);
  std::size_t nNext = ts.NextChange(nFall, wMask);
  if (nNext == CTraceSummary::NONE) {
    // After the last whole cycle: the one before.
    const std::size_t nFallBefore = ts.PreviousChange(nRise, wMask);
    if (nFallBefore == CTraceSummary::NONE) return false;
    const std::size_t nEarlier = ts.PreviousChange(nFallBefore, wMask);
    if (nEarlier == CTraceSummary::NONE) return false;
    nNext = nRise;
    nRise = nEarlier;
    nFall = ts.NextChange(nRise, wMask);
  }
  const std::uint64_t ttRise = ts.TimeOf(nRise).AsNative();
  const std::uint64_t ttFall = ts.TimeOf(nFall).AsNative();
  const std::uint64_t ttNext = ts.TimeOf(nNext).AsNative();
  cm.ttPeriod = ttNext - ttRise;
  cm.ttHigh = ttFall - ttRise;
  cm.ttLow = ttNext - ttFall;
  return true;
}

std::size_t SampleInForce(const CTraceSummary& ts, WORD48 ttAt)
{
  if (ts.GetCount() == 0) return 0;
  std::size_t nAfter;
  if (ts.IsOrdered()) {
    nAfter = ts.FirstAfter(ttAt);
  } else {
    nAfter = 0;
    while (nAfter < ts.GetCount() && !(ttAt < ts.TimeOf(nAfter))) ++nAfter;
  }
  return nAfter == 0 ? 0 : nAfter - 1;
}

std::string FormatDuration(std::uint64_t ttTicks, std::uint64_t w64Frequency, short nFormat)
{
  const WORD48 ttSpan = WORD48::FromNative(ttTicks);
  if (nFormat == RULER_MODE_NANOS) return DurationTicksText(ttSpan, w64Frequency).substr(1);
  std::ostringstream os;
  if (nFormat == 1) {
    WriteGrouped(os, MicrosFromTicks(ttSpan, w64Frequency)) << MICROSECOND_UNIT;
    return os.str();
  }
  WriteDuration(os, MicrosFromTicks(ttSpan, w64Frequency));
  return os.str().substr(1);
}

std::string ShortFrequency(std::uint64_t ttTicks, std::uint64_t w64Frequency)
{
  // THz only for a tick of a picosecond or less (a dump read in picoseconds).
  static const char* const s_apszUnits[] = {"THz", "GHz", "MHz", "kHz", "Hz", "mHz", "\xE6Hz"};
  if (ttTicks == 0) return "-";
  const double dHertz = static_cast<double>(w64Frequency) / static_cast<double>(ttTicks);
  return FourDigits(dHertz, s_apszUnits, 7, 1e12);
}
