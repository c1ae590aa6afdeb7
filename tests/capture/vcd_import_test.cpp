// Value change dumps of other writers: what the reader takes, skips and
// chooses, what it tells about it, and the habits of the writers it meets.
// The fixtures in tests/capture/vcd/ are Icarus Verilog's and GHDL's own
// dumps of icarus.v and ghdl_tb.vhd beside them, and hand-written ones in the
// style of a Windows logic analyzer, an old Mac tool and Verilator.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "capture/export.h"
#include "capture/vcd.h"
#include "capture_test_util.h"

using namespace captest;

namespace {

std::string Fixture(const char* pszName)
{
  return ReadAll(std::string(SIGTRACE_SOURCE_DIR) + "/tests/capture/vcd/" + pszName);
}

struct READ {
  bool bRead = false;
  std::string strReason;
  std::uint64_t w64Frequency = 0;
  std::vector<std::string> astrNames;  // of the shown lines
  std::vector<std::string> astrNotes;
  std::vector<std::pair<std::uint64_t, std::string>> aSamples;  // ticks after sample 0, "0110" shown line 0 first
};

READ Read(const std::string& strVcd, const char* pszSelect = "")
{
  auto pcf = std::make_unique<CCaptureFile>();
  pcf->m_selection.strTerms = pszSelect;
  READ r;
  r.bRead = CaptureFromVcd(strVcd.data(), strVcd.size(), *pcf, &r.strReason);
  r.w64Frequency = pcf->getFrequency();
  r.astrNotes = pcf->m_astrNotes;
  for (int j = 0; j < pcf->getNoOfLines(); ++j) r.astrNames.emplace_back(pcf->getLineName(j));
  for (int i = 0; i < pcf->getNoOfInfoLines(); ++i) {
    const SAMPLE& s = pcf->getSample(i);
    std::string strLevels;
    for (int j = 0; j < pcf->getNoOfLines(); ++j) strLevels += (CCaptureFile::getLines(s) & pcf->getLineMask(j)) ? '1' : '0';
    r.aSamples.emplace_back((CCaptureFile::getTime(s) - pcf->getFirstTime()).AsNative(), strLevels);
  }
  return r;
}

// Shown levels at a time: those of the last sample not after it.
std::string LevelsAt(const READ& r, std::uint64_t w64Ticks)
{
  std::string str;
  for (const auto& sample : r.aSamples)
    if (sample.first <= w64Ticks) str = sample.second;
  return str;
}

// "$var wire 1 <id> <name> $end" lines, ids from '!', in one scope.
std::string Header(const std::vector<std::string>& astrVars, const char* pszTimescale = "1 ns")
{
  std::string str = std::string("$timescale ") + pszTimescale + " $end\n$scope module m $end\n";
  for (std::size_t k = 0; k < astrVars.size(); ++k)
    str += "$var " + astrVars[k].substr(0, astrVars[k].find(' ')) + " " +
           astrVars[k].substr(astrVars[k].find(' ') + 1, astrVars[k].rfind(' ') - astrVars[k].find(' ') - 1) + " " +
           std::string(1, static_cast<char>('!' + k)) + " " + astrVars[k].substr(astrVars[k].rfind(' ') + 1) + " $end\n";
  return str + "$upscope $end\n$enddefinitions $end\n";
}

// n one-bit wires v0.. that all change at #1, but for those in anStill.
std::string Wires(int nCount, const std::vector<int>& anStill = {})
{
  std::vector<std::string> astr;
  for (int k = 0; k < nCount; ++k) astr.push_back("wire 1 v" + std::to_string(k));
  std::string str = Header(astr) + "#0\n";
  for (int k = 0; k < nCount; ++k) str.append(1, '0').append(1, static_cast<char>('!' + k)).append(1, '\n');
  str += "#1\n";
  for (int k = 0; k < nCount; ++k)
    if (std::find(anStill.begin(), anStill.end(), k) == anStill.end()) str.append(1, '1').append(1, static_cast<char>('!' + k)).append(1, '\n');
  return str + "#2\n";
}

std::vector<std::string> Numbered(const char* pszStem, int nFrom, int nTo)
{
  std::vector<std::string> astr;
  for (int k = nFrom; k <= nTo; ++k) astr.push_back(pszStem + std::to_string(k));
  return astr;
}

}  // namespace

using VcdImportTest = CaptureTest;

TEST_F(VcdImportTest, IcarusDumpTakesItsOneBitLinesAndTellsWhatItSkippedMergedAndWhenItWasOff)
{
  const READ r = Read(Fixture("icarus.vcd"));
  ASSERT_TRUE(r.bRead) << r.strReason;
  // clk is declared three times with one identifier code; the two "state"s
  // keep their scopes.
  EXPECT_EQ(r.astrNames, (std::vector<std::string>{"clk", "fast.state", "slow.state"}));
  // Its 1 ps times are the capture's ticks: nothing merged, nothing to tell.
  EXPECT_EQ(r.astrNotes, (std::vector<std::string>{"skipped 1 vector, 2 integers, 1 real, 1 event",
                                                   "dump off from 40 ns to 60 ns"}));
  EXPECT_EQ(r.w64Frequency, 1000000000000u);
  // clk toggles every 5.25 ns; fast.state at every rising edge, slow.state at
  // every third; the dump is off (x, read as 0) from 40 to 60 ns.
  EXPECT_EQ(LevelsAt(r, 5249), "000");
  EXPECT_EQ(LevelsAt(r, 5250), "110");
  EXPECT_EQ(LevelsAt(r, 26250), "111");
  EXPECT_EQ(LevelsAt(r, 39999), "101");
  EXPECT_EQ(LevelsAt(r, 45000), "000");
  EXPECT_EQ(LevelsAt(r, 60000), "100");
  EXPECT_EQ(LevelsAt(r, 89250), "111");
  EXPECT_EQ(r.aSamples.back(), (std::pair<std::uint64_t, std::string>{90000, "111"})) << "the closing time";
}

TEST_F(VcdImportTest, GhdlDumpReadsNineValuedLevelsAndTellsLongNamesApart)
{
  const READ r = Read(Fixture("ghdl.vcd"));
  ASSERT_TRUE(r.bRead) << r.strReason;
  EXPECT_EQ(r.astrNames, (std::vector<std::string>{"clk", "rst_n", "bus_pull", "a_signal_with_a_rather_long_name_num~one",
                                                   "a_signal_with_a_rather_long_name_num~two", "ready"}));
  // Its 1 fs unit is the tick: nothing lost in it.
  EXPECT_EQ(r.astrNotes, std::vector<std::string>{"skipped 1 vector, 1 integer"});
  EXPECT_EQ(r.w64Frequency, 1000000000000000u);
  constexpr std::uint64_t NS = 1000000;  // femtoseconds
  // rst_n: U, L, then H at 35 ns; bus_pull: Z, W, -, then 1 at 75 ns and 0 at 125 ns.
  EXPECT_EQ(LevelsAt(r, 35 * NS - 1), "100000");
  EXPECT_EQ(LevelsAt(r, 35 * NS), "110000");
  EXPECT_EQ(LevelsAt(r, 55 * NS), "110100");
  EXPECT_EQ(LevelsAt(r, 75 * NS), "111111");
  EXPECT_EQ(LevelsAt(r, 125 * NS), "010111");

  // -s takes a vector's bits, counted like one-bit variables, bit 0 first.
  const READ rData = Read(Fixture("ghdl.vcd"), "data,clk");
  ASSERT_TRUE(rData.bRead) << rData.strReason;
  EXPECT_EQ(rData.astrNames, (std::vector<std::string>{"clk", "data[0]", "data[1]", "data[2]", "data[3]"}));
  EXPECT_EQ(rData.astrNotes[0], "skipped 1 integer");
  // "UUUU", then "10HL" at 55 ns, "0101" at 75 ns
  EXPECT_EQ(LevelsAt(rData, 55 * NS - 1), "10000");
  EXPECT_EQ(LevelsAt(rData, 55 * NS), "10101");
  EXPECT_EQ(LevelsAt(rData, 75 * NS), "11010");
}

