// sigtrace-sim's machine: the simulated PC installed and configured from
// SIGTRACE_SIM_LPT1, SIGTRACE_SIM_TRACE and SIGTRACE_SIM_SIGNALS, its keys
// from the console.
#pragma once

void PcInstallSimulatorFromEnvironment();
