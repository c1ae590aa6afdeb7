// sigtrace-sim -v from outside: the dump lands beside the input under the
// input's stem, -e and -v read dumps as well as capture files, refusals end
// with a message and exit code 2, and sigrok's UART decoder reads the text the
// demo capture's TXD line sends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "capture/capturefile.h"
#include "tests/support/child_process.h"
#include "tests/support/capture_builder.h"
#include "tests/support/peers.h"

namespace {

namespace fs = std::filesystem;
using testsupport::CTempDir;
using testsupport::ReadWholeFile;
using testsupport::RUN_RESULT;
using testsupport::RunSigtraceSim;

// Lines 0 and 1 at 1 MHz: changes at 500 us and 700 us, the last sample at 900 us.
void WriteCapture(const fs::path& path)
{
  auto pcf = MakeCapture({{0x8000, 1000}, {0x8001, 1500}, {0x8003, 1700}, {0x8003, 1900}}, 1000000);
  fs::create_directories(path.parent_path());
  std::string strReason;
  ASSERT_TRUE(pcf->save(path.string().c_str(), &strReason)) << strReason;
}

// What a dump of the capture above holds after its $version line.
const char* const EXPECTED_BODY =
    "$timescale 1 ns $end\n"
    "$scope module sigtrace $end\n"
    "$var wire 1 ! D0 $end\n"
    "$var wire 1 \" D1 $end\n"
    "$upscope $end\n"
    "$enddefinitions $end\n"
    "#0\n$dumpvars\n0!\n0\"\n$end\n"
    "#500000\n1!\n"
    "#700000\n1\"\n"
    "#900000\n";

std::string Body(const std::string& strVcd)
{
  const std::size_t n = strVcd.find("$timescale");
  return n == std::string::npos ? strVcd : strVcd.substr(n);
}

// A dump of another tool: one line "a" going high at 5 us.
const char* const THEIR_VCD =
    "$timescale 1 us $end\n$scope module top $end\n$var reg 1 % a $end\n$upscope $end\n"
    "$enddefinitions $end\n#0\n0%\n#5\n1%\n#8\n";

std::vector<std::string> FilesBelow(const fs::path& dir)
{
  std::vector<std::string> astr;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) astr.push_back(fs::relative(e.path(), dir).generic_string());
  std::sort(astr.begin(), astr.end());
  return astr;
}

}  // namespace

TEST(VcdExportTest, WritesTheDumpUnderTheInputsStem)
{
  struct CASE {
    std::vector<std::string> aArgs;
    const char* pszCapture;  // where the capture file lies
    const char* pszVcd;      // the dump expected
  };
  const CASE aCases[] = {
      {{"-v", "CAPTURE"}, "CAPTURE.DAT", "CAPTURE.VCD"},
      {{"CAPTURE.DAT", "-v"}, "CAPTURE.DAT", "CAPTURE.VCD"},
      {{"-v", "CAPTURE.X.Y"}, "CAPTURE.X.Y", "CAPTURE.X.VCD"},  // cut at the last '.'
      {{"-v", "sub/.hidden"}, "sub/.hidden.DAT", "sub/.hidden.VCD"},  // a leading '.' starts no extension
      {{"-v", "sub/v1.2/CAP"}, "sub/v1.2/CAP.DAT", "sub/v1.2/CAP.VCD"},
      {{"-f1000", "-v", "CAPTURE"}, "CAPTURE.DAT", "CAPTURE.VCD"},  // the file brings its own frequency
  };
  for (const CASE& c : aCases) {
    std::string strWhat;
    for (const std::string& str : c.aArgs) strWhat += str + " ";
    CTempDir dir;
    WriteCapture(dir.Path() / c.pszCapture);
    const RUN_RESULT r = RunSigtraceSim(c.aArgs, dir.Path());
    EXPECT_EQ(r.nExit, 0) << strWhat << r.strErr;
    EXPECT_EQ(r.strOut, "") << strWhat;
    const std::string strVcd = ReadWholeFile(dir.Path() / c.pszVcd);
    EXPECT_EQ(strVcd.rfind("$date ", 0), 0u) << strWhat;
    EXPECT_NE(strVcd.find("\n$version SIGTRACE "), std::string::npos) << strWhat;
    EXPECT_EQ(Body(strVcd), EXPECTED_BODY) << strWhat;
    std::vector<std::string> astrExpected = {c.pszCapture, c.pszVcd};
    std::sort(astrExpected.begin(), astrExpected.end());
    EXPECT_EQ(FilesBelow(dir.Path()), astrExpected) << strWhat;
  }
}