TEST_F(VcdImportTest, WritersHabitsAreRead)
{
  struct CASE {
    const char* pszWhat;
    std::string strVcd;
    std::vector<std::string> astrNames;
    std::vector<std::pair<std::uint64_t, std::string>> aSamples;
    std::uint64_t w64Frequency;
  };
  const CASE aCases[] = {
      {"byte-order mark, CR LF, 10 NS, $enddefinitions without $end, comments between values, $vcdclose",
       Fixture("windows_la.vcd"), {"CH0", "CH1"}, {{0, "01"}, {3, "11"}, {7, "10"}, {12, "01"}, {20, "01"}}, 100000000},
      {"CR-only line ends", Fixture("cr_only.vcd"), {"SCL", "SDA"},
       {{0, "11"}, {5, "10"}, {10, "00"}, {15, "10"}, {20, "11"}, {25, "11"}}, 1000000},
      {"upper-case and run-together units", "$timescale 100PS $end\n$var wire 1 ! a $end\n$enddefinitions $end\n#0 0!\n#20 1!\n",
       {"a"}, {{0, "0"}, {20, "1"}}, 10000000000u},
      {"$enddefinitions with its $end on the next line",
       "$var wire 1 ! a $end\n$enddefinitions\n$end\n#0 0!\n#3 1!\n", {"a"}, {{0, "0"}, {3, "1"}}, 1000000000},
      {"$enddefinitions followed at once by $dumpvars",
       "$var wire 1 ! a $end\n$enddefinitions $dumpvars 0! $end #3 1!\n", {"a"}, {{0, "0"}, {3, "1"}}, 1000000000},
      {"comments in the header, in $dumpvars and at the end",
       "$comment one $end $var wire 1 ! a $end $comment two $end $enddefinitions $end\n"
       "$dumpvars $comment three $end 0! $end #1 1! $comment four $end\n",
       {"a"}, {{0, "0"}, {1, "1"}}, 1000000000},
      {"a tool's own section among the changes", Header({"wire 1 a"}) + "#0 0! $attrbegin misc 07 x 1 $end #4 1!\n", {"a"},
       {{0, "0"}, {4, "1"}}, 1000000000},
      {"names with blanks, escaped identifiers and bit selects",
       "$var wire 1 ! Channel 0 $end $var wire 1 \" \\bus[1] $end $var wire 1 # q [2] $end $enddefinitions $end\n"
       "#0 0! 0\" 0#\n#1 1! 1\" 1#\n",
       {"Channel 0", "bus[1]", "q[2]"}, {{0, "000"}, {1, "111"}}, 1000000000},
      {"std_logic's nine values, and a one-bit variable written as a vector",
       Header({"reg 1 a", "reg 1 b"}) + "#0 U! b0 \"\n#1 H! bU \"\n#2 L! bH \"\n#3 W! bW \"\n#4 -! b1 \"\n#5 1! bL \"\n",
       {"a", "b"}, {{0, "00"}, {1, "10"}, {2, "01"}, {3, "00"}, {4, "01"}, {5, "10"}}, 1000000000},
  };
  for (const CASE& c : aCases) {
    const READ r = Read(c.strVcd);
    ASSERT_TRUE(r.bRead) << c.pszWhat << ": " << r.strReason;
    EXPECT_EQ(r.astrNames, c.astrNames) << c.pszWhat;
    EXPECT_EQ(r.aSamples, c.aSamples) << c.pszWhat;
    EXPECT_EQ(r.w64Frequency, c.w64Frequency) << c.pszWhat;
  }
  // A CR alone ends a line in the messages too.
  const std::string strBad = "$var wire 1 a x $end\r$enddefinitions $end\r#0\r0a\r#1\r\r2a\r";
  EXPECT_EQ(Read(strBad).strReason, "malformed value '2a' at line 7");
}

TEST_F(VcdImportTest, MoreThanSixteenOneBitVariablesTakeTheSixteenThatChangeOrWhatSChooses)
{
  // 20 variables of which 16 change: those 16, no word about it.
  const READ rSixteen = Read(Wires(20, {0, 5, 6, 19}));
  ASSERT_TRUE(rSixteen.bRead) << rSixteen.strReason;
  EXPECT_EQ(rSixteen.astrNames.size(), 16u);
  EXPECT_EQ(rSixteen.astrNames.front(), "v1");
  EXPECT_EQ(rSixteen.astrNames.back(), "v18");
  EXPECT_EQ(rSixteen.astrNotes, std::vector<std::string>{});

  // Verilator's style: 18 of 20 change: the first 16 of them, and how many are left out.
  const READ rWide = Read(Fixture("verilator_wide.vcd"));
  ASSERT_TRUE(rWide.bRead) << rWide.strReason;
  EXPECT_EQ(rWide.astrNames, Numbered("in", 0, 15));
  EXPECT_EQ(rWide.astrNotes,
            (std::vector<std::string>{"skipped 1 vector",
                                      "18 one-bit variables change; at most 16 can be shown: choose with -s; 2 left out"}));

  struct CASE {
    const char* pszSelect;
    std::vector<std::string> astrNames;
    std::vector<std::string> astrNotes;
  };
  const CASE aCases[] = {
      {"in17,in3", {"in3", "in17"}, {"skipped 1 vector"}},  // declaration order
      {"in1*", {"in1", "in10", "in11", "in12", "in13", "in14", "in15", "in16", "in17"}, {"skipped 1 vector"}},
      {"TOP.in2,*.in4", {"in2", "in4"}, {"skipped 1 vector"}},  // with the scopes
      {"in18,in19,in0", {"in0"}, {"skipped 1 vector"}},         // chosen, but they never change
      {"data[7],data[0],in5", {"in5", "data[0]"}, {}},  // data[7] never changes
      {"*", Numbered("in", 0, 15),
       {"21 chosen lines change; at most 16 can be shown; 5 left out"}},  // 18 wires and data's bits 0 to 2
  };
  for (const CASE& c : aCases) {
    const READ r = Read(Fixture("verilator_wide.vcd"), c.pszSelect);
    ASSERT_TRUE(r.bRead) << c.pszSelect << ": " << r.strReason;
    EXPECT_EQ(r.astrNames, c.astrNames) << c.pszSelect;
    EXPECT_EQ(r.astrNotes, c.astrNotes) << c.pszSelect;
  }
  // The data bus counts up from 0 at 1 ns steps (1000 ticks of its 1 ps):
  // bit 0 toggles, bit 7 stays.
  const READ rBits = Read(Fixture("verilator_wide.vcd"), "data[0],data[1]");
  EXPECT_EQ(rBits.aSamples, (std::vector<std::pair<std::uint64_t, std::string>>{
                                {0, "00"}, {1000, "10"}, {2000, "01"}, {3000, "11"}, {4000, "00"}, {5000, "10"}, {6000, "10"}}));
}

