// sigtrace-sim's installation of the simulated PC.
#include "platform/sim/environment.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sim/simpc.h"

namespace {

// Turns the values of four environment variables into one settings record, then applies that
// record to the simulated PC. SimSettingsFrom only parses: a bad value adds a refusal line and
// leaves that setting at its default, so it doesn't hold up the others.
// PcInstallSimulatorFromEnvironment prints the refusals, installs the freshly reset machine and
// only then configures it. A trace file or generator that fails there is reported on stderr and
// the setup goes on.
bool IsSet(const char* psz) { return psz != nullptr && *psz != '\0'; }

}  // namespace

SIM_SETTINGS SimSettingsFrom(const char* pszLpt1, const char* pszTrace, const char* pszSignals,
                             const char* pszReady)
{
  SIM_SETTINGS set{SIM_DEFAULT_LPT1, {}, {}, 1504, 0, {}, {}};
  if (IsSet(pszLpt1)) {
    char* pEnd = nullptr;
    errno = 0;
    const unsigned long ulBase = std::strtoul(pszLpt1, &pEnd, 0);
    // The whole value must parse. Base 0 lets "0x278" and "632" name the same port; 0x10000
    // doesn't fit a WORD, so it is refused and the default stays.
    if (*pEnd == '\0' && errno == 0 && ulBase <= 0xFFFF) {
      set.wLpt1Base = static_cast<WORD>(ulBase);
    } else {
      set.astrRefusals.push_back(std::string("SIGTRACE_SIM_LPT1: not a port address: ") + pszLpt1);
    }
  }
  if (IsSet(pszTrace)) set.strTrace = pszTrace;
  // NAME or NAME:TICKS, a generator of UseGenerator in place of the demo.
  if (IsSet(pszSignals)) {
    const std::string strValue = pszSignals;
    const std::size_t nColon = strValue.find(':');
    bool bValid = true;
    DWORD dwTicks = set.dwGeneratorTicks;
    if (nColon != std::string::npos) {
      const std::string strTicks = strValue.substr(nColon + 1);
      char* pEnd = nullptr;
      errno = 0;
      const unsigned long long ullTicks = std::strtoull(strTicks.c_str(), &pEnd, 0);
      bValid = !strTicks.empty() && *pEnd == '\0' && errno == 0 && ullTicks >= 1 && ullTicks <= 0xFFFFFFFFull;
      dwTicks = static_cast<DWORD>(ullTicks);
    }
    bValid = bValid && nColon != 0;  // a name before the ticks
    if (bValid) {
      // Without a colon nColon is npos and substr takes the whole value: "clock" keeps 1504 ticks,
      // "clock:752" gives the name clock and 752. Whether the name exists is left to UseGenerator.
      set.strGenerator = strValue.substr(0, nColon);
      set.dwGeneratorTicks = dwTicks;
    } else {
      set.astrRefusals.push_back(
          std::string("SIGTRACE_SIM_SIGNALS: not a generator (clock, counter, walking one, demo; :TICKS): ") +
          pszSignals);
    }
  }
  // POLLS:FILE, the sign for a test that a recording runs: FILE is made once
  // the port's word has been read POLLS times.
  if (IsSet(pszReady)) {
    char* pEnd = nullptr;
    errno = 0;
    const unsigned long long ullPolls = std::strtoull(pszReady, &pEnd, 10);
    // The number ends at the first non-digit, so "500:ready" gives 500 polls and the file "ready";
    // a later colon stays in the file name.
    if (pEnd != pszReady && *pEnd == ':' && pEnd[1] != '\0' && errno == 0 && ullPolls >= 1) {
      set.w64ReadyPolls = ullPolls;
      set.strReadyFile = pEnd + 1;
    } else {
      set.astrRefusals.push_back(std::string("SIGTRACE_SIM_READY: not POLLS:FILE: ") + pszReady);
    }
  }
  return set;
}

void PcInstallSimulatorFromEnvironment()
{
  const char* pszSignals = std::getenv("SIGTRACE_SIM_SIGNALS");
  const SIM_SETTINGS set = SimSettingsFrom(std::getenv("SIGTRACE_SIM_LPT1"), std::getenv("SIGTRACE_SIM_TRACE"),
                                           pszSignals, std::getenv("SIGTRACE_SIM_READY"));
  for (const std::string& str : set.astrRefusals) std::fprintf(stderr, "%s\n", str.c_str());

  // Installing resets the machine, which would undo the port base, generator and poll hook, so it
  // comes before them.
  CSimulatedPc& pc = PcInstallSimulator();
  pc.SetLpt1Base(set.wLpt1Base);
  if (!set.strTrace.empty() && !pc.m_log.OpenTrace(set.strTrace.c_str())) {
    std::fprintf(stderr, "SIGTRACE_SIM_TRACE: cannot append to %s\n", set.strTrace.c_str());
  }
  if (!set.strGenerator.empty() && !pc.m_words.UseGenerator(set.strGenerator, set.dwGeneratorTicks)) {
    std::fprintf(stderr, "SIGTRACE_SIM_SIGNALS: not a generator (clock, counter, walking one, demo; :TICKS): %s\n",
                 pszSignals);
  }
  if (set.w64ReadyPolls != 0) pc.CreateFileAfterPoll(set.w64ReadyPolls, set.strReadyFile);
  pc.m_keys.UseConsoleKeys(true);
}
