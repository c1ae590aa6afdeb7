// -p from outside: sigtrace-sim draws a capture's first screen into a PNG
// without a display, named after the capture, or says why it could not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gfx/graphics.h"
#include "graph/graph.h"
#include "tests/support/child_process.h"
#include "tests/support/capture_builder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::CTempDir;
using testsupport::ReadWholeFile;
using testsupport::RUN_RESULT;
using testsupport::RunSigtraceSim;

// The capture names below may hold a directory (sub/CAP.X.DAT), so it is made first. ASSERT_TRUE
// is allowed here because the function returns void; when it fails it ends this helper, not the
// test that called it.
void WriteCapture(const fs::path& path, const std::vector<RAW_SAMPLE>& aSamples)
{
  fs::create_directories(path.parent_path());
  std::string strReason;
  ASSERT_TRUE(MakeCapture(aSamples)->save(path.string().c_str(), &strReason)) << strReason;
}

// Lines 0 and 3 change.
const std::vector<RAW_SAMPLE> TWO_LINES = {{0x8000, 5000}, {0x8001, 9000}, {0x8009, 20000}, {0x8008, 40000}};

// The screen the window shows first for the capture, as a PNG, drawn here.
std::string FirstScreen(const fs::path& pathCapture)
{
  // The reference lies beside the capture under a name that none of the expected pictures has, and
  // is removed once its bytes are read.
  const fs::path pathPicture = pathCapture.parent_path() / "reference.png";
  {
    // The order counts: GfxSavePng is given only a path, so it writes what has been drawn by then,
    // and Redraw must come before it.
    CGraph g;
    EXPECT_TRUE(g.OpenFile(pathCapture.string().c_str())) << g.GetFailure();
    g.PrepareMenu();
    g.Redraw();
    // EXPECT instead of ASSERT, as in the opening above: ASSERT cannot be used in a function that
    // returns a string.
    EXPECT_TRUE(GfxSavePng(pathPicture.string().c_str()));
  }
  const std::string str = ReadWholeFile(pathPicture);
  fs::remove(pathPicture);
  return str;
}

TEST(PictureOnlyTest, DrawsTheFirstScreenUnderTheStemOfTheName)
{
  struct CASE {
    std::vector<std::string> aArgs;
    const char* pszCapture;  // where the capture lies
    const char* pszPicture;  // where the picture is expected
  };
  // Only a '.' in the last part of the path may start the extension. In v1.2/CAP the last '.'
  // belongs to the directory; a cut there would give v1.PNG instead of v1.2/CAP.PNG.
  const CASE aCases[] = {
      {{"-p", "CAPTURE.DAT"}, "CAPTURE.DAT", "CAPTURE.PNG"},
      {{"CAPTURE", "-p"}, "CAPTURE", "CAPTURE.PNG"},  // opened exactly as named
      {{"-pXYZ", "sub/CAP.X.DAT"}, "sub/CAP.X.DAT", "sub/CAP.X.PNG"},  // cut at the last '.'
      {{"-p", "v1.2/CAP"}, "v1.2/CAP", "v1.2/CAP.PNG"},
      {{"-p", "sub/.hidden"}, "sub/.hidden", "sub/.hidden.PNG"},  // a leading '.' starts no extension
  };
  for (const CASE& c : aCases) {
    // A new directory for each case: the first two expect the same CAPTURE.PNG, and a picture left
    // by the first would hide that the second drew none.
    CTempDir dir;
    WriteCapture(dir.Path() / c.pszCapture, TWO_LINES);
    const RUN_RESULT r = RunSigtraceSim(c.aArgs, dir.Path());
    EXPECT_EQ(r.nExit, 0) << c.pszCapture;
    EXPECT_EQ(r.strErr, "") << c.pszCapture;
    EXPECT_EQ(r.strOut, "") << c.pszCapture;
    EXPECT_EQ(r.strTrace, "") << "no port is touched";
    ASSERT_TRUE(fs::exists(dir.Path() / c.pszPicture)) << c.pszPicture;
    // Compared inside EXPECT_TRUE, so that a mismatch prints the picture's name and not the bytes
    // of two PNG files.
    EXPECT_TRUE(ReadWholeFile(dir.Path() / c.pszPicture) == FirstScreen(dir.Path() / c.pszCapture)) << c.pszPicture;
  }
}

