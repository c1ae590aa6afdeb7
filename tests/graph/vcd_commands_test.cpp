// Value change dumps in the window: File, Export to a ".VCD" name writes one,
// File, Open and the start file show one, and a refused one says why on the
// first message line.
#include <fstream>
#include <iterator>

#include "capture/vcd.h"
#include "graph_test_util.h"

using namespace graphtest;

namespace {

// Reads in binary mode so that the table's "\r\n" line ends reach the comparison unchanged.
std::string ReadFile(const char* pszName)
{
  std::ifstream is(pszName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>());
}

// The dump from its $timescale on: the date and version vary.
std::string Body(const std::string& strVcd)
{
  // Without a $timescale the whole text is returned, so a malformed dump shows up in full in the
  // failed comparison.
  const std::size_t n = strVcd.find("$timescale");
  return n == std::string::npos ? strVcd : strVcd.substr(n);
}

std::string StandardDumpBody()
{
  // NewStandardCapture hands over a raw pointer, which the unique_ptr owns from here on.
  std::unique_ptr<CCaptureFile> pcf(NewStandardCapture());
  std::string strVcd;
  // EXPECT and not ASSERT, because googletest's ASSERT macros return without a value and so do not
  // compile in a function that returns a string.
  EXPECT_TRUE(VcdFromCapture(*pcf, "", strVcd));
  return Body(strVcd);
}

const char* const REAL_VCD = "$scope module top $end\n$var real 64 ! volts $end\n$upscope $end\n$enddefinitions $end\n";

}  // namespace

using VcdCommandTest = GraphTest;

TEST_F(VcdCommandTest, ExportToANameEndingInVcdWritesADumpAnyOtherTheTable)
{
  struct CASE {
    const char* pszTyped;
    const char* pszWritten;
    bool bDump;
  };
  const CASE aCases[] = {
      {"TRACE.VCD", "TRACE.VCD", true},
      {"trace.vcd", "trace.vcd", true},
      {"Mixed.Vcd", "Mixed.Vcd", true},
      {"TABLE", "TABLE.ASC", false},
      {"TABLE.vcd.txt", "TABLE.vcd.txt", false},
  };
  const std::string strDump = StandardDumpBody();
  for (const CASE& c : aCases) {
    AttachStandard();
    Run(Keys({{KEY_ALT_F, 'p'}, Typed(c.pszTyped), {KEY_ENTER}}));
    ASSERT_TRUE(Exists(c.pszWritten)) << c.pszTyped;
    const std::string strWritten = ReadFile(c.pszWritten);
    if (c.bDump) {
      EXPECT_EQ(Body(strWritten), strDump) << c.pszTyped;
    } else {
      EXPECT_EQ(strWritten.rfind("D0\tD2\r\n", 0), 0u) << c.pszTyped;
    }
    EXPECT_EQ(MessageLine1(), std::string("Exported ") + c.pszWritten) << c.pszTyped;
  }
}

TEST_F(VcdCommandTest, AnExportedDumpOpensAsTheSameTraces)
{
  AttachStandard();
  // The two Backspaces erase the old two-character name, D2, before the new one is typed. The
  // traces are captured after this, so the name has to survive the round trip as well.
  Run(Keys({{KEY_ALT_2, KEY_BACKSPACE, KEY_BACKSPACE}, Typed("SELECT"), {KEY_ENTER}}));
  const std::vector<int> anBefore = TraceArea();
  Run(Keys({{KEY_ALT_F, 'p'}, Typed("ROUND.VCD"), {KEY_ENTER}}));
  // With the capture gone from the window, the traces compared at the end can come from the
  // reopened file alone.
  Graph().Detach();
  Graph().Redraw();
  Run(Keys({{KEY_F3}, Typed("ROUND.VCD"), {KEY_ENTER}}));
  ASSERT_NE(Graph().GetCapture(), nullptr);
  EXPECT_EQ(Graph().GetFailure(), "");
  // The dump comes back with nanosecond ticks, not the 1 MHz it was captured at; the picture is
  // still the same because both time stamps and frequency grow a thousandfold.
  EXPECT_EQ(Graph().GetCapture()->getFrequency(), 1000000000u);
  EXPECT_STREQ(Graph().GetCapture()->getLineName(0), "D0");
  EXPECT_STREQ(Graph().GetCapture()->getLineName(1), "SELECT");
  EXPECT_EQ(TraceArea(), anBefore);
}

