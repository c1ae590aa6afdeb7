// -c from outside: sigtrace-sim records its simulated signals without a window
// until a key arrives on standard input (a byte, its end, a key typed on a
// terminal) or SIGINT/SIGTERM/SIGHUP, saves everything recorded so far and prints the
// summary; a terminal is read raw and given back as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/record.h"
#include "capture/capturefile.h"
#include "platform/sim/simpc.h"
#include "tests/app/program_runner.h"
#include "tests/app/pty_runner.h"
#include "tests/support/capture_builder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using apptest::CPtyRun;
using apptest::CTempDir;
using apptest::ReadWholeFile;
using apptest::RUN_RESULT;
using apptest::RunSigtraceSim;

// Line 0 toggles every 10 ms of simulated time (100 000 reads of the port):
// some hundred changes a second in a plain build, some in a sanitizer build,
// far from the 6000 samples that would end the recording by themselves.
constexpr DWORD SLOW_PERIOD = 1504000;  // ticks
const std::string SLOW_CLOCK = "clock:" + std::to_string(SLOW_PERIOD);

enum INPUT { INPUT_NULL, INPUT_PIPE };

// sigtrace-sim -c run as a child with standard input from /dev/null or a pipe,
// its output and error stream into files.
class CRecording {
 public:
  // strWaiting: bytes already in the input pipe when the program starts.
  CRecording(const std::vector<std::string>& aArgs, const fs::path& pathWork, INPUT eInput,
             const std::string& strSignals = "", const std::string& strWaiting = "")
      : m_pathOut(pathWork.parent_path() / (pathWork.filename().string() + ".out")),
        m_pathErr(pathWork.parent_path() / (pathWork.filename().string() + ".err"))
  {
    std::vector<std::string> aEnv;
    for (char** pp = environ; *pp != nullptr; ++pp) {
      const std::string strVar = *pp;
      if (strVar.rfind("DISPLAY=", 0) == 0 || strVar.rfind("SIGTRACE_SIM_", 0) == 0) continue;
      aEnv.push_back(strVar);
    }
    if (!strSignals.empty()) aEnv.push_back("SIGTRACE_SIM_SIGNALS=" + strSignals);
    std::vector<std::string> aArgv = {std::string(SIGTRACE_BINARY_DIR) + "/sigtrace-sim"};
    aArgv.insert(aArgv.end(), aArgs.begin(), aArgs.end());
    std::vector<char*> apArgv, apEnvp;
    for (std::string& str : aArgv) apArgv.push_back(str.data());
    apArgv.push_back(nullptr);
    for (std::string& str : aEnv) apEnvp.push_back(str.data());
    apEnvp.push_back(nullptr);

    int anPipe[2] = {-1, -1};
    if (eInput == INPUT_PIPE) {
      EXPECT_EQ(pipe2(anPipe, O_CLOEXEC), 0);
      if (!strWaiting.empty()) {
        EXPECT_EQ(write(anPipe[1], strWaiting.data(), strWaiting.size()), static_cast<ssize_t>(strWaiting.size()));
      }
    }
    const std::string strWork = pathWork.string();
    m_pid = fork();
    if (m_pid == 0) {
      const int fdIn = eInput == INPUT_PIPE ? anPipe[0] : open("/dev/null", O_RDONLY);
      const int fdOut = open(m_pathOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int fdErr = open(m_pathErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fdIn < 0 || fdOut < 0 || fdErr < 0 || dup2(fdIn, 0) < 0 || dup2(fdOut, 1) < 0 || dup2(fdErr, 2) < 0 ||
          chdir(strWork.c_str()) != 0)
        _exit(126);
      execve(apArgv[0], apArgv.data(), apEnvp.data());
      _exit(127);
    }
    EXPECT_GT(m_pid, 0);
    if (eInput == INPUT_PIPE) {
      close(anPipe[0]);
      m_fdInput = anPipe[1];
    }
  }
  ~CRecording()
  {
    if (m_pid > 0 && m_nExit == -2) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    if (m_fdInput >= 0) close(m_fdInput);
    std::error_code ec;
    fs::remove(m_pathOut, ec);
    fs::remove(m_pathErr, ec);
  }
  CRecording(const CRecording&) = delete;
  CRecording& operator=(const CRecording&) = delete;

  void Type(const std::string& str) { ASSERT_EQ(write(m_fdInput, str.data(), str.size()), static_cast<ssize_t>(str.size())); }
  void CloseInput()
  {
    close(m_fdInput);
    m_fdInput = -1;
  }
  void Signal(int nSignal) { kill(m_pid, nSignal); }

  // Waits for the end; the exit code, or -1 when killed by a signal or too slow.
  int Wait()
  {
    const auto tEnd = std::chrono::steady_clock::now() + 30s;
    int nStatus = 0;
    for (;;) {
      if (waitpid(m_pid, &nStatus, WNOHANG) == m_pid) break;
      if (std::chrono::steady_clock::now() > tEnd) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &nStatus, 0);
        ADD_FAILURE() << "sigtrace-sim -c did not end";
        break;
      }
      std::this_thread::sleep_for(5ms);
    }
    m_nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
    return m_nExit;
  }

  std::string Out() const { return ReadWholeFile(m_pathOut); }
  std::string Err() const { return ReadWholeFile(m_pathErr); }

 private:
  fs::path m_pathOut, m_pathErr;  // files of its standard output and error
  pid_t m_pid = -1;
  int m_nExit = -2;               // -2 while running
  int m_fdInput = -1;             // our end of the pipe to its standard input; -1: none
};