// A dump names its variables in UTF-8; the window shows code page 437: the
// names are kept in it (a character it lacks as '?'), and the table writes
// them as UTF-8 again.
TEST_F(VcdImportTest, UnicodeNamesAreKeptInTheWindowsCodePageAndWrittenAsUtf8)
{
  const READ r = Read(Header({"wire 1 Größe°µ", "wire 1 a€b"}) + "#0 0! 0\"\n#5 1! 1\"\n");
  ASSERT_TRUE(r.bRead) << r.strReason;
  EXPECT_EQ(r.astrNames, (std::vector<std::string>{"Gr\x94\xE1" "e\xF8\xE6", "a?b"}));
  auto pcf = std::make_unique<CCaptureFile>();
  const std::string strVcd = Header({"wire 1 Größe°µ"}) + "#0 0!\n#5 1!\n";
  ASSERT_TRUE(CaptureFromVcd(strVcd.data(), strVcd.size(), *pcf));
  std::string strTable;
  CTableExport(*pcf).WriteText(strTable);
  EXPECT_EQ(strTable.substr(0, strTable.find('\r')), "Größe°µ");
}

// A term of -s that chooses nothing (a typo, a name of another dump) refuses
// the dump rather than giving other lines than asked for: it names the
// closest variables, or says why the variable it names cannot be a line.
TEST_F(VcdImportTest, ASelectionTermThatChoosesNothingRefusesTheDumpAndSaysWhy)
{
  const std::string strAll = Header({"wire 8 bus", "integer 32 n", "real 1 volts", "string 1 text", "event 1 ev",
                                     "parameter 4 P", "wire 1 clock", "wire 40 wide", "wire 1 reset"}) +
                             "#0 b0 ! b0 \" r0 # sHello $ 1% b1010 & 0' b0 ( 0)\n#5 b101 ! 1' 1)\n";
  const struct {
    const char* pszSelect;
    const char* pszReason;
  } aCases[] = {
      {"clock,wide", "-s: 'wide' is a vector wider than 16 bits, which cannot be a line"},
      {"n", "-s: 'n' is an integer wider than 16 bits, which cannot be a line"},
      {"volts", "-s: 'volts' is a real, which cannot be a line"},
      {"m.text", "-s: 'm.text' is a string, which cannot be a line"},
      {"ev", "-s: 'ev' is an event, which cannot be a line"},
      {"P", "-s: 'P' is a parameter, which cannot be a line"},
      {"clokc", "-s: no variable is named 'clokc'; the closest: 'clock'"},
      {"clock,RST*", "-s: no variable is named 'RST*'; the closest: 'reset', 'bus', 'n'"},
      {"x,y", "-s: no variable is named 'x'; the closest: 'n', 'P', 'ev'; -s: no variable is named 'y'; the "
              "closest: 'n', 'P', 'ev'"},
  };
  for (const auto& c : aCases) {
    const READ r = Read(strAll, c.pszSelect);
    EXPECT_FALSE(r.bRead) << c.pszSelect;
    EXPECT_EQ(r.strReason, c.pszReason) << c.pszSelect;
  }
  // A long list of terms that choose nothing tells its first eight.
  std::string strTerms = "clock";
  for (int k = 0; k < 10; ++k) strTerms += ",typo" + std::to_string(k);
  const READ rMany = Read(strAll, strTerms.c_str());
  EXPECT_FALSE(rMany.bRead);
  EXPECT_EQ(rMany.strReason.rfind("-s: no variable is named 'typo0'; the closest: ", 0), 0u) << rMany.strReason;
  EXPECT_NE(rMany.strReason.find("'typo7'"), std::string::npos) << rMany.strReason;
  EXPECT_EQ(rMany.strReason.find("'typo8'"), std::string::npos) << rMany.strReason;
  EXPECT_TRUE(rMany.strReason.ends_with("; and 2 more terms choose no variable")) << rMany.strReason;
  // What is chosen is read, the names as the lines show them among them.
  const std::string strNested =
      "$scope module top $end\n$scope module fast $end\n$var wire 1 ! state $end\n$upscope $end\n"
      "$scope module slow $end\n$var wire 1 \" state $end\n$upscope $end\n$upscope $end\n$enddefinitions $end\n"
      "#0 0! 0\"\n#1 1! 1\"\n#2\n";
  EXPECT_EQ(Read(strNested).astrNames, (std::vector<std::string>{"fast.state", "slow.state"}));
  for (const char* pszSelect : {"fast.state", "top.fast.state", "*.fast.*"}) {
    const READ r = Read(strNested, pszSelect);
    ASSERT_TRUE(r.bRead) << pszSelect << ": " << r.strReason;
    EXPECT_EQ(r.astrNames, std::vector<std::string>{"state"}) << pszSelect;
  }
  EXPECT_EQ(Read(strAll, "clock,reset").astrNames, (std::vector<std::string>{"clock", "reset"}));
}

TEST_F(VcdImportTest, WhatCannotBeALineIsSkippedAndOnlyADumpWithoutOneIsRefused)
{
  struct CASE {
    std::string strVcd;
    const char* pszNoteOrReason;  // the first note of a dump read, the reason of one refused
    bool bRead;
  };
  const std::string strAll = Header({"wire 8 bus", "integer 32 n", "real 1 volts", "real 64 amps", "string 1 text",
                                     "event 1 ev", "parameter 4 P", "wire 1 a", "wire 40 wide"}) +
                             "#0 b0 ! b0 \" r0 # r1e-3 $ sHello % 1& b1010 ' 0(\n#5 b101 ! b11 \" r2.5 # 1& 1( b1x ) sWorld %\n";
  const CASE aCases[] = {
      {strAll, "skipped 2 vectors, 1 integer, 2 reals, 1 string, 1 event, 1 parameter", true},
      {Header({"real 1 v", "string 1 s"}) + "#0 r1 ! sx \"\n", "no one-bit variable, 1 real, 1 string", false},
      {Header({"integer 16 n"}) + "#0 b0 !\n#1 b1 !\n", "no one-bit variable, 1 integer: -s<name> takes its bits", false},
      {Header({"integer 8 n", "integer 8 k"}), "no one-bit variable, 2 integers: -s<name> takes a vector's bits", false},
      {Header({"integer 32 n"}), "no one-bit variable, 1 integer", false},
      {"$enddefinitions $end\n", "no one-bit variable", false},
  };
  for (const CASE& c : aCases) {
    const READ r = Read(c.strVcd);
    EXPECT_EQ(r.bRead, c.bRead) << c.strVcd;
    EXPECT_EQ(c.bRead ? (r.astrNotes.empty() ? "" : r.astrNotes[0]) : r.strReason, c.pszNoteOrReason) << c.strVcd;
  }
  const READ r = Read(strAll);
  EXPECT_EQ(r.astrNames, std::vector<std::string>{"a"});
  EXPECT_EQ(r.aSamples, (std::vector<std::pair<std::uint64_t, std::string>>{{0, "0"}, {5, "1"}}));
}