// A dump in picoseconds opens with picosecond ticks and nothing to tell; F2
// saves it as a large capture file, whose 64-bit frequency holds 10^12 Hz
// (commands_test has the refusal of a typed .DAT).
TEST_F(VcdCommandTest, APicosecondDumpOpensInPicosecondsAndSavesAsLdat)
{
  // 5250 and 15750 ps are not whole nanoseconds, so these times survive just with ticks of a
  // picosecond.
  std::ofstream("PS.VCD", std::ios::binary) << "$timescale 1ps $end\n$var wire 1 ! clk $end\n$enddefinitions $end\n"
                                                "#0 0!\n#5250 1!\n#10500 0!\n#15750 1!\n";
  Run(Keys({{KEY_F3}, Typed("PS.VCD"), {KEY_ENTER}}));
  ASSERT_NE(Graph().GetCapture(), nullptr);
  EXPECT_EQ(Graph().GetCapture()->getFrequency(), 1000000000000u);
  EXPECT_EQ(Graph().GetCapture()->getNoOfInfoLines(), 4);
  EXPECT_EQ(CCaptureFile::getTime(Graph().GetCapture()->getSample(1)), WORD48(5250));
  EXPECT_EQ(MessageLine1(), "");
  Run(Keys({{KEY_F2}, Typed("PS"), {KEY_ENTER}}));
  ASSERT_TRUE(Exists("PS.LDAT"));
  Graph().Detach();
  Run(Keys({{KEY_F3}, Typed("PS.LDAT"), {KEY_ENTER}}));
  ASSERT_NE(Graph().GetCapture(), nullptr);
  EXPECT_EQ(Graph().GetCapture()->getFrequency(), 1000000000000u);
  EXPECT_EQ(CCaptureFile::getTime(Graph().GetCapture()->getSample(3)), WORD48(15750));
}

TEST_F(VcdCommandTest, WhatADumpLeftOutIsOnTheMessageLines)
{
  std::string strVcd = "$var wire 8 ~ bus $end\n";
  for (int k = 0; k < 18; ++k) strVcd += "$var wire 1 " + std::string(1, static_cast<char>('A' + k)) + " s" + std::to_string(k) + " $end\n";
  strVcd += "$enddefinitions $end\n#0\n";
  for (int k = 0; k < 18; ++k) strVcd.append(1, '0').append(1, static_cast<char>('A' + k)).append(1, '\n');
  strVcd += "#5 $dumpoff\n";
  for (int k = 0; k < 18; ++k) strVcd.append(1, '1').append(1, static_cast<char>('A' + k)).append(1, '\n');
  strVcd += "$end #9 $dumpon $end\n";
  std::ofstream("WIDE.VCD", std::ios::binary) << strVcd;
  Run(Keys({{KEY_F3}, Typed("WIDE.VCD"), {KEY_ENTER}}));
  ASSERT_NE(Graph().GetCapture(), nullptr);
  EXPECT_EQ(Graph().GetCapture()->getNoOfLines(), 16);
  EXPECT_EQ(MessageLine1(), "skipped 1 vector");
  // The second line holds what fits of the others, its end marked as cut.
  EXPECT_EQ(MessageLine2(), std::string("18 one-bit variables change; at most 16 can be shown: choose with -s; 2 left out; "
                                        "dump off from 5 ns to 9 ns").substr(0, 76) + "\u2026");
}

TEST_F(VcdCommandTest, ARefusedDumpSaysWhyOnTheFirstMessageLine)
{
  std::ofstream("REAL.VCD", std::ios::binary) << REAL_VCD;
  AttachStandard();
  CCaptureFile* pShown = Graph().GetCapture();
  Run(Keys({{KEY_F3}, Typed("REAL.VCD"), {KEY_ENTER}}));
  EXPECT_EQ(MessageLine1(), "Cannot open REAL.VCD: no one-bit variable, 1 real");
  EXPECT_EQ(Graph().GetCapture(), pShown) << "the shown capture stays";
}

using VcdStartFileTest = GraphTest;

TEST_F(VcdStartFileTest, ADumpIsShownAndARefusedOneEndsWithTwoAndItsReason)
{
  m_pGraph.reset();
  std::ofstream("THEIRS", std::ios::binary)
      << "$timescale 10 ns $end\n$var wire 1 a CLK $end\n$enddefinitions $end\n#0 0a\n#5 1a\n#9\n";
  SimPc().m_keys.QueueKeys({KEY_ALT_X});
  EXPECT_EQ(RunInteractive("THEIRS"), 0);
  EXPECT_EQ(SimPc().m_keys.PendingKeys(), 0u);

  std::ofstream("REAL.VCD", std::ios::binary) << REAL_VCD;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunInteractive("REAL.VCD"), 2);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Cannot open REAL.VCD: no one-bit variable, 1 real\n");
}

