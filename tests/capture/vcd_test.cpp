// Value change dumps: what the writer puts in them, what the reader takes and
// refuses, and that a dump of ours read back is the capture it came from.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "capture/vcd.h"
#include "capture_test_util.h"

using namespace captest;

namespace {

struct POINT {
  std::uint64_t w64Ticks;  // time stamp after sample 0
  WORD wLevels;            // levels as the window shows them
};

// The samples of cf as ticks after sample 0 and shown levels.
std::vector<POINT> PointsOf(const CCaptureFile& cf)
{
  std::vector<POINT> aPoints;
  for (int i = 0; i < cf.getNoOfInfoLines(); ++i) {
    const SAMPLE& s = cf.getSample(i);
    aPoints.push_back({(CCaptureFile::getTime(s) - cf.getFirstTime()).AsNative(), CCaptureFile::getLines(s)});
  }
  return aPoints;
}

std::vector<std::string> NamesOf(const CCaptureFile& cf)
{
  std::vector<std::string> astrNames;
  for (int j = 0; j < cf.getNoOfLines(); ++j) astrNames.push_back(cf.getLineName(j));
  return astrNames;
}

// The samples as a dump has them: bit j the level of shown line j, the samples
// where no shown line changes left out, but for the last.
std::vector<POINT> ShownPoints(const CCaptureFile& cf)
{
  std::vector<POINT> aPoints;
  const std::vector<POINT> aAll = PointsOf(cf);
  for (std::size_t i = 0; i < aAll.size(); ++i) {
    WORD wShown = 0;
    for (int j = 0; j < cf.getNoOfLines(); ++j)
      if (aAll[i].wLevels & cf.getLineMask(j)) wShown = static_cast<WORD>(wShown | (1u << j));
    if (i > 0 && i + 1 < aAll.size() && wShown == aPoints.back().wLevels) continue;
    aPoints.push_back({aAll[i].w64Ticks, wShown});
  }
  return aPoints;
}

bool operator==(const POINT& a, const POINT& b) { return a.w64Ticks == b.w64Ticks && a.wLevels == b.wLevels; }

std::ostream& operator<<(std::ostream& os, const POINT& p)
{
  return os << "{" << p.w64Ticks << ", 0x" << std::hex << p.wLevels << std::dec << "}";
}

std::string VcdOf(const CCaptureFile& cf)
{
  std::string strVcd, strReason;
  EXPECT_TRUE(VcdFromCapture(cf, "DATE", strVcd, &strReason)) << strReason;
  return strVcd;
}

// The dump without its $version line, which carries the build's version.
std::string WithoutVersion(const std::string& strVcd)
{
  const std::size_t nStart = strVcd.find("$version SIGTRACE ");
  EXPECT_NE(nStart, std::string::npos);
  if (nStart == std::string::npos) return strVcd;
  const std::size_t nEnd = strVcd.find(" $end\n", nStart);
  return strVcd.substr(0, nStart) + strVcd.substr(nEnd + 6);
}

// "$var wire 1 <id> <name> $end" lines for the names, ids from '!'.
std::string Declarations(const std::vector<std::string>& astrNames, const char* pszTimescale = "1 ns")
{
  std::string str = std::string("$timescale ") + pszTimescale + " $end\n$scope module m $end\n";
  for (std::size_t k = 0; k < astrNames.size(); ++k)
    str += "$var wire 1 " + std::string(1, static_cast<char>('!' + k)) + " " + astrNames[k] + " $end\n";
  return str + "$upscope $end\n$enddefinitions $end\n";
}

}  // namespace

using VcdTest = CaptureTest;

