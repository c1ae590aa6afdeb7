// Decoders that are not ours: the change list expanded into fixed-rate
// samples for libsigrokdecode, and its module run by the programs, or missed
// with the message that says what to install.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "decode/decoder.h"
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
  FOREIGN_SAMPLING sampling;
  sampling.u64TickNum = 10;  // one sample per 10 ticks
  CSampleExpander expander(changes, {5, 3}, sampling);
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
  CSampleExpander expander(changes, {0, 1, 2, 3, 4, 5, 6, 7, 8}, FOREIGN_SAMPLING());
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

// A list streamed from the capture gives the samples and the rate that the
// list held whole gives, across many chunks of its changes.
TEST(SampleExpander, AStreamedListGivesWhatTheHeldOneGives)
{
  CWaves waves(1000000, 0);
  DWORD dwState = 3;
  std::uint64_t t = 0;
  for (int k = 1; k <= 200000; ++k) {
    dwState = dwState * 1103515245u + 12345u;
    t += 2 + (dwState >> 16) % 9;
    waves.Set(t, k % 7 == 0 ? 5 : 2, k % 7 == 0 ? (k / 7) % 2 == 0 : (k % 2 == 0));
  }
  const auto pcf = dectest::CaptureOf(waves.Changes(t + 10), {});
  ASSERT_NE(pcf, nullptr);
  const CChangeList held(*pcf, 0x0004), streamed = CChangeList::Streamed(*pcf, 0x0004);
  ASSERT_GT(streamed.Count(), 2 * CChangeList::STREAM_PREFIX);
  FOREIGN_SAMPLING samplingHeld, samplingStreamed;
  std::string strError;
  ASSERT_TRUE(ForeignSampling(held, 0x0004, 0, samplingHeld, strError)) << strError;
  ASSERT_TRUE(ForeignSampling(streamed, 0x0004, 0, samplingStreamed, strError)) << strError;
  EXPECT_EQ(samplingStreamed.u64TickNum, samplingHeld.u64TickNum);
  EXPECT_EQ(samplingStreamed.u64Shortest, samplingHeld.u64Shortest);
  EXPECT_EQ(samplingStreamed.u64Samples, samplingHeld.u64Samples);
  CSampleExpander expanderHeld(held, {2}, samplingHeld), expanderStreamed(streamed, {2}, samplingStreamed);
  const std::uint8_t *pHeld = nullptr, *pStreamed = nullptr;
  std::uint64_t nHeld = 0, nStreamed = 0, nTotal = 0;
  while (expanderHeld.Next(&pHeld, &nHeld)) {
    ASSERT_TRUE(expanderStreamed.Next(&pStreamed, &nStreamed));
    ASSERT_EQ(nStreamed, nHeld);
    ASSERT_TRUE(std::equal(pHeld, pHeld + nHeld, pStreamed)) << "in the samples from " << nTotal;
    nTotal += nHeld;
  }
  EXPECT_FALSE(expanderStreamed.Next(&pStreamed, &nStreamed));
  EXPECT_EQ(nTotal, samplingHeld.u64Samples);
}

