// The one way the tests run a program as a child process: in a directory of
// its own, with standard input from /dev/null, a pipe or a pseudo-terminal
// (then its controlling terminal), its output into files or the terminal.
// A test waits for a sign that the program got somewhere (a text it
// printed, a file it made, its end) and never sleeps for a fixed time.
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
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport {

// How long a sign or an end is waited for before the test fails: far beyond
// what any run takes, also in the sanitizer build on a loaded machine.
inline constexpr std::chrono::seconds SIGN_TIMEOUT(30);

inline std::string ReadWholeFile(const std::filesystem::path& path)
{
  std::ifstream is(path, std::ios::binary);
  std::stringstream ss;
  ss << is.rdbuf();
  return ss.str();
}

// Waits until path exists (with bNonEmpty: and holds something); false after
// timeout.
inline bool WaitForFile(const std::filesystem::path& path, std::chrono::milliseconds timeout = SIGN_TIMEOUT,
                        bool bNonEmpty = false)
{
  const auto tEnd = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && (!bNonEmpty || std::filesystem::file_size(path, ec) > 0)) return true;
    if (std::chrono::steady_clock::now() > tEnd) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// A fresh directory under the test temp directory, removed with the object.
class CTempDir {
 public:
  CTempDir()
  {
    std::string strTemplate = ::testing::TempDir() + "sigtrace_test_XXXXXX";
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

// The built programs: "sigtrace" or "sigtrace-sim".
inline std::string BuiltProgram(const char* pszName) { return std::string(SIGTRACE_BINARY_DIR) + "/" + pszName; }

enum class CHILD_INPUT {
  NUL,       // /dev/null: the input ends at once
  PIPE,      // a pipe the test writes to (Type) and closes (CloseInput)
  TERMINAL,  // a pseudo-terminal, the program's controlling terminal; its output goes there too
};

struct CHILD_OPTIONS {
  std::vector<std::string> aArgv;   // the program's path and its arguments
  std::filesystem::path pathWork;   // its working directory
  // true: our environment without DISPLAY, WAYLAND_DISPLAY and SIGTRACE_SIM_*,
  // and aEnv besides; false: aEnv only.
  bool bInheritEnvironment = true;
  std::vector<std::string> aEnv;    // NAME=VALUE
  CHILD_INPUT eInput = CHILD_INPUT::NUL;
  std::string strWaiting;           // PIPE: bytes already in it when the program starts
  bool bErrorsIntoOutput = false;   // the error stream into the output's file (a log)
  rlim_t nFileLimit = 0;            // > 0: the size limit of every file it writes, bytes
  int fdAs3 = -1;                   // a descriptor the program gets as its fd 3, or -1
};

class CChildProcess {
 public:
  explicit CChildProcess(const CHILD_OPTIONS& opt) : m_eInput(opt.eInput)
  {
    std::vector<std::string> aEnv;
    if (opt.bInheritEnvironment) {
      for (char** pp = environ; *pp != nullptr; ++pp) {
        const std::string strVar = *pp;
        if (strVar.rfind("DISPLAY=", 0) != 0 && strVar.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            strVar.rfind("SIGTRACE_SIM_", 0) != 0)
          aEnv.push_back(strVar);
      }
    }
    aEnv.insert(aEnv.end(), opt.aEnv.begin(), opt.aEnv.end());
    // Everything the child needs is prepared before the fork.
    std::vector<std::string> aArgv = opt.aArgv;
    std::vector<char*> apArgv, apEnvp;
    for (std::string& str : aArgv) apArgv.push_back(str.data());
    apArgv.push_back(nullptr);
    for (std::string& str : aEnv) apEnvp.push_back(str.data());
    apEnvp.push_back(nullptr);
    const std::string strWork = opt.pathWork.string();
    m_pathOut = m_dirOutput.Path() / "stdout";
    m_pathErr = opt.bErrorsIntoOutput ? m_pathOut : m_dirOutput.Path() / "stderr";

    int fdChildIn = -1;
    int fdSlave = -1;
    if (m_eInput == CHILD_INPUT::PIPE) {
      int anPipe[2] = {-1, -1};
      EXPECT_EQ(pipe2(anPipe, O_CLOEXEC), 0) << std::strerror(errno);
      if (!opt.strWaiting.empty()) {
        EXPECT_EQ(write(anPipe[1], opt.strWaiting.data(), opt.strWaiting.size()),
                  static_cast<ssize_t>(opt.strWaiting.size()));
      }
      fdChildIn = anPipe[0];
      m_fdInput = anPipe[1];
    } else if (m_eInput == CHILD_INPUT::TERMINAL) {
      if (openpty(&m_fdInput, &fdSlave, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "openpty: " << std::strerror(errno);
        return;
      }
      fcntl(m_fdInput, F_SETFD, FD_CLOEXEC);
      tcgetattr(fdSlave, &m_tBefore);
    }
    const std::string strOut = m_pathOut.string();
    const std::string strErr = m_pathErr.string();
    const int fdAs3 = opt.fdAs3;
    const rlim_t nFileLimit = opt.nFileLimit;
    m_pid = fork();
    if (m_pid == 0) {
      if (nFileLimit > 0) {
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = nFileLimit;
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      // The signals' usual ends, whatever the test runner set up.
      for (int nSignal : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGPIPE}) signal(nSignal, SIG_DFL);
      if (fdAs3 == 3) fcntl(3, F_SETFD, 0);
      else if (fdAs3 >= 0 && dup2(fdAs3, 3) < 0) _exit(126);
      if (fdSlave >= 0) {
        if (login_tty(fdSlave) != 0) _exit(126);
      } else {
        const int fdIn = fdChildIn >= 0 ? fdChildIn : open("/dev/null", O_RDONLY);
        const int fdOut = open(strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int fdErr = strErr == strOut ? fdOut : open(strErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fdIn < 0 || fdOut < 0 || fdErr < 0 || dup2(fdIn, 0) < 0 || dup2(fdOut, 1) < 0 || dup2(fdErr, 2) < 0)
          _exit(126);
      }
      if (chdir(strWork.c_str()) != 0) _exit(126);
      execve(apArgv[0], apArgv.data(), apEnvp.data());
      _exit(127);
    }
    EXPECT_GT(m_pid, 0) << "fork failed";
    if (fdChildIn >= 0) close(fdChildIn);
    // The terminal's program side stays open here, so that the terminal
    // outlives the program and its mode can be read after the end.
    m_fdSlave = fdSlave;
  }
  ~CChildProcess()
  {
    if (m_pid > 0 && !m_bEnded) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_fdInput >= 0) close(m_fdInput);
    if (m_fdSlave >= 0) close(m_fdSlave);
  }
  CChildProcess(const CChildProcess&) = delete;
  CChildProcess& operator=(const CChildProcess&) = delete;

  bool Started() const { return m_pid > 0; }
  pid_t Pid() const { return m_pid; }

  // Types at the input: the bytes a keyboard would send (PIPE, TERMINAL).
  void Type(const std::string& strKeys)
  {
    EXPECT_EQ(write(m_fdInput, strKeys.data(), strKeys.size()), static_cast<ssize_t>(strKeys.size()));
  }
  // Ends the pipe's input.
  void CloseInput()
  {
    if (m_fdInput >= 0) close(m_fdInput);
    m_fdInput = -1;
  }
  void Signal(int nSignal) { kill(m_pid, nSignal); }

  // Waits until what the program printed (the terminal, else its standard
  // output) holds strText nTimes; false after SIGN_TIMEOUT.
  bool WaitForOutput(const std::string& strText, int nTimes = 1)
  {
    const auto tEnd = std::chrono::steady_clock::now() + SIGN_TIMEOUT;
    const auto Count = [&] {
      const std::string strOutput = Out();
      int n = 0;
      for (std::size_t i = strOutput.find(strText); i != std::string::npos; i = strOutput.find(strText, i + 1)) ++n;
      return n;
    };
    while (Count() < nTimes) {
      if (std::chrono::steady_clock::now() > tEnd) return false;
      PollOutput(2);
    }
    return true;
  }
  // Waits until the terminal is in raw mode (the program reads its keys one
  // by one); false after SIGN_TIMEOUT.
  bool WaitForRawTerminal()
  {
    const auto tEnd = std::chrono::steady_clock::now() + SIGN_TIMEOUT;
    while ((Now().c_lflag & ICANON) != 0) {
      if (std::chrono::steady_clock::now() > tEnd) return false;
      PollOutput(2);
    }
    return true;
  }

  // Waits for the end (at most SIGN_TIMEOUT, then kills it and fails the
  // test): the wait status.
  int WaitStatus()
  {
    if (m_bEnded) return m_nStatus;
    const auto tEnd = std::chrono::steady_clock::now() + SIGN_TIMEOUT;
    for (;;) {
      if (waitpid(m_pid, &m_nStatus, WNOHANG) == m_pid) break;
      if (std::chrono::steady_clock::now() > tEnd) {
        ADD_FAILURE() << m_pid << " did not end within " << SIGN_TIMEOUT.count() << " s";
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &m_nStatus, 0);
        break;
      }
      PollOutput(2);
    }
    // What it wrote just before it ended is still in the terminal.
    while (ReadTerminal(0)) {
    }
    m_bEnded = true;
    return m_nStatus;
  }
  // Waits for the end: the exit code, or -1 when a signal ended it.
  int Wait()
  {
    const int nStatus = WaitStatus();
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
  }

  // What it printed: the terminal's text, else the files of its standard
  // output and error stream.
  std::string Out() const { return m_eInput == CHILD_INPUT::TERMINAL ? m_strTerminal : ReadWholeFile(m_pathOut); }
  std::string Err() const { return m_eInput == CHILD_INPUT::TERMINAL ? "" : ReadWholeFile(m_pathErr); }
  // The terminal's settings before the start and now (TERMINAL).
  const termios& Before() const { return m_tBefore; }
  termios Now() const
  {
    termios t{};
    tcgetattr(m_fdSlave, &t);
    return t;
  }

 private:
  CHILD_INPUT m_eInput;
  CTempDir m_dirOutput;              // the output files, apart from the work directory
  std::filesystem::path m_pathOut;   // its standard output's file
  std::filesystem::path m_pathErr;   // its error stream's file (may be m_pathOut)
  pid_t m_pid = -1;
  bool m_bEnded = false;             // waited for
  int m_nStatus = 0;                 // wait status, once m_bEnded
  int m_fdInput = -1;                // our end of the pipe or the terminal; -1: none
  int m_fdSlave = -1;                // the terminal's program side, kept open to read its mode
  termios m_tBefore{};               // mode of the fresh terminal
  std::string m_strTerminal;         // everything printed at the terminal so far

  // Reads what the terminal has, waiting up to nTimeoutMs; else just waits.
  void PollOutput(int nTimeoutMs)
  {
    if (m_eInput == CHILD_INPUT::TERMINAL) {
      ReadTerminal(nTimeoutMs);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(nTimeoutMs));
    }
  }
  bool ReadTerminal(int nTimeoutMs)
  {
    if (m_eInput != CHILD_INPUT::TERMINAL || m_fdInput < 0) return false;
    pollfd pfd{m_fdInput, POLLIN, 0};
    if (poll(&pfd, 1, nTimeoutMs) <= 0) return false;
    char ach[512];
    const ssize_t n = read(m_fdInput, ach, sizeof ach);
    if (n <= 0) return false;
    m_strTerminal.append(ach, static_cast<std::size_t>(n));
    return true;
  }
};

// sigtrace-sim with aArgs in pathWork, its input eInput.
inline CHILD_OPTIONS SimOptions(const std::vector<std::string>& aArgs, const std::filesystem::path& pathWork,
                                CHILD_INPUT eInput = CHILD_INPUT::NUL)
{
  CHILD_OPTIONS opt;
  opt.aArgv = {BuiltProgram("sigtrace-sim")};
  opt.aArgv.insert(opt.aArgv.end(), aArgs.begin(), aArgs.end());
  opt.pathWork = pathWork;
  opt.eInput = eInput;
  return opt;
}

// A run of sigtrace-sim to its end, with standard input /dev/null and no display.
struct RUN_RESULT {
  std::string strOut;    // standard output
  std::string strErr;    // error stream
  int nExit = -1;        // exit code; -1 when killed or ended by a signal
  std::string strTrace;  // "out PPPP VV" lines of the port writes
};

// Runs sigtrace-sim with aArgs in pathWork. pszLpt1: SIGTRACE_SIM_LPT1 or
// null for the simulator's default (0x378).
inline RUN_RESULT RunSigtraceSim(const std::vector<std::string>& aArgs, const std::filesystem::path& pathWork,
                                 const char* pszLpt1 = nullptr)
{
  CTempDir dirTrace;  // beside the work directory, so that it sees only its own files
  const std::filesystem::path pathTrace = dirTrace.Path() / "trace";
  CHILD_OPTIONS opt = SimOptions(aArgs, pathWork);
  opt.aEnv = {"SIGTRACE_SIM_TRACE=" + pathTrace.string()};
  if (pszLpt1 != nullptr) opt.aEnv.push_back(std::string("SIGTRACE_SIM_LPT1=") + pszLpt1);
  CChildProcess child(opt);
  RUN_RESULT result;
  result.nExit = child.Wait();
  result.strOut = child.Out();
  result.strErr = child.Err();
  result.strTrace = ReadWholeFile(pathTrace);
  return result;
}

}  // namespace testsupport