TEST_F(VcdTest, WritesTheShownLinesTheirFirstLevelsAndChangesInNanoseconds)
{
  // 2 GHz: one tick is half a nanosecond. Bit 5 stays high and is left out;
  // bit 15 is shown inverted from the port word.
  auto pcf = MakeCapture({{0x8020, 1000},
                          {0x8021, 1001},                 // 0.5 ns rounds up
                          {0x8023, 1003},                 // 1.5 ns -> 2
                          {0x0023, 1004},                 // 2 ns: shares #2
                          {0x0023, 1005},                 // nothing shown changes
                          {0x002B, 1000 + 2000000001ull}, // 1000000000.5 ns
                          {0x002B, 1000 + 4000000000ull}},
                         2000000000);
  pcf->setLineName(0, "a b");
  pcf->setLineName(1, "");
  pcf->setLineName(2, "CLK");
  pcf->setLineName(3, "B\x9ASY");
  const std::string strVcd = VcdOf(*pcf);
  EXPECT_EQ(strVcd.rfind("$date DATE $end\n$version SIGTRACE ", 0), 0u) << strVcd;
  EXPECT_EQ(WithoutVersion(strVcd),
            "$date DATE $end\n"
            "$timescale 1 ns $end\n"
            "$scope module sigtrace $end\n"
            "$var wire 1 ! a_b $end\n"
            "$var wire 1 \" D1 $end\n"
            "$var wire 1 # CLK $end\n"
            "$var wire 1 $ B_SY $end\n"
            "$upscope $end\n"
            "$enddefinitions $end\n"
            "#0\n$dumpvars\n0!\n0\"\n0#\n0$\n$end\n"
            "#1\n1!\n"
            "#2\n1\"\n1$\n"
            "#1000000001\n1#\n"
            "#2000000000\n");
}

TEST_F(VcdTest, NamesThatWouldBeWrittenTheSameAreNumbered)
{
  auto pcf = MakeCapture({{0x8000, 0}, {0x800F, 10}}, 1000000000);
  pcf->setLineName(0, "a.b");
  pcf->setLineName(1, "a_b");
  pcf->setLineName(2, std::string(40, 'n').c_str());
  pcf->setLineName(3, std::string(40, 'n').c_str());
  const std::string strVcd = VcdOf(*pcf);
  EXPECT_NE(strVcd.find("$var wire 1 ! a_b $end\n$var wire 1 \" a_b_2 $end\n"
                        "$var wire 1 # " + std::string(40, 'n') + " $end\n$var wire 1 $ " + std::string(38, 'n') + "_2 $end\n"),
            std::string::npos)
      << strVcd;
}

TEST_F(VcdTest, ChangeTimesAreExactAndRoundHalfUp)
{
  struct CASE {
    std::uint64_t w64Frequency;  // Hz
    std::uint64_t w64From;       // time stamp of sample 0
    std::uint64_t w64To;         // time stamp of sample 1
    const char* pszTimescale;    // of the dump
    const char* pszTime;         // sample 1's time in the dump
  };
  const CASE aCases[] = {
      {3, 0, 1, "1 ns", "333333333"},
      {3, 0, 2, "1 ns", "666666667"},
      {150400000, 5, 5 + 150400000, "1 ns", "1000000000"},
      {4294967295u, 0, 4294967294u, "1 ns", "1000000000"},  // 999999999.77 ns carries into the seconds
      {1, 0, WORD48::MASK, "1 ns", "281474976710655000000000"},
      {1000000000, WORD48::MASK - 9, 5, "1 ns", "15"},  // the counter wrapped past 48 bits
      // A counter faster than 32 bits: the coarsest unit as fine as its tick.
      {std::uint64_t{1} << 32, 0, 1, "100 ps", "2"},  // 2.33 units
      {10000000000u, 0, 3, "100 ps", "3"},
      {100000000000u, 0, 7, "10 ps", "7"},
      {1000000000000u, 0, WORD48::MASK, "1 ps", "281474976710655"},
      {1000000000000u, 5, 5 + 1000000000000u, "1 ps", "1000000000000"},
      {10000000000000u, 0, 1, "100 fs", "1"},
      {1000000000000000u, 0, 1, "1 fs", "1"},
      {std::uint64_t{1} << 63, 0, WORD48::MASK, "1 fs", "30517578125"},  // finer ticks round to 1 fs
      {UINT64_MAX, 0, WORD48::MASK, "1 fs", "15258789062"},
  };
  for (const CASE& c : aCases) {
    SCOPED_TRACE(std::to_string(c.w64Frequency) + " Hz, " + std::to_string(c.w64To) + " ticks");
    auto pcf = MakeCapture({{0x8000, c.w64From}, {0x8001, c.w64To}}, c.w64Frequency);
    const std::string strVcd = VcdOf(*pcf);
    EXPECT_NE(strVcd.find(std::string("$timescale ") + c.pszTimescale + " $end\n"), std::string::npos) << strVcd;
    const std::string strTail = std::string("$end\n#") + c.pszTime + "\n1!\n";
    EXPECT_EQ(strVcd.substr(strVcd.size() - std::min(strVcd.size(), strTail.size())), strTail);
  }
}

