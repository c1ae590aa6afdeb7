// The real PC's readers of what the kernel says, each on the input as its
// text: tsc_freq_khz, the kernel log's calibration line, /proc/cpuinfo's
// flags, a parport's base-addr, /proc/ioports, the lockdown file, the port's
// holder, and the topology files of a CPU (the input cut at its first NUL into
// physical_package_id and core_id). Promise: each returns a value in its
// documented range, as an independent reading of the text works it out, or
// its "unknown" (0, -1, empty).
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/real/real_counter.h"
#include "platform/real/real_parport.h"
#include "platform/real/real_process.h"
#include "platform/types.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The leading decimal digits from i on, exactly (saturating far beyond 64 bits).
UINT128 Digits(const std::string& str, std::size_t& i)
{
  UINT128 u = 0;
  for (; i < str.size() && IsDigit(str[i]); ++i)
    if (u < (UINT128{1} << 100)) u = u * 10 + static_cast<unsigned>(str[i] - '0');
  return u;
}

// tsc_freq_khz: its leading number in kHz, as Hz, when that fits 64 bits.
std::uint64_t ExpectedFreqKhzHz(const std::string& str)
{
  std::size_t i = 0;
  if (str.empty() || !IsDigit(str[0])) return 0;
  const UINT128 uHz = Digits(str, i) * 1000;
  return uHz <= UINT64_MAX ? static_cast<std::uint64_t>(uHz) : 0;
}

// The kernel log: the last calibration line whose MHz (three decimals kept)
// fit 64 bits as Hz, with " MHz" somewhere after its number.
std::uint64_t ExpectedKernelLogHz(const std::string& str)
{
  static const std::string s_strTag = "Refined TSC clocksource calibration: ";
  std::uint64_t w64Hz = 0;
  for (std::size_t n = str.find(s_strTag); n != std::string::npos; n = str.find(s_strTag, n + 1)) {
    std::size_t i = n + s_strTag.size();
    if (i >= str.size() || !IsDigit(str[i])) continue;
    UINT128 uKhz = Digits(str, i) * 1000;
    if (i < str.size() && str[i] == '.') {
      unsigned nScale = 100;
      for (++i; i < str.size() && IsDigit(str[i]); ++i, nScale /= 10) uKhz += static_cast<unsigned>(str[i] - '0') * nScale;
    }
    const UINT128 uHz = uKhz * 1000;
    if (uHz <= UINT64_MAX && str.find(" MHz", n + s_strTag.size()) != std::string::npos)
      w64Hz = static_cast<std::uint64_t>(uHz);
  }
  return w64Hz;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pbData, std::size_t nBytes)
{
  const std::string strWhole(reinterpret_cast<const char*>(pbData), nBytes);
  // What the readers see: a file's text up to its first NUL, as ReadTextFile gives it to them.
  const std::string strText(strWhole.c_str());

  const std::uint64_t w64FreqHz = CounterHzFromFreqKhz(strText);
  FUZZ_REQUIRE(w64FreqHz == ExpectedFreqKhzHz(strText), "tsc_freq_khz reads as its number in Hz, or unknown");
  const std::uint64_t w64LogHz = CounterHzFromKernelLog(strText);
  FUZZ_REQUIRE(w64LogHz == ExpectedKernelLogHz(strText), "the kernel log's last calibration that fits, or unknown");
  static_cast<void>(CpuinfoHasInvariantCounter(strText));

  const WORD wSysctl = ParportBaseFromSysctl(strText);
  if (wSysctl != 0) {
    std::size_t i = strText.find_first_not_of(" \t\n\v\f\r");
    FUZZ_REQUIRE(i != std::string::npos && Digits(strText, i) == wSysctl, "base-addr reads as its first number");
  }
  const WORD wIoports = ParportBaseFromIoports(strText, "parport0");
  if (wIoports != 0)
    FUZZ_REQUIRE(strText.find(" : parport0") != std::string::npos, "an ioports base comes from parport0's line");
  const std::string strMode = LockdownModeFromText(strText);
  FUZZ_REQUIRE(strMode.empty() || strText.find("[" + strMode + "]") != std::string::npos,
               "the lockdown mode is the text's bracketed word");
  FUZZ_REQUIRE(strMode.find(']') == std::string::npos, "the lockdown mode ends at its bracket");
  const std::string strHolder = ParportHolderFromText(strText);
  FUZZ_REQUIRE(strText.rfind(strHolder, 0) == 0 && strHolder.find_first_of(" \t\r\n") == std::string::npos,
               "the port's holder is the text's first word");
  FUZZ_REQUIRE(strHolder != "none", "a free port has no holder");

  // The topology files: the input's two parts.
  const std::size_t nCut = strWhole.find('\0');
  const std::string strPackage = strWhole.substr(0, nCut);
  const std::string strCore = nCut == std::string::npos ? std::string() : std::string(strWhole.c_str() + nCut + 1);
  const int nCore = CoreFromTopology(strPackage, strCore);
  FUZZ_REQUIRE(nCore >= -1 && nCore < CORE_PACKAGES_MAX * CORE_IDS_PER_PACKAGE, "a core number is in its range");
  if (nCore >= 0) {
    std::size_t i = 0, j = 0;
    FUZZ_REQUIRE(Digits(strPackage, i) == static_cast<UINT128>(nCore / CORE_IDS_PER_PACKAGE) &&
                     Digits(strCore, j) == static_cast<UINT128>(nCore % CORE_IDS_PER_PACKAGE),
                 "the core number is made of the two files' numbers");
  }
  return 0;
}