TEST(VcdExportTest, ExportsReadDumpsWhateverTheirName)
{
  CTempDir dir;
  std::ofstream(dir.Path() / "theirs.vcd") << THEIR_VCD;
  fs::copy_file(dir.Path() / "theirs.vcd", dir.Path() / "OTHER.DAT");
  RUN_RESULT r = RunSigtraceSim({"-e", "OTHER"}, dir.Path());
  EXPECT_EQ(r.nExit, 0) << r.strErr;
  EXPECT_EQ(ReadWholeFile(dir.Path() / "OTHER.ASC"), "a\r\n5\r\n");

  r = RunSigtraceSim({"-v", "theirs.vcd"}, dir.Path());
  EXPECT_EQ(r.nExit, 0) << r.strErr;
  EXPECT_EQ(Body(ReadWholeFile(dir.Path() / "theirs.VCD")),
            "$timescale 1 ns $end\n$scope module sigtrace $end\n$var wire 1 ! a $end\n$upscope $end\n"
            "$enddefinitions $end\n#0\n$dumpvars\n0!\n$end\n#5000\n1!\n#8000\n");
}

// A dump in picoseconds keeps them: -v writes it again in 1 ps, -e its table
// in microseconds as always, and neither says that anything was merged.
TEST(VcdExportTest, APicosecondDumpKeepsItsPicoseconds)
{
  CTempDir dir;
  std::ofstream(dir.Path() / "ps.vcd") << "$timescale 1ps $end\n$var wire 1 ! a $end\n$var wire 1 \" b $end\n"
                                          "$enddefinitions $end\n#0 0! 0\"\n#1500 1!\n#1501 1\"\n#2500000 0!\n#2600000\n";
  RUN_RESULT r = RunSigtraceSim({"-v", "ps.vcd"}, dir.Path());
  EXPECT_EQ(r.nExit, 0) << r.strErr;
  EXPECT_EQ(r.strErr, "");
  EXPECT_EQ(Body(ReadWholeFile(dir.Path() / "ps.VCD")),
            "$timescale 1 ps $end\n$scope module sigtrace $end\n$var wire 1 ! a $end\n$var wire 1 \" b $end\n$upscope $end\n"
            "$enddefinitions $end\n#0\n$dumpvars\n0!\n0\"\n$end\n#1500\n1!\n#1501\n1\"\n#2500000\n0!\n#2600000\n");
  r = RunSigtraceSim({"-e", "ps.vcd"}, dir.Path());
  EXPECT_EQ(r.nExit, 0) << r.strErr;
  EXPECT_EQ(r.strErr, "ps.vcd: 1 change falls into the microsecond of the change before: -uns writes them apart\n");
  EXPECT_EQ(ReadWholeFile(dir.Path() / "ps.ASC"), "a\tb\r\n0\t0\r\n2\t\r\n");
  // -u writes the table in a finer unit; where that parts every change, nothing is said.
  r = RunSigtraceSim({"-uns", "-e", "ps.vcd"}, dir.Path());
  EXPECT_EQ(r.strErr, "ps.vcd: 1 change falls into the nanosecond of the change before: -ups writes them apart\n");
  EXPECT_EQ(ReadWholeFile(dir.Path() / "ps.ASC"), "a\tb\r\n1\t1\r\n2500\t\r\n");
  r = RunSigtraceSim({"-ups", "-e", "ps.vcd"}, dir.Path());
  EXPECT_EQ(r.nExit, 0) << r.strErr;
  EXPECT_EQ(r.strErr, "");
  EXPECT_EQ(ReadWholeFile(dir.Path() / "ps.ASC"), "a\tb\r\n1500\t1501\r\n2500000\t\r\n");
  r = RunSigtraceSim({"-ums", "-e", "ps.vcd"}, dir.Path());
  EXPECT_EQ(ReadWholeFile(dir.Path() / "ps.ASC"), "a\tb\r\n0\t0\r\n0\t\r\n");
}

