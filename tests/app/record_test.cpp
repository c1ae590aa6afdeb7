// -c from outside: sigtrace-sim records its simulated signals without a window
// until a key arrives on standard input (a byte, its end, a key typed on a
// terminal) or SIGINT/SIGTERM/SIGHUP, saves everything recorded so far and prints the
// summary; a terminal is read raw and given back as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/record.h"
#include "capture/capturefile.h"
#include "platform/sim/simpc.h"
#include "tests/support/child_process.h"
#include "tests/support/capture_builder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::CChildProcess;
using testsupport::CHILD_INPUT;
using testsupport::CHILD_OPTIONS;
using testsupport::CTempDir;
using testsupport::ReadWholeFile;
using testsupport::RUN_RESULT;
using testsupport::RunSigtraceSim;
using testsupport::SimOptions;
using testsupport::WaitForFile;

// Line 0 toggles every 10 ms of simulated time (100 000 reads of the port):
// some hundred changes a second in a plain build, some in a sanitizer build,
// far from the 6000 samples that would end the recording by themselves.
constexpr DWORD SLOW_PERIOD = 1504000;  // ticks
const std::string SLOW_CLOCK = "clock:" + std::to_string(SLOW_PERIOD);

// The simulator makes its ready file once the recording has read the port
// this often: past three toggles of the slow clock (one every 100 267 reads),
// the stop signals caught.
constexpr std::uint64_t READY_POLLS = 350000;

// sigtrace-sim recording with aArgs in pathWork on the slow clock; with
// pathReady, the simulator makes that file once the recording runs.
CHILD_OPTIONS SlowRecording(const std::vector<std::string>& aArgs, const fs::path& pathWork, CHILD_INPUT eInput,
                            const fs::path& pathReady = {})
{
  CHILD_OPTIONS opt = SimOptions(aArgs, pathWork, eInput);
  opt.aEnv.push_back("SIGTRACE_SIM_SIGNALS=" + SLOW_CLOCK);
  if (!pathReady.empty()) opt.aEnv.push_back("SIGTRACE_SIM_READY=" + std::to_string(READY_POLLS) + ":" + pathReady.string());
  return opt;
}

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

// What the summary line starts with when the input was at its end before the start.
const std::string INPUT_AT_END = "stopped at once: standard input is at its end; ";

// The number at the start of the summary line, after the note of an input at its end.
int SummarySamples(const std::string& strOut)
{
  const std::size_t nAt = strOut.rfind(INPUT_AT_END, 0) == 0 ? INPUT_AT_END.size() : 0;
  return std::atoi(strOut.c_str() + nAt);
}