// What other writers put in their dumps that a waveform viewer reads or
// skips: each read, told where the capture differs from the dump.
TEST_F(VcdImportTest, QuirksOfOtherWritersAreReadOrSkippedAndTold)
{
  using SAMPLES = std::vector<std::pair<std::uint64_t, std::string>>;
  struct CASE {
    const char* pszWhat;
    std::string strVcd;
    std::uint64_t w64Frequency;
    std::vector<std::string> astrNames;
    std::vector<std::string> astrNotes;
    SAMPLES aSamples;
  };
  const char* const pszOneWire = "$timescale 1ns $end\n$scope module dut $end\n$var wire 1 ! a $end\n"
                                 "$var wire 1 \" b $end\n$upscope $end\n";
  const CASE aCases[] = {
      {"GHDL's and NVC's strings, a zero-width wire",
       "$timescale\n  1 fs\n$end\n$scope module tb $end\n$var string 0 ! state $end\n$var wire 0 \" empty $end\n"
       "$var reg 1 # clk $end\n$upscope $end\n$enddefinitions $end\n#0\nsidle !\n0#\n#5000000\nsbusy !\n1#\n"
       "#10000000\n0#\n",
       1000000000000000u, {"clk"}, {"skipped 1 string, 1 zero-width variable"},
       SAMPLES{{0, "0"}, {5000000, "1"}, {10000000, "0"}}},
      {"Icarus's dump of vectors alone", Fixture("icarus_vectors.vcd"), 1000000000000u,
       {"count[0]", "count[1]", "count[2]", "data[0]", "data[7]"},
       {"no one-bit variable: the lines are bits of count, data; -s<name> chooses others"},
       SAMPLES{{0, "00000"}, {10000, "10011"}, {20000, "01000"}, {30000, "11011"}, {40000, "00100"},
               {50000, "10111"}, {60000, "01100"}, {65000, "01100"}}},
      {"Migen's fractional times", std::string(pszOneWire) + "$enddefinitions $end\n#0\n0!\n0\"\n#2.5\n1!\n#5.0\n0!\n1\"\n#7.4\n1!\n",
       1000000000u, {"a", "b"}, {"2 fractional times rounded to 1 ns"},
       SAMPLES{{0, "00"}, {3, "10"}, {5, "01"}, {7, "11"}}},
      {"a timescale of 244 ns", "$timescale 244ns $end\n$var wire 1 ! a $end\n$enddefinitions $end\n#0 0!\n#1 1!\n#3 0!\n",
       1000000000u, {"a"}, {}, SAMPLES{{0, "0"}, {244, "1"}, {732, "0"}}},
      {"a timescale of 250 ns: 10 ns ticks", "$timescale 250 ns $end\n$var wire 1 ! a $end\n$enddefinitions $end\n#0 0!\n#1 1!\n#3 0!\n",
       100000000u, {"a"}, {}, SAMPLES{{0, "0"}, {25, "1"}, {75, "0"}}},
      {"an old Migen's #0 before $enddefinitions", std::string(pszOneWire) + "#0\n0!\n0\"\n$enddefinitions $end\n#1\n1!\n#2\n1\"\n",
       1000000000u, {"a", "b"}, {}, SAMPLES{{0, "00"}, {1, "10"}, {2, "11"}}},
      {"a time that goes back", std::string(pszOneWire) + "$enddefinitions $end\n#0\n0!\n0\"\n#4\n1!\n#1\n1\"\n#6\n0!\n",
       1000000000u, {"a", "b"},
       {"1 time goes back (first '#1' after #4 at line 12): their changes are kept in the file's order at the later time"},
       SAMPLES{{0, "00"}, {4, "11"}, {6, "01"}}},
      {"Icarus's one-bit variables that never change: flat lines", Fixture("icarus_still.vcd"), 1000000000000u,
       {"one", "zero", "en"}, {}, SAMPLES{{0, "101"}, {50000, "101"}}},
  };
  for (const CASE& c : aCases) {
    const READ r = Read(c.strVcd);
    ASSERT_TRUE(r.bRead) << c.pszWhat << ": " << r.strReason;
    EXPECT_EQ(r.w64Frequency, c.w64Frequency) << c.pszWhat;
    EXPECT_EQ(r.astrNames, c.astrNames) << c.pszWhat;
    EXPECT_EQ(r.astrNotes, c.astrNotes) << c.pszWhat;
    EXPECT_EQ(r.aSamples, c.aSamples) << c.pszWhat;
  }
  // Lines that stand still are shown, and the capture says so: -e and -v
  // keep refusing it, and a dump with lines that change is as before.
  auto pcf = std::make_unique<CCaptureFile>();
  const std::string strStill = Fixture("icarus_still.vcd");
  ASSERT_TRUE(CaptureFromVcd(strStill.data(), strStill.size(), *pcf));
  EXPECT_TRUE(pcf->m_bLinesStill);
  const std::string strVectors = Fixture("icarus_vectors.vcd");
  ASSERT_TRUE(CaptureFromVcd(strVectors.data(), strVectors.size(), *pcf));
  EXPECT_FALSE(pcf->m_bLinesStill);
}

// Thousands of -s names, as a script gives them: each found by its name or
// a path, patterns besides, a name given twice.
TEST_F(VcdImportTest, ThousandsOfSelectNamesChooseTheirLines)
{
  std::string strVcd = "$timescale 1 ns $end\n$scope module top $end\n$scope module sub $end\n";
  constexpr int VARS = 3000;
  for (int k = 0; k < VARS; ++k) strVcd += "$var wire 1 v" + std::to_string(k) + " w" + std::to_string(k) + " $end\n";
  strVcd += "$upscope $end\n$upscope $end\n$enddefinitions $end\n#0\n";
  for (int k = 0; k < VARS; ++k) strVcd += "0v" + std::to_string(k) + "\n";
  strVcd += "#1\n";
  for (int k = 0; k < VARS; ++k) strVcd += "1v" + std::to_string(k) + "\n";
  strVcd += "#2\n";
  // Every third by its name, then paths, a pattern and a name twice.
  std::string strSelect;
  for (int k = 0; k < VARS; k += 3) strSelect += "w" + std::to_string(k) + ",";
  strSelect += "top.sub.w7,sub.w8,top.sub.w12*,w5,w5";
  const READ r = Read(strVcd, strSelect.c_str());
  ASSERT_TRUE(r.bRead) << r.strReason;
  EXPECT_EQ(r.astrNames, (std::vector<std::string>{"w0", "w3", "w5", "w6", "w7", "w8", "w9", "w12", "w15", "w18",
                                                   "w21", "w24", "w27", "w30", "w33", "w36"}));
  const auto Chosen = [](int k) {
    const std::string str = std::to_string(k);
    return k % 3 == 0 || k == 5 || k == 7 || k == 8 || str.rfind("12", 0) == 0;
  };
  int nChosen = 0;
  for (int k = 0; k < VARS; ++k) nChosen += Chosen(k) ? 1 : 0;
  EXPECT_EQ(r.astrNotes, std::vector<std::string>{std::to_string(nChosen) + " chosen lines change; at most 16 can be shown; " +
                                                  std::to_string(nChosen - 16) + " left out"});
}

namespace {

// Each sample's time after sample 0 and its shown lines' states, 0, 1, x
// (unknown) or z (high impedance), shown line 0 first.
std::vector<std::pair<std::uint64_t, std::string>> StatesOf(const CCaptureFile& cf)
{
  std::vector<std::pair<std::uint64_t, std::string>> a;
  for (int i = 0; i < cf.getNoOfInfoLines(); ++i) {
    const SAMPLE& s = cf.getSample(i);
    std::string str;
    for (int j = 0; j < cf.getNoOfLines(); ++j) {
      const WORD wMask = cf.getLineMask(j);
      str += (cf.getHighZ(i) & wMask) ? 'z' : (cf.getUnknown(i) & wMask) ? 'x' : (CCaptureFile::getLines(s) & wMask) ? '1' : '0';
    }
    a.emplace_back((CCaptureFile::getTime(s) - cf.getFirstTime()).AsNative(), str);
  }
  return a;
}

}  // namespace