// A dump's unknown levels: -v writes them back, -e and a .DAT keep them low
// and say so.
TEST(VcdExportTest, UnknownLevelsAreWrittenBackByDashVAndToldWhereDropped)
{
  CTempDir dir;
  std::ofstream(dir.Path() / "x.vcd") << "$timescale 1 us $end\n$var wire 1 ! a $end\n$var wire 1 \" b $end\n"
                                         "$enddefinitions $end\n#0 x! z\"\n#10 1! 0\"\n#20 x!\n#30\n";
  RUN_RESULT r = RunSigtraceSim({"-v", "x.vcd"}, dir.Path());
  EXPECT_EQ(r.nExit, 0) << r.strErr;
  EXPECT_EQ(r.strErr, "");
  EXPECT_EQ(Body(ReadWholeFile(dir.Path() / "x.VCD")),
            "$timescale 1 ns $end\n$scope module sigtrace $end\n$var wire 1 ! a $end\n$var wire 1 \" b $end\n$upscope $end\n"
            "$enddefinitions $end\n#0\n$dumpvars\nx!\nz\"\n$end\n#10000\n1!\n0\"\n#20000\nx!\n#30000\n");
  r = RunSigtraceSim({"-e", "x.vcd"}, dir.Path());
  EXPECT_EQ(r.nExit, 0) << r.strErr;
  EXPECT_EQ(r.strErr, "x.vcd: unknown levels (x, z) are written as 0 in x.ASC\n");
  EXPECT_EQ(ReadWholeFile(dir.Path() / "x.ASC"), "a\tb\r\n10\t\r\n20\t\r\n");
  r = RunSigtraceSim({"-Ox.DAT", "x.vcd"}, dir.Path());
  EXPECT_EQ(r.strErr, "x.vcd: unknown levels (x, z) are written as 0 in x.DAT\n");
  r = RunSigtraceSim({"-Ox.LDAT", "x.vcd"}, dir.Path());
  EXPECT_EQ(r.strErr, "") << "a large capture file keeps them";
}

// Another tool's dump with more than lines can show, a vector and a span
// beyond 2^48 of its 100 ps unit: -e, -v and -p tell on the error stream what
// they left out and rounded, and -s chooses the lines.
TEST(VcdExportTest, NotesGoToTheErrorStreamAndDashSChoosesTheLines)
{
  std::string strWide = "$timescale 100 ps $end\n$scope module top $end\n$var wire 4 ~ bus $end\n";
  for (int k = 0; k < 18; ++k) strWide += "$var wire 1 " + std::string(1, static_cast<char>('A' + k)) + " s" + std::to_string(k) + " $end\n";
  strWide += "$upscope $end\n$enddefinitions $end\n#0\n";
  for (int k = 0; k < 18; ++k) strWide.append(1, '0').append(1, static_cast<char>('A' + k)).append(1, '\n');
  strWide += "#25\n";
  for (int k = 0; k < 18; ++k) strWide.append(1, '1').append(1, static_cast<char>('A' + k)).append(1, '\n');
  strWide += "#40\nb11 ~\n#281474976710656\n";
  const std::string strNotes =
      "wide.vcd: skipped 1 vector\n"
      "wide.vcd: 18 one-bit variables change; at most 16 can be shown: choose with -s; 2 left out\n"
      "wide.vcd: 100 ps times rounded to 1 ns for a span of 28147.497 s: no change merged\n";
  for (const char* pszJob : {"-e", "-v", "-p"}) {
    CTempDir dir;
    std::ofstream(dir.Path() / "wide.vcd") << strWide;
    const RUN_RESULT r = RunSigtraceSim({pszJob, "wide.vcd"}, dir.Path());
    EXPECT_EQ(r.nExit, 0) << pszJob << r.strErr;
    EXPECT_EQ(r.strErr, strNotes) << pszJob;
  }
  CTempDir dir;
  std::ofstream(dir.Path() / "wide.vcd") << strWide;
  const RUN_RESULT r = RunSigtraceSim({"-e", "-ss1*", "-stop.s3,bus", "wide.vcd"}, dir.Path());
  EXPECT_EQ(r.nExit, 0) << r.strErr;
  EXPECT_EQ(r.strErr, "wide.vcd: 100 ps times rounded to 1 ns for a span of 28147.497 s: no change merged\n"
                      "wide.vcd: 1 change falls into the microsecond of the change before: -uns writes them apart\n");
  EXPECT_EQ(ReadWholeFile(dir.Path() / "wide.ASC"),
            "bus[0]\tbus[1]\ts1\ts3\ts10\ts11\ts12\ts13\ts14\ts15\ts16\ts17\r\n"
            "0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\r\n"
            "\t\t\t\t\t\t\t\t\t\t\t\r\n");  // the closing time's sample, hours later
}

