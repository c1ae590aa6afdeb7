// Recording from libsigrok's demo device through sigtrace-sr.so: a pattern
// recorded holds exactly the changes sigrok-cli records of the same pattern
// and length, a trigger and -r put the trigger's sample where the pattern
// says, -n and -l end it, and the device's own limit keeps what came.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "capture/device.h"
#include "capture/recording.h"
#include "capture_test_util.h"
#include "tests/support/peers.h"

using namespace captest;
using peers::RunPeer;

namespace {

class DeviceTest : public CaptureTest {
 protected:
  void SetUp() override
  {
    CaptureTest::SetUp();
    std::string strReason;
    if (DeviceModule(strReason) == nullptr) {
      if (peers::InCi()) FAIL() << strReason;
      GTEST_SKIP() << strReason;
    }
  }
  // Records from the demo device that the -D text names into a fresh capture.
  std::unique_ptr<CCaptureFile> Record(const std::string& strDevice, DEVICE_REPORT& report)
  {
    CDevice device;
    std::string strReason;
    EXPECT_TRUE(device.Open(strDevice, strReason)) << strReason;
    if (!strReason.empty()) return nullptr;
    auto pcf = std::make_unique<CCaptureFile>();
    pcf->m_w64Frequency = device.Info().u64SampleRate;
    const DEVICE_LINES lines = ChooseDeviceLines(device.Info(), m_settings.strChannels);
    for (int b = 0; b < lines.nLines; ++b) pcf->setBitName(b, lines.astrName[b].c_str());
    CRecording rec(*pcf, nullptr, m_settings);
    EXPECT_TRUE(rec.Prepare(strReason)) << strReason;
    RunDeviceRecording(device, lines, *pcf, rec, report);
    return pcf;
  }
  // sigrok-cli's own recording of the demo's logic pattern, nSamples long,
  // as its value change dump (its table writer fails on a live device).
  std::unique_ptr<CCaptureFile> SigrokRecording(const char* pszPattern, std::uint64_t nSamples)
  {
    const std::string strVcd = Path("sigrok.vcd");
    const peers::PEER_RESULT r = RunPeer(std::string("sigrok-cli -d demo --channels D0,D1,D2,D3,D4,D5,D6,D7 --channel-group Logic --config pattern=") +
                                         pszPattern + " --samples " + std::to_string(nSamples) + " -O vcd -o " + peers::Quoted(strVcd) + " 2>&1");
    EXPECT_EQ(r.nExit, 0) << r.strOut;
    auto pcf = std::make_unique<CCaptureFile>();
    std::string strReason;
    EXPECT_TRUE(pcf->load(strVcd.c_str(), &strReason)) << strReason;
    return pcf;
  }

