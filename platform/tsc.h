// Reading the processor's time-stamp counter (x86 only). Reading it touches no
// port and needs no privilege.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define SIGTRACE_HAS_TSC 1

// The counter once every instruction before has completed (LFENCE waits for
// them; RDTSC alone may run ahead of an earlier port read): the stamp of a
// sample is never taken before its word arrived.
inline std::uint64_t ReadTscAfterPrevious()
{
  _mm_lfence();
  return __rdtsc();
}
#else
#define SIGTRACE_HAS_TSC 0
#endif
