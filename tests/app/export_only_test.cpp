// Export-only mode from outside: sigtrace-sim -e converts a capture file into
// its text table, with the names derived from the command line's name, and
// fails with a message and exit code 2 when it cannot read or write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "capture/capturefile.h"
#include "tests/support/capture_builder.h"
#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;
using testsupport::CTempDir;
using testsupport::ReadWholeFile;
using testsupport::RUN_RESULT;
using testsupport::RunSigtraceSim;

// 1 tick = 1 us; lines 0 and 1 change; the last sample is a stop sample.
// Rows: 500/700 share one, 900 has its own, 499000 its own, the stop an empty one.
const char* const EXPECTED_ASC = "D0\tD1\r\n500\t700\r\n900\t\r\n\t499000\r\n\t\r\n";

void WriteCapture(const fs::path& path)
{
  struct POINT {
    DWORD dwTime;  // ticks
    WORD wLevels;  // bit b: level of line b
  };
  static const POINT s_aPoints[] = {{1000, 0}, {1500, 1}, {1700, 3}, {1900, 2}, {500000, 0}, {900000, 0}};
  auto pcf = std::make_unique<CCaptureFile>();
  pcf->m_wFormat = 1;
  pcf->m_w64Frequency = 1000000;
  pcf->m_nSamples = 0;
  for (const POINT& p : s_aPoints) {
    SAMPLE& s = pcf->m_aSamples[pcf->m_nSamples++];
    s.m_wRaw = static_cast<WORD>(p.wLevels ^ 0x8000);  // the port presents line 15 inverted
    s.m_ttTime = WORD48(p.dwTime, 0);
  }
  pcf->analyse();
  fs::create_directories(path.parent_path());
  std::string strReason;
  ASSERT_TRUE(pcf->save(path.string().c_str(), &strReason)) << strReason;
}

// Every .ASC file below dir, relative to it.
std::set<std::string> AscFilesBelow(const fs::path& dir)
{
  std::set<std::string> aNames;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
    const std::string strName = e.path().filename().string();  // ".ASC" has no extension to filesystem
    if (e.is_regular_file() && strName.size() >= 4 && strName.compare(strName.size() - 4, 4, ".ASC") == 0) {
      aNames.insert(fs::relative(e.path(), dir).generic_string());
    }
  }
  return aNames;
}

struct EXPORT_CASE {
  std::vector<std::string> aArgs;
  const char* pszCapture;  // where the capture file lies, relative to the working directory; null: none
  const char* pszAsc;      // the export expected, relative to the working directory; null: none
  std::string strErr;
  int nExit;
};

