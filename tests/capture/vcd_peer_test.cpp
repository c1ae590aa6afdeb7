// Our dumps judged by the waveform tools, and theirs read by us: sigrok-cli
// reads ours back with the same change times, GTKWave's vcd2fst converts them
// and fst2vcd's dump of that reads as the same capture, and a dump of sigrok's
// demo device reads with the changes sigrok reads from it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "capture/vcd.h"
#include "capture_test_util.h"
#include "tests/support/peers.h"

using namespace captest;
using peers::Quoted;
using peers::RunPeer;

namespace {

struct CHANGE {
  std::uint64_t w64Ns;  // after sample 0, in the dump's unit (ns, or ps for a picosecond capture)
  std::string strLevels;  // "0,1,..." as sigrok's CSV writes a row, shown line 0 first
  bool operator==(const CHANGE& o) const { return w64Ns == o.w64Ns && strLevels == o.strLevels; }
};

std::ostream& operator<<(std::ostream& os, const CHANGE& c) { return os << "{" << c.w64Ns << ", " << c.strLevels << "}"; }

// Three lines changing over 3 us at 150.4 MHz, where ticks are no whole
// nanoseconds; bit 15 is shown inverted from the port word.
std::unique_ptr<CCaptureFile> PeerCapture()
{
  auto pcf = MakeCapture({{0x8000, 7000},
                          {0x8001, 7000 + 15},
                          {0x8003, 7000 + 151},
                          {0x0003, 7000 + 152},
                          {0x0002, 7000 + 300},
                          {0x8002, 7000 + 301},
                          {0x8002, 7000 + 451}},
                         150400000);
  pcf->setLineName(0, "CLK");
  pcf->setLineName(1, "DATA");
  pcf->setLineName(2, "BUSY");
  return pcf;
}

// The same lines at picosecond ticks, as a 1 ps dump reads: changes 1 ps
// apart, which a dump in nanoseconds would merge.
std::unique_ptr<CCaptureFile> PicosecondCapture()
{
  auto pcf = MakeCapture({{0x8000, 0}, {0x8001, 1}, {0x8003, 2}, {0x0003, 1500}, {0x0002, 1501}, {0x8002, 3000}, {0x8002, 4000}},
                         1000000000000u);
  pcf->setLineName(0, "CLK");
  pcf->setLineName(1, "DATA");
  pcf->setLineName(2, "BUSY");
  return pcf;
}

// The dump's unit in Hz: 1 ns, or the capture's own picoseconds.
std::uint64_t UnitHz(const CCaptureFile& cf) { return cf.getFrequency() <= DAT_MAX_FREQUENCY ? 1000000000u : cf.getFrequency(); }

// round(ticks * unit / f), halves up.
std::uint64_t Units(const CCaptureFile& cf, std::uint64_t w64Ticks)
{
  return static_cast<std::uint64_t>((static_cast<UINT128>(w64Ticks) * 2 * UnitHz(cf) + cf.getFrequency()) /
                                    (static_cast<UINT128>(cf.getFrequency()) * 2));
}

std::string Row(const CCaptureFile& cf, const SAMPLE& s)
{
  std::string str;
  for (int j = 0; j < cf.getNoOfLines(); ++j) {
    if (j > 0) str += ",";
    str += (CCaptureFile::getLines(s) & cf.getLineMask(j)) != 0 ? "1" : "0";
  }
  return str;
}

// The first levels at 0 and every change, at round(ticks * 10^9 / f) ns (in
// picoseconds for a picosecond capture).
std::vector<CHANGE> ChangesOf(const CCaptureFile& cf)
{
  std::vector<CHANGE> aChanges;
  for (int i = 0; i < cf.getNoOfInfoLines(); ++i) {
    const SAMPLE& s = cf.getSample(i);
    const std::uint64_t w64Ns = Units(cf, (CCaptureFile::getTime(s) - cf.getFirstTime()).AsNative());
    const std::string strRow = Row(cf, s);
    if (aChanges.empty() || aChanges.back().strLevels != strRow) aChanges.push_back({w64Ns, strRow});
  }
  return aChanges;
}

std::uint64_t LastNs(const CCaptureFile& cf) { return Units(cf, (cf.getLastTime() - cf.getFirstTime()).AsNative()); }

// sigrok-cli's CSV of the dump: the channel names, then one row per time unit.
std::vector<std::string> SigrokRows(const std::string& strPath)
{
  const peers::PEER_RESULT r =
      RunPeer("sigrok-cli -i " + Quoted(strPath) + " -I vcd -O csv:header=false:label=channel 2>&1");
  EXPECT_EQ(r.nExit, 0) << r.strOut;
  std::istringstream is(r.strOut);
  std::vector<std::string> astrRows;
  std::string strLine;
  while (std::getline(is, strLine))
    if (strLine.rfind("META", 0) != 0) astrRows.push_back(strLine);
  return astrRows;
}

std::vector<std::string> NamesOf(const CCaptureFile& cf)
{
  std::vector<std::string> astr;
  for (int j = 0; j < cf.getNoOfLines(); ++j) astr.push_back(cf.getLineName(j));
  return astr;
}

}  // namespace

