// The window's program started where there is no display: one line says so
// and what works without one, nothing of SDL reaches the terminal, and the
// program ends at once instead of holding the terminal for a key.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <string>
#include <vector>

#include "capture/capturefile.h"
#include "tests/support/capture_builder.h"
#include "tests/support/child_process.h"

namespace {

using testsupport::CChildProcess;
using testsupport::CHILD_INPUT;
using testsupport::CHILD_OPTIONS;
using testsupport::CTempDir;
using testsupport::SimOptions;

TEST(NoDisplayTest, OneLineSaysSoAndTheProgramEndsWithoutAKey)
{
  struct CASE {
    std::vector<std::string> aEnv;  // besides our environment without a display
    const char* pszLine;
  };
  const char* const REST = "; -p draws a picture and -c records without one\r\n";
  const CASE aCases[] = {
      {{}, "no display (DISPLAY is not set)"},
      {{"DISPLAY="}, "no display (DISPLAY is not set)"},
      // A display named but not there: its X server refuses the connection.
      {{"DISPLAY=:987"}, "no display (DISPLAY=:987 refused it)"},
      {{"WAYLAND_DISPLAY=no-such-socket", "XDG_RUNTIME_DIR=/nonexistent"},
       "no display (WAYLAND_DISPLAY=no-such-socket refused it)"},
  };
  CTempDir dir;
  ASSERT_TRUE(MakeCapture({{0x8000, 1000}, {0x8001, 2000}})->save((dir.Path() / "CAP.DAT").string().c_str()));
  for (const CASE& c : aCases) {
    SCOPED_TRACE(c.pszLine);
    // On a terminal: a key prompt would hold the program there.
    CHILD_OPTIONS opt = SimOptions({"CAP.DAT"}, dir.Path(), CHILD_INPUT::TERMINAL);
    opt.aEnv = c.aEnv;
    CChildProcess run(opt);
    const int nStatus = run.WaitStatus();
    ASSERT_TRUE(WIFEXITED(nStatus)) << "status " << nStatus;
    EXPECT_EQ(WEXITSTATUS(nStatus), 1);
    EXPECT_EQ(run.Out(), std::string("Graphics error: ") + c.pszLine + REST);
  }
}

}  // namespace