TEST_F(VcdTest, CaptureWhoseTimesGoBackOrWithoutFrequencyIsNotWritten)
{
  auto pcf = MakeCapture({{0x8000, 0}, {0x8001, 100}, {0x8000, 50}, {0x8001, 200}}, 1000000000);
  std::string strVcd, strReason;
  EXPECT_FALSE(VcdFromCapture(*pcf, "DATE", strVcd, &strReason));
  EXPECT_EQ(strReason, "sample 2's time is before the one before it");
  EXPECT_FALSE(pcf->exportVcd(Path("BACK.VCD").c_str(), &strReason));
  EXPECT_TRUE(DirEntries(m_strDir).empty());
  // Nor one without a frequency to convert its ticks with.
  auto pcfNoFrequency = MakeCapture({{0x8000, 0}, {0x8001, 100}}, 0);
  EXPECT_FALSE(VcdFromCapture(*pcfNoFrequency, "DATE", strVcd, &strReason));
  EXPECT_EQ(strReason, "frequency is 0");
}

TEST_F(VcdTest, ReadsOneBitVariablesOfAnyScopeTypeAndTimescale)
{
  struct CASE {
    const char* pszWhat;
    std::string strVcd;
    std::vector<POINT> aPoints;      // ticks after sample 0
    std::vector<std::string> astrNames;  // of the shown lines
    std::uint64_t w64Frequency = 1000000000;  // Hz: the timescale's
  };
  const CASE aCases[] = {
      {"scopes dropped, x and z read as 0",
       "$date today $end\n$version some tool $end\n$timescale 1ns $end\n"
       "$scope module top $end\n$var reg 1 a clk $end\n$scope module sub $end\n"
       "$var wire 1 b data [0] $end\n$upscope $end\n$upscope $end\n$enddefinitions $end\n"
       "#0\n$dumpvars\nxa\n1b\n$end\n#5\n1a\n#7\nza\n0b\n#9\n",
       {{0, 2}, {5, 3}, {7, 0}, {9, 0}},
       {"clk", "data[0]"}},
      {"10 us", "$timescale\n  10 us\n$end\n$scope module m $end\n$var wire 1 ! a $end\n$upscope $end\n"
       "$enddefinitions $end\n#0 0!\n#3 1!\n",
       {{0, 0}, {3, 1}}, {"a"}, 100000},
      {"1 s", Declarations({"a"}, "1 s") + "#0 0!\n#2 1!\n", {{0, 0}, {200, 1}}, {"a"}, 100},
      // Finer units than 1 ns are ticks too: nothing merged.
      {"100 ps", Declarations({"a"}, "100 ps") + "#0 0!\n#25 1!\n#26 0!\n#30 1!\n#40\n",
       {{0, 0}, {25, 1}, {26, 0}, {30, 1}, {40, 1}}, {"a"}, 10000000000u},
      {"1 ps", Declarations({"a"}, "1 ps") + "#0 0!\n#1 1!\n#2 0!\n#1000 1!\n",
       {{0, 0}, {1, 1}, {2, 0}, {1000, 1}}, {"a"}, 1000000000000u},
      {"1 fs", Declarations({"a"}, "1 fs") + "#0 0!\n#1500000000 1!\n", {{0, 0}, {1500000000, 1}}, {"a"}, 1000000000000000u},
      {"an identifier code used twice keeps the first variable",
       "$timescale 1 ns $end\n$scope module m $end\n$var wire 1 ! first $end\n$scope module n $end\n"
       "$var wire 1 ! second $end\n$upscope $end\n$var wire 1 \" other $end\n$upscope $end\n"
       "$enddefinitions $end\n#0 0! 0\"\n#4 1!\n#6 1\"\n",
       {{0, 0}, {4, 1}, {6, 3}}, {"first", "other"}},
      {"identifier codes of several characters beside one of one",
       "$var wire 1 !! long $end\n$var wire 1 ! short $end\n$enddefinitions $end\n#0 0!! 0!\n#3 1!!\n#4 1!\n",
       {{0, 0}, {3, 1}, {4, 3}}, {"long", "short"}},
      {"values before the first time belong to time 0",
       Declarations({"a"}) + "$dumpvars 1! $end\n#100 0!\n#150\n", {{0, 1}, {100, 0}, {150, 0}}, {"a"}},
      {"times count from the first one", Declarations({"a"}) + "#100 1!\n#150 0!\n#200\n",
       {{0, 1}, {50, 0}, {100, 0}}, {"a"}},
      {"vector-style values, comments, repeated levels, CR LF and leading blanks",
       " \r\n\t" + Declarations({"a"}) + "#0\r\nb0 !\r\n$comment no change $end\r\n#10\r\nb1 !\r\n#20\r\n1!\r\n#30\r\n",
       {{0, 0}, {10, 1}, {30, 1}}, {"a"}},
      {"names cut to 40 characters", Declarations({std::string(45, 'n')}) + "#0 0!\n#1 1!\n", {{0, 0}, {1, 1}},
       {std::string(40, 'n')}},
      {"a variable that never changes is not shown", Declarations({"a", "b"}) + "#0 0! 1\"\n#1 1!\n",
       {{0, 2}, {1, 3}}, {"a"}},
      {"no values at all", Declarations({"a"}), {}, {}},
  };
  for (const CASE& c : aCases) {
    auto pcf = std::make_unique<CCaptureFile>();
    std::string strReason;
    ASSERT_TRUE(CaptureFromVcd(c.strVcd.data(), c.strVcd.size(), *pcf, &strReason)) << c.pszWhat << ": " << strReason;
    EXPECT_EQ(pcf->getFrequency(), c.w64Frequency) << c.pszWhat;
    EXPECT_EQ(PointsOf(*pcf), c.aPoints) << c.pszWhat;
    EXPECT_EQ(NamesOf(*pcf), c.astrNames) << c.pszWhat;

    // Written again and read back, it is the same capture, in nanoseconds
    // (in its own unit where that is finer). (A new capture resets the names
    // of the old one: they are the window's working copy.) A dump without
    // lines is written without variables.
    if (pcf->getNoOfLines() == 0) continue;
    const std::string strAgain = VcdOf(*pcf);
    std::vector<POINT> aShown = ShownPoints(*pcf);
    const std::uint64_t w64Again = c.w64Frequency <= DAT_MAX_FREQUENCY ? 1000000000u : c.w64Frequency;
    for (POINT& p : aShown) p.w64Ticks = p.w64Ticks * (w64Again / c.w64Frequency);
    auto pcfAgain = std::make_unique<CCaptureFile>();
    ASSERT_TRUE(CaptureFromVcd(strAgain.data(), strAgain.size(), *pcfAgain, &strReason)) << c.pszWhat << ": " << strReason;
    std::vector<std::string> astrWritten = c.astrNames;  // as a dump's references
    for (std::string& str : astrWritten)
      for (char& ch : str)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') ch = '_';
    EXPECT_EQ(NamesOf(*pcfAgain), astrWritten) << c.pszWhat;
    EXPECT_EQ(PointsOf(*pcfAgain), aShown) << c.pszWhat;
  }
}