// -O names the output of -e, -v, -p and -a (their input's folder may be
// read-only), -O- writes the text to standard output; what the input's
// folder holds stays as it was.
TEST(VcdExportTest, DashONamesTheOutputAndDashODashWritesToStandardOutput)
{
  const struct {
    std::vector<std::string> aArgs;
    const char* pszOutput;  // the file expected under out/, null: standard output
    const char* pszBegins;  // what it begins with
  } aCases[] = {
      {{"-e", "-Oout/table.txt", "in/CAPTURE"}, "table.txt", "D0\tD1\r\n"},
      {{"-e", "-O-", "in/CAPTURE"}, nullptr, "D0\tD1\r\n"},
      {{"-e", "-O", "-", "in/CAPTURE"}, nullptr, "D0\tD1\r\n"},
      {{"-v", "-Oout/dump", "in/CAPTURE"}, "dump", "$date "},
      {{"-v", "-O-", "in/CAPTURE"}, nullptr, "$date "},
      {{"-p", "-Oout/pic.png", "in/CAPTURE.DAT"}, "pic.png", "\x89PNG"},
      {{"-a", "-Puart:rx=0:baudrate=9600", "-Oout/ann.txt", "in/CAPTURE"}, "ann.txt", ""},
      {{"-O-", "in/CAPTURE.DAT"}, nullptr, "D0\tD1\r\n"},  // alone: converts, the table for a name without extension
  };
  for (const auto& c : aCases) {
    CTempDir dir;
    WriteCapture(dir.Path() / "in" / "CAPTURE.DAT");
    fs::create_directory(dir.Path() / "out");
    const RUN_RESULT r = RunSigtraceSim(c.aArgs, dir.Path());
    EXPECT_EQ(r.nExit, 0) << c.aArgs[1] << ": " << r.strErr;
    EXPECT_EQ(FilesBelow(dir.Path() / "in"), std::vector<std::string>{"CAPTURE.DAT"}) << c.aArgs[1];
    const std::string strWritten = c.pszOutput != nullptr ? ReadWholeFile(dir.Path() / "out" / c.pszOutput) : r.strOut;
    EXPECT_EQ(strWritten.rfind(c.pszBegins, 0), 0u) << c.aArgs[1] << ": " << strWritten.substr(0, 40);
    if (c.pszOutput != nullptr) {
      EXPECT_EQ(r.strOut, "") << c.aArgs[1];
    }
  }
  // No picture to standard output; a recording names its own file.
  const struct {
    std::vector<std::string> aArgs;
    const char* pszErr;
  } aRefused[] = {
      {{"-p", "-O-", "CAPTURE.DAT"}, "-p writes its picture into a file, not to standard output: give -O<name>.PNG\n"},
      {{"-c", "-Oother", "REC"}, "-c and -O cannot be combined: -c records into the file it names\n"},
  };
  for (const auto& c : aRefused) {
    CTempDir dir;
    const RUN_RESULT r = RunSigtraceSim(c.aArgs, dir.Path());
    EXPECT_EQ(r.nExit, 1) << c.aArgs[1];
    EXPECT_EQ(r.strErr, c.pszErr);
    EXPECT_TRUE(fs::is_empty(dir.Path())) << c.aArgs[1];
  }
}

TEST(VcdExportTest, EachJobAlone)
{
  CTempDir dir;
  WriteCapture(dir.Path() / "CAPTURE.DAT");
  const RUN_RESULT r = RunSigtraceSim({"-e", "-v", "CAPTURE"}, dir.Path());
  EXPECT_EQ(r.strErr, "-e and -v cannot be combined\n");
  EXPECT_EQ(r.nExit, 1);
  EXPECT_EQ(FilesBelow(dir.Path()), std::vector<std::string>{"CAPTURE.DAT"});
}