using VcdPeerTest = CaptureTest;

TEST_F(VcdPeerTest, SigrokReadsOurDumpWithTheSameChangeTimes)
{
  REQUIRE_PEER("sigrok-cli");
  for (const bool bPicoseconds : {false, true}) {
    SCOPED_TRACE(bPicoseconds ? "1 ps" : "1 ns");
    auto pcf = bPicoseconds ? PicosecondCapture() : PeerCapture();
    const std::vector<CHANGE> aExpected = ChangesOf(*pcf);
    const std::uint64_t w64LastNs = LastNs(*pcf);
    ASSERT_TRUE(pcf->exportVcd(Path("PEER.VCD").c_str()));

    // One CSV row per time unit of the span: the row number is the time.
    const std::vector<std::string> astrRows = SigrokRows(Path("PEER.VCD"));
    ASSERT_FALSE(astrRows.empty());
    EXPECT_EQ(astrRows[0], "CLK,DATA,BUSY");
    std::vector<CHANGE> aSeen;
    for (std::size_t i = 1; i < astrRows.size(); ++i)
      if (i == 1 || astrRows[i] != astrRows[i - 1]) aSeen.push_back({i - 1, astrRows[i]});
    EXPECT_EQ(aSeen, aExpected);
    EXPECT_EQ(astrRows.size() - 1, w64LastNs) << "the span reaches the last sample";
  }
}

TEST_F(VcdPeerTest, GtkwaveConvertsOurDumpAndItsDumpReadsAsTheSameCapture)
{
  REQUIRE_PEER("vcd2fst");
  REQUIRE_PEER("fst2vcd");
  for (const bool bPicoseconds : {false, true}) {
    SCOPED_TRACE(bPicoseconds ? "1 ps" : "1 ns");
    auto pcf = bPicoseconds ? PicosecondCapture() : PeerCapture();
    const std::vector<CHANGE> aExpected = ChangesOf(*pcf);
    const std::vector<std::string> astrNames = NamesOf(*pcf);
    ASSERT_TRUE(pcf->exportVcd(Path("PEER.VCD").c_str()));

    const peers::PEER_RESULT r =
        RunPeer("vcd2fst " + Quoted(Path("PEER.VCD")) + " " + Quoted(Path("PEER.FST")) + " 2>&1");
    EXPECT_EQ(r.nExit, 0);
    EXPECT_EQ(r.strOut, "") << "no complaint";
    const peers::PEER_RESULT rBack = RunPeer("fst2vcd " + Quoted(Path("PEER.FST")) + " 2>/dev/null");
    ASSERT_EQ(rBack.nExit, 0);

    auto pcfTheirs = std::make_unique<CCaptureFile>();
    std::string strReason;
    ASSERT_TRUE(CaptureFromVcd(rBack.strOut.data(), rBack.strOut.size(), *pcfTheirs, &strReason))
        << strReason << "\n" << rBack.strOut;
    EXPECT_EQ(NamesOf(*pcfTheirs), astrNames);
    EXPECT_EQ(pcfTheirs->getFrequency(), UnitHz(*pcf)) << "their dump keeps our unit";
    EXPECT_EQ(ChangesOf(*pcfTheirs), aExpected);
  }
}