TEST_F(VcdTest, ACaptureWrittenAndReadBackKeepsLevelsTimesAndNames)
{
  // Every line toggles in a pseudo-random order at a frequency whose ticks are
  // no whole nanoseconds, and the counter wraps past 48 bits on the way.
  std::vector<RAW_SAMPLE> aRaw;
  std::uint64_t w64Ticks = WORD48::MASK - 1000000;
  std::uint32_t dwSeed = 12345;
  WORD wRaw = 0x8000;
  for (int i = 0; i < MAX_SAMPLES; ++i) {
    aRaw.push_back({wRaw, w64Ticks});
    dwSeed = dwSeed * 1103515245u + 12345u;
    wRaw = static_cast<WORD>(wRaw ^ (1u << ((dwSeed >> 16) % LINE_COUNT)));
    w64Ticks += 1 + (dwSeed >> 20);
  }
  auto pcf = MakeCapture(aRaw, 150400000);
  ASSERT_EQ(pcf->getNoOfLines(), LINE_COUNT);
  for (int j = 0; j < LINE_COUNT; ++j) pcf->setLineName(j, ("LINE_" + std::to_string(j)).c_str());
  ASSERT_TRUE(pcf->exportVcd(Path("ROUND.VCD").c_str()));
  const std::vector<std::string> astrNames = NamesOf(*pcf);
  const std::vector<POINT> aBefore = PointsOf(*pcf);

  auto pcfBack = std::make_unique<CCaptureFile>();
  std::string strReason;
  ASSERT_TRUE(pcfBack->load(Path("ROUND.VCD").c_str(), &strReason)) << strReason;
  EXPECT_EQ(NamesOf(*pcfBack), astrNames);
  const std::vector<POINT> aAfter = PointsOf(*pcfBack);
  ASSERT_EQ(aAfter.size(), aBefore.size());
  for (std::size_t i = 0; i < aBefore.size(); ++i) {
    // round(ticks * 10^9 / f), halves up
    const std::uint64_t w64Ns = (aBefore[i].w64Ticks * 1000000000ull * 2 + 150400000) / (2 * 150400000ull);
    ASSERT_EQ(aAfter[i], (POINT{w64Ns, aBefore[i].wLevels})) << "sample " << i;
  }
}

