#include "platform/real/real_process.h"

#include <linux/capability.h>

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
  return anOffCore.empty() ? anOffCpu : anOffCore;
}

int CoreOfCpu(const std::string& strCpuRoot, int nCpu)
{
  const std::string strDir = strCpuRoot + "/cpu" + std::to_string(nCpu) + "/topology/";
  const std::string strPackage = ReadTextFile(strDir + "physical_package_id");
  const std::string strCore = ReadTextFile(strDir + "core_id");
  if (strPackage.empty() || strCore.empty()) {
    return -1;
  }
  const int nPackage = std::atoi(strPackage.c_str());
  const int nCore = std::atoi(strCore.c_str());
  if (nPackage < 0 || nCore < 0) {
    return -1;
  }
  return nPackage * 4096 + nCore;
}

std::string RealTimeRefusalText(int nError)
{
  const std::string strPrefix = "recording without real-time priority: ";
  return strPrefix + (nError == EPERM ? "needs cap_sys_nice or sudo" : std::strerror(nError));
}