std::unique_ptr<CCaptureFile> Load(const fs::path& path)
{
  auto pcf = std::make_unique<CCaptureFile>();
  std::string strReason;
  EXPECT_TRUE(pcf->load(path.string().c_str(), &strReason)) << strReason;
  return pcf;
}

// A recording of the slow clock that ended by a key or signal: every toggle
// one period after the one before (none lost) and the stop sample at the end.
void ExpectWholeSlowClock(const CCaptureFile& cf)
{
  const int n = cf.getNoOfInfoLines();
  ASSERT_GE(n, 2);
  ASSERT_LT(n, MAX_SAMPLES);
  for (int i = 1; i + 1 < n; ++i) {
    EXPECT_EQ(CCaptureFile::getLines(cf.getSample(i)) ^ CCaptureFile::getLines(cf.getSample(i - 1)), 1) << i;
    const long long llStep = static_cast<long long>(CCaptureFile::getTime(cf.getSample(i)).AsNative()) -
                             static_cast<long long>(CCaptureFile::getTime(cf.getSample(i - 1)).AsNative());
    if (i > 1) {
      EXPECT_LE(std::llabs(llStep - SLOW_PERIOD), SIM_TICKS_PER_POLL) << i;
    }
  }
  EXPECT_EQ(cf.getSample(n - 1).m_wRaw, cf.getSample(n - 2).m_wRaw) << "the stop sample";
}

// The number at the start of the summary line.
int SummarySamples(const std::string& strOut) { return std::atoi(strOut.c_str()); }

TEST(RecordOnlyTest, TheDemoSignalsFillTheCaptureAndTheSummaryNamesWhatChanged)
{
  CTempDir dir;
  CRecording rec({"-d0=CLOCK", "-c", "DEMO"}, dir.Path(), INPUT_PIPE);
  EXPECT_EQ(rec.Wait(), 0);
  EXPECT_EQ(rec.Err(), "processing data 0 = CLOCK\n");
  EXPECT_EQ(rec.Out(), "6000 samples in 181ms 466\xC2\xB5s; lines changed: CLOCK, D1, D2, D3, D4, D7, D14, D15; "
            "longest gap between reads 0\xC2\xB5s, 0 gaps over 50\xC2\xB5s\n");

  // The same recording made here on the simulated PC, sample for sample.
  PcInstallSimulator();
  SimPc().QueueKeyAfterPolls(27, ~std::uint64_t{0} / 2);
  auto pcfHere = std::make_unique<CCaptureFile>();
  pcfHere->record();
  pcfHere->setLineName(0, "CLOCK");
  ASSERT_TRUE(pcfHere->save((dir.Path() / "HERE.DAT").c_str()));
  SimPc().Reset();
  EXPECT_TRUE(ReadWholeFile(dir.Path() / "DEMO.DAT") == ReadWholeFile(dir.Path() / "HERE.DAT"));
}

