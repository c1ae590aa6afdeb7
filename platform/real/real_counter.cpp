#include "platform/real/real_counter.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <sstream>

#include "platform/types.h"

namespace {

// A counter frequency in Hz, as 64 bits hold it.
constexpr std::uint64_t HZ_MAX = UINT64_MAX;

// The leading decimal digits of psz, *ppEnd after them; false when there are
// none or their number exceeds w64Limit.
bool ReadDecimal(const char* psz, std::uint64_t w64Limit, std::uint64_t& w64Value, const char** ppEnd)
{
  if (!std::isdigit(static_cast<unsigned char>(*psz))) {
    return false;
  }
  std::uint64_t w64 = 0;
  for (; std::isdigit(static_cast<unsigned char>(*psz)); ++psz) {
    const unsigned nDigit = static_cast<unsigned>(*psz - '0');
    if (w64 > (w64Limit - nDigit) / 10) {
      return false;  // beyond the limit: no frequency, whatever it says
    }
    w64 = w64 * 10 + nDigit;
  }
  w64Value = w64;
  *ppEnd = psz;
  return true;
}

// "2899.999" as thousandths: 2899999. false when it is no such number, or
// one whose thousandths, times 1000 (MHz to Hz), do not fit 64 bits.
bool ReadThousandths(const char* psz, std::uint64_t& w64Value)
{
  std::uint64_t w64 = 0;
  const char* pEnd = nullptr;
  if (!ReadDecimal(psz, HZ_MAX / 1000000, w64, &pEnd)) {
    return false;
  }
  w64 *= 1000;
  if (*pEnd == '.') {
    std::uint64_t w64Scale = 100;
    for (++pEnd; std::isdigit(static_cast<unsigned char>(*pEnd)); ++pEnd) {
      w64 += static_cast<std::uint64_t>(*pEnd - '0') * w64Scale;
      w64Scale /= 10;
    }
  }
  if (w64 > HZ_MAX / 1000) {
    return false;
  }
  w64Value = w64;
  return true;
}

}  // namespace

std::uint64_t CounterHzFromFreqKhz(const std::string& strText)
{
  std::uint64_t w64Khz = 0;
  const char* pEnd = nullptr;
  return ReadDecimal(strText.c_str(), HZ_MAX / 1000, w64Khz, &pEnd) ? w64Khz * 1000 : 0;
}

std::uint64_t CounterHzFromKernelLog(const std::string& strLog)
{
  static const char s_szTag[] = "Refined TSC clocksource calibration: ";
  std::uint64_t w64Hz = 0;
  for (std::size_t n = strLog.find(s_szTag); n != std::string::npos; n = strLog.find(s_szTag, n + 1)) {
    const std::size_t nNumber = n + sizeof s_szTag - 1;
    std::uint64_t w64Khz = 0;
    if (ReadThousandths(strLog.c_str() + nNumber, w64Khz) && strLog.find(" MHz", nNumber) != std::string::npos) {
      w64Hz = w64Khz * 1000;  // the last calibration counts
    }
  }
  return w64Hz;
}

std::uint64_t CounterHzFromCpuid(const CPUID_COUNTER_LEAVES& leaves)
{
  if (leaves.dwMaxLeaf >= 0x15 && leaves.dwRatioDenom != 0 && leaves.dwRatioNumer != 0 && leaves.dwCrystalHz != 0) {
    return std::uint64_t{leaves.dwCrystalHz} * leaves.dwRatioNumer / leaves.dwRatioDenom;
  }
  if (leaves.dwMaxLeaf >= 0x16 && leaves.dwBaseMhz != 0) {
    return std::uint64_t{leaves.dwBaseMhz} * 1000000;
  }
  return 0;
}

bool CpuinfoHasInvariantCounter(const std::string& strCpuinfo)
{
  std::istringstream is(strCpuinfo);
  std::string strLine;
  while (std::getline(is, strLine)) {
    if (strLine.rfind("flags", 0) != 0) {
      continue;
    }
    std::istringstream isFlags(strLine.substr(strLine.find(':') == std::string::npos ? 0 : strLine.find(':') + 1));
    bool bConstant = false;
    bool bNonstop = false;
    std::string strFlag;
    while (isFlags >> strFlag) {
      bConstant |= strFlag == "constant_tsc";
      bNonstop |= strFlag == "nonstop_tsc";
    }
    return bConstant && bNonstop;  // the first processor speaks for all
  }
  return false;
}

std::uint64_t CounterHzFromSpan(std::uint64_t w64Ticks, std::uint64_t w64Nanoseconds)
{
  if (w64Nanoseconds == 0) {
    return 0;
  }
  const UINT128 u = static_cast<UINT128>(w64Ticks) * 1000000000u + w64Nanoseconds / 2;
  return static_cast<std::uint64_t>(u / w64Nanoseconds);
}

std::uint64_t CounterHzFromStamps(const COUNTER_CLOCK_STAMP& s0, const COUNTER_CLOCK_STAMP& s1)
{
  if (s1.w64Nanoseconds <= s0.w64Nanoseconds) {
    return 0;
  }
  // Midpoints without overflow; the halves' remainders cancel to a tick.
  const std::uint64_t w64Mid0 = s0.w64TicksBefore + (s0.w64TicksAfter - s0.w64TicksBefore) / 2;
  const std::uint64_t w64Mid1 = s1.w64TicksBefore + (s1.w64TicksAfter - s1.w64TicksBefore) / 2;
  return CounterHzFromSpan(w64Mid1 - w64Mid0, s1.w64Nanoseconds - s0.w64Nanoseconds);
}