namespace {

// The changes sigrok reads from a dump on the channels of these names, in
// the order given: one CSV row per time unit of w64NsPerRow nanoseconds.
std::vector<CHANGE> ChangesSigrokReads(const std::string& strPath, const std::vector<std::string>& astrNames,
                                       std::uint64_t w64NsPerRow)
{
  const std::vector<std::string> astrRows = SigrokRows(strPath);
  EXPECT_FALSE(astrRows.empty());
  if (astrRows.empty()) return {};
  // sigrok shows every channel, we the ones that change: compare those columns.
  std::vector<std::size_t> anColumns;
  std::istringstream isLabels(astrRows[0]);
  std::string strLabel;
  std::vector<std::string> astrLabels;
  while (std::getline(isLabels, strLabel, ',')) astrLabels.push_back(strLabel);
  for (const std::string& strName : astrNames)
    for (std::size_t c = 0; c < astrLabels.size(); ++c)
      if (astrLabels[c] == strName) anColumns.push_back(c);
  EXPECT_EQ(anColumns.size(), astrNames.size()) << astrRows[0];
  std::vector<CHANGE> aSeen;
  for (std::size_t i = 1; i < astrRows.size(); ++i) {
    std::string strShown;
    for (std::size_t c : anColumns) strShown += std::string(strShown.empty() ? "" : ",") + astrRows[i][2 * c];
    if (aSeen.empty() || aSeen.back().strLevels != strShown) aSeen.push_back({(i - 1) * w64NsPerRow, strShown});
  }
  return aSeen;
}

}  // namespace

// sigrok's demo device writes its own dump (timescale 1 us, values on the time
// stamps' lines); we read the changes sigrok reads from it.
TEST_F(VcdPeerTest, SigrokDemoDumpReadsWithTheChangesSigrokReads)
{
  REQUIRE_PEER("sigrok-cli");
  const peers::PEER_RESULT r =
      RunPeer("sigrok-cli -d demo --samples 400 -C D0,D1,D2,D3 -O vcd -o " + Quoted(Path("THEIRS.VCD")) + " 2>&1");
  ASSERT_EQ(r.nExit, 0) << r.strOut;
  auto pcfTheirs = std::make_unique<CCaptureFile>();
  std::string strReason;
  ASSERT_TRUE(pcfTheirs->load(Path("THEIRS.VCD").c_str(), &strReason)) << strReason;
  ASSERT_GT(pcfTheirs->getNoOfLines(), 0);
  const std::vector<CHANGE> aSeen = ChangesSigrokReads(Path("THEIRS.VCD"), NamesOf(*pcfTheirs), 1000);
  EXPECT_GT(aSeen.size(), 10u);
  EXPECT_EQ(ChangesOf(*pcfTheirs), aSeen) << "1 us is 1000 ns";
}

// An analyzer's dump of 20 channels, 18 changing: the 16 lines we take, by
// default and by -s, carry the changes sigrok reads on their channels.
TEST_F(VcdPeerTest, TheLinesTakenFromAWideDumpChangeAsSigrokReadsThem)
{
  REQUIRE_PEER("sigrok-cli");
  const std::string strPath = std::string(SIGTRACE_SOURCE_DIR) + "/tests/capture/vcd/analyzer_wide.vcd";
  struct CASE {
    const char* pszSelect;
    std::size_t nLines;
  };
  for (const CASE& c : {CASE{"", 16}, CASE{"CH1*,CH3", 10}, CASE{"analyzer.CH17,CH0", 2}}) {
    auto pcf = std::make_unique<CCaptureFile>();
    pcf->m_selection.strTerms = c.pszSelect;
    std::string strReason;
    ASSERT_TRUE(pcf->load(strPath.c_str(), &strReason)) << strReason;
    EXPECT_EQ(static_cast<std::size_t>(pcf->getNoOfLines()), c.nLines) << c.pszSelect;
    EXPECT_EQ(ChangesOf(*pcf), ChangesSigrokReads(strPath, NamesOf(*pcf), 1)) << c.pszSelect;
  }
}