TEST(RecordOnlyTest, TheDemoSignalsFillTheCaptureAndTheSummaryNamesWhatChanged)
{
  CTempDir dir;
  CChildProcess rec(SimOptions({"-d0=CLOCK", "-c", "DEMO"}, dir.Path(), CHILD_INPUT::PIPE));
  EXPECT_EQ(rec.Wait(), 0);
  EXPECT_EQ(rec.Err(), "processing data 0 = CLOCK\n");
  EXPECT_EQ(rec.Out(), "6000 samples in 181ms 466\xC2\xB5s; lines changed: CLOCK, D1, D2, D3, D4, D7, D14, D15; "
            "longest gap between reads 0\xC2\xB5s, 0 gaps over 50\xC2\xB5s; 10.0M reads/s, shortest interval 100ns; "
            "6000 samples written to DEMO.DAT\n");

  // The same recording made here on the simulated PC, sample for sample.
  PcInstallSimulator();
  SimPc().m_keys.QueueKeyAfterPolls(27, ~std::uint64_t{0} / 2);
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
    CHILD_INPUT eInput;
    const char* pszTypedFirst;  // waiting in the input before the start; null: nothing
    bool bCloseLater;           // close the input once the recording runs, else write a byte
  };
  const CASE aCases[] = {
      {CHILD_INPUT::NUL, nullptr, false},
      {CHILD_INPUT::PIPE, "x", false},
      {CHILD_INPUT::PIPE, nullptr, false},
      {CHILD_INPUT::PIPE, nullptr, true},
  };
  for (const CASE& c : aCases) {
    CTempDir dir, dirSign;
    const bool bAtOnce = c.eInput == CHILD_INPUT::NUL || c.pszTypedFirst != nullptr;
    const fs::path pathReady = dirSign.Path() / "ready";
    CHILD_OPTIONS opt = SlowRecording({"-c", "REC.X"}, dir.Path(), c.eInput, bAtOnce ? fs::path() : pathReady);
    if (c.pszTypedFirst != nullptr) opt.strWaiting = c.pszTypedFirst;
    CChildProcess rec(opt);
    if (!bAtOnce) {
      ASSERT_TRUE(WaitForFile(pathReady)) << rec.Err();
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
    const std::string strOut = rec.Out();
    EXPECT_EQ(SummarySamples(strOut), pcf->getNoOfInfoLines()) << strOut;
    if (bAtOnce) {
      // Input that waits before the start is in the keyboard buffer before
      // the loop's first key test: the start and the stop sample only.
      EXPECT_EQ(pcf->getNoOfInfoLines(), 2) << strOut;
      EXPECT_NE(strOut.find(" samples in "), std::string::npos) << strOut;
      EXPECT_NE(strOut.find("; lines changed: none; longest gap between reads "), std::string::npos) << strOut;
    } else {
      // The start, the three toggles before the sign, the stop sample.
      EXPECT_GE(pcf->getNoOfInfoLines(), 5) << strOut;
    }
  }
}

// sigtrace-sim -c REC run to its end in pathWork with standard input from
// fdInput (handed over as fd 3 and moved to 0 by the shell); its standard output.
std::string RecordWithInput(const fs::path& pathWork, int fdInput)
{
  CHILD_OPTIONS opt = SlowRecording({}, pathWork, CHILD_INPUT::NUL);
  opt.aArgv = {"/bin/sh", "-c", "exec \"$0\" -c REC <&3 3<&-", testsupport::BuiltProgram("sigtrace-sim")};
  opt.fdAs3 = fdInput;
  CChildProcess rec(opt);
  EXPECT_EQ(rec.Wait(), 0) << rec.Err();
  return rec.Out();
}

// Standard input at its end before the recording starts (a cron job, a
// service) stops it at once; the summary says why, so that the script's
// author sees it. Input that was still to come or had a key is no such case.
TEST(RecordOnlyTest, AnInputAtItsEndBeforeTheStartIsNamedInTheSummary)
{
  enum SOURCE { DEV_NULL, EMPTY_FILE, FILE_READ_TO_ITS_END, CLOSED_PIPE, PIPE_WITH_A_KEY, FILE_WITH_A_KEY };
  struct CASE {
    SOURCE eSource;
    const char* pszWhat;
    bool bAtEnd;  // the summary begins with INPUT_AT_END
  };
  const CASE aCases[] = {
      {DEV_NULL, "/dev/null", true},
      {EMPTY_FILE, "an empty file", true},
      {FILE_READ_TO_ITS_END, "a file read to its end", true},
      {CLOSED_PIPE, "a pipe whose writer is gone", true},
      {PIPE_WITH_A_KEY, "a pipe with a byte", false},
      {FILE_WITH_A_KEY, "a file with a byte", false},
  };
  for (const CASE& c : aCases) {
    SCOPED_TRACE(c.pszWhat);
    CTempDir dir;
    int fdInput = -1;
    if (c.eSource == DEV_NULL) fdInput = open("/dev/null", O_RDONLY);
    if (c.eSource == EMPTY_FILE || c.eSource == FILE_READ_TO_ITS_END || c.eSource == FILE_WITH_A_KEY) {
      std::ofstream(dir.Path() / "in.txt") << (c.eSource == EMPTY_FILE ? "" : "x");
      fdInput = open((dir.Path() / "in.txt").c_str(), O_RDONLY);
      char ch = 0;
      if (c.eSource == FILE_READ_TO_ITS_END) {
        ASSERT_EQ(read(fdInput, &ch, 1), 1);
      }
    }
    if (c.eSource == CLOSED_PIPE || c.eSource == PIPE_WITH_A_KEY) {
      int anPipe[2] = {-1, -1};
      ASSERT_EQ(pipe(anPipe), 0);
      if (c.eSource == PIPE_WITH_A_KEY) {
        ASSERT_EQ(write(anPipe[1], "x", 1), 1);
      }
      close(anPipe[1]);
      fdInput = anPipe[0];
    }
    ASSERT_GE(fdInput, 0);
    const std::string strOut = RecordWithInput(dir.Path(), fdInput);
    close(fdInput);
    EXPECT_EQ(strOut.rfind(INPUT_AT_END, 0) == 0, c.bAtEnd) << strOut;
    // Stopped at once either way: the start and the stop sample.
    const auto pcf = Load(dir.Path() / "REC.DAT");
    EXPECT_LT(pcf->getNoOfInfoLines(), 100) << strOut;
    EXPECT_EQ(SummarySamples(strOut), pcf->getNoOfInfoLines()) << strOut;
  }
}

