// libsigrok's session files: those sigrok-cli writes of its demo device read
// with the changes of its own value change dump of them, ours read back by
// sigrok-cli with the same samples, rate and names, and the ones refused.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "capture/srfile.h"
#include "capture/vcd.h"
#include "capture/zipfile.h"
#include "capture_test_util.h"
#include "platform/replacefile.h"
#include "tests/support/peers.h"

using namespace captest;
using peers::Quoted;
using peers::RunPeer;

namespace {

class SrFileTest : public CaptureTest {
 protected:
  // Runs sigrok-cli with the arguments; the test fails when it does.
  void Sigrok(const std::string& strArgs)
  {
    const peers::PEER_RESULT r = RunPeer("sigrok-cli " + strArgs + " 2>&1");
    ASSERT_EQ(r.nExit, 0) << strArgs << ": " << r.strOut;
  }
  // pszSelect: as -s gives it.
  std::unique_ptr<CCaptureFile> Load(const std::string& strPath, const char* pszSelect = "")
  {
    auto pcf = std::make_unique<CCaptureFile>();
    pcf->m_selection.strTerms = pszSelect;
    std::string strReason;
    EXPECT_TRUE(pcf->load(strPath.c_str(), &strReason)) << strPath << ": " << strReason;
    return pcf;
  }
};

TEST(SampleRate, TextsReadAsLibsigrokWritesAndReadsThem)
{
  struct CASE {
    const char* pszText;
    std::uint64_t u64Rate;  // 0: refused
  } aCases[] = {{"1 MHz", 1000000},    {"150400 kHz", 150400000}, {"3 Hz", 3},         {"1 GHz", 1000000000},
                {"1.5 MHz", 1500000},  {"200k", 200000},          {"12", 12},          {"2.25 kHz", 2250},
                {"0 Hz", 0},           {"MHz", 0},                {"1 MHzz", 0},       {"5 Mbit", 0}};
  for (const CASE& c : aCases) {
    std::uint64_t u64 = 0;
    EXPECT_EQ(ParseSampleRate(c.pszText, u64), c.u64Rate != 0) << c.pszText;
    if (c.u64Rate != 0) {
      EXPECT_EQ(u64, c.u64Rate) << c.pszText;
    }
  }
  for (std::uint64_t u64 : {1ull, 999ull, 1000ull, 150400000ull, 1000000000000ull, 123456789ull}) {
    std::uint64_t u64Back = 0;
    ASSERT_TRUE(ParseSampleRate(SampleRateText(u64), u64Back)) << SampleRateText(u64);
    EXPECT_EQ(u64Back, u64);
  }
  EXPECT_EQ(SampleRateText(1000000), "1 MHz");
  EXPECT_EQ(SampleRateText(150400000), "150400 kHz");
}

// sigrok-cli's session of its demo device holds the changes of its dump of
// that very session, for each logic pattern and with an odd length.
TEST_F(SrFileTest, DemoSessionsReadAsSigrokDumpsThem)
{
  REQUIRE_PEER("sigrok-cli");
  struct CASE {
    const char* pszPattern;
    std::uint64_t nSamples;  // from 262144 on: read in parts side by side
  } aCases[] = {{"sigrok", 300007}, {"walking-one", 100003}, {"incremental", 300007}, {"random", 20011}, {"walking-zero", 100003}};
  for (const CASE& c : aCases) {
    const char* pszPattern = c.pszPattern;
    SCOPED_TRACE(pszPattern);
    const std::string strSr = Path("demo.sr"), strVcd = Path("demo.vcd");
    // The pattern is the logic group's option: the rate stays the demo's 200 kHz.
    Sigrok(std::string("-d demo --channels D0,D1,D2,D3,D4,D5,D6,D7 --channel-group Logic --config pattern=") + pszPattern +
           " --samples " + std::to_string(c.nSamples) + " -o " + Quoted(strSr));
    Sigrok("-i " + Quoted(strSr) + " -O vcd -o " + Quoted(strVcd));
    const auto pcfSr = Load(strSr);
    const std::vector<std::string> astrNames = Names(*pcfSr);
    const auto pcfVcd = Load(strVcd);
    EXPECT_EQ(Names(*pcfVcd), astrNames);
    EXPECT_EQ(pcfSr->getFrequency(), 200000u);
    EXPECT_EQ(pcfSr->getLastTime().AsNative(), c.nSamples);  // the session's length ends it
    ExpectSameChanges(*pcfSr, *pcfVcd);
  }
}

// Ours, of a capture at 150.4 MHz with three lines among 16, read by
// sigrok-cli: its table holds our changes, rate and names; read back by us
// it is the capture we wrote, its lines now channels 1 to 3.
TEST_F(SrFileTest, OursReadBackBySigrokAndByUs)
{
  REQUIRE_PEER("sigrok-cli");
  auto pcf = MakeCapture({{0x8000, 7000},
                          {0x8001, 7000 + 15},
                          {0x8201, 7000 + 151},
                          {0x0201, 7000 + 152},
                          {0x0200, 7000 + 3000},
                          {0x8200, 7000 + 3001},
                          {0x8200, 7000 + 4519}},
                         150400000);
  pcf->setLineName(0, "CLK");
  pcf->setLineName(1, "DATA");
  pcf->setLineName(2, "BUSY");
  const std::string strSr = Path("ours.sr");
  std::string strReason;
  ASSERT_TRUE(pcf->exportSr(strSr.c_str(), &strReason)) << strReason;

  const peers::PEER_RESULT r = RunPeer("sigrok-cli -i " + Quoted(strSr) + " -O csv");
  ASSERT_EQ(r.nExit, 0);
  EXPECT_NE(r.strOut.find("; Channels (3/3): CLK, DATA, BUSY\n; Samplerate: 150.4 MHz\n"), std::string::npos) << r.strOut.substr(0, 300);
  ExpectCsvChanges(*pcf, r.strOut);

  const auto pcfBack = Load(strSr);
  EXPECT_EQ(pcfBack->getFrequency(), 150400000u);
  EXPECT_EQ(Names(*pcfBack), (std::vector<std::string>{"CLK", "DATA", "BUSY"}));
  ExpectSameChanges(*pcf, *pcfBack);
}

// A last sample that changes a line (a recording that filled its samples)
// keeps its change: the session gets a sample for it.
TEST_F(SrFileTest, LastChangeIsKept)
{
  auto pcf = MakeCapture({{0x8000, 0}, {0x8001, 10}, {0x8000, 25}}, 1000);
  const std::string strSr = Path("last.sr");
  std::string strReason;
  ASSERT_TRUE(pcf->exportSr(strSr.c_str(), &strReason)) << strReason;
  const auto pcfBack = Load(strSr);
  ASSERT_EQ(pcfBack->getNoOfInfoLines(), 4);
  EXPECT_EQ(pcfBack->getSample(2).m_ttTime.AsNative(), 25u);
  EXPECT_EQ(CCaptureFile::getLines(pcfBack->getSample(2)), 0);
  EXPECT_EQ(pcfBack->getSample(3).m_ttTime.AsNative(), 26u);
}

// More than 16 channels: the first 16, or those -s names (with '*'), which
// become lines 0.. in channel order.
TEST_F(SrFileTest, ManyChannelsFirstSixteenOrChosen)
{
  REQUIRE_PEER("sigrok-cli");
  const std::string strSr = Path("wide.sr");
  Sigrok("-d demo:logic_channels=24:analog_channels=0 --config samplerate=1M --samples 5000 -o " + Quoted(strSr));
  const auto pcf = Load(strSr);
  ASSERT_FALSE(pcf->m_astrNotes.empty());
  EXPECT_NE(pcf->m_astrNotes[0].find("24 channels"), std::string::npos);

  peers::PEER_RESULT r = RunPeer("sigrok-cli -i " + Quoted(strSr) + " --channels D0,D1,D2,D3,D4,D5,D6,D7,D8,D9,D10,D11,D12,D13,D14,D15 -O csv");
  ASSERT_EQ(r.nExit, 0);
  ExpectCsvChanges(*pcf, r.strOut);

  const auto pcfChosen = Load(strSr, "D2,D2*");  // D2, D20..D23
  EXPECT_TRUE(pcfChosen->m_astrNotes.empty());
  r = RunPeer("sigrok-cli -i " + Quoted(strSr) + " --channels D2,D20,D21,D22,D23 -O csv");
  ASSERT_EQ(r.nExit, 0);
  ExpectCsvChanges(*pcfChosen, r.strOut);
  EXPECT_STREQ(pcfChosen->getLineName(0), "D2");
  EXPECT_STREQ(pcfChosen->getLineName(1), "D20");

  // A term that names no channel refuses the session, as a dump's does.
  CCaptureFile cfTypo;
  cfTypo.m_selection.strTerms = "D2,DD3";
  std::string strReason;
  EXPECT_FALSE(cfTypo.load(strSr.c_str(), &strReason));
  EXPECT_EQ(strReason.rfind("-s: no channel is named 'DD3'; the channels: D0, D1, D2, ", 0), 0u) << strReason;
}

TEST_F(SrFileTest, AnalogOnlyRefusedNamingTheChannels)
{
  REQUIRE_PEER("sigrok-cli");
  const std::string strSr = Path("analog.sr");
  Sigrok("-d demo --channels A0,A2 --config samplerate=1k --samples 100 -o " + Quoted(strSr));
  CCaptureFile cf;
  std::string strReason;
  EXPECT_FALSE(cf.load(strSr.c_str(), &strReason));
  EXPECT_EQ(strReason, "only analog channels in it (A0, A2): lines are logic channels");

  // Beside logic channels they are left out, and that is said.
  const std::string strMixed = Path("mixed.sr");
  Sigrok("-d demo --channels D0,D1,A1 --config samplerate=1k --samples 100 -o " + Quoted(strMixed));
  const auto pcf = Load(strMixed);
  EXPECT_EQ(pcf->getNoOfLines(), 2);
  EXPECT_EQ(pcf->m_astrNotes, std::vector<std::string>{"its analog channels are left out (A1): lines are logic channels"});
}

// Archives that are no session, or damaged ones, are refused with a reason.
TEST_F(SrFileTest, DamagedArchivesRefused)
{
  auto pcf = MakeCapture({{0x8000, 0}, {0x8001, 10}, {0x8001, 20}}, 1000);
  const std::string strSr = Path("good.sr");
  ASSERT_TRUE(pcf->exportSr(strSr.c_str()));
  const std::string strGood = ReadAll(strSr);
  struct CASE {
    const char* pszWhat;
    std::string strBytes;
    const char* pszReason;  // a part of it
  } aCases[] = {
      {"cut short", strGood.substr(0, strGood.size() - 30), "damaged zip archive"},
      {"sample flipped", strGood, "CRC-32"},
      {"zip without session", "", "no session file"},
  };
  // A byte of the stored "version" entry: its CRC no longer holds.
  aCases[1].strBytes[30 + 7] = '3';
  {
    CReplaceFile file(Path("plain.zip").c_str());
    CZipWriter zip(file);
    zip.Add("readme", reinterpret_cast<const BYTE*>("hello"), 5, false);
    zip.Finish();
    ASSERT_TRUE(file.Commit(false));
    aCases[2].strBytes = ReadAll(Path("plain.zip"));
  }
  for (const CASE& c : aCases) {
    WriteAll(Path("bad.sr"), c.strBytes);
    CCaptureFile cf;
    std::string strReason;
    EXPECT_FALSE(cf.load(Path("bad.sr").c_str(), &strReason)) << c.pszWhat;
    EXPECT_NE(strReason.find(c.pszReason), std::string::npos) << c.pszWhat << ": " << strReason;
    CCaptureFile cfBuffer;
    EXPECT_FALSE(cfBuffer.loadBuffer(reinterpret_cast<const BYTE*>(c.strBytes.data()), c.strBytes.size())) << c.pszWhat;
  }
}

}  // namespace