TEST(RecordOnlyTest, AnyByteOrTheEndOfInputStopsTheRecording)
{
  struct CASE {
    INPUT eInput;
    const char* pszTypedFirst;  // waiting in the input before the start; null: nothing
    bool bCloseLater;           // close the input after a while, else write a byte
  };
  const CASE aCases[] = {
      {INPUT_NULL, nullptr, false},
      {INPUT_PIPE, "x", false},
      {INPUT_PIPE, nullptr, false},
      {INPUT_PIPE, nullptr, true},
  };
  for (const CASE& c : aCases) {
    CTempDir dir;
    CRecording rec({"-c", "REC.X"}, dir.Path(), c.eInput, SLOW_CLOCK,
                   c.pszTypedFirst != nullptr ? c.pszTypedFirst : "");
    const bool bAtOnce = c.eInput == INPUT_NULL || c.pszTypedFirst != nullptr;
    if (!bAtOnce) {
      std::this_thread::sleep_for(400ms);
      if (c.bCloseLater) {
        rec.CloseInput();
      } else {
        rec.Type("q");
      }
    }
    EXPECT_EQ(rec.Wait(), 0);
    EXPECT_EQ(rec.Err(), "");
    const auto pcf = Load(dir.Path() / "REC.X");  // a name with '.' is kept
    ExpectWholeSlowClock(*pcf);
    EXPECT_EQ(SummarySamples(rec.Out()), pcf->getNoOfInfoLines()) << rec.Out();
    // Input that waits before the start stops the recording at its first
    // key test: the start and the stop sample, nothing changed. A loaded CI
    // machine once let a few toggles of the clock in first (the loop's thread
    // running well before the input was seen); the bound, far below the
    // 400 ms cases' ~200 samples, still tells a stop at once from a late one.
    if (bAtOnce) {
      const std::string strOut = rec.Out();
      EXPECT_LT(pcf->getNoOfInfoLines(), 100) << strOut;
      EXPECT_NE(strOut.find(" samples in "), std::string::npos) << strOut;
      if (pcf->getNoOfInfoLines() == 2) {
        EXPECT_NE(strOut.find("; lines changed: none; longest gap between reads "), std::string::npos) << strOut;
      }
    }
  }
}

TEST(RecordOnlyTest, SigintSigtermAndSighupStopTheRecordingAndKeepEverySample)
{
  for (const int nSignal : {SIGINT, SIGTERM, SIGHUP}) {
    CTempDir dir;
    CRecording rec({"-c", "REC"}, dir.Path(), INPUT_PIPE, SLOW_CLOCK);
    std::this_thread::sleep_for(400ms);
    rec.Signal(nSignal);
    EXPECT_EQ(rec.Wait(), 0) << nSignal;
    const auto pcf = Load(dir.Path() / "REC.DAT");
    ExpectWholeSlowClock(*pcf);
    EXPECT_EQ(SummarySamples(rec.Out()), pcf->getNoOfInfoLines()) << rec.Out();
  }
}

