// The window module from outside: the export loads no window library at all,
// and a program without its module beside it refuses to open the window with
// a message that says what is missing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "capture/capturefile.h"
#include "tests/app/program_runner.h"
#include "tests/support/capture_builder.h"

namespace {

namespace fs = std::filesystem;
using apptest::CTempDir;
using apptest::ReadWholeFile;

struct PROGRAM_RUN {
  int nExit = -1;
  std::string strOut, strErr;
};

// Runs the command line in dir, stdin from /dev/null, without a display.
PROGRAM_RUN RunCommand(const fs::path& dir, const std::string& strCommand)
{
  const std::string strLine = "cd '" + dir.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " + strCommand +
                              " </dev/null >out.txt 2>err.txt";
  const int nStatus = std::system(strLine.c_str());
  PROGRAM_RUN run;
  run.nExit = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
  run.strOut = ReadWholeFile(dir / "out.txt");
  run.strErr = ReadWholeFile(dir / "err.txt");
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
      RunCommand(dir.Path(), "LD_DEBUG=files '" + std::string(SIGTRACE_BINARY_DIR) + "/sigtrace-sim' -e CAP.DAT");
  EXPECT_EQ(run.nExit, 0) << run.strErr;
  EXPECT_TRUE(fs::exists(dir.Path() / "CAP.ASC"));
  EXPECT_NE(run.strErr.find("libc.so"), std::string::npos) << "the loader's list is missing";
  for (const char* pszLibrary : {"sigtrace-sdl", "libSDL2", "libX11", "libasound"})
    EXPECT_EQ(run.strErr.find(pszLibrary), std::string::npos) << pszLibrary << " loaded by the export";
}

TEST(WindowModuleTest, WithoutTheModuleTheWindowRefusesAndSaysWhy)
{
  CTempDir dir;
  LoneProgram(dir);
  const PROGRAM_RUN run = RunCommand(dir.Path(), "SDL_VIDEODRIVER=offscreen ./sigtrace-sim");
  EXPECT_EQ(run.nExit, 1);
  EXPECT_NE(run.strOut.find("Graphics error: cannot open a window: sigtrace-sdl.so is missing beside the program"),
            std::string::npos)
      << run.strOut << run.strErr;
  // The export needs no window, module or not.
  ASSERT_TRUE(MakeCapture({{0x8000, 1000}, {0x8001, 2000}})->save((dir.Path() / "CAP.DAT").string().c_str()));
  EXPECT_EQ(RunCommand(dir.Path(), "./sigtrace-sim -e CAP.DAT").nExit, 0);
}

}  // namespace
