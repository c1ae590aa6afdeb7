// sigtrace-sim's machine: the simulated PC installed and configured from
// SIGTRACE_SIM_LPT1, SIGTRACE_SIM_TRACE, SIGTRACE_SIM_SIGNALS and
// SIGTRACE_SIM_READY, its keys from the console.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

// What the variables ask for, read without touching the machine or a file.
struct SIM_SETTINGS {
  WORD wLpt1Base;                        // the printer port's address
  std::string strTrace;                  // file the port accesses are appended to; empty: none
  std::string strGenerator;              // signal generator by name; empty: the demo
  DWORD dwGeneratorTicks;                // the generator's step, counter ticks, 1 to 2^32-1
  std::uint64_t w64ReadyPolls;           // reads of the port before the ready file; 0: none
  std::string strReadyFile;              // made after w64ReadyPolls reads
  std::vector<std::string> astrRefusals; // one line for each variable that was not taken
};

// The settings from the variables' values (null or empty: not set).
SIM_SETTINGS SimSettingsFrom(const char* pszLpt1, const char* pszTrace, const char* pszSignals,
                             const char* pszReady);

void PcInstallSimulatorFromEnvironment();
