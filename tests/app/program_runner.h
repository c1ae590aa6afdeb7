// Runs build/sigtrace-sim as a user would, in a directory of its own, and
// collects what it wrote, its exit code and its port writes (the simulator's
// trace). Standard input is /dev/null and there is no display, so nothing can
// open a window or wait for a person. A run that does not end within
// RUN_TIMEOUT_S is killed and reported as exit code -1.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace apptest {

inline constexpr int RUN_TIMEOUT_S = 30;

struct RUN_RESULT {
  std::string strOut;    // standard output
  std::string strErr;    // error stream
  int nExit = -1;        // exit code; -1 when killed or ended by a signal
  std::string strTrace;  // "out PPPP VV" lines of the port writes
};

inline std::string ReadWholeFile(const std::filesystem::path& path)
{
  std::ifstream is(path, std::ios::binary);
  std::stringstream ss;
  ss << is.rdbuf();
  return ss.str();
}

// A fresh directory under the test temp directory, removed with the object.
class CTempDir {
 public:
  CTempDir()
  {
    std::string strTemplate = ::testing::TempDir() + "sigtrace_app_XXXXXX";
    char* psz = mkdtemp(strTemplate.data());
    EXPECT_NE(psz, nullptr) << std::strerror(errno);
    m_path = strTemplate;
  }
  ~CTempDir()
  {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  CTempDir(const CTempDir&) = delete;
  CTempDir& operator=(const CTempDir&) = delete;

  const std::filesystem::path& Path() const { return m_path; }

 private:
  std::filesystem::path m_path;  // absolute directory, made by the constructor
};

// Runs sigtrace-sim with aArgs in strWorkDir. pszLpt1: SIGTRACE_SIM_LPT1 or
// null for the simulator's default (0x378).
inline RUN_RESULT RunSigtraceSim(const std::vector<std::string>& aArgs, const std::filesystem::path& pathWork,
                                 const char* pszLpt1 = nullptr)
{
  CTempDir dirOutput;  // beside the work directory, so that it sees only its own files
  const std::string strOut = (dirOutput.Path() / "stdout").string();
  const std::string strErr = (dirOutput.Path() / "stderr").string();
  const std::string strTrace = (dirOutput.Path() / "trace").string();
  const std::string strProgram = std::string(SIGTRACE_BINARY_DIR) + "/sigtrace-sim";
  const std::string strWork = pathWork.string();

  std::vector<std::string> aEnv;
  for (char** pp = environ; *pp != nullptr; ++pp) {
    const std::string strVar = *pp;
    if (strVar.rfind("DISPLAY=", 0) == 0 || strVar.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
        strVar.rfind("SIGTRACE_SIM_", 0) == 0) {
      continue;
    }
    aEnv.push_back(strVar);
  }
  aEnv.push_back("SIGTRACE_SIM_TRACE=" + strTrace);
  if (pszLpt1 != nullptr) {
    aEnv.push_back(std::string("SIGTRACE_SIM_LPT1=") + pszLpt1);
  }

  // Everything the child needs is prepared before the fork.
  std::vector<char*> apArgv;
  std::string strArg0 = strProgram;
  apArgv.push_back(strArg0.data());
  std::vector<std::string> aArgsCopy = aArgs;
  for (std::string& str : aArgsCopy) apArgv.push_back(str.data());
  apArgv.push_back(nullptr);
  std::vector<char*> apEnvp;
  for (std::string& str : aEnv) apEnvp.push_back(str.data());
  apEnvp.push_back(nullptr);

  RUN_RESULT result;
  const pid_t pid = fork();
  if (pid == 0) {
    const int fdIn = open("/dev/null", O_RDONLY);
    const int fdOut = open(strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int fdErr = open(strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fdIn < 0 || fdOut < 0 || fdErr < 0 || dup2(fdIn, 0) < 0 || dup2(fdOut, 1) < 0 || dup2(fdErr, 2) < 0 ||
        chdir(strWork.c_str()) != 0) {
      _exit(126);
    }
    execve(strProgram.c_str(), apArgv.data(), apEnvp.data());
    _exit(127);
  }
  EXPECT_GT(pid, 0) << "fork failed";
  if (pid <= 0) return result;

  int nStatus = 0;
  const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(RUN_TIMEOUT_S);
  for (;;) {
    const pid_t w = waitpid(pid, &nStatus, WNOHANG);
    if (w == pid) break;
    if (std::chrono::steady_clock::now() > tEnd) {
      kill(pid, SIGKILL);
      waitpid(pid, &nStatus, 0);
      ADD_FAILURE() << "sigtrace-sim did not end within " << RUN_TIMEOUT_S << " s";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  result.nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
  result.strOut = ReadWholeFile(strOut);
  result.strErr = ReadWholeFile(strErr);
  result.strTrace = ReadWholeFile(strTrace);
  return result;
}

}  // namespace apptest
