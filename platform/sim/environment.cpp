// sigtrace-sim's installation of the simulated PC.
#include "platform/sim/environment.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sim/simpc.h"

void PcInstallSimulatorFromEnvironment()
{
  CSimulatedPc& pc = PcInstallSimulator();
  WORD wBase = SIM_DEFAULT_LPT1;
  if (const char* pszBase = std::getenv("SIGTRACE_SIM_LPT1"); pszBase != nullptr && *pszBase != '\0') {
    char* pEnd = nullptr;
    const unsigned long ulBase = std::strtoul(pszBase, &pEnd, 0);
    if (*pEnd == '\0' && ulBase <= 0xFFFF) {
      wBase = static_cast<WORD>(ulBase);
    } else {
      std::fprintf(stderr, "SIGTRACE_SIM_LPT1: not a port address: %s\n", pszBase);
    }
  }
  pc.SetLpt1Base(wBase);
  if (const char* pszTrace = std::getenv("SIGTRACE_SIM_TRACE"); pszTrace != nullptr && *pszTrace != '\0') {
    if (!pc.OpenTrace(pszTrace)) {
      std::fprintf(stderr, "SIGTRACE_SIM_TRACE: cannot append to %s\n", pszTrace);
    }
  }
  // NAME or NAME:TICKS, a generator of UseGenerator in place of the demo.
  if (const char* pszSignals = std::getenv("SIGTRACE_SIM_SIGNALS"); pszSignals != nullptr && *pszSignals != '\0') {
    const std::string strValue = pszSignals;
    const std::size_t nColon = strValue.find(':');
    DWORD dwTicks = 1504;
    bool bValid = true;
    if (nColon != std::string::npos) {
      const std::string strTicks = strValue.substr(nColon + 1);
      char* pEnd = nullptr;
      errno = 0;
      const unsigned long long ullTicks = std::strtoull(strTicks.c_str(), &pEnd, 0);
      bValid = !strTicks.empty() && *pEnd == '\0' && errno == 0 && ullTicks >= 1 && ullTicks <= 0xFFFFFFFFull;
      dwTicks = static_cast<DWORD>(ullTicks);
    }
    if (!bValid || !pc.UseGenerator(strValue.substr(0, nColon), dwTicks)) {
      std::fprintf(stderr, "SIGTRACE_SIM_SIGNALS: not a generator (clock, counter, walking one, demo; :TICKS): %s\n",
                   pszSignals);
    }
  }
  // POLLS:FILE, the sign for a test that a recording runs: FILE is made once
  // the port's word has been read POLLS times.
  if (const char* pszReady = std::getenv("SIGTRACE_SIM_READY"); pszReady != nullptr && *pszReady != '\0') {
    char* pEnd = nullptr;
    errno = 0;
    const unsigned long long ullPolls = std::strtoull(pszReady, &pEnd, 10);
    if (pEnd != pszReady && *pEnd == ':' && pEnd[1] != '\0' && errno == 0 && ullPolls >= 1) {
      pc.CreateFileAfterPoll(ullPolls, pEnd + 1);
    } else {
      std::fprintf(stderr, "SIGTRACE_SIM_READY: not POLLS:FILE: %s\n", pszReady);
    }
  }
  pc.UseConsoleKeys(true);
}
