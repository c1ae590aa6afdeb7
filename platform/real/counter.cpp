// Finding the real PC's counter frequency: from the kernel, from the
// processor, else by measuring it against the clock.
#include "platform/real/counter.h"

#include <sys/klog.h>
#include <time.h>

#include <climits>
#include <thread>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "platform/real/real_counter.h"
#include "platform/real/real_parport.h"
#include "platform/tsc.h"

namespace {

constexpr int CALIBRATION_TRIES = 5;  // clock readings per end of the counter's measured span; the tightest counts

}  // namespace

std::uint64_t CRealCounter::Read() const
{
#if SIGTRACE_HAS_TSC
  return ReadTscAfterPrevious();
#else
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - m_tpStart).count());
#endif
}

void CRealCounter::AddNotice(const std::string& strNotice)
{
  m_strNotice += m_strNotice.empty() ? strNotice : "; " + strNotice;
}

std::string CRealCounter::TakeNotice()
{
  Frequency();  // what finding it out has to say belongs to the coming recording
  std::string strNotice;
  strNotice.swap(m_strNotice);
  return strNotice;
}

void CRealCounter::ReadPrivilegedFacts()
{
  const int nSize = klogctl(10, nullptr, 0);  // SYSLOG_ACTION_SIZE_BUFFER
  if (nSize > 0) {
    std::string strLog(static_cast<std::size_t>(nSize), '\0');
    const int nRead = klogctl(3, strLog.data(), nSize);  // SYSLOG_ACTION_READ_ALL
    if (nRead > 0) {
      strLog.resize(static_cast<std::size_t>(nRead));
      m_w64KernelHz = CounterHzFromKernelLog(strLog);
    }
  }
}

DWORD CRealCounter::Frequency()
{
  if (m_dwFrequency == 0) {
    Detect();
  }
  return m_dwFrequency;
}

void CRealCounter::Detect()
{
#if SIGTRACE_HAS_TSC
  std::uint64_t w64Hz = CounterHzFromFreqKhz(ReadTextFile("/sys/devices/system/cpu/cpu0/tsc_freq_khz"));
  if (w64Hz == 0) {
    w64Hz = m_w64KernelHz;
  }
  if (w64Hz == 0) {
    CPUID_COUNTER_LEAVES leaves;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d)) {
      leaves.dwMaxLeaf = a;
      if (a >= 0x15) {
        __cpuid(0x15, a, b, c, d);
        leaves.dwRatioDenom = a;
        leaves.dwRatioNumer = b;
        leaves.dwCrystalHz = c;
      }
      if (leaves.dwMaxLeaf >= 0x16) {
        __cpuid(0x16, a, b, c, d);
        leaves.dwBaseMhz = a & 0xFFFF;
      }
    }
    w64Hz = CounterHzFromCpuid(leaves);
  }
  if (w64Hz == 0) {
    // Measured against the clock that no time adjustment bends, over 20 ms.
    // A pause of the thread next to a clock reading (a busy host's virtual
    // machine loses milliseconds) would bend a span this short: each end is
    // the tightest of a few readings.
    const auto fnStamp = [this] {
      COUNTER_CLOCK_STAMP s;
      timespec ts{};
      s.w64TicksBefore = Read();
      clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
      s.w64TicksAfter = Read();
      s.w64Nanoseconds = static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
      return s;
    };
    const COUNTER_CLOCK_STAMP s0 = TightestStamp(fnStamp, CALIBRATION_TRIES);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const COUNTER_CLOCK_STAMP s1 = TightestStamp(fnStamp, CALIBRATION_TRIES);
    w64Hz = CounterHzFromStamps(s0, s1);
  }
  if (!CpuinfoHasInvariantCounter(ReadTextFile("/proc/cpuinfo"))) {
    AddNotice("times may be off: the processor's counter is not invariant");
  }
  if (w64Hz > UINT32_MAX) {
    AddNotice("the counter's " + std::to_string(w64Hz) + " Hz exceed a capture's 32 bits: give -f");
    w64Hz = UINT32_MAX;
  }
  m_dwFrequency = w64Hz != 0 ? static_cast<DWORD>(w64Hz) : 1000000000u;
#else
  m_dwFrequency = 1000000000u;  // the counter counts nanoseconds
#endif
}