// Icarus's reset, a bus left floating and a while of $dumpoff, opened in the
// window: unknown levels are a filled band between the two levels, high
// impedance a line midway with no low line under it.
TEST_F(VcdCommandTest, UnknownLevelsAreDrawnAsWaveformViewersDrawThem)
{
  std::ifstream is(std::string(SIGTRACE_SOURCE_DIR) + "/tests/capture/vcd/icarus_unknown.vcd", std::ios::binary);
  std::ofstream("UNKNOWN.VCD", std::ios::binary) << is.rdbuf();
  Run(Keys({{KEY_F3}, Typed("UNKNOWN.VCD"), {KEY_ENTER}}));
  const CCaptureFile* pcf = Graph().GetCapture();
  ASSERT_NE(pcf, nullptr);
  ASSERT_EQ(pcf->getNoOfLines(), 6);  // bus, clk, d, en, q, rst
  const int nPitch = Graph().Geometry().nTracePitch;
  const auto High = [&](int r) { return MENU_HEIGHT + r * nPitch + Graph().Geometry().nHighOffset; };
  const auto Low = [&](int r) { return MENU_HEIGHT + r * nPitch + Graph().Geometry().nLowOffset; };
  const auto Column = [&](std::uint64_t w64Ps) { return Graph().TimeToColumn(pcf->getFirstTime() + WORD48::FromNative(w64Ps)); };
  // bus is z from 0 to 20 ns: midway, nothing low.
  const int xZ = Column(5000);
  EXPECT_EQ(getpixel(xZ, (High(0) + Low(0)) / 2), YELLOW);
  EXPECT_EQ(getpixel(xZ, Low(0)), BLACK);
  // clk is x up to 10 ns, every line x from 50 to 70 ns (the dump off).
  EXPECT_EQ(getpixel(Column(5000), (High(1) + Low(1)) / 2), LIGHTRED);
  for (int r = 0; r < 6; ++r) EXPECT_EQ(getpixel(Column(60000), (High(r) + Low(r)) / 2), LIGHTRED) << r;
  // Where the levels are known, as ever: clk low from 10 to 30 ns.
  EXPECT_EQ(getpixel(Column(20000), Low(1)), YELLOW);
  EXPECT_EQ(getpixel(Column(20000), (High(1) + Low(1)) / 2), BLACK);
}

// Unknown levels in a table or a .DAT are 0, and the first message line says
// so; a dump and a large capture file keep them, saying nothing.
TEST_F(VcdCommandTest, AWriteThatDropsUnknownLevelsSaysSo)
{
  std::ofstream("X.VCD", std::ios::binary) << "$timescale 1 us $end\n$var wire 1 ! a $end\n$enddefinitions $end\n"
                                              "#0 x!\n#10 1!\n#20 0!\n";
  Run(Keys({{KEY_F3}, Typed("X.VCD"), {KEY_ENTER}}));
  ASSERT_NE(Graph().GetCapture(), nullptr);
  ASSERT_TRUE(Graph().GetCapture()->hasUnknown());
  const struct {
    bool bSave;
    const char* pszTyped;
    const char* pszMessage;
  } aCases[] = {
      {false, "X.ASC", "unknown levels (x, z) are written as 0 in X.ASC"},
      {false, "AGAIN.VCD", "Exported AGAIN.VCD"},
      {true, "X.DAT", "unknown levels (x, z) are written as 0 in X.DAT"},
      {true, "X.LDAT", "Saved X.LDAT (3 samples)"},
  };
  for (const auto& c : aCases) {
    Graph().ShowMessage(nullptr, nullptr);
    if (c.bSave) {
      Run(Keys({{KEY_F2}, Typed(c.pszTyped), {KEY_ENTER}}));
    } else {
      Run(Keys({{KEY_ALT_F, 'p'}, Typed(c.pszTyped), {KEY_ENTER}}));
    }
    EXPECT_TRUE(Exists(c.pszTyped)) << c.pszTyped;
    EXPECT_EQ(MessageLine1(), c.pszMessage) << c.pszTyped;
  }
}