// sigrok's demo device with an analog channel writes its values as lines of
// their own ("A0: -10.0000 V DC") among the changes: skipped and counted, the
// logic channels read as sigrok reads them.
TEST_F(VcdPeerTest, SigrokAnalogValuesAreSkippedAndTheLogicChannelsRead)
{
  REQUIRE_PEER("sigrok-cli");
  const peers::PEER_RESULT r =
      RunPeer("sigrok-cli -d demo --samples 400 -C D0,D1,A0 -O vcd -o " + Quoted(Path("ANALOG.VCD")) + " 2>&1");
  ASSERT_EQ(r.nExit, 0) << r.strOut;
  ASSERT_NE(ReadAll(Path("ANALOG.VCD")).find("\nA0: "), std::string::npos) << "the shape this test is about";
  auto pcf = std::make_unique<CCaptureFile>();
  std::string strReason;
  ASSERT_TRUE(pcf->load(Path("ANALOG.VCD").c_str(), &strReason)) << strReason;
  EXPECT_EQ(pcf->m_astrNotes, std::vector<std::string>{"skipped 1 analog channel"});
  EXPECT_EQ(NamesOf(*pcf), (std::vector<std::string>{"D0", "D1"}));
  // sigrok's reader warns of those lines on its output: it judges the dump
  // without them.
  std::istringstream in(ReadAll(Path("ANALOG.VCD")));
  std::string strLogic;
  for (std::string strLine; std::getline(in, strLine);)
    if (strLine.rfind("A0:", 0) != 0) strLogic += strLine + "\n";
  WriteAll(Path("LOGIC.VCD"), strLogic);
  EXPECT_EQ(ChangesOf(*pcf), ChangesSigrokReads(Path("LOGIC.VCD"), NamesOf(*pcf), 1000));
}

// Icarus's unknown levels and high impedance, written by -v and converted by
// GTKWave's vcd2fst and fst2vcd: its dump reads as the same capture, x and z
// where they were.
TEST_F(VcdPeerTest, GtkwaveKeepsTheUnknownLevelsOurDumpWrites)
{
  REQUIRE_PEER("vcd2fst");
  REQUIRE_PEER("fst2vcd");
  const std::string strFixture = std::string(SIGTRACE_SOURCE_DIR) + "/tests/capture/vcd/icarus_unknown.vcd";
  auto pcf = std::make_unique<CCaptureFile>();
  std::string strReason;
  ASSERT_TRUE(pcf->load(strFixture.c_str(), &strReason)) << strReason;
  ASSERT_TRUE(pcf->hasUnknown());
  ASSERT_TRUE(pcf->exportVcd(Path("OURS.VCD").c_str(), &strReason)) << strReason;
  const peers::PEER_RESULT r = RunPeer("vcd2fst " + Quoted(Path("OURS.VCD")) + " " + Quoted(Path("OURS.FST")) + " 2>&1");
  ASSERT_EQ(r.nExit, 0) << r.strOut;
  const peers::PEER_RESULT rBack = RunPeer("fst2vcd " + Quoted(Path("OURS.FST")) + " 2>/dev/null");
  ASSERT_EQ(rBack.nExit, 0);
  ASSERT_NE(rBack.strOut.find("\nx"), std::string::npos) << "GTKWave's dump has unknown levels";
  ASSERT_NE(rBack.strOut.find("\nz"), std::string::npos) << "and high impedance";
  WriteAll(Path("THEIRS.VCD"), rBack.strOut);
  auto pcfTheirs = std::make_unique<CCaptureFile>();
  ASSERT_TRUE(pcfTheirs->load(Path("THEIRS.VCD").c_str(), &strReason)) << strReason;
  ASSERT_EQ(pcfTheirs->getNoOfInfoLines(), pcf->getNoOfInfoLines());
  for (int i = 0; i < pcf->getNoOfInfoLines(); ++i) {
    EXPECT_EQ(pcfTheirs->getUnknown(i), pcf->getUnknown(i)) << i;
    EXPECT_EQ(pcfTheirs->getHighZ(i), pcf->getHighZ(i)) << i;
    EXPECT_EQ(CCaptureFile::getLines(pcfTheirs->getSample(i)), CCaptureFile::getLines(pcf->getSample(i))) << i;
  }
}
