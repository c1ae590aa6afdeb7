// Choosing the machine that answers the calls of platform/pc.h. Until one of
// these runs, the simulated PC answers: nothing reaches real hardware by accident.
#pragma once

// The real PC: raw port I/O or ppdev, rdtsc, the kernel's parallel-port base.
void PcInstallReal();
// The simulated PC configured from SIGTRACE_SIM_LPT1 and SIGTRACE_SIM_TRACE.
void PcInstallSimulatorFromEnvironment();