// Icarus's dump of a reset, a bus driven only while enabled and a while of
// $dumpoff: the unknown levels and the high impedance are kept beside the
// levels (which read low there, as a table and a .DAT keep them), and a dump
// written of the capture has them again.
TEST_F(VcdImportTest, UnknownLevelsAndHighImpedanceAreKeptAndWrittenBack)
{
  const std::string strVcd = Fixture("icarus_unknown.vcd");
  auto pcf = std::make_unique<CCaptureFile>();
  std::string strReason;
  ASSERT_TRUE(CaptureFromVcd(strVcd.data(), strVcd.size(), *pcf, &strReason)) << strReason;
  std::vector<std::string> astrNames;
  for (int j = 0; j < pcf->getNoOfLines(); ++j) astrNames.emplace_back(pcf->getLineName(j));
  EXPECT_EQ(astrNames, (std::vector<std::string>{"bus", "clk", "d", "en", "q", "rst"}));
  const std::vector<std::pair<std::uint64_t, std::string>> aExpected = {
      {0, "zx00xx"},     {10000, "z000x1"}, {20000, "000100"}, {30000, "111100"}, {40000, "z01010"},
      {50000, "xxxxxx"}, {70000, "z11010"}, {80000, "101110"}, {90000, "101110"}};
  EXPECT_EQ(StatesOf(*pcf), aExpected);
  EXPECT_EQ(pcf->m_astrNotes, std::vector<std::string>{"dump off from 50 ns to 70 ns"});
  // An unknown line reads low.
  EXPECT_EQ(CCaptureFile::getLines(pcf->getSample(5)) & 0x3F, 0);

  std::string strWritten;
  ASSERT_TRUE(VcdFromCapture(*pcf, "today", strWritten, &strReason)) << strReason;
  EXPECT_NE(strWritten.find("#0\n$dumpvars\nz!\nx\"\n0#\n0$\nx%\nx&\n$end\n"), std::string::npos) << strWritten;
  auto pcfBack = std::make_unique<CCaptureFile>();
  ASSERT_TRUE(CaptureFromVcd(strWritten.data(), strWritten.size(), *pcfBack, &strReason)) << strReason;
  EXPECT_EQ(StatesOf(*pcfBack), aExpected);

  // A large capture file keeps them (its layout 2), a .DAT keeps them low.
  ASSERT_TRUE(pcf->save(Path("UNKNOWN.LDAT").c_str(), &strReason)) << strReason;
  EXPECT_EQ(ReadAll(Path("UNKNOWN.LDAT")).substr(12, 2), std::string("\x02\x00", 2));
  auto pcfLarge = std::make_unique<CCaptureFile>();
  ASSERT_TRUE(pcfLarge->load(Path("UNKNOWN.LDAT").c_str(), &strReason)) << strReason;
  EXPECT_EQ(StatesOf(*pcfLarge), aExpected);
  std::vector<BYTE> abBuffer;
  pcf->saveLargeBuffer(abBuffer);
  EXPECT_TRUE(std::string(abBuffer.begin(), abBuffer.end()) == ReadAll(Path("UNKNOWN.LDAT"))) << "saveLargeBuffer writes the same";

  // Read in parts, the same; a dump without unknown levels keeps no masks.
  auto pcfParts = std::make_unique<CCaptureFile>();
  ASSERT_TRUE(CaptureFromVcdInParts(strVcd.data(), strVcd.size(), *pcfParts, 3, &strReason));
  EXPECT_EQ(StatesOf(*pcfParts), aExpected);
  const std::string strPlain = Wires(3);
  ASSERT_TRUE(CaptureFromVcd(strPlain.data(), strPlain.size(), *pcf, &strReason));
  EXPECT_FALSE(pcf->hasUnknown());
  EXPECT_TRUE(pcf->m_awHighZ.empty());
}

TEST_F(VcdImportTest, NamesThatWouldMeetKeepJustEnoughOfScopeOrEnd)
{
  const std::string strLong = std::string(41, 'n');
  const std::string strVcd =
      "$scope module top $end\n"
      "$scope module fast $end $var wire 1 ! state $end $var wire 1 ( clk $end $upscope $end\n"
      "$scope module slow $end $var wire 1 \" state $end $upscope $end\n"
      "$scope module a $end $scope module u $end $var wire 1 # x $end $upscope $end $upscope $end\n"
      "$scope module b $end $scope module u $end $var wire 1 $ x $end $upscope $end $upscope $end\n"
      "$var wire 1 % " + strLong + "_first $end\n"
      "$var wire 1 & " + strLong + "_second $end\n"
      "$var wire 1 ' dup $end\n$var wire 1 ) dup $end\n"
      "$upscope $end\n$enddefinitions $end\n#0 0! 0\" 0# 0$ 0% 0& 0' 0( 0)\n#1 1! 1\" 1# 1$ 1% 1& 1' 1( 1)\n";
  const READ r = Read(strVcd);
  ASSERT_TRUE(r.bRead) << r.strReason;
  EXPECT_EQ(r.astrNames, (std::vector<std::string>{"fast.state", "clk", "slow.state", "a.u.x", "b.u.x",
                                                   std::string(36, 'n') + "~rst", std::string(36, 'n') + "~ond",
                                                   "dup~1", "dup~2"}));
}

TEST_F(VcdImportTest, FinerTimesFollowTheTimescaleWhereTheyFitElseTheMessageSaysWhatWasMerged)
{
  struct CASE {
    std::string strVcd;
    std::uint64_t w64Frequency;
    std::vector<std::pair<std::uint64_t, std::string>> aSamples;
    std::vector<std::string> astrNotes;
  };
  const std::string strA = "$var wire 1 ! a $end\n$enddefinitions $end\n";
  constexpr std::uint64_t MASK = WORD48::MASK;
  const CASE aCases[] = {
      {"$timescale 10 ns $end\n" + strA + "#0 0!\n#3 1!\n", 100000000, {{0, "0"}, {3, "1"}}, {}},
      {"$timescale 100 us $end\n" + strA + "#0 0!\n#3 1!\n", 10000, {{0, "0"}, {3, "1"}}, {}},
      // 10 ms ticks at the coarsest: a capture's microseconds stay within 64 bits.
      {"$timescale 100 s $end\n" + strA + "#0 0!\n#3 1!\n", 100, {{0, "0"}, {30000, "1"}}, {}},
      // Finer units than 1 ns are the capture's ticks where 2^48 - 1 of them
      // hold the span: a 1 ps dump becomes a 10^12 Hz capture.
      {"$timescale 1 ps $end\n" + strA + "#0 0!\n#1500 1!\n#1700 0!\n#1900 1!\n#3000 0!\n", 1000000000000u,
       {{0, "0"}, {1500, "1"}, {1700, "0"}, {1900, "1"}, {3000, "0"}}, {}},
      {"$timescale 1 fs $end\n" + strA + "#0 0!\n#1 1!\n#281474976710655 0!\n", 1000000000000000u,
       {{0, "0"}, {1, "1"}, {MASK, "0"}}, {}},
      {"$timescale 10 ps $end\n" + strA + "#0 0!\n#1 1!\n#281474976710655 0!\n", 100000000000u,
       {{0, "0"}, {1, "1"}, {MASK, "0"}}, {}},
      {"$timescale 100 ps $end\n" + strA + "#0 0!\n#1 1!\n#281474976710655 0!\n", 10000000000u,
       {{0, "0"}, {1, "1"}, {MASK, "0"}}, {}},
      {"$timescale 1 ns $end\n" + strA + "#0 0!\n#1 1!\n#281474976710655 0!\n", 1000000000u,
       {{0, "0"}, {1, "1"}, {MASK, "0"}}, {}},
      // One unit more: the next coarser tick, and the message says what it merged.
      {"$timescale 1 fs $end\n" + strA + "#0 0!\n#15 1!\n#281474976710656 0!\n", 100000000000000u,
       {{0, "0"}, {1, "1"}, {28147497671065, "0"}},
       {"1 fs times rounded to 10 fs for a span of 281.474 ms: no change merged"}},
      {"$timescale 1 fs $end\n" + strA + "#0 0!\n#3 1!\n#4 0!\n#12 1!\n#281474976710656 0!\n", 100000000000000u,
       {{0, "0"}, {1, "1"}, {28147497671065, "0"}},
       {"1 fs times rounded to 10 fs for a span of 281.474 ms: 1 change merged"}},
      {"$timescale 1 ps $end\n" + strA + "#0 0!\n#1500 1!\n#1503 0!\n#1507 1!\n#3000 0!\n#281474976710656 1!\n",
       100000000000u, {{0, "0"}, {150, "1"}, {300, "0"}, {28147497671065, "1"}},
       {"1 ps times rounded to 10 ps for a span of 281.474 s: 2 changes merged"}},
      {"$timescale 100 ps $end\n" + strA + "#0 0!\n#15 1!\n#281474976710656 0!\n", 1000000000u,
       {{0, "0"}, {1, "1"}, {28147497671065, "0"}},
       {"100 ps times rounded to 1 ns for a span of 28147.497 s: no change merged"}},
      // 2^48 ns and more: a coarser tick, not a refusal.
      {"$timescale 1 ns $end\n" + strA + "#0 0!\n#15 1!\n#281474976710656 0!\n", 100000000,
       {{0, "0"}, {1, "1"}, {28147497671065, "0"}},
       {"1 ns times rounded to 10 ns for a span of 281474.976 s: no change merged"}},
      {"$timescale 1 s $end\n" + strA + "#0 0!\n#2814749767106 1!\n", 100, {{0, "0"}, {281474976710600, "1"}}, {}},
  };
  for (const CASE& c : aCases) {
    const READ r = Read(c.strVcd);
    ASSERT_TRUE(r.bRead) << c.strVcd << r.strReason;
    EXPECT_EQ(r.w64Frequency, c.w64Frequency) << c.strVcd;
    EXPECT_EQ(r.aSamples, c.aSamples) << c.strVcd;
    EXPECT_EQ(r.astrNotes, c.astrNotes) << c.strVcd;
  }
  // Beyond 2^48 of those a capture holds no span.
  EXPECT_EQ(Read("$timescale 1 s $end\n" + strA + "#0 0!\n#2814749767107 1!\n").strReason,
            "the dump spans 2814749767107 s, more than a capture holds (2814749767106.55 s)");
}