TEST(VcdExportTest, RefusalsSayWhyAndEndWithCode2)
{
  struct CASE {
    std::vector<std::string> aArgs;
    const char* pszFile;     // written first with pszContent, unless null
    std::string strContent;
    std::string strErr;
  };
  const CASE aCases[] = {
      {{"-v", "MISSING"}, nullptr, "", "Cannot read MISSING.DAT: No such file or directory\n"},
      {{"-v", "REAL.vcd"}, "REAL.vcd", "$var real 64 ! volts $end\n$enddefinitions $end\n",
       "Cannot read REAL.vcd: no one-bit variable, 1 real\n"},
      // Lines that stand still: the window shows them, a table or dump of them is no conversion.
      {{"-e", "STILL.vcd"}, "STILL.vcd", "$var wire 1 ! a $end\n$enddefinitions $end\n#0 1!\n#50\n",
       "Cannot read STILL.vcd: no line changes in it\n"},
      {{"-v", "STILL.vcd"}, "STILL.vcd", "$var wire 1 ! a $end\n$enddefinitions $end\n#0 1!\n#50\n",
       "Cannot read STILL.vcd: no line changes in it\n"},
      {{"-e", "BAD.VCD"}, "BAD.VCD", "$enddefinitions $end\n#0 1?\n",
       "Cannot read BAD.VCD: undeclared identifier code '?' at line 2\n"},
      // Neither a capture nor a dump: said so, whatever the name.
      {{"-e", "readme.md"}, "readme.md", "# SIGTRACE\n\nSIGTRACE turns a PC's parallel port into a recorder.\n",
       "Cannot read readme.md: not a capture file or value change dump\n"},
      {{"-v", "sigrok.vcd"}, "sigrok.vcd", "META samplerate: 1 MHz\n$enddefinitions $end\n",
       "Cannot read sigrok.vcd: not a capture file or value change dump\n"},
      // A typo in -s: no table of other lines than asked for.
      {{"-e", "-sclk,clokc", "TYPO.vcd"}, "TYPO.vcd", "$var wire 1 ! clk $end\n$enddefinitions $end\n#0 1!\n#5 0!\n",
       "Cannot read TYPO.vcd: -s: no variable is named 'clokc'; the closest: 'clk'\n"},
      // Our dump would replace the other tool's.
      {{"-v", "SAME.VCD"}, "SAME.VCD", THEIR_VCD, "Cannot write SAME.VCD: it is the file being read\n"},
  };
  for (const CASE& c : aCases) {
    CTempDir dir;
    if (c.pszFile != nullptr) std::ofstream(dir.Path() / c.pszFile) << c.strContent;
    const RUN_RESULT r = RunSigtraceSim(c.aArgs, dir.Path());
    EXPECT_EQ(r.strErr, c.strErr) << c.aArgs[1];
    EXPECT_EQ(r.nExit, 2) << c.aArgs[1];
    EXPECT_EQ(FilesBelow(dir.Path()), c.pszFile != nullptr ? std::vector<std::string>{c.pszFile}
                                                           : std::vector<std::string>{})
        << c.aArgs[1];
    if (c.pszFile != nullptr) {
      EXPECT_EQ(ReadWholeFile(dir.Path() / c.pszFile), c.strContent) << c.aArgs[1];
    }
  }
  // The dump's name is taken by a directory.
  CTempDir dir;
  WriteCapture(dir.Path() / "CAPTURE.DAT");
  fs::create_directory(dir.Path() / "CAPTURE.VCD");
  const RUN_RESULT r = RunSigtraceSim({"-v", "CAPTURE"}, dir.Path());
  EXPECT_EQ(r.strErr.rfind("Cannot write CAPTURE.VCD: ", 0), 0u) << r.strErr;
  EXPECT_EQ(r.nExit, 2);
  EXPECT_TRUE(fs::is_directory(dir.Path() / "CAPTURE.VCD"));
}

// The sigrok-cli command of docs/other-tools.md, run on the demo's dump: it shows the
// text the TXD line sends, one character a line.
TEST(VcdExportTest, TheDocumentedSigrokCommandShowsTheTextTheDemoCapturesTxdLineSends)
{
  REQUIRE_PEER("sigrok-cli");
  std::string strCommand;
  {
    std::ifstream is(fs::path(SIGTRACE_SOURCE_DIR) / "docs" / "other-tools.md");
    const std::string strStart = "    sigrok-cli -i build/demo.VCD ";
    std::string strLine;
    while (strCommand.empty() && std::getline(is, strLine))
      if (strLine.rfind(strStart, 0) == 0) strCommand = strLine.substr(4);
  }
  ASSERT_FALSE(strCommand.empty()) << "docs/other-tools.md shows no sigrok-cli command for build/demo.VCD";
  CTempDir dir;
  fs::copy_file(fs::path(SIGTRACE_BINARY_DIR) / "demo.dat", dir.Path() / "demo.dat");
  const RUN_RESULT r = RunSigtraceSim({"-v", "demo.dat"}, dir.Path());
  ASSERT_EQ(r.nExit, 0) << r.strErr;
  const std::string strBuild = "build/demo.VCD";
  strCommand.replace(strCommand.find(strBuild), strBuild.size(), peers::Quoted((dir.Path() / "demo.VCD").string()));
  const peers::PEER_RESULT rDecoded = peers::RunPeer(strCommand + " 2>&1");
  ASSERT_EQ(rDecoded.nExit, 0) << strCommand << "\n" << rDecoded.strOut;
  EXPECT_EQ(rDecoded.strOut, "uart-1: S\nuart-1: I\nuart-1: G\nuart-1: T\nuart-1: R\nuart-1: A\nuart-1: C\nuart-1: E\n")
      << strCommand;
}