// Every change of the lines on a sample: the ticks per sample are the step
// all their changes lie on, found over the whole capture (a fast part late in
// it included); samplerate= is taken as given unless an interval is shorter
// than its samples; a capture too long for that resolves its shortest interval.
TEST(ForeignSampling, EveryChangeOnASampleAnywhereInTheCapture)
{
  CWaves waves(150400000, 0);
  std::uint64_t t = 0;
  for (int k = 0; k < 9000; ++k) {
    waves.Set(t += 15040, 0, true);     // 1 kHz PWM, 10 %
    waves.Set(t += 135360, 0, false);
  }
  for (int k = 0; k < 20; ++k) {
    waves.Set(t += 902, 0, true);       // then 50 kHz, 30 %
    waves.Set(t += 2106, 0, false);
  }
  waves.Set(t + 1000, 1, true);         // another line: not looked at
  const CChangeList changes = waves.Changes(t + 5000);
  FOREIGN_SAMPLING sampling;
  std::string strError;
  ASSERT_TRUE(ForeignSampling(changes, 1, 0, sampling, strError)) << strError;
  EXPECT_EQ(sampling.u64TickNum, 2u);  // the step of 902, 2106, 15040, 135360 (and t)
  EXPECT_EQ(sampling.u64TickDen, 1u);
  EXPECT_EQ(sampling.u64Rate, 75200000u);
  EXPECT_EQ(sampling.u64Shortest, 902u);
  CSampleExpander expander(changes, {0}, sampling);
  for (const CHANGE& c : changes.m_aChanges) {
    EXPECT_EQ(c.Tick() % 2, 0u);
  }
  EXPECT_EQ(expander.TickOf(451), 902u);
  // samplerate= as given; one that a 902-tick pulse would slip through is refused.
  ASSERT_TRUE(ForeignSampling(changes, 1, 1000000, sampling, strError)) << strError;
  EXPECT_EQ(sampling.u64Rate, 1000000u);
  EXPECT_FALSE(ForeignSampling(changes, 1, 100000, sampling, strError));
  EXPECT_EQ(strError, "an interval of its lines lasts 5.99734 us, shorter than a sample at samplerate=100000; give "
                      "samplerate=166741 or more");
  // 10 pulses of 1 tick's step over 2^33 ticks: the shortest interval over 20 samples.
  CWaves sparse(1000000000, 0);
  for (int k = 0; k < 10; ++k) {
    sparse.Set((std::uint64_t{1} << 29) * static_cast<std::uint64_t>(k) + 7, 0, true);
    sparse.Set((std::uint64_t{1} << 29) * static_cast<std::uint64_t>(k) + 7 + 2000, 0, false);
  }
  ASSERT_TRUE(ForeignSampling(sparse.Changes(std::uint64_t{1} << 33), 1, 0, sampling, strError));
  EXPECT_EQ(sampling.u64TickNum, 100u);
  EXPECT_EQ(sampling.u64Rate, 10000000u);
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

// A sparse capture over 40 000 s whose 2 us pulses need 4 * 10^11 samples:
// -a says so before it sends them, writes the annotations as they are found,
// and SIGINT stops it with those found until then written.
TEST(ForeignDecoder, LargeDecodeIsToldAndStopsOnSigintKeepingWhatWasFound)
{
  REQUIRE_MODULE();
  CTempDir dir;
  CWaves waves(100000000, 0);
  std::uint64_t t = 1000;
  for (int k = 0; k < 20; ++k, t += 10000) {  // a 10 kHz PWM at first
    waves.Set(t, 0, true);
    waves.Set(t + 200, 0, false);
  }
  for (int k = 1; k <= 10; ++k) {
    waves.Set(static_cast<std::uint64_t>(k) * 400000000000u, 0, true);
    waves.Set(static_cast<std::uint64_t>(k) * 400000000000u + 200, 0, false);
  }
  const auto pcf = dectest::CaptureOf(waves.Changes(4000000001000u), {"DATA"});
  const std::string strCapture = (dir.Path() / "sparse.dat").string();
  std::string strReason;
  ASSERT_TRUE(pcf->save(strCapture.c_str(), &strReason)) << strReason;
  testsupport::CHILD_OPTIONS opt = testsupport::SimOptions({"-a", "-Ppwm:data=DATA", strCapture}, dir.Path());
  opt.bErrorsIntoOutput = true;
  testsupport::CChildProcess child(opt);
  ASSERT_TRUE(child.WaitForOutput("decoder pwm: 400000000101 samples to send at 10000000 Hz, the rate that resolves its "
                                  "lines' shortest interval, 2 us\n"))
      << child.Out();
  ASSERT_TRUE(child.WaitForOutput("\tpwm\tperiod\t")) << child.Out();
  child.Signal(SIGINT);
  EXPECT_EQ(child.Wait(), 2);
  const std::string strOut = child.Out();
  EXPECT_NE(strOut.find("decoder pwm: stopped at "), std::string::npos) << strOut;
  EXPECT_NE(strOut.find("%; the annotations found until then are written\n"), std::string::npos) << strOut;
  EXPECT_NE(strOut.find("0.000110000\t0.000210000\tpwm\tperiod\t100"), std::string::npos) << strOut;
}

// Decoders of libsigrokdecode's that wait for no samples at all, for ever,
// once they see the line, at options that make their wait's skip 0 samples.
struct STUCK_DECODER {
  const char* pszName;
  const char* pszId;
  const char* pszDecoder;  // the decoder option string, its line RX
  const char* pszChosen;   // a class of few annotations, for -A: in its loop it finds millions
};

void PrintTo(const STUCK_DECODER& c, std::ostream* pos) { *pos << c.pszName; }

class StuckDecoder : public ::testing::TestWithParam<STUCK_DECODER> {};

INSTANTIATE_TEST_SUITE_P(
    Table, StuckDecoder,
    ::testing::Values(
        // Its bits far shorter than a sample: its place in the frame never moves.
        STUCK_DECODER{"can_bit_rate_above_the_samples", "can", "can:can_rx=RX:nominal_bitrate=1000000000", "sof"},
        // Its time unit far shorter than a sample: it waits for an edge or no sample.
        STUCK_DECODER{"morse_time_unit_below_a_sample", "morse", "morse:data=RX:timeunit=0.000000001", "word"}),
    [](const ::testing::TestParamInfo<STUCK_DECODER>& info) { return std::string(info.param.pszName); });

// A sparse capture whose 2 us pulses need 4 * 10^11 samples, the first of
// them 10 us in: the decoders above never come back from their first chunk.
std::string SaveStuckCapture(const CTempDir& dir)
{
  CWaves waves(100000000, 0);
  waves.Set(1000, 0, true);
  waves.Set(1200, 0, false);
  for (int k = 1; k <= 10; ++k) {
    waves.Set(static_cast<std::uint64_t>(k) * 400000000000u, 0, true);
    waves.Set(static_cast<std::uint64_t>(k) * 400000000000u + 200, 0, false);
  }
  const auto pcf = dectest::CaptureOf(waves.Changes(4000000001000u), {"RX"});
  const std::string strCapture = (dir.Path() / "sparse.dat").string();
  std::string strReason;
  EXPECT_TRUE(pcf->save(strCapture.c_str(), &strReason)) << strReason;
  return strCapture;
}

// Such a decoder is stopped by the first Ctrl+C, from outside the
// interpreter: the program ends as for a decoding stopped, keeping what it wrote.
TEST_P(StuckDecoder, TheFirstCtrlCStopsIt)
{
  REQUIRE_MODULE();
  CTempDir dir;
  const std::string strId = GetParam().pszId;
  testsupport::CChildProcess child(testsupport::SimOptions(
      {"-a", std::string("-P") + GetParam().pszDecoder, "-A" + strId + "=" + GetParam().pszChosen, SaveStuckCapture(dir)},
      dir.Path(), testsupport::CHILD_INPUT::TERMINAL));
  // The progress line comes after half a second of decoding: inside its first chunk by then.
  ASSERT_TRUE(child.WaitForOutput("Decoding " + strId + " (Ctrl+C stops, keeping what is decoded)")) << child.Out();
  child.Type("\x03");
  EXPECT_EQ(child.Wait(), 2) << child.Out();
  const std::string strOut = child.Out();
  EXPECT_NE(strOut.find("decoder " + strId + ": stopped at 0%; the annotations found until then are written"), std::string::npos)
      << strOut;
  EXPECT_EQ(strOut.find("decoding ended at once"), std::string::npos) << "one Ctrl+C was enough: " << strOut;
}

// Without a signal, a decoder that does not move on in its samples for the
// limit is stopped, says so, and what it found until then is written.
TEST(ForeignDecoder, ADecoderMakingNoProgressIsStoppedKeepingWhatItFound)
{
  REQUIRE_MODULE();
  CTempDir dir;
  // Its frames' starts only: in its loop it finds millions of bits.
  testsupport::CHILD_OPTIONS opt =
      testsupport::SimOptions({"-a", "-Pcan:can_rx=RX:nominal_bitrate=1000000000", "-Acan=sof", SaveStuckCapture(dir)}, dir.Path());
  testsupport::CChildProcess child(opt);
  EXPECT_EQ(child.Wait(), 2);
  EXPECT_NE(child.Out().find("\tcan\tsof\t"), std::string::npos) << child.Out().substr(0, 200);
  EXPECT_EQ(child.Err(), "decoder can: 400000000101 samples to send at 10000000 Hz, the rate that resolves its lines' "
                         "shortest interval, 2 us\n"
                         "decoder can made no progress in 5 s: stopped at 0%; the annotations found until then are written\n");
}

// In the program itself: the limit as set, the annotations until then kept in
// the order of their starts, and the interpreter runs the next decoder as ever.
TEST_P(StuckDecoder, IsStoppedAndLeavesTheInterpreterForTheNext)
{
  REQUIRE_MODULE();
  CWaves waves(1000000, 0);
  for (std::uint64_t t = 1000; t < 20000; t += 1000) {
    waves.Set(t, 0, true);
    waves.Set(t + 250, 0, false);
  }
  const CChangeList changes = waves.Changes(21000);
  const char* apszNames[16] = {"RX"};
  const auto run = [&](const char* pszText, ANNOTATIONS& a, std::string& strError) {
    CDecoderRequest request;
    std::string strNote;
    EXPECT_TRUE(request.Parse(pszText, strError)) << strError;
    EXPECT_TRUE(request.ResolveLines(apszNames, 1, strError)) << strError;
    const bool bDone = request.Run(changes, a, strNote, strError);
    return std::make_pair(bDone, request.m_bNoProgress);
  };
  const std::uint32_t u32Limit = ForeignNoProgressLimit();
  SetForeignNoProgressLimit(200);
  ANNOTATIONS aStuck;
  std::string strError;
  EXPECT_EQ(run(GetParam().pszDecoder, aStuck, strError), std::make_pair(false, true));
  SetForeignNoProgressLimit(u32Limit);
  EXPECT_EQ(strError, std::string("decoder ") + GetParam().pszId + " made no progress in 0.2 s: stopped");
  for (std::size_t i = 1; i < aStuck.size(); ++i) EXPECT_LE(aStuck[i - 1].w64Start, aStuck[i].w64Start);
  ANNOTATIONS aPwm;
  EXPECT_EQ(run("pwm:data=RX", aPwm, strError), std::make_pair(true, false)) << strError;
  EXPECT_EQ(aPwm.size(), 2u * 18) << "18 periods: a duty cycle and a period each";
}

// libsigrokdecode's can at a fast bit rate below its nominal one starts some
// of its annotations before the first sample, which reach the module wrapped
// around to the end of the numbers: they start at the first sample, in order,
// so that what draws and writes them meets no span below zero.
TEST(ForeignDecoder, AnAnnotationStartingBeforeTheFirstSampleStartsAtIt)
{
  REQUIRE_MODULE();
  CChangeList changes;
  changes.m_w64Frequency = 1000000;
  WORD wLevel = 0;
  changes.m_aChanges.push_back({0, wLevel});
  for (const std::uint64_t w64Tick : {10, 20, 30, 400, 574, 604, 633, 643, 751, 761, 1009, 1256}) {
    wLevel = static_cast<WORD>(wLevel ^ 1);
    changes.m_aChanges.push_back({w64Tick, wLevel});
  }
  const char* apszNames[16] = {"RX"};
  CDecoderRequest request;
  std::string strError, strNote;
  ASSERT_TRUE(request.Parse("can:can_rx=RX:nominal_bitrate=100000:fast_bitrate=69", strError)) << strError;
  ASSERT_TRUE(request.ResolveLines(apszNames, 1, strError)) << strError;
  ANNOTATIONS a;
  ASSERT_TRUE(request.Run(changes, a, strNote, strError)) << strError;
  ASSERT_FALSE(a.empty());
  EXPECT_TRUE(std::any_of(a.begin(), a.end(), [](const ANNOTATION& ann) { return ann.w64Start == 0 && ann.w64End == 4704; }))
      << "the bit rate switch from the first sample to its end as the decoder gave it";
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_GE(a[i].w64End, a[i].w64Start) << request.m_astrForeign[a[i].dwValue];
    if (i > 0) {
      EXPECT_LE(a[i - 1].w64Start, a[i].w64Start);
    }
  }
}

