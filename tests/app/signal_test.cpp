// The program ended from outside as a user ends it (a signal, Ctrl+C at the
// terminal, a file-size limit): the terminal is left as it was found, no
// temporary file stays, and the exit status says what ended it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/capturefile.h"
#include "tests/support/child_process.h"
#include "tests/support/capture_builder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::CChildProcess;
using testsupport::CHILD_INPUT;
using testsupport::CHILD_OPTIONS;
using testsupport::CTempDir;
using testsupport::SimOptions;

constexpr tcflag_t LOCAL_MODES = ICANON | ECHO | ISIG;
constexpr tcflag_t INPUT_MODES = ICRNL | IXON;

std::vector<std::string> FilesIn(const fs::path& dir)
{
  std::vector<std::string> aNames;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) aNames.push_back(e.path().filename().string());
  std::sort(aNames.begin(), aNames.end());
  return aNames;
}

// sigtrace-sim on a terminal whose graphics cannot start: it asks for a key.
CHILD_OPTIONS HaltPromptRun(const CTempDir& dir)
{
  CHILD_OPTIONS opt = SimOptions({}, dir.Path(), CHILD_INPUT::TERMINAL);
  opt.aEnv.push_back("SDL_VIDEODRIVER=no-such-driver");
  return opt;
}

// Graphics that cannot start (here a video driver that does not exist) make
// the program wait at "Press any key to halt:" with the terminal raw. However
// it is ended there, the terminal gets its mode back.
TEST(SignalTest, EndedAtTheHaltPromptTheTerminalGetsItsModeBack)
{
  struct CASE {
    const char* pszWhat;
    int nSignal;      // sent with kill, or 0
    const char* pszTyped;  // typed at the terminal instead
    int nEndSignal;   // the signal that ends the program
  };
  const CASE aCases[] = {
      {"SIGINT", SIGINT, nullptr, SIGINT},
      {"SIGTERM", SIGTERM, nullptr, SIGTERM},
      {"SIGHUP", SIGHUP, nullptr, SIGHUP},
      {"Ctrl+C", 0, "\x03", SIGINT},
  };
  for (const CASE& c : aCases) {
    SCOPED_TRACE(c.pszWhat);
    CTempDir dir;
    CChildProcess run(HaltPromptRun(dir));
    ASSERT_TRUE(run.WaitForOutput("Press any key to halt:")) << run.Out();
    // The program reads its key in raw mode meanwhile.
    ASSERT_TRUE(run.WaitForRawTerminal());
    if (c.nSignal != 0) {
      run.Signal(c.nSignal);
    } else {
      run.Type(c.pszTyped);
    }
    const int nStatus = run.WaitStatus();
    ASSERT_TRUE(WIFSIGNALED(nStatus)) << "status " << nStatus;
    EXPECT_EQ(WTERMSIG(nStatus), c.nEndSignal);
    EXPECT_EQ(run.Now().c_lflag & LOCAL_MODES, run.Before().c_lflag & LOCAL_MODES);
    EXPECT_EQ(run.Now().c_iflag & INPUT_MODES, run.Before().c_iflag & INPUT_MODES);
    EXPECT_TRUE(FilesIn(dir.Path()).empty());
  }
}

// A key at the prompt ends the program normally, the terminal as it was.
TEST(SignalTest, KeyAtTheHaltPromptEndsWithCode1AndTheTerminalAsItWas)
{
  CTempDir dir;
  CChildProcess run(HaltPromptRun(dir));
  ASSERT_TRUE(run.WaitForOutput("Press any key to halt:")) << run.Out();
  ASSERT_TRUE(run.WaitForRawTerminal());
  run.Type("x");
  const int nStatus = run.WaitStatus();
  ASSERT_TRUE(WIFEXITED(nStatus));
  EXPECT_EQ(WEXITSTATUS(nStatus), 1);
  EXPECT_EQ(run.Now().c_lflag & LOCAL_MODES, run.Before().c_lflag & LOCAL_MODES);
}

// Over the file-size limit the export fails as on a full disk: a message,
// exit code 2, no temporary file, instead of death by SIGXFSZ.
TEST(SignalTest, FileSizeLimitMakesTheExportFailWithAMessage)
{
  CTempDir dir;
  std::vector<RAW_SAMPLE> aSamples;
  for (int i = 0; i < 2000; ++i) aSamples.push_back({static_cast<WORD>(0x8000 | (i & 1)), 1000u * i});
  ASSERT_TRUE(MakeCapture(aSamples, 1000000)->save((dir.Path() / "CAPTURE.DAT").c_str()));
  const std::size_t nCaptureBytes = fs::file_size(dir.Path() / "CAPTURE.DAT");

  CHILD_OPTIONS opt = SimOptions({"-e", "CAPTURE"}, dir.Path(), CHILD_INPUT::TERMINAL);
  opt.nFileLimit = 4096;
  CChildProcess run(opt);
  const int nStatus = run.WaitStatus();
  ASSERT_TRUE(WIFEXITED(nStatus)) << "status " << nStatus;
  EXPECT_EQ(WEXITSTATUS(nStatus), 2);
  EXPECT_NE(run.Out().find("Cannot write CAPTURE.ASC: File too large"), std::string::npos) << run.Out();
  EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"CAPTURE.DAT"});
  EXPECT_EQ(fs::file_size(dir.Path() / "CAPTURE.DAT"), nCaptureBytes);
}

}  // namespace