// One wire toggling at times 1 to nChanges, from 0 at time 0; with
// bClosing a time 10 later closes the dump.
std::string Toggles(int nChanges, bool bClosing)
{
  std::string str = "$var wire 1 ! a $end\n$enddefinitions $end\n#0 0!\n";
  for (int i = 1; i <= nChanges; ++i) str.append(1, '#').append(std::to_string(i)).append(i % 2 != 0 ? " 1!\n" : " 0!\n");
  if (bClosing) str.append(1, '#').append(std::to_string(nChanges + 10)).append(1, '\n');
  return str;
}

TEST_F(VcdImportTest, EverySampleIsTakenAndTheClosingTimeCostsNoneWhereItWouldOutgrowADat)
{
  struct CASE {
    int nChanges;
    bool bClosing;
    std::size_t nSamples;
    std::uint64_t w64Last;  // ticks of the last sample
    std::vector<std::string> astrNotes;
  };
  const CASE aCases[] = {
      {5998, true, 6000, 6008, {}},
      {5999, true, 6000, 5999, {}},  // the closing time would make it too large for a .DAT
      {5999, false, 6000, 5999, {}},
      {6000, false, 6001, 6000, {}},  // the last change at the closing time is a change
      {6000, true, 6002, 6010, {}},  // too large for a .DAT anyway
      {70000, false, 70001, 70000, {}},
  };
  for (const CASE& c : aCases) {
    const READ r = Read(Toggles(c.nChanges, c.bClosing));
    ASSERT_TRUE(r.bRead) << c.nChanges << ": " << r.strReason;
    EXPECT_EQ(r.aSamples.size(), c.nSamples) << c.nChanges;
    EXPECT_EQ(r.aSamples.back().first, c.w64Last) << c.nChanges;
    EXPECT_EQ(r.astrNotes, c.astrNotes) << c.nChanges;
  }
}

TEST_F(VcdImportTest, DumpOffIsTold)
{
  const std::string strHeader = Header({"wire 1 a"}, "1 us");
  struct CASE {
    std::string strBody;
    const char* pszNote;
  };
  const CASE aCases[] = {
      {"#0 1!\n#10 $dumpoff x! $end\n#30 $dumpon 1! $end\n#40 0!\n", "dump off from 10 us to 30 us"},
      {"#0 1!\n#10 $dumpoff x! $end\n#40\n", "dump off from 10 us to the end"},
      {"#0 1!\n#10 $dumpoff x! $end #20 $dumpon 1! $end #2500 $dumpoff x! $end #3000 $dumpon 0! $end #4000 1!\n",
       "dump off 2 times, first from 10 us to 20 us, last from 2.5 ms to 3 ms"},
  };
  for (const CASE& c : aCases) {
    const READ r = Read(strHeader + c.strBody);
    ASSERT_TRUE(r.bRead) << c.strBody << r.strReason;
    EXPECT_EQ(r.astrNotes, std::vector<std::string>{c.pszNote}) << c.strBody;
  }
}

TEST_F(VcdImportTest, RefusalsQuoteWhatTheyRejectAndItsLine)
{
  const std::string strHeader = Header({"wire 1 a"});  // 5 lines
  struct CASE {
    std::string strVcd;
    const char* pszReason;
  };
  const CASE aCases[] = {
      {strHeader + "#0\n1!\nU#\n", "undeclared identifier code '#' at line 8"},
      {strHeader + "#0\n2!\n", "malformed value '2!' at line 7"},
      {strHeader + "#0\nb12 !\n", "malformed value 'b12' at line 7"},
      {strHeader + "#0\nb !\n", "malformed value 'b' at line 7"},
      {strHeader + "#1x\n", "malformed time '#1x' at line 6"},
      {strHeader + "#99999999999999999999\n", "time '#99999999999999999999' is too large at line 6"},
      {"$var wire 1 ! $end\n", "malformed $var 'wire 1 !' at line 1"},
      {"$var wire one ! a $end\n", "malformed $var 'wire one ! a' at line 1"},
      {"$timescale 0 ns $end\n", "malformed $timescale '0ns' at line 1"},
      {"$timescale 3 ms ns $end\n", "malformed $timescale '3msns' at line 1"},
      // Damaged values: a vector's digits run into the next value, a value with no code
      {strHeader + "#0\nb0b00 !\n", "malformed value 'b0b00' at line 7"},
      {strHeader + "#0\n1\n#5\n", "malformed value '1' at line 7"},
      {"$timescale 1 ns $end\nstray words\n", "unexpected 'stray' in the header at line 2"},
      // A file cut off
      {"$timescale 1 ns $end\n$var wire 1 ! cl", "truncated file: $var at line 2 has no $end"},
      {"$date $end\n$var wire 1 ! a $end\n", "truncated file: it ends before $enddefinitions"},
      {strHeader + "#0 1!\n#10\nb1", "truncated file: the last line 'b1' is cut off at line 8"},
      {strHeader + "#0 1!\n#10\n1", "truncated file: the last line '1' is cut off at line 8"},
      {strHeader + "#0 1!\n$comment cut", "truncated file: $comment at line 7 has no $end"},
  };
  for (const CASE& c : aCases) {
    const READ r = Read(c.strVcd);
    EXPECT_FALSE(r.bRead) << c.strVcd;
    EXPECT_EQ(r.strReason, c.pszReason) << c.strVcd;
    EXPECT_TRUE(r.aSamples.empty()) << c.strVcd;
  }
}

