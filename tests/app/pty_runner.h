// Runs build/sigtrace-sim as a user at a terminal would: on a pseudo-terminal
// that is its controlling terminal, in a directory of its own, without a
// display. The test reads what it prints, types keys or sends signals, and
// looks at the terminal's mode once the program has ended.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace apptest {

class CPtyRun {
 public:
  // Starts sigtrace-sim with aArgs in pathWork; nFileLimit > 0 limits the size
  // of every file it writes (bytes); aExtraEnv: variables it gets besides ours
  // (e.g. SIGTRACE_SIM_SIGNALS=...).
  CPtyRun(const std::vector<std::string>& aArgs, const std::filesystem::path& pathWork, rlim_t nFileLimit = 0,
          const std::vector<std::string>& aExtraEnv = {})
  {
    const std::string strProgram = std::string(SIGTRACE_BINARY_DIR) + "/sigtrace-sim";
    const std::string strWork = pathWork.string();
    std::vector<std::string> aEnv;
    for (char** pp = environ; *pp != nullptr; ++pp) {
      const std::string strVar = *pp;
      if (strVar.rfind("DISPLAY=", 0) != 0 && strVar.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
          strVar.rfind("SIGTRACE_SIM_", 0) != 0) {
        aEnv.push_back(strVar);
      }
    }
    aEnv.insert(aEnv.end(), aExtraEnv.begin(), aExtraEnv.end());
    std::vector<std::string> aArgv = {strProgram};
    aArgv.insert(aArgv.end(), aArgs.begin(), aArgs.end());
    std::vector<char*> apArgv;
    for (std::string& str : aArgv) apArgv.push_back(str.data());
    apArgv.push_back(nullptr);
    std::vector<char*> apEnvp;
    for (std::string& str : aEnv) apEnvp.push_back(str.data());
    apEnvp.push_back(nullptr);

    int fdSlave = -1;
    if (openpty(&m_fdMaster, &fdSlave, nullptr, nullptr, nullptr) != 0) {
      ADD_FAILURE() << "openpty: " << std::strerror(errno);
      return;
    }
    tcgetattr(fdSlave, &m_tBefore);
    m_pid = fork();
    if (m_pid == 0) {
      close(m_fdMaster);
      if (nFileLimit > 0) {
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = nFileLimit;
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      // The signals' usual ends, whatever the test runner set up.
      for (int nSignal : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) signal(nSignal, SIG_DFL);
      if (login_tty(fdSlave) != 0 || chdir(strWork.c_str()) != 0) _exit(126);
      execve(strProgram.c_str(), apArgv.data(), apEnvp.data());
      _exit(127);
    }
    // The slave stays open here, so that the terminal outlives the program.
    m_fdSlave = fdSlave;
    EXPECT_GT(m_pid, 0) << "fork failed";
  }
  ~CPtyRun()
  {
    if (m_pid > 0 && !m_bEnded) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_fdMaster >= 0) close(m_fdMaster);
    if (m_fdSlave >= 0) close(m_fdSlave);
  }
  CPtyRun(const CPtyRun&) = delete;
  CPtyRun& operator=(const CPtyRun&) = delete;

  // Reads the program's output until it holds strText nTimes; false after 20 s.
  bool WaitFor(const std::string& strText, int nTimes = 1)
  {
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    const auto Count = [&] {
      int n = 0;
      for (std::size_t i = m_strOutput.find(strText); i != std::string::npos; i = m_strOutput.find(strText, i + 1)) ++n;
      return n;
    };
    while (Count() < nTimes) {
      if (std::chrono::steady_clock::now() > tEnd) return false;
      ReadSome(100);
    }
    return true;
  }
  // Types at the terminal: the bytes a keyboard would send.
  void Type(const std::string& strKeys)
  {
    EXPECT_EQ(write(m_fdMaster, strKeys.data(), strKeys.size()), static_cast<ssize_t>(strKeys.size()));
  }
  void Signal(int nSignal) { kill(m_pid, nSignal); }

  // Waits for the end (at most 20 s, then kills): the wait status.
  int Wait()
  {
    int nStatus = 0;
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      while (ReadSome(0)) {
      }
      if (waitpid(m_pid, &nStatus, WNOHANG) == m_pid) break;
      if (std::chrono::steady_clock::now() > tEnd) {
        ADD_FAILURE() << "sigtrace-sim did not end";
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &nStatus, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // What it wrote just before it ended is still in the terminal.
    while (ReadSome(0)) {
    }
    m_bEnded = true;
    return nStatus;
  }

  const std::string& Output() const { return m_strOutput; }
  // The terminal's settings before the start and now.
  const termios& Before() const { return m_tBefore; }
  termios Now() const
  {
    termios t{};
    tcgetattr(m_fdSlave, &t);
    return t;
  }

 private:
  pid_t m_pid = -1;
  int m_fdMaster = -1;      // the user's side of the terminal
  int m_fdSlave = -1;       // the program's side, kept open to read its mode
  bool m_bEnded = false;    // waited for
  termios m_tBefore{};      // mode of the fresh terminal
  std::string m_strOutput;  // everything the program printed so far

  bool ReadSome(int nTimeoutMs)
  {
    pollfd pfd{m_fdMaster, POLLIN, 0};
    if (poll(&pfd, 1, nTimeoutMs) <= 0) return false;
    char ach[512];
    const ssize_t n = read(m_fdMaster, ach, sizeof ach);
    if (n <= 0) return false;
    m_strOutput.append(ach, static_cast<std::size_t>(n));
    return true;
  }
};

}  // namespace apptest