TEST(RecordOnlyTest, ATerminalIsReadRawShowsTheProgressAndIsGivenBack)
{
  for (const char* pszKey : {"x", "\x03"}) {  // Ctrl+C is a key like any other here
    CTempDir dir;
    CPtyRun run({"-c", "REC"}, dir.Path(), 0, {"SIGTRACE_SIM_SIGNALS=" + SLOW_CLOCK});
    // The samples so far, shown again and again.
    ASSERT_TRUE(run.WaitFor("Recording into REC.DAT: ", 2)) << run.Output();
    // One byte without a line end: only a raw terminal hands it over.
    run.Type(pszKey);
    const int nStatus = run.Wait();
    ASSERT_TRUE(WIFEXITED(nStatus)) << "status " << nStatus;
    EXPECT_EQ(WEXITSTATUS(nStatus), 0) << run.Output();
    const auto pcf = Load(dir.Path() / "REC.DAT");
    ExpectWholeSlowClock(*pcf);
    const std::string strSummary = std::to_string(pcf->getNoOfInfoLines()) + " samples in ";
    EXPECT_NE(run.Output().find(strSummary), std::string::npos) << run.Output();
    EXPECT_EQ(run.Output().find(pszKey), std::string::npos) << "no echo";
    const termios tAfter = run.Now();
    EXPECT_EQ(tAfter.c_lflag, run.Before().c_lflag);
    EXPECT_EQ(tAfter.c_iflag, run.Before().c_iflag);
    EXPECT_EQ(tAfter.c_oflag, run.Before().c_oflag);
    EXPECT_EQ(tAfter.c_cc[VMIN], run.Before().c_cc[VMIN]);
    EXPECT_EQ(tAfter.c_cc[VTIME], run.Before().c_cc[VTIME]);
  }
}

TEST(RecordOnlyTest, TheSummaryTellsSamplesSpanChangedLinesAndGaps)
{
  struct CASE {
    std::vector<SampleSpec> aSamples;  // at 1 MHz: one tick is 1 us
    RECORDING_REPORT report;
    const char* pszSummary;
  };
  const CASE aCases[] = {
      {{{0x8000, 0}, {0x8001, 1000}, {0x8009, 1200000}, {0x8009, 1500000}},
       {2500, 3, false},
       "4 samples in 1\" 500ms; lines changed: D0, D3; longest gap between reads 2ms 500\xC2\xB5s, 3 gaps over "
       "50\xC2\xB5s"},
      {{{0x0000, 7}, {0x0000, 90061000014}},
       {1, 1, false},
       "2 samples in 1d 1h 1' 1\" 7\xC2\xB5s; lines changed: none; longest gap between reads 1\xC2\xB5s, 1 gap over "
       "50\xC2\xB5s"},
  };
  for (const CASE& c : aCases) {
    auto pcf = MakeCapture(c.aSamples, 1000000);
    pcf->m_report = c.report;
    EXPECT_EQ(RecordingSummary(*pcf), c.pszSummary);
  }
}

TEST(RecordOnlyTest, NoPortOrNoWritableFileEndsBeforeRecording)
{
  struct CASE {
    std::vector<std::string> aArgs;
    const char* pszLpt1;      // SIGTRACE_SIM_LPT1; null: the default
    bool bTargetIsADirectory;  // REC.DAT is taken by a directory
    const char* pszErr;
    int nExit;
  };
  const CASE aCases[] = {
      {{"-c", "REC"}, "0", false, "No parallel port: none found and no -b given\n", 5},
      {{"-c", "nodir/REC"}, nullptr, false, "Cannot write nodir/REC.DAT: No such file or directory\n", 2},
      {{"-c", "REC"}, nullptr, true, "Cannot write REC.DAT: Is a directory\n", 2},
  };
  for (const CASE& c : aCases) {
    CTempDir dir;
    if (c.bTargetIsADirectory) fs::create_directory(dir.Path() / "REC.DAT");
    const RUN_RESULT r = RunSigtraceSim(c.aArgs, dir.Path(), c.pszLpt1);
    EXPECT_EQ(r.strErr, c.pszErr);
    EXPECT_EQ(r.nExit, c.nExit) << c.pszErr;
    EXPECT_EQ(r.strOut, "") << c.pszErr;
    std::vector<std::string> aLeft;
    for (const auto& e : fs::recursive_directory_iterator(dir.Path())) aLeft.push_back(e.path().filename().string());
    EXPECT_EQ(aLeft, c.bTargetIsADirectory ? std::vector<std::string>{"REC.DAT"} : std::vector<std::string>{})
        << c.pszErr;
  }
}

}  // namespace
