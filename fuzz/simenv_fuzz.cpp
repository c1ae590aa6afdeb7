// sigtrace-sim's environment variables, read as the settings of the simulated
// PC: the input cut at NULs into SIGTRACE_SIM_LPT1, _TRACE, _SIGNALS and
// _READY (missing fields unset). Promise: each variable that is set is either
// taken or refused with one line that names it and quotes its value; what is
// taken lies in its range.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/sim/environment.h"

namespace {

// How many refusal lines start with the variable's name and quote the value.
int RefusalsOf(const SIM_SETTINGS& set, const std::string& strName, const std::string& strValue)
{
  int n = 0;
  for (const std::string& str : set.astrRefusals)
    if (str.rfind(strName + ": ", 0) == 0) {
      FUZZ_REQUIRE(str.size() >= strValue.size() && str.compare(str.size() - strValue.size(), strValue.size(), strValue) == 0,
                   "a refusal quotes the value it refused");
      ++n;
    }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pbData, std::size_t nBytes)
{
  std::vector<std::string> astr;
  const char* p = reinterpret_cast<const char*>(pbData);
  const char* pEnd = p + nBytes;
  while (p < pEnd && astr.size() < 4) {
    const char* pNul = static_cast<const char*>(std::memchr(p, '\0', static_cast<std::size_t>(pEnd - p)));
    const char* pStop = pNul != nullptr ? pNul : pEnd;
    astr.emplace_back(p, pStop);
    p = pStop + 1;
  }
  astr.resize(4);
  const SIM_SETTINGS set = SimSettingsFrom(astr[0].c_str(), astr[1].c_str(), astr[2].c_str(), astr[3].c_str());

  FUZZ_REQUIRE(set.astrRefusals.size() <= 3, "at most one refusal a variable, and the trace file is never refused");
  const int nLpt1 = RefusalsOf(set, "SIGTRACE_SIM_LPT1", astr[0]);
  const int nSignals = RefusalsOf(set, "SIGTRACE_SIM_SIGNALS", astr[2]);
  const int nReady = RefusalsOf(set, "SIGTRACE_SIM_READY", astr[3]);
  FUZZ_REQUIRE(nLpt1 + nSignals + nReady == static_cast<int>(set.astrRefusals.size()), "every refusal names its variable");
  FUZZ_REQUIRE(!astr[0].empty() || nLpt1 == 0, "an unset base is not refused");
  FUZZ_REQUIRE(set.strTrace == astr[1], "the trace file is taken as named");

  const bool bSignalsTaken = !set.strGenerator.empty();
  FUZZ_REQUIRE(bSignalsTaken + nSignals == (astr[2].empty() ? 0 : 1), "a set generator is taken or refused, not both");
  FUZZ_REQUIRE(set.dwGeneratorTicks >= 1, "a generator steps at least one tick");
  if (bSignalsTaken)
    FUZZ_REQUIRE(astr[2].rfind(set.strGenerator, 0) == 0, "the generator's name is the value's start");

  const bool bReadyTaken = set.w64ReadyPolls != 0;
  FUZZ_REQUIRE(bReadyTaken + nReady == (astr[3].empty() ? 0 : 1), "a set ready sign is taken or refused, not both");
  FUZZ_REQUIRE(bReadyTaken == !set.strReadyFile.empty(), "a ready sign has its file");
  return 0;
}