namespace {

// Everything a reading gives, to the raw word and 48-bit time of every sample.
struct WHOLE_READ {
  bool bRead = false;
  std::string strReason;
  std::uint64_t w64Frequency = 0;
  std::vector<std::string> astrNames;
  std::vector<std::string> astrNotes;
  std::vector<std::pair<WORD, std::uint64_t>> aSamples;
  std::vector<WORD> awUnknown;  // the capture's masks, as they are
  std::vector<WORD> awHighZ;
  bool operator==(const WHOLE_READ&) const = default;
};

// What a read left in cf, beside whether it read and why not.
WHOLE_READ WholeReadOf(const CCaptureFile& cf, bool bRead, const std::string& strReason)
{
  WHOLE_READ r;
  r.bRead = bRead;
  r.strReason = strReason;
  r.w64Frequency = cf.getFrequency();
  r.astrNotes = cf.m_astrNotes;
  for (int j = 0; j < cf.getNoOfLines(); ++j) r.astrNames.emplace_back(cf.getLineName(j));
  for (int i = 0; i < cf.getNoOfInfoLines(); ++i)
    r.aSamples.emplace_back(cf.getSample(i).m_wRaw, CCaptureFile::getTime(cf.getSample(i)).AsNative());
  r.awUnknown = cf.m_awUnknown;
  r.awHighZ = cf.m_awHighZ;
  return r;
}

WHOLE_READ ReadWhole(const std::string& strVcd, int nParts, const char* pszSelect)
{
  auto pcf = std::make_unique<CCaptureFile>();
  pcf->m_selection.strTerms = pszSelect;
  std::string strReason;
  const bool bRead = CaptureFromVcdInParts(strVcd.data(), strVcd.size(), *pcf, nParts, &strReason);
  return WholeReadOf(*pcf, bRead, strReason);
}

// A dump of nWires one-bit wires and a 4-bit bus "bus" that does what dumps
// do, at random: times that repeat and times with no change, values set to
// what they are, the nine levels, vectors, reals, $dumpoff and $dumpon,
// comments (some with "#" lines in them), lines that stay unset for long.
std::string RandomDump(unsigned nSeed, int nWires, int nSteps, const char* pszLineEnd = "\n")
{
  unsigned nState = nSeed * 2654435761u + 1;
  const auto Random = [&nState](unsigned nBelow) {
    nState = nState * 1103515245u + 12345u;
    return (nState >> 8) % nBelow;
  };
  std::vector<std::string> astrVars;
  for (int k = 0; k < nWires; ++k) astrVars.push_back("wire 1 w" + std::to_string(k));
  astrVars.push_back("wire 4 bus");
  astrVars.push_back("real 1 volts");
  std::string str = Header(astrVars);
  const auto Code = [](int k) { return std::string(1, static_cast<char>('!' + k)); };
  const std::string strLevels = "01xXzZuUwWlLhH-";
  std::uint64_t w64Time = Random(3);
  const int nBusy = 1 + static_cast<int>(Random(static_cast<unsigned>(nWires)));  // the others change rarely
  for (int i = 0; i < nSteps; ++i) {
    str += "#" + std::to_string(w64Time) + pszLineEnd;
    const unsigned nWhat = Random(40);
    if (nWhat == 0) {
      str += std::string("$dumpoff") + pszLineEnd;
      for (int k = 0; k < nWires; ++k) str += "x" + Code(k) + pszLineEnd;
      str += std::string("$end") + pszLineEnd;
    } else if (nWhat == 1) {
      str += std::string("$dumpon") + pszLineEnd + "1" + Code(0) + pszLineEnd + "$end" + pszLineEnd;
    } else if (nWhat == 2) {
      str += std::string("$comment") + pszLineEnd + "#" + std::to_string(w64Time + 1) + " not a time" + pszLineEnd + "$end" + pszLineEnd;
    } else if (nWhat == 3) {
      str += "b" + std::to_string(Random(2)) + "x" + std::to_string(Random(2)) + " " + Code(nWires) + pszLineEnd;
    } else if (nWhat == 4) {
      str += "r" + std::to_string(Random(100)) + ".5 " + Code(nWires + 1) + pszLineEnd;
    } else if (nWhat == 5) {
      str += "$dumpvars " + std::string(1, strLevels[Random(static_cast<unsigned>(strLevels.size()))]) + Code(nWires - 1) + " $end" + pszLineEnd;
    } else if (nWhat != 6) {  // 6: a time with no change
      for (unsigned n = 1 + Random(3); n > 0; --n) {
        const int k = Random(20) == 0 ? static_cast<int>(Random(static_cast<unsigned>(nWires))) : static_cast<int>(Random(static_cast<unsigned>(nBusy)));
        const char ch = Random(8) == 0 ? strLevels[Random(static_cast<unsigned>(strLevels.size()))] : static_cast<char>('0' + Random(2));
        str += std::string(1, ch) + Code(k) + (Random(10) == 0 ? " " : pszLineEnd);
      }
    }
    w64Time += Random(4);  // 0: the same time once more
  }
  return str;
}

}  // namespace