TEST(ExportOnlyTest, ReadsAndWritesTheNamesDerivedFromTheArgument)
{
  const EXPORT_CASE aCases[] = {
      {{"-e", "CAPTURE"}, "CAPTURE.DAT", "CAPTURE.ASC", "", 0},
      {{"CAPTURE", "-e"}, "CAPTURE.DAT", "CAPTURE.ASC", "", 0},
      {{"-eXYZ", "CAPTURE.DAT"}, "CAPTURE.DAT", "CAPTURE.ASC", "", 0},
      {{"-e", "CAPTURE.X"}, "CAPTURE.X", "CAPTURE.ASC", "", 0},
      {{"-e", "sub/CAPTURE"}, "sub/CAPTURE.DAT", "sub/CAPTURE.ASC", "", 0},
      // A '.' in a directory is no extension: the export lands beside its input.
      {{"-e", "../CAPTURE.DAT"}, "../CAPTURE.DAT", "../CAPTURE.ASC", "", 0},
      {{"-e", "./CAPTURE.DAT"}, "CAPTURE.DAT", "CAPTURE.ASC", "", 0},
      {{"-e", "v1.2/CAP.DAT"}, "v1.2/CAP.DAT", "v1.2/CAP.ASC", "", 0},
      {{"-e", "v1.2/CAP"}, "v1.2/CAP.DAT", "v1.2/CAP.ASC", "", 0},
      // Cut at the last '.': versions of one capture export to tables of their own.
      {{"-e", "A.B.C"}, "A.B.C", "A.B.ASC", "", 0},
      {{"-e", "cap.v1.dat"}, "cap.v1.dat", "cap.v1.ASC", "", 0},
      // A leading '.' starts no extension: read with .DAT added, written beside it.
      {{"-e", "sub/.hidden"}, "sub/.hidden.DAT", "sub/.hidden.ASC", "", 0},
      {{"-e", ".hidden.dat"}, ".hidden.dat", ".hidden.ASC", "", 0},
      // The file brings its own frequency.
      {{"-f1000", "-e", "CAPTURE"}, "CAPTURE.DAT", "CAPTURE.ASC", "setting frequency to 1000\n", 0},
      {{"-e", "MISSING"}, nullptr, nullptr, "Cannot read MISSING.DAT: No such file or directory\n", 2},
      {{"-e", "CAPTURE.X"}, "CAPTURE.X.DAT", nullptr, "Cannot read CAPTURE.X: No such file or directory\n", 2},
      {{"-e"}, nullptr, nullptr, "-e needs the name of the file to export\n", 1},
  };
  for (const EXPORT_CASE& c : aCases) {
    std::string strWhat;
    for (const std::string& str : c.aArgs) strWhat += str + " ";
    CTempDir dirRoot;
    const fs::path pathWork = dirRoot.Path() / "work";
    fs::create_directories(pathWork);
    if (c.pszCapture != nullptr) WriteCapture(pathWork / c.pszCapture);

    const RUN_RESULT r = RunSigtraceSim(c.aArgs, pathWork);
    EXPECT_EQ(r.strErr, c.strErr) << strWhat;
    EXPECT_EQ(r.nExit, c.nExit) << strWhat;
    EXPECT_EQ(r.strOut, "") << strWhat;
    std::set<std::string> aExpected;
    if (c.pszAsc != nullptr) {
      aExpected.insert((fs::path("work") / c.pszAsc).lexically_normal().generic_string());
      EXPECT_EQ(ReadWholeFile(pathWork / c.pszAsc), EXPECTED_ASC) << strWhat;
    }
    EXPECT_EQ(AscFilesBelow(dirRoot.Path()), aExpected) << strWhat;
  }
}

TEST(ExportOnlyTest, UnreadableFileOrUnwritableExportIsAFailure)
{
  // A capture file cut short in its header.
  {
    CTempDir dir;
    std::ofstream(dir.Path() / "SHORT.DAT", std::ios::binary) << "ab";
    const RUN_RESULT r = RunSigtraceSim({"-e", "SHORT"}, dir.Path());
    EXPECT_EQ(r.strErr, "Cannot read SHORT.DAT: file is incomplete\n");
    EXPECT_EQ(r.nExit, 2);
    EXPECT_TRUE(AscFilesBelow(dir.Path()).empty());
  }
  // The export's name is taken by a directory.
  {
    CTempDir dir;
    WriteCapture(dir.Path() / "CAPTURE.DAT");
    fs::create_directory(dir.Path() / "CAPTURE.ASC");
    const RUN_RESULT r = RunSigtraceSim({"-e", "CAPTURE"}, dir.Path());
    EXPECT_EQ(r.strErr.rfind("Cannot write CAPTURE.ASC: ", 0), 0u) << r.strErr;
    EXPECT_EQ(r.strErr.back(), '\n');
    EXPECT_EQ(r.nExit, 2);
    EXPECT_TRUE(fs::is_directory(dir.Path() / "CAPTURE.ASC"));
  }
}

