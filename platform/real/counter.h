// The real PC's counter: the processor's time-stamp counter (elsewhere a
// nanosecond clock) and how its frequency is found. The parsers of what the
// system says about it are in platform/real/real_counter.h.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/tsc.h"
#include "platform/types.h"

class CRealCounter {
 public:
  std::uint64_t Read() const;
  // Reads what only a privileged process may: the kernel log's calibration of
  // the counter. Called before the privileges go.
  void ReadPrivilegedFacts();
  // Ticks per second, found out at the first call.
  DWORD Frequency();
  // What finding the frequency out has to tell the user ("times may be off:
  // ..."), joined with "; "; empty when nothing new. Each notice is given once.
  std::string TakeNotice();

 private:
  std::uint64_t m_w64KernelHz = 0;  // the frequency as the kernel log gives it; 0: not given
  DWORD m_dwFrequency = 0;          // the frequency; 0 until Frequency found it
  std::string m_strNotice;          // notices not yet given; TakeNotice
#if !SIGTRACE_HAS_TSC
  std::chrono::steady_clock::time_point m_tpStart = std::chrono::steady_clock::now();  // the counter's zero
#endif

  void Detect();
  void AddNotice(const std::string& strNotice);
};