// A value beyond ASCII, typed in UTF-8, reaches libsigrokdecode as the
// UTF-8 it takes, not as the code page 437 of -P's names: the refusal
// names it as typed.
TEST(ForeignDecoder, AValueBeyondAsciiReachesTheDecoderAsUtf8)
{
  REQUIRE_MODULE();
  CTempDir dir;
  const auto r = RunSigtraceSim({"-a", "-Ppwm:data=CLOCK:polarity=\u00e4ctive-high", DemoPath()}, dir.Path());
  EXPECT_EQ(r.strErr, "decoder pwm: polarity=\u00e4ctive-high is not valid; give active-low or active-high\n");
  EXPECT_EQ(r.nExit, 2);
}

// Values among an option's values, or of its type where it has no list, run;
// a number is read as the command line reads them.
class ForeignGood : public ::testing::TestWithParam<const char*> {};

TEST_P(ForeignGood, RunsWithoutAWord)
{
  REQUIRE_MODULE();
  CTempDir dir;
  const auto r = RunSigtraceSim({"-a", GetParam(), DemoPath()}, dir.Path());
  EXPECT_EQ(r.strErr, "");
  EXPECT_EQ(r.nExit, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, ForeignGood,
                         ::testing::Values("-Ppwm:data=CLOCK:polarity=active-low",
                                           "-Pi2c:scl=CLOCK:sda=TXD,eeprom24xx:chip=st_m24c02",
                                           "-Pem4100:data=CLOCK:datarate=0x20",
                                           "-Pi2c:scl=CLOCK:sda=TXD,i2cfilter:address=80"));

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
    ::testing::Values(FOREIGN_BAD{"no_such_decoder", "-Pnosuch:x=1", "decoder nosuch is neither ours (uart, spi, i2c, bus) nor libsigrokdecode's"},
                      // Python would import these as modules of a package or of its own library.
                      FOREIGN_BAD{"relative_module", "-P.uart:rx=TXD", "decoder .uart is neither ours (uart, spi, i2c, bus) nor libsigrokdecode's"},
                      FOREIGN_BAD{"interpreters_module", "-Pthis:x=1", "decoder this is neither ours (uart, spi, i2c, bus) nor libsigrokdecode's"},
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
                      // The decoder's own exception, by its last line: a time unit of 0
                      // divides by zero, as does ir_rc6 at the demo's sample rate.
                      FOREIGN_BAD{"exception_morse", "-Pmorse:data=CLOCK:timeunit=0",
                                  "decoder morse: libsigrokdecode stopped: morse: ZeroDivisionError: float division by zero"},
                      FOREIGN_BAD{"exception_ir_rc6", "-Pir_rc6:ir=CLOCK",
                                  "decoder ir_rc6: libsigrokdecode stopped: ir_rc6: ZeroDivisionError: division by zero"},
                      // A stacked decoder's, raised in its start(): it is the one named.
                      FOREIGN_BAD{"exception_stacked_at_start", "-Pi2c:scl=CLOCK:sda=TXD,i2cfilter:address=200",
                                  "decoder i2c: libsigrokdecode's session does not start: i2cfilter: Exception: Invalid slave (must be 0..127)."},
                      // A value not among the option's values, or not of its type, is
                      // refused before the session starts, with what it takes.
                      FOREIGN_BAD{"value_not_listed_stacked", "-Pi2c:scl=CLOCK:sda=TXD,eeprom24xx:chip=foo",
                                  "decoder eeprom24xx: chip=foo is not valid; give generic, microchip_24aa65, microchip_24lc65, "
                                  "microchip_24c65, microchip_24aa64, microchip_24lc64, microchip_24aa02uid, microchip_24aa025uid, "
                                  "microchip_24aa025uid_sot23, onsemi_cat24c256, onsemi_cat24m01, siemens_slx_24c01, siemens_slx_24c02, "
                                  "st_m24c01, st_m24c02 or xicor_x24c02"},
                      FOREIGN_BAD{"value_not_listed_on_spi", "-Pspi:clk=CLOCK:mosi=TXD,spiflash:chip=foo",
                                  "decoder spiflash: chip=foo is not valid; give adesto_at45db161e, atmel_at25128, atmel_at25256, "
                                  "fidelix_fm25q32, macronix_mx25l1605d, macronix_mx25l3205d, macronix_mx25l6405d or winbond_w25q80dv"},
                      FOREIGN_BAD{"value_not_listed", "-Ppwm:data=CLOCK:polarity=high",
                                  "decoder pwm: polarity=high is not valid; give active-low or active-high"},
                      FOREIGN_BAD{"number_not_listed", "-Pem4100:data=CLOCK:datarate=48",
                                  "decoder em4100: datarate=48 is not valid; give 64, 32 or 16"},
                      FOREIGN_BAD{"word_for_a_listed_number", "-Pem4100:data=CLOCK:datarate=fast",
                                  "decoder em4100: datarate=fast is not valid; give 64, 32 or 16"},
                      FOREIGN_BAD{"word_for_a_number", "-Pi2c:scl=CLOCK:sda=TXD,i2cfilter:address=abc",
                                  "decoder i2cfilter: address=abc is not valid; give a whole number"},
                      FOREIGN_BAD{"word_for_a_fraction", "-Pmorse:data=CLOCK:timeunit=long",
                                  "decoder morse: timeunit=long is not valid; give a number"},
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