// A capture in which no line changes has nothing to show, table or dump or
// picture: the three conversions refuse it alike, with exit code 2, and write
// nothing.
TEST(ExportOnlyTest, ACaptureWithoutLineChangesIsRefusedByEveryConversion)
{
  struct CASE {
    const char* pszOption;
    const char* pszMessage;
  };
  const CASE aCases[] = {
      {"-e", "Cannot read STILL.DAT: no line changes in it\n"},
      {"-v", "Cannot read STILL.DAT: no line changes in it\n"},
      {"-p", "Cannot open STILL.DAT: no line changes in it\n"},
  };
  for (const CASE& c : aCases) {
    CTempDir dir;
    ASSERT_TRUE(MakeCapture({{0x8000, 1000}, {0x8000, 2000}})->save((dir.Path() / "STILL.DAT").string().c_str()));
    const RUN_RESULT r = RunSigtraceSim({c.pszOption, "STILL.DAT"}, dir.Path());
    EXPECT_EQ(r.strErr, c.pszMessage) << c.pszOption;
    EXPECT_EQ(r.nExit, 2) << c.pszOption;
    EXPECT_EQ(r.strOut, "") << c.pszOption;
    std::vector<std::string> astrFiles;
    for (const fs::directory_entry& e : fs::directory_iterator(dir.Path())) astrFiles.push_back(e.path().filename().string());
    EXPECT_EQ(astrFiles, std::vector<std::string>{"STILL.DAT"}) << c.pszOption;
  }
}

// A capture file whose times go back (not the counter's wrap: a time before
// the one before it, counted from sample 0) is noted where it is read, and
// every writer of times refuses it alike, naming the sample; nothing is written.
TEST(ExportOnlyTest, TimesThatGoBackAreNotedAndRefusedByEveryWriter)
{
  CTempDir dir;
  // The third sample is 100 ticks before the second; the wrap after the first is none.
  const auto pcf = MakeCapture({{0x8000, 0xFFFFFFFFFF00}, {0x8001, 0x10}, {0x8000, 0x08}, {0x8001, 0x20}}, 1000000);
  ASSERT_NE(pcf, nullptr);
  ASSERT_TRUE(pcf->save((dir.Path() / "BACK.DAT").c_str()));
  const std::string strNote = "BACK.DAT: sample 2's time is before the one before it: the exports refuse it\n";
  const struct {
    std::vector<std::string> aArgs;
    const char* pszWritten;
  } aCases[] = {
      {{"-e", "BACK.DAT"}, "BACK.ASC"},
      {{"-v", "BACK.DAT"}, "BACK.VCD"},
      {{"-OBACK.sr", "BACK.DAT"}, "BACK.sr"},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszWritten);
    const RUN_RESULT r = RunSigtraceSim(c.aArgs, dir.Path());
    EXPECT_EQ(r.strErr, strNote + "Cannot write " + c.pszWritten + ": sample 2's time is before the one before it\n");
    EXPECT_EQ(r.nExit, 2);
    EXPECT_FALSE(fs::exists(dir.Path() / c.pszWritten));
  }
  // Shown, it is told where its times go back.
  const auto pcfShown = MakeCapture({{0x8000, 100}, {0x8001, 200}, {0x8000, 150}, {0x8001, 300}}, 1000000);
  ASSERT_TRUE(pcfShown->save((dir.Path() / "SHOWN.DAT").c_str()));
  const RUN_RESULT rPicture = RunSigtraceSim({"-p", "SHOWN.DAT"}, dir.Path());
  EXPECT_EQ(rPicture.strErr, "SHOWN.DAT: sample 2's time is before the one before it: the exports refuse it\n");
  EXPECT_EQ(rPicture.nExit, 0);
  const RUN_RESULT rDecoded = RunSigtraceSim({"-Puart:rx=D0:baudrate=9600", "-a", "BACK.DAT"}, dir.Path());
  EXPECT_EQ(rDecoded.strErr, "Cannot decode BACK.DAT: sample 2's time is before the one before it\n");
  EXPECT_EQ(rDecoded.nExit, 2);
  EXPECT_EQ(rDecoded.strOut, "");
  // The counter's wrap alone is no time that goes back.
  const auto pcfWrap = MakeCapture({{0x8000, 0xFFFFFFFFFF00}, {0x8001, 0x10}, {0x8000, 0x20}}, 1000000);
  ASSERT_TRUE(pcfWrap->save((dir.Path() / "WRAP.DAT").c_str()));
  for (const char* pszOption : {"-e", "-v", "-OWRAP.sr"}) {
    const RUN_RESULT r = RunSigtraceSim({pszOption, "WRAP.DAT"}, dir.Path());
    EXPECT_EQ(r.nExit, 0) << pszOption << r.strErr;
    EXPECT_EQ(r.strErr.find("before"), std::string::npos) << r.strErr;
  }
}

}  // namespace
