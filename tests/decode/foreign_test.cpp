// Decoders that are not ours: the change list expanded into fixed-rate
// samples for libsigrokdecode, and its module run by the programs, or missed
// with the message that says what to install.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "decode/foreign.h"
#include "tests/decode/waves.h"
#include "tests/support/child_process.h"
#include "tests/support/peers.h"

using dectest::CWaves;
using testsupport::CTempDir;
using testsupport::RunSigtraceSim;

namespace fs = std::filesystem;

namespace {

std::string DemoPath() { return std::string(SIGTRACE_BINARY_DIR) + "/demo.dat"; }

// Each sample carries the levels in force at its time, bit k the k-th line
// given; the chunks follow each other and end at the last change.
TEST(SampleExpander, SamplesCarryTheLevelsInForceAtTheirTimes)
{
  CWaves waves(1000, 0);  // 1000 ticks a second
  waves.Set(10, 3, true);
  waves.Set(25, 5, true);
  waves.Set(26, 3, false);
  const CChangeList changes = waves.Changes(40);
  CSampleExpander expander(changes, {5, 3}, 100);  // one sample per 10 ticks
  EXPECT_EQ(expander.UnitSize(), 1);
  EXPECT_EQ(expander.SampleCount(), 5u);
  const std::uint8_t* pSamples = nullptr;
  std::uint64_t nSamples = 0;
  ASSERT_TRUE(expander.Next(&pSamples, &nSamples));
  ASSERT_EQ(nSamples, 5u);
  EXPECT_EQ(std::string(pSamples, pSamples + 5), std::string("\x00\x02\x02\x01\x01", 5));
  EXPECT_FALSE(expander.Next(&pSamples, &nSamples));
  EXPECT_EQ(expander.TickOf(3), 30u);
  EXPECT_EQ(expander.Progress(), 1000);
}

TEST(SampleExpander, LongListsComeInChunksAndNineLinesInTwoBytes)
{
  CWaves waves(1000000, 0);
  for (int k = 1; k <= 3000; ++k) waves.Set(k * 1000u, 8, k % 2 == 1);
  const CChangeList changes = waves.Changes(3000000);
  CSampleExpander expander(changes, {0, 1, 2, 3, 4, 5, 6, 7, 8}, 1000000);
  EXPECT_EQ(expander.UnitSize(), 2);
  const std::uint8_t* pSamples = nullptr;
  std::uint64_t nSamples = 0, nTotal = 0, nHigh = 0;
  int nChunks = 0;
  while (expander.Next(&pSamples, &nSamples)) {
    EXPECT_LE(nSamples, CSampleExpander::CHUNK_SAMPLES);
    for (std::uint64_t i = 0; i < nSamples; ++i) nHigh += pSamples[2 * i + 1] & 1;
    nTotal += nSamples;
    ++nChunks;
  }
  EXPECT_EQ(nTotal, expander.SampleCount());
  EXPECT_EQ(nChunks, 3);
  EXPECT_EQ(nHigh, 1500u * 1000u);
}

// Ten times the fastest edge rate: a 1 kHz clock (2000 edges a second) is
// sampled at 20 kHz, never above the counter's rate.
TEST(SampleExpander, RateIsTenTimesTheFastestEdges)
{
  CWaves waves(150400000, 0);
  for (int k = 1; k < 100; ++k) waves.Set(k * 75200u, 0, k % 2 == 1);
  EXPECT_NEAR(static_cast<double>(ForeignSampleRate(waves.Changes(8000000), 1)), 20000.0, 1.0);
  CWaves fast(1000, 0);
  for (int k = 1; k < 100; ++k) fast.Set(static_cast<std::uint64_t>(k), 0, k % 2 == 1);
  EXPECT_EQ(ForeignSampleRate(fast.Changes(200), 1), 1000u);
}

bool HaveModule() { return fs::exists(fs::path(SIGTRACE_BINARY_DIR) / FOREIGN_MODULE_FILE); }

#define REQUIRE_MODULE()                                                                              \
  do {                                                                                                \
    if (!HaveModule()) {                                                                              \
      if (peers::InCi()) FAIL() << FOREIGN_MODULE_FILE " was not built (libsigrokdecode-dev missing)"; \
      GTEST_SKIP() << FOREIGN_MODULE_FILE " was not built (tools/setup.sh installs libsigrokdecode-dev)"; \
    }                                                                                                 \
  } while (false)

// libsigrokdecode's pwm decoder on the demo's 1 kHz CLOCK: a period of 1 ms
// and a duty cycle of 50% each millisecond, at the capture's times.
TEST(ForeignDecoder, LibsigrokdecodesPwmReadsTheDemoClock)
{
  REQUIRE_MODULE();
  CTempDir dir;
  const auto r = RunSigtraceSim({"-a", "-Ppwm:data=CLOCK", DemoPath()}, dir.Path());
  ASSERT_EQ(r.nExit, 0) << r.strErr;
  EXPECT_EQ(r.strOut.rfind("0.001000000\t0.002000000\tpwm\tduty-cycle\t50.000000%\n", 0), 0u) << r.strOut.substr(0, 200);
  EXPECT_NE(r.strOut.find("0.002000000\t0.003000000\tpwm\tperiod\t1000.0"), std::string::npos);
}

// -P list names libsigrokdecode's decoders in the order of their ids; -P<id>:help
// tells one's lines, options with defaults and values, and classes; -A takes its classes.
TEST(ForeignDecoder, ListHelpAndClassChoice)
{
  REQUIRE_MODULE();
  CTempDir dir;
  const auto rList = RunSigtraceSim({"-Plist"}, dir.Path());
  ASSERT_EQ(rList.nExit, 0) << rList.strErr;
  const std::size_t nCan = rList.strOut.find("\n  can                Controller Area Network\n");
  const std::size_t nPwm = rList.strOut.find("\n  pwm                Pulse-width modulation\n");
  EXPECT_NE(nCan, std::string::npos) << rList.strOut;
  EXPECT_LT(nCan, nPwm);
  const auto rHelp = RunSigtraceSim({"-Ppwm:help"}, dir.Path());
  ASSERT_EQ(rHelp.nExit, 0) << rHelp.strErr;
  EXPECT_NE(rHelp.strOut.find("\nlines: data\n"), std::string::npos) << rHelp.strOut;
  EXPECT_NE(rHelp.strOut.find("\n  polarity         (active-high) Polarity: active-low, active-high\n"), std::string::npos)
      << rHelp.strOut;
  EXPECT_NE(rHelp.strOut.find("\nclasses: duty-cycle, period\n"), std::string::npos) << rHelp.strOut;
  const auto rChosen = RunSigtraceSim({"-a", "-Ppwm:data=CLOCK", "-Apwm=period", DemoPath()}, dir.Path());
  ASSERT_EQ(rChosen.nExit, 0) << rChosen.strErr;
  EXPECT_EQ(rChosen.strOut.find("duty-cycle"), std::string::npos);
  EXPECT_NE(rChosen.strOut.find("\tpwm\tperiod\t"), std::string::npos);
}

struct FOREIGN_BAD {
  const char* pszName;
  const char* pszDecoder;
  const char* pszMessage;
};

void PrintTo(const FOREIGN_BAD& c, std::ostream* pos) { *pos << c.pszName; }

class ForeignBad : public ::testing::TestWithParam<FOREIGN_BAD> {};

TEST_P(ForeignBad, OneLineExitTwoNothingWritten)
{
  REQUIRE_MODULE();
  CTempDir dir;
  const auto r = RunSigtraceSim({"-a", GetParam().pszDecoder, DemoPath()}, dir.Path());
  EXPECT_EQ(r.nExit, 2);
  EXPECT_EQ(r.strErr, std::string(GetParam().pszMessage) + "\n");
  EXPECT_EQ(r.strOut, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ForeignBad,
    ::testing::Values(FOREIGN_BAD{"no_such_decoder", "-Pnosuch:x=1", "decoder nosuch is neither ours (uart, spi, i2c) nor libsigrokdecode's"},
                      FOREIGN_BAD{"unknown_option", "-Ppwm:data=CLOCK:speed=3", "decoder pwm: unknown option speed; options: data, polarity"},
                      FOREIGN_BAD{"missing_channel", "-Ppwm:polarity=active-low", "decoder pwm: give data=<line>"},
                      FOREIGN_BAD{"stacked_alone", "-Peeprom24xx",
                                  "eeprom24xx decodes the output of i2c: stack it as -Pi2c:\u2026,eeprom24xx"},
                      FOREIGN_BAD{"stacked_alone_onewire", "-Ponewire_network",
                                  "onewire_network decodes the output of onewire_link: stack it as -Ponewire_link:\u2026,onewire_network"},
                      FOREIGN_BAD{"stacked_on_the_wrong_one", "-Pi2c:scl=CLOCK:sda=TXD,spiflash",
                                  "spiflash decodes the output of spi, not i2c's (i2c)"},
                      FOREIGN_BAD{"stacked_option_unknown", "-Pi2c:scl=CLOCK:sda=TXD,eeprom24xx:size=3",
                                  "decoder eeprom24xx: unknown option size; options: chip, addr_counter"},
                      FOREIGN_BAD{"unknown_line", "-Ppwm:data=CLK",
                                  "decoder pwm: no line CLK for data; give a number 0..15 or a name: CLOCK, TXD, RXD, BURST, CS"}),
    [](const ::testing::TestParamInfo<FOREIGN_BAD>& info) { return std::string(info.param.pszName); });

// A program without the module beside it still runs, and says what a decoder
// not of ours needs.
TEST(ForeignDecoder, WithoutTheModuleTheProgramSaysWhatToInstall)
{
  CTempDir dir;
  const fs::path pathProgram = dir.Path() / "sigtrace-sim";
  fs::copy_file(fs::path(SIGTRACE_BINARY_DIR) / "sigtrace-sim", pathProgram);
  testsupport::CHILD_OPTIONS opt;
  opt.aArgv = {pathProgram.string(), "-a", "-Pcan:can_rx=TXD", DemoPath()};
  opt.pathWork = dir.Path();
  opt.bErrorsIntoOutput = true;
  testsupport::CChildProcess child(opt);
  ASSERT_TRUE(child.Started());
  EXPECT_EQ(child.Wait(), 2);
  EXPECT_NE(child.Out().find("decoder can needs libsigrokdecode (Debian's libsigrokdecode4)"), std::string::npos)
      << child.Out();
  // Ours run as ever.
  testsupport::CHILD_OPTIONS optOurs = opt;
  optOurs.aArgv = {pathProgram.string(), "-a", "-Puart:rx=TXD:baudrate=9600", DemoPath()};
  testsupport::CChildProcess ours(optOurs);
  ASSERT_TRUE(ours.Started());
  EXPECT_EQ(ours.Wait(), 0);
}

}  // namespace
