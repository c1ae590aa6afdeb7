// The window module from outside: the export loads no window library at all,
// and a program without its module beside it refuses to open the window with
// a message that says what is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "capture/capturefile.h"
#include "tests/support/child_process.h"
#include "tests/support/capture_builder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::CChildProcess;
using testsupport::CHILD_OPTIONS;
using testsupport::CTempDir;

struct PROGRAM_RUN {
  int nExit = -1;
  std::string strOut, strErr;
};

// Runs aArgv in dir with aEnv besides our environment, stdin from /dev/null,
// without a display.
PROGRAM_RUN RunProgram(const fs::path& dir, const std::vector<std::string>& aArgv,
                       const std::vector<std::string>& aEnv = {})
{
  CHILD_OPTIONS opt;
  opt.aArgv = aArgv;
  opt.pathWork = dir;
  opt.aEnv = aEnv;
  CChildProcess child(opt);
  PROGRAM_RUN run;
  run.nExit = child.Wait();
  run.strOut = child.Out();
  run.strErr = child.Err();
  return run;
}

// A copy of sigtrace-sim alone in a directory of its own.
fs::path LoneProgram(const CTempDir& dir)
{
  const fs::path path = dir.Path() / "sigtrace-sim";
  fs::copy_file(fs::path(SIGTRACE_BINARY_DIR) / "sigtrace-sim", path);
  return path;
}

TEST(WindowModuleTest, TheExportLoadsNoWindowLibrary)
{
  CTempDir dir;
  ASSERT_TRUE(MakeCapture({{0x8000, 1000}, {0x8001, 2000}})->save((dir.Path() / "CAP.DAT").string().c_str()));
  // The dynamic loader lists every object it loads.
  const PROGRAM_RUN run =
      RunProgram(dir.Path(), {testsupport::BuiltProgram("sigtrace-sim"), "-e", "CAP.DAT"}, {"LD_DEBUG=files"});
  EXPECT_EQ(run.nExit, 0) << run.strErr;
  EXPECT_TRUE(fs::exists(dir.Path() / "CAP.ASC"));
  EXPECT_NE(run.strErr.find("libc.so"), std::string::npos) << "the loader's list is missing";
  for (const char* pszLibrary : {"sigtrace-sdl", "libSDL2", "libX11", "libasound"})
    EXPECT_EQ(run.strErr.find(pszLibrary), std::string::npos) << pszLibrary << " loaded by the export";
}

TEST(WindowModuleTest, WithoutTheModuleTheWindowRefusesAndSaysWhy)
{
  CTempDir dir;
  const std::string strLone = LoneProgram(dir).string();
  const PROGRAM_RUN run = RunProgram(dir.Path(), {strLone}, {"SDL_VIDEODRIVER=offscreen"});
  EXPECT_EQ(run.nExit, 1);
  EXPECT_NE(run.strOut.find("Graphics error: cannot open a window: sigtrace-sdl.so is missing beside the program"),
            std::string::npos)
      << run.strOut << run.strErr;
  // The export needs no window, module or not.
  ASSERT_TRUE(MakeCapture({{0x8000, 1000}, {0x8001, 2000}})->save((dir.Path() / "CAP.DAT").string().c_str()));
  EXPECT_EQ(RunProgram(dir.Path(), {strLone, "-e", "CAP.DAT"}).nExit, 0);
}

}  // namespace