  RECORD_SETTINGS m_settings;  // -n, -t, -r, -l of the recordings
};

// The device's limit ends the recording: every change of it is kept, at the
// sample numbers sigrok-cli's own recording of the pattern has them.
TEST_F(DeviceTest, PatternsHoldTheChangesSigrokRecords)
{
  REQUIRE_PEER("sigrok-cli");
  m_settings.nSamples = 1000000;
  for (const char* pszPattern : {"walking-one", "incremental", "sigrok"}) {
    SCOPED_TRACE(pszPattern);
    DEVICE_REPORT report;
    const auto pcf = Record(std::string("demo:analog_channels=0:limit_samples=100003:pattern=") + pszPattern, report);
    ASSERT_NE(pcf, nullptr);
    EXPECT_EQ(pcf->getFrequency(), 200000u);
    EXPECT_EQ(report.u64Samples, 100003u);
    EXPECT_TRUE(report.bDeviceEnded);
    EXPECT_EQ(pcf->getLastTime().AsNative(), 100003u);
    const std::vector<std::string> astrNames = Names(*pcf);
    const auto pcfSigrok = SigrokRecording(pszPattern, 100003);
    ExpectSameChanges(*pcf, *pcfSigrok);
    EXPECT_EQ(Names(*pcfSigrok), astrNames);
  }
}

// -n ends it at its count of changes, -l at its duration in samples; the
// stop sample of -l stands at the duration's end.
TEST_F(DeviceTest, CountAndDurationEndIt)
{
  m_settings.nSamples = 500;
  DEVICE_REPORT report;
  auto pcf = Record("demo:analog_channels=0:pattern=incremental", report);
  ASSERT_NE(pcf, nullptr);
  EXPECT_EQ(pcf->getNoOfInfoLines(), 500);
  EXPECT_EQ(pcf->getLastTime().AsNative(), 499u);  // incremental changes D0 at every sample
  EXPECT_FALSE(report.bDeviceEnded);

  m_settings.nSamples = 1000000;
  m_settings.w64DurationMicros = 10000;  // 2000 samples at 200 kHz
  pcf = Record("demo:analog_channels=0:pattern=walking-one", report);
  ASSERT_NE(pcf, nullptr);
  EXPECT_EQ(pcf->getLastTime().AsNative(), 2000u);
  EXPECT_EQ(pcf->getNoOfInfoLines(), 2001);  // a change at every sample, then the stop sample
  EXPECT_TRUE(pcf->m_report.bEndedAtDuration);
}

// A trigger on all eight lines high in the incremental pattern (its count
// 255, first at sample 255) with -r 10 of -n 100: the trigger's sample is 10
// samples in, the nine before it 246..254.
TEST_F(DeviceTest, TriggerAndShareOnThePattern)
{
  m_settings.nSamples = 100;
  m_settings.nPreTriggerPercent = 10;
  m_settings.trigger = TRIGGER_TERMS{};
  m_settings.trigger.wLevelMask = m_settings.trigger.wLevelValue = 0x00FF;
  DEVICE_REPORT report;
  const auto pcf = Record("demo:analog_channels=0:pattern=incremental", report);
  ASSERT_NE(pcf, nullptr);
  ASSERT_EQ(pcf->getTriggerSample(), 10);
  ASSERT_EQ(pcf->getNoOfInfoLines(), 100);
  for (std::int64_t i = 0; i < 100; ++i) {
    const SAMPLE& s = pcf->getSample(i);
    EXPECT_EQ(s.m_ttTime.AsNative(), static_cast<std::uint64_t>(245 + i)) << i;
    EXPECT_EQ(CCaptureFile::getLines(s), (245 + i) % 256) << i;
  }
}

// More than 16 channels: the first 16, or those -s names.
TEST_F(DeviceTest, ManyChannelsFirstSixteenOrChosen)
{
  m_settings.nSamples = 1000000;
  DEVICE_REPORT report;
  CDevice device;
  std::string strReason;
  ASSERT_TRUE(device.Open("demo:logic_channels=24:analog_channels=0", strReason)) << strReason;
  DEVICE_LINES lines = ChooseDeviceLines(device.Info(), "");
  EXPECT_EQ(lines.nLines, 16);
  EXPECT_EQ(lines.astrName[15], "D15");
  EXPECT_NE(lines.strNote.find("24 channels"), std::string::npos);
  lines = ChooseDeviceLines(device.Info(), "D2*,D0");
  ASSERT_EQ(lines.nLines, 6);
  EXPECT_EQ(lines.astrName[0], "D0");
  EXPECT_EQ(lines.astrName[1], "D2");
  EXPECT_EQ(lines.astrName[2], "D20");
  EXPECT_EQ(lines.anSourceBit[2], 20);
  EXPECT_EQ(lines.strNote, "");
}

TEST_F(DeviceTest, RefusalsSayWhy)
{
  struct CASE {
    const char* pszDevice;
    const char* pszReason;
  } aCases[] = {
      {"nosuchdriver", "no libsigrok driver nosuchdriver (-D? lists them)"},
      {"demo:nosuchoption=1", "no option nosuchoption in libsigrok (-Ddemo:help lists the driver's)"},
      {"demo:pattern=nosuchpattern", "option pattern=nosuchpattern is refused by demo (-Ddemo:help lists its options and values)"},
      {"demo:samplerate=fast", "option samplerate=fast: not a value of its kind"},
  };
  for (const CASE& c : aCases) {
    CDevice device;
    std::string strReason;
    EXPECT_FALSE(device.Open(c.pszDevice, strReason)) << c.pszDevice;
    EXPECT_EQ(strReason, c.pszReason);
  }
}

TEST_F(DeviceTest, ListingsNameTheDemo)
{
  std::ostringstream os;
  std::string strReason;
  ASSERT_TRUE(DeviceListing(os, strReason)) << strReason;
  EXPECT_NE(os.str().find("\n  demo "), std::string::npos) << os.str();
  EXPECT_NE(os.str().find("\n  demo - Demo device with 13 channels: D0 D1 D2 D3 D4 D5 D6 D7 A0 A1 A2 A3 A4\n"), std::string::npos) << os.str();
  std::ostringstream osHelp;
  ASSERT_TRUE(DeviceHelp("demo", osHelp, strReason)) << strReason;
  EXPECT_NE(osHelp.str().find("  samplerate: "), std::string::npos) << osHelp.str();
  EXPECT_NE(osHelp.str().find("walking-one"), std::string::npos) << osHelp.str();
}

}  // namespace