TEST_F(VcdTest, LoadTellsADumpByItsContentWhateverItsName)
{
  const std::string strVcd = "\n  \t" + Declarations({"a", "b"}) + "#0 0! 0\"\n#10 1!\n#20 1\"\n";
  WriteAll(Path("CAPTURE.DAT"), strVcd);
  auto pcf = std::make_unique<CCaptureFile>();
  std::string strReason;
  ASSERT_TRUE(pcf->load(Path("CAPTURE.DAT").c_str(), &strReason)) << strReason;
  EXPECT_EQ(PointsOf(*pcf), (std::vector<POINT>{{0, 0}, {10, 1}, {20, 3}}));
  EXPECT_EQ(NamesOf(*pcf), (std::vector<std::string>{"a", "b"}));

  // A refused dump says why, through load as through the reader.
  WriteAll(Path("REAL.vcd"), "$var real 64 ! volts $end\n$enddefinitions $end\n");
  auto pcfReal = std::make_unique<CCaptureFile>();
  EXPECT_FALSE(pcfReal->load(Path("REAL.vcd").c_str(), &strReason));
  EXPECT_EQ(strReason, "no one-bit variable, 1 real");
  // A UTF-8 byte-order mark before it: still a dump.
  WriteAll(Path("MARK.DAT"), "\xEF\xBB\xBF" + strVcd);
  auto pcfMark = std::make_unique<CCaptureFile>();
  ASSERT_TRUE(pcfMark->load(Path("MARK.DAT").c_str(), &strReason)) << strReason;
  EXPECT_EQ(PointsOf(*pcfMark), PointsOf(*pcf));
  // A capture file that merely contains a '$' is still a capture file.
  auto pcfDat = MakeCapture({{0x8024, 0}, {0x8025, 1000}});
  ASSERT_TRUE(pcfDat->save(Path("DOLLAR.DAT").c_str()));
  auto pcfDatBack = std::make_unique<CCaptureFile>();
  ASSERT_TRUE(pcfDatBack->load(Path("DOLLAR.DAT").c_str(), &strReason)) << strReason;
  EXPECT_EQ(PointsOf(*pcfDatBack), PointsOf(*pcfDat));
}

TEST_F(VcdTest, ExportNameEndingInVcdInAnyCase)
{
  for (const char* psz : {"A.VCD", "a.vcd", "dir.x/b.Vcd", ".vcd"}) EXPECT_TRUE(HasVcdExtension(psz)) << psz;
  for (const char* psz : {"A.ASC", "VCD", "a.vcd.asc", "a.vc", ""}) EXPECT_FALSE(HasVcdExtension(psz)) << psz;
}
