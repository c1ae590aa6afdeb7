// Decisions of the real PC about the process: which privileges it gives up
// once the ports are taken, and on which CPU a recording runs. Each is a pure
// function of what the system reports, so that it can be checked without the
// machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What happens to the process's privileges after the port access is taken.
struct PRIVILEGE_PLAN {
  bool bSwitchToRealIds;     // a setuid-root binary: become the real user and group for good
  std::uint64_t w64KeepCaps;  // capabilities kept (bit n: capability n); every other one is dropped
};
// Real root (sudo, a root shell) keeps what it needs to work with files in a
// user's directory and to read the user's display authority; a setuid-root
// binary becomes the user who ran it; every other process (a binary given
// capabilities with setcap, an ordinary user) keeps none.
PRIVILEGE_PLAN PrivilegePlanFor(unsigned uRealUid, unsigned uEffectiveUid);
// The capabilities real root keeps: CAP_CHOWN, CAP_DAC_OVERRIDE,
// CAP_DAC_READ_SEARCH, CAP_FOWNER, CAP_FSETID.
std::uint64_t RootFileCapabilities();

// The CPU a recording runs on, or -1 when it should not be pinned (one CPU
// only). anCoreOf[n] names the physical core of CPU n (-1: unknown, taken as a
// core of its own). The recording's CPU is on another core than nMainCpu, the
// CPU of the thread that keeps the window and the keys going, when the allowed
// CPUs have one, else another CPU of that core; of several candidates the
// highest numbered, because CPU 0 serves most of the system's interrupts.
int ChooseRecordingCpu(const std::vector<int>& anAllowed, const std::vector<int>& anCoreOf, int nMainCpu);
// The CPUs the main thread keeps while the recording runs on nLoopCpu: the
// allowed ones off that CPU's core, else all allowed but that CPU.
std::vector<int> CpusBesideRecording(const std::vector<int>& anAllowed, const std::vector<int>& anCoreOf, int nLoopCpu);
// A core number for CPU nCpu from the topology files under strCpuRoot
// (normally /sys/devices/system/cpu): CoreFromTopology of its
// physical_package_id and core_id; -1 when they cannot be read.
int CoreOfCpu(const std::string& strCpuRoot, int nCpu);
// The core number of those two files' texts ("1\n", "5\n"): package *
// CORE_IDS_PER_PACKAGE + core id, 0 up to CORE_PACKAGES_MAX *
// CORE_IDS_PER_PACKAGE - 1; -1 (unknown) unless each is a number in its range.
inline constexpr int CORE_IDS_PER_PACKAGE = 4096;
inline constexpr int CORE_PACKAGES_MAX = 4096;
int CoreFromTopology(const std::string& strPackage, const std::string& strCore);

// Why the recording runs without real-time priority, from the error of
// pthread_setschedparam; short enough for the window's message line.
std::string RealTimeRefusalText(int nError);
