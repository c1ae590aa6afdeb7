// How the real PC finds its time-stamp counter's frequency: from what the
// kernel says, from the processor, or by measuring it. Parsing is separate from
// reading so that it can be checked without the machine.
#pragma once

#include <cstdint>
#include <string>

// Hz from a /sys/devices/system/cpu/cpu0/tsc_freq_khz text ("2899999\n"); 0
// (unknown) when none, or when the Hz would not fit 64 bits.
std::uint64_t CounterHzFromFreqKhz(const std::string& strText);
// Hz from the kernel log's last "tsc: Refined TSC clocksource calibration:
// 2899.999 MHz" line whose number fits (Hz within 64 bits); 0 when there is none.
std::uint64_t CounterHzFromKernelLog(const std::string& strLog);

// The processor's own words on its counter: CPUID leaves 15h and 16h.
struct CPUID_COUNTER_LEAVES {
  std::uint32_t dwMaxLeaf = 0;     // highest standard leaf
  std::uint32_t dwRatioDenom = 0;  // leaf 15h EAX: denominator of counter / crystal
  std::uint32_t dwRatioNumer = 0;  // leaf 15h EBX: numerator
  std::uint32_t dwCrystalHz = 0;   // leaf 15h ECX: crystal clock, Hz (0: not given)
  std::uint32_t dwBaseMhz = 0;     // leaf 16h EAX: processor base frequency, MHz
};
// Hz from those leaves: crystal x ratio when leaf 15h is complete, else the
// base frequency of leaf 16h (where the counter runs); 0 when neither says.
std::uint64_t CounterHzFromCpuid(const CPUID_COUNTER_LEAVES& leaves);

// Whether a /proc/cpuinfo text shows an invariant counter: "constant_tsc" and
// "nonstop_tsc" among the flags.
bool CpuinfoHasInvariantCounter(const std::string& strCpuinfo);

// Counter ticks per second over a span of w64Nanoseconds, rounded to the next Hz.
std::uint64_t CounterHzFromSpan(std::uint64_t w64Ticks, std::uint64_t w64Nanoseconds);

// One reading of a clock between two reads of the counter. Where the two lie
// close together the counter at the clock's reading is known closely; a
// thread that lost the processor between them makes it uncertain by the
// whole pause.
struct COUNTER_CLOCK_STAMP {
  std::uint64_t w64TicksBefore = 0;  // counter just before the clock was read
  std::uint64_t w64TicksAfter = 0;   // counter just after it
  std::uint64_t w64Nanoseconds = 0;  // the clock's reading, ns
};

// Of nTries stamps from fnStamp (a callable giving a COUNTER_CLOCK_STAMP), the
// one whose counter reads lie closest together.
template <class FN_STAMP>
COUNTER_CLOCK_STAMP TightestStamp(FN_STAMP fnStamp, int nTries)
{
  COUNTER_CLOCK_STAMP best = fnStamp();
  for (int n = 1; n < nTries; ++n) {
    const COUNTER_CLOCK_STAMP s = fnStamp();
    if (s.w64TicksAfter - s.w64TicksBefore < best.w64TicksAfter - best.w64TicksBefore) best = s;
  }
  return best;
}

// Counter ticks per second between two stamps: the counter's midpoints over
// the clock's span. 0 when the clock did not advance.
std::uint64_t CounterHzFromStamps(const COUNTER_CLOCK_STAMP& s0, const COUNTER_CLOCK_STAMP& s1);