TEST_F(VcdImportTest, ReadingInPartsGivesWhatOneThreadReads)
{
  struct CASE {
    const char* pszWhat;
    std::string strVcd;
    const char* pszSelect;
  };
  const std::string strDump = RandomDump(1, 12, 3000);
  const std::string strAfter = strDump.substr(strDump.size() / 2);
  const std::size_t nHalf = strDump.size() / 2 + strAfter.find("\n#") + 1;  // the "#" of a line in the middle
  std::vector<CASE> aCases = {
      {"a random dump", strDump, ""},
      {"with CR LF, few lines busy", RandomDump(2, 16, 3000, "\r\n"), ""},
      {"with CR alone", RandomDump(3, 5, 2000, "\r"), ""},
      {"the bus's bits chosen", RandomDump(4, 9, 3000), "bus,w1,w3"},
      {"more than 16 wires", RandomDump(5, 20, 2000), ""},
      {"the dump's own fixtures", Fixture("icarus.vcd"), ""},
      {"", Fixture("ghdl.vcd"), ""},
      {"", Fixture("windows_la.vcd"), ""},
      {"", Fixture("cr_only.vcd"), ""},
      {"", Fixture("analyzer_wide.vcd"), ""},
      {"", Fixture("verilator_wide.vcd"), "data[0],data[1]"},
      {"the closing time where it would outgrow a .DAT", Toggles(5999, true), ""},
      {"", Toggles(5998, true), ""},
      {"", Toggles(6000, false), ""},
      {"dump off to the end", RandomDump(6, 3, 1000) + "#999999 $dumpoff x! $end\n#1000000\n", ""},
      {"a span that needs a coarser tick", RandomDump(7, 4, 1000) + "#281474976710656 0!\n", ""},
      {"the closing time alone", RandomDump(8, 4, 1000) + "#99999999\n", ""},
      {"the same last time twice", RandomDump(9, 4, 1000) + "#99999999\n1!\n#99999999\n0!\n", ""},
      {"a time going back in the middle", strDump.substr(0, nHalf) + "#0\n" + strDump.substr(nHalf), ""},
      {"a malformed value in the middle", strDump.substr(0, nHalf) + "#999999999\n2!\n" + strDump.substr(nHalf), ""},
      {"an undeclared code in the middle", strDump.substr(0, nHalf) + "#999999999\n1~~\n" + strDump.substr(nHalf), ""},
      {"a malformed time in the middle", strDump.substr(0, nHalf) + "#99x\n" + strDump.substr(nHalf), ""},
      {"a time too large in the middle", strDump.substr(0, nHalf) + "#99999999999999999999\n" + strDump.substr(nHalf), ""},
      {"two errors: the first wins", strDump.substr(0, nHalf) + "#0\n" + strDump.substr(nHalf) + "#1\n", ""},
      {"a comment cut off at the end", strDump + "$comment cut\n#5\n", ""},
      {"a value cut off at the end", strDump + "#99999999\nb1", ""},
      {"a small dump", Header({"wire 1 a", "wire 1 b"}) + "#0 0! 1\"\n#1 1!\n#2 0\"\n#3\n", ""},
      {"values before the first time", Header({"wire 1 a", "wire 1 b"}) + "1! 0\"\n#5 0!\n#6 1\"\n#7 1! 0\"\n", ""},
      {"no time at all", Header({"wire 1 a"}) + "1!\n", ""},
      {"no change at all", Header({"wire 1 a"}), ""},
      {"unknown levels in the middle", strDump.substr(0, nHalf) + "#999999999\nx!\nz\"\n" + strDump.substr(nHalf), ""},
      {"unknown levels before the first time", strDump.substr(0, strDump.find("$enddefinitions $end\n") + 21) + "x!\nz\"\n" +
                                                   strDump.substr(strDump.find("$enddefinitions $end\n") + 21), ""},
      {"Icarus's unknown levels", Fixture("icarus_unknown.vcd"), ""},
      {"fractional times in the middle", strDump.substr(0, nHalf) + "#999999999.5\n1!\n" + strDump.substr(nHalf), ""},
      {"sigrok's analog values in the middle", strDump.substr(0, nHalf) + "A0: -10.0000 V DC\n" + strDump.substr(nHalf), ""},
      {"vectors alone", Fixture("icarus_vectors.vcd"), ""},
      {"lines that stand still", Fixture("icarus_still.vcd"), ""},
      {"a timescale of 244 ns", "$timescale 244 ns $end\n" + strDump, ""},
  };
  for (const CASE& c : aCases) {
    const WHOLE_READ rOne = ReadWhole(c.strVcd, 1, c.pszSelect);
    for (int nParts = 2; nParts <= 30; ++nParts) {
      const WHOLE_READ rParts = ReadWhole(c.strVcd, nParts, c.pszSelect);
      ASSERT_EQ(rParts.bRead, rOne.bRead) << c.pszWhat << ", " << nParts << " parts: " << rParts.strReason;
      EXPECT_EQ(rParts.strReason, rOne.strReason) << c.pszWhat << ", " << nParts << " parts";
      EXPECT_EQ(rParts.astrNotes, rOne.astrNotes) << c.pszWhat << ", " << nParts << " parts";
      EXPECT_EQ(rParts.astrNames, rOne.astrNames) << c.pszWhat << ", " << nParts << " parts";
      EXPECT_EQ(rParts.w64Frequency, rOne.w64Frequency) << c.pszWhat << ", " << nParts << " parts";
      ASSERT_TRUE(rParts.aSamples == rOne.aSamples) << c.pszWhat << ", " << nParts << " parts: " << rParts.aSamples.size()
                                                    << " samples, one thread " << rOne.aSamples.size();
      ASSERT_TRUE(rParts.awUnknown == rOne.awUnknown && rParts.awHighZ == rOne.awHighZ) << c.pszWhat << ", " << nParts << " parts";
    }
  }
  // The dumps are what they are meant to be: read, with notes of what they
  // did, and refused where they are broken.
  const WHOLE_READ r = ReadWhole(aCases[0].strVcd, 1, "");
  EXPECT_TRUE(r.bRead) << r.strReason;
  EXPECT_GT(r.aSamples.size(), 1000u);
  const std::vector<std::string> astrBack = ReadWhole(aCases[18].strVcd, 1, "").astrNotes;
  EXPECT_NE(std::find_if(astrBack.begin(), astrBack.end(),
                         [](const std::string& str) { return str.rfind("1 time goes back (first '#0' after", 0) == 0; }),
            astrBack.end());
}

TEST_F(VcdImportTest, PartsJoinWhereATimeGoesOnAcrossTheStartOfOne)
{
  // a.x is 1 for a while from a time whose "#" line comes twice: once before
  // and once after where a part may start; only that change makes the names
  // need their scopes.
  // A comment with "#" lines in it, where a later part may start, makes that
  // part give up: the one-thread reader goes on from the part before.
  const std::string strHeader = "$scope module a $end $var wire 1 ! x $end $upscope $end\n"
                                "$scope module b $end $var wire 1 \" x $end $upscope $end\n$enddefinitions $end\n";
  const auto Bulk = [](std::uint64_t& w64Time, int nLines) {
    std::string str;
    for (int i = 0; i < nLines; ++i) str.append(1, '#').append(std::to_string(w64Time++)).append(i % 2 == 0 ? "\n1\"\n" : "\n0\"\n");
    return str;
  };
  for (const bool bComment : {false, true}) {
    for (int nPad = 0; nPad < 150; ++nPad) {
      std::uint64_t w64Time = 0;
      std::string strVcd = strHeader + "#0\n0! 0\"\n";
      strVcd += Bulk(w64Time, 60);
      strVcd.append(1, '#').append(std::to_string(w64Time)).append(1, '\n');
      for (int i = 0; i < 10; ++i) strVcd += "1!\n";  // room for a part's start to be looked for in
      strVcd.append(1, '#').append(std::to_string(w64Time)).append(1, '\n');
      ++w64Time;
      strVcd += Bulk(w64Time, 10) + "0!\n";
      strVcd += Bulk(w64Time, 10);
      if (bComment) {
        strVcd += "$comment\n";
        for (int i = 0; i < 150; ++i) strVcd.append(1, '#').append(std::to_string(i)).append(1, '\n');
        strVcd += "$end\n";
      }
      strVcd += Bulk(w64Time, bComment ? 40 : 30) + "$comment " + std::string(static_cast<std::size_t>(nPad), 'p') + " $end\n";
      const WHOLE_READ rOne = ReadWhole(strVcd, 1, "");
      ASSERT_EQ(rOne.astrNames, (std::vector<std::string>{"a.x", "b.x"}));
      for (int nParts = 2; nParts <= 4; ++nParts)
        ASSERT_TRUE(ReadWhole(strVcd, nParts, "") == rOne) << nParts << " parts, " << nPad << " characters more"
                                                             << (bComment ? ", with the comment" : "");
    }
  }
}

TEST_F(VcdImportTest, ALargeDumpFileReadInPartsGivesWhatOneThreadReadsInMemory)
{
  // A few MiB: parts of more than a MiB each, whose read pages of the mapped
  // file are given back as they go, and a store copied in steps.
  const std::string strVcd = RandomDump(10, 16, 400000);
  ASSERT_GT(strVcd.size(), std::size_t{3} << 20);
  const std::string strFile = Path("large.vcd");
  WriteAll(strFile, strVcd);
  const WHOLE_READ rOne = ReadWhole(strVcd, 1, "");
  ASSERT_TRUE(rOne.bRead) << rOne.strReason;
  auto pcf = std::make_unique<CCaptureFile>();
  std::string strReason;
  const bool bRead = pcf->load(strFile.c_str(), &strReason);
  const WHOLE_READ rFile = WholeReadOf(*pcf, bRead, strReason);
  EXPECT_TRUE(rFile == rOne) << rFile.aSamples.size() << " samples, in memory by one thread " << rOne.aSamples.size();
}
