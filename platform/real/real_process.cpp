/*
 * Works out which capabilities a process keeps and how the allowed CPUs are shared between a
 * recording and the main thread. The decisions rest on the arguments alone; only CoreOfCpu reads
 * files. Both CPU choosers compare cores through CoreAt, so they treat unknown cores alike, and
 * CoreFromTopology gives numbers in the form they expect, negative for unknown.
 */
#include "platform/real/real_process.h"

#include <linux/capability.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/real/real_parport.h"

std::uint64_t RootFileCapabilities()
{
  return (std::uint64_t{1} << CAP_CHOWN) | (std::uint64_t{1} << CAP_DAC_OVERRIDE) |
         (std::uint64_t{1} << CAP_DAC_READ_SEARCH) | (std::uint64_t{1} << CAP_FOWNER) |
         (std::uint64_t{1} << CAP_FSETID);
}

PRIVILEGE_PLAN PrivilegePlanFor(unsigned uRealUid, unsigned uEffectiveUid)
{
  // Both IDs must be 0 here; a real user with effective ID 0 falls to the setuid case below.
  if (uRealUid == 0 && uEffectiveUid == 0) {
    return {false, RootFileCapabilities()};
  }
  if (uEffectiveUid == 0) {
    return {true, 0};
  }
  return {false, 0};
}

namespace {

int CoreAt(const std::vector<int>& anCoreOf, int nCpu)
{
  const int nCore = nCpu >= 0 && static_cast<std::size_t>(nCpu) < anCoreOf.size() ? anCoreOf[nCpu] : -1;
  // CPU 3 becomes -5, which equals neither a real core nor another unknown CPU.
  return nCore >= 0 ? nCore : -2 - nCpu;  // unknown: a core of its own
}

}  // namespace

int ChooseRecordingCpu(const std::vector<int>& anAllowed, const std::vector<int>& anCoreOf, int nMainCpu)
{
  int nOtherCore = -1;
  int nSibling = -1;
  for (int nCpu : anAllowed) {
    if (nCpu == nMainCpu) {
      continue;
    }
    // With CPUs 0 to 3 on cores 0, 0, 1, 1 and the main thread on 0, nOtherCore ends as 3 and
    // nSibling as 1, so 3 is chosen.
    if (CoreAt(anCoreOf, nCpu) != CoreAt(anCoreOf, nMainCpu)) {
      nOtherCore = nCpu > nOtherCore ? nCpu : nOtherCore;
    } else {
      nSibling = nCpu > nSibling ? nCpu : nSibling;
    }
  }
  return nOtherCore >= 0 ? nOtherCore : nSibling;
}

std::vector<int> CpusBesideRecording(const std::vector<int>& anAllowed, const std::vector<int>& anCoreOf, int nLoopCpu)
{
  std::vector<int> anOffCore;
  std::vector<int> anOffCpu;
  for (int nCpu : anAllowed) {
    if (nCpu == nLoopCpu) {
      continue;
    }
    anOffCpu.push_back(nCpu);
    if (CoreAt(anCoreOf, nCpu) != CoreAt(anCoreOf, nLoopCpu)) {
      anOffCore.push_back(nCpu);
    }
  }
  // The result is empty when nLoopCpu is the only allowed CPU.
  return anOffCore.empty() ? anOffCpu : anOffCore;
}

namespace {

// A topology file's number: decimal digits and a line end; -1 for anything
// else or a number of limit or more.
int TopologyNumber(const std::string& strText, int nLimit)
{
  std::size_t i = 0;
  long lValue = 0;
  for (; i < strText.size() && std::isdigit(static_cast<unsigned char>(strText[i])); ++i) {
    lValue = lValue * 10 + (strText[i] - '0');
    // Testing after each digit keeps lValue small, so a long run of digits cannot overflow it.
    if (lValue >= nLimit) return -1;
  }
  const bool bRestBlank = strText.find_first_not_of(" \t\r\n", i) == std::string::npos;
  // An unreadable file arrives as empty text, leaves i at 0 and gives -1.
  return i > 0 && bRestBlank ? static_cast<int>(lValue) : -1;
}

}  // namespace

int CoreFromTopology(const std::string& strPackage, const std::string& strCore)
{
  const int nPackage = TopologyNumber(strPackage, CORE_PACKAGES_MAX);
  const int nCore = TopologyNumber(strCore, CORE_IDS_PER_PACKAGE);
  // Core IDs stay below the multiplier, so no two pairs share a number: package 1, core 5 gives
  // 4101. The largest result, 16777215, fits an int.
  return nPackage < 0 || nCore < 0 ? -1 : nPackage * CORE_IDS_PER_PACKAGE + nCore;
}

int CoreOfCpu(const std::string& strCpuRoot, int nCpu)
{
  const std::string strDir = strCpuRoot + "/cpu" + std::to_string(nCpu) + "/topology/";
  return CoreFromTopology(ReadTextFile(strDir + "physical_package_id"), ReadTextFile(strDir + "core_id"));
}

std::string RealTimeRefusalText(int nError)
{
  const std::string strPrefix = "recording without real-time priority: ";
  return strPrefix + (nError == EPERM ? "needs cap_sys_nice or sudo" : std::strerror(nError));
}