TEST(RecordOnlyTest, SigintSigtermAndSighupStopTheRecordingAndKeepEverySample)
{
  for (const int nSignal : {SIGINT, SIGTERM, SIGHUP}) {
    CTempDir dir, dirSign;
    const fs::path pathReady = dirSign.Path() / "ready";
    CChildProcess rec(SlowRecording({"-c", "REC"}, dir.Path(), CHILD_INPUT::PIPE, pathReady));
    ASSERT_TRUE(WaitForFile(pathReady)) << rec.Err();
    rec.Signal(nSignal);
    EXPECT_EQ(rec.Wait(), 0) << nSignal;
    const auto pcf = Load(dir.Path() / "REC.DAT");
    ExpectWholeSlowClock(*pcf);
    EXPECT_GE(pcf->getNoOfInfoLines(), 5) << rec.Out();
    EXPECT_EQ(SummarySamples(rec.Out()), pcf->getNoOfInfoLines()) << rec.Out();
  }
}

TEST(RecordOnlyTest, ATerminalIsReadRawShowsTheProgressAndIsGivenBack)
{
  for (const char* pszKey : {"x", "\x03"}) {  // Ctrl+C is a key like any other here
    CTempDir dir;
    CChildProcess run(SlowRecording({"-c", "REC"}, dir.Path(), CHILD_INPUT::TERMINAL));
    // The samples so far, shown again and again.
    ASSERT_TRUE(run.WaitForOutput("Recording into REC.DAT: ", 2)) << run.Out();
    // One byte without a line end: only a raw terminal hands it over.
    run.Type(pszKey);
    const int nStatus = run.WaitStatus();
    ASSERT_TRUE(WIFEXITED(nStatus)) << "status " << nStatus;
    EXPECT_EQ(WEXITSTATUS(nStatus), 0) << run.Out();
    const auto pcf = Load(dir.Path() / "REC.DAT");
    ExpectWholeSlowClock(*pcf);
    const std::string strSummary = std::to_string(pcf->getNoOfInfoLines()) + " samples in ";
    EXPECT_NE(run.Out().find(strSummary), std::string::npos) << run.Out();
    EXPECT_EQ(run.Out().find(pszKey), std::string::npos) << "no echo";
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
    std::vector<RAW_SAMPLE> aSamples;  // at 1 MHz: one tick is 1 us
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

// A -d name typed in a UTF-8 shell is kept in the window's code page 437 (as
// the window, the pictures and the capture file show it) and told in UTF-8
// on the terminal.
TEST(RecordOnlyTest, AUtf8NameIsStoredInTheCodePageAndToldInUtf8)
{
  CTempDir dir;
  const std::string strName = "Gr\xC3\xB6\xC3\x9F" "e\xC2\xB0\xC2\xB5";  // Größe°µ
  CChildProcess rec(SimOptions({"-d0=" + strName, "-c", "DEMO"}, dir.Path(), CHILD_INPUT::PIPE));
  EXPECT_EQ(rec.Wait(), 0);
  EXPECT_EQ(rec.Err(), "processing data 0 = " + strName + "\n");
  EXPECT_EQ(rec.Out().rfind("6000 samples in 181ms 466\xC2\xB5s; lines changed: " + strName + ", D1, ", 0), 0u)
      << rec.Out();
  const auto pcf = Load(dir.Path() / "DEMO.DAT");
  EXPECT_STREQ(pcf->getLineName(0), "Gr\x94\xE1" "e\xF8\xE6");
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

// A recording owns its file while it runs: a second -c into the same name is
// refused before it records, naming the process, and the first keeps every
// sample, also through its last save as a .DAT. Then the name is free again.
TEST(RecordOnlyTest, ASecondRecordingIntoTheSameNameIsRefusedAndTheFirstKeepsItsFile)
{
  for (const std::string strName : {"same.LDAT", "same.DAT"}) {
    SCOPED_TRACE(strName);
    CTempDir dir;
    const fs::path pathReady = dir.Path() / "ready";
    CChildProcess first(SlowRecording({"-c", strName}, dir.Path(), CHILD_INPUT::PIPE, pathReady));
    ASSERT_TRUE(WaitForFile(pathReady));
    const RUN_RESULT second = RunSigtraceSim({"-c", strName}, dir.Path());
    EXPECT_EQ(second.strErr, strName + " is being recorded by process " + std::to_string(first.Pid()) + "\n");
    EXPECT_EQ(second.nExit, 2);
    EXPECT_EQ(second.strOut, "");
    first.CloseInput();
    EXPECT_EQ(first.Wait(), 0);
    EXPECT_NE(first.Out().find("samples written to " + strName), std::string::npos) << first.Out();
    ExpectWholeSlowClock(*Load(dir.Path() / strName));
    const RUN_RESULT third = RunSigtraceSim({"-c", strName}, dir.Path());
    EXPECT_EQ(third.nExit, 0) << third.strErr;
  }
}

// A recording started as a job of an interactive shell ("&") leaves the
// terminal alone, so that the terminal never stops it (even with tostop),
// and ends on kill, saving what it has; under nohup the same.
TEST(RecordTest, ARecordingInTheBackgroundLeavesTheTerminalAloneAndEndsOnASignal)
{
  for (const char* pszHow : {"", "nohup "}) {
    SCOPED_TRACE(pszHow);
    CTempDir dir;
    const fs::path pathReady = dir.Path() / "ready";
    CHILD_OPTIONS opt;
    opt.aArgv = {"/bin/bash", "--norc", "--noprofile", "-i"};
    opt.pathWork = dir.Path();
    opt.eInput = CHILD_INPUT::TERMINAL;
    opt.aEnv = {"SIGTRACE_SIM_SIGNALS=" + SLOW_CLOCK,
                "SIGTRACE_SIM_READY=" + std::to_string(READY_POLLS) + ":" + pathReady.string(), "PS1=$ "};
    CChildProcess shell(opt);
    shell.Type("stty tostop; " + std::string(pszHow) + testsupport::BuiltProgram("sigtrace-sim") +
               " -c -n10M rec >out 2>err &\n");
    ASSERT_TRUE(testsupport::WaitForFile(pathReady)) << shell.Out();
    shell.Type("kill %1; wait %1; echo \"ended $?\"\n");
    ASSERT_TRUE(shell.WaitForOutput("ended ")) << shell.Out();
    EXPECT_TRUE(shell.WaitForOutput("ended 0")) << shell.Out();
    EXPECT_EQ(shell.Out().find("Stopped"), std::string::npos) << shell.Out();
    EXPECT_NE(testsupport::ReadWholeFile(dir.Path() / "out").find(" samples written to rec.LDAT"), std::string::npos)
        << testsupport::ReadWholeFile(dir.Path() / "err");
    EXPECT_GT(Load(dir.Path() / "rec.LDAT")->getNoOfInfoLines(), 2);
    shell.Type("exit\n");
    shell.Wait();
  }
}

}  // namespace