TEST(PictureOnlyTest, ACaptureThatCannotBeShownOrAPictureThatCannotBeWrittenIsAFailure)
{
  struct CASE {
    std::vector<std::string> aArgs;
    std::vector<RAW_SAMPLE> aSamples;  // the capture CAPTURE.DAT; empty: none
    bool bPictureIsADirectory;         // CAPTURE.PNG is taken by a directory
    std::string strErr;
  };
  // The second case has CAPTURE.DAT on disk and still fails, as -p adds no extension to the name
  // it reads. In the third both samples hold 0x8000, so no line differs between them.
  const CASE aCases[] = {
      {{"-p", "MISSING.DAT"}, {}, false, "Cannot open MISSING.DAT: No such file or directory\n"},
      {{"-p", "CAPTURE"}, TWO_LINES, false, "Cannot open CAPTURE: No such file or directory\n"},
      {{"-p", "CAPTURE.DAT"}, {{0x8000, 1}, {0x8000, 2}}, false, "Cannot open CAPTURE.DAT: no line changes in it\n"},
      {{"-p", "CAPTURE.DAT"}, TWO_LINES, true, "Cannot write CAPTURE.PNG: Is a directory\n"},
  };
  for (const CASE& c : aCases) {
    CTempDir dir;
    if (!c.aSamples.empty()) WriteCapture(dir.Path() / "CAPTURE.DAT", c.aSamples);
    if (c.bPictureIsADirectory) fs::create_directory(dir.Path() / "CAPTURE.PNG");
    const RUN_RESULT r = RunSigtraceSim(c.aArgs, dir.Path());
    EXPECT_EQ(r.strErr, c.strErr);
    EXPECT_EQ(r.nExit, 2) << c.strErr;
    // Both checks are needed: a regular file left behind by a failed run would pass this one, and
    // only the next would notice it.
    EXPECT_EQ(fs::is_directory(dir.Path() / "CAPTURE.PNG"), c.bPictureIsADirectory) << c.strErr;
    EXPECT_EQ(fs::exists(dir.Path() / "CAPTURE.PNG"), c.bPictureIsADirectory) << c.strErr;
  }
}

TEST(PictureOnlyTest, AValueChangeDumpIsDrawnAsTheWindowShowsIt)
{
  CTempDir dir;
  // CLK is high from 100 to 250 ns, and EN falls at 250 ns. The closing #400 changes nothing and
  // only carries the time on past the last edge.
  std::ofstream(dir.Path() / "trace.vcd") << "$timescale 1 ns $end\n$scope module top $end\n"
                                             "$var wire 1 ! CLK $end\n$var wire 1 # EN $end\n$upscope $end\n"
                                             "$enddefinitions $end\n#0\n$dumpvars\n0!\n1#\n$end\n"
                                             "#100\n1!\n#250\n0!\n0#\n#400\n";
  const RUN_RESULT r = RunSigtraceSim({"-p", "trace.vcd"}, dir.Path());
  EXPECT_EQ(r.strErr, "");
  EXPECT_EQ(r.nExit, 0);
  EXPECT_TRUE(ReadWholeFile(dir.Path() / "trace.PNG") == FirstScreen(dir.Path() / "trace.vcd"));
}

// One-bit variables that never change are what the dump holds: drawn as
// flat lines, as the window shows them.
TEST(PictureOnlyTest, ADumpWhoseLinesStandStillIsDrawnWithFlatLines)
{
  CTempDir dir;
  // Both values are set at #0 and never again; #50000 at 1 ps puts the last time at 50 ns. Unlike
  // the capture without changes above, which is refused, this must give a picture.
  std::ofstream(dir.Path() / "still.vcd") << "$timescale 1ps $end\n$scope module top $end\n$var wire 1 ! one $end\n"
                                             "$var wire 1 \" zero $end\n$upscope $end\n$enddefinitions $end\n"
                                             "#0\n$dumpvars\n0\"\n1!\n$end\n#50000\n";
  const RUN_RESULT r = RunSigtraceSim({"-p", "still.vcd"}, dir.Path());
  EXPECT_EQ(r.strErr, "");
  EXPECT_EQ(r.nExit, 0);
  EXPECT_TRUE(ReadWholeFile(dir.Path() / "still.PNG") == FirstScreen(dir.Path() / "still.vcd"));
}

TEST(PictureOnlyTest, ACaptureNamedLikeItsPictureIsNotDrawnOver)
{
  CTempDir dir;
  // The stem of CAPTURE.PNG with .PNG added is the same name again, so the picture would land on
  // its own source.
  WriteCapture(dir.Path() / "CAPTURE.PNG", TWO_LINES);
  // Kept from before the run, to show afterwards that the refusal left every byte in place.
  const std::string strCapture = ReadWholeFile(dir.Path() / "CAPTURE.PNG");
  const RUN_RESULT r = RunSigtraceSim({"-p", "CAPTURE.PNG"}, dir.Path());
  EXPECT_EQ(r.strErr, "Cannot write CAPTURE.PNG: it is the file being read\n");
  EXPECT_EQ(r.nExit, 2);
  EXPECT_TRUE(ReadWholeFile(dir.Path() / "CAPTURE.PNG") == strCapture);
}

}  // namespace
