// File, Collect with -D: the recording comes from libsigrok's demo device
// through sigtrace-sr.so, is shown and kept in "_tmp.dat", and message line 2
// tells the samples a second and what the device reported.
#include <gtest/gtest.h>

#include "capture/device.h"
#include "graph_test_util.h"

using namespace graphtest;

namespace {

using DeviceCollectTest = GraphTest;

TEST_F(DeviceCollectTest, CollectRecordsTheDevicesPatternAndKeepsIt)
{
  std::string strReason;
  if (DeviceModule(strReason) == nullptr) GTEST_SKIP() << strReason;
  RECORD_SETTINGS settings;
  settings.nSamples = 100000;
  settings.strDevice = "demo:analog_channels=0:pattern=walking-one:limit_samples=1000";
  Graph().UseRecordSettings(settings);
  AttachStandard();
  // The device's limit ends it and it is shown at once: the key stays for later.
  SimPc().m_keys.QueueKeys({' '});
  Graph().Execute(CMD_COLLECT);
  ASSERT_NE(Graph().GetCapture(), nullptr) << Graph().GetFailure();
  const CCaptureFile& cf = *Graph().GetCapture();
  EXPECT_EQ(cf.getFrequency(), 200000u);
  EXPECT_EQ(cf.getNoOfInfoLines(), 1001);  // a change at every sample, then the end
  EXPECT_EQ(cf.getLastTime().AsNative(), 1000u);
  ASSERT_EQ(cf.getNoOfLines(), 8);
  EXPECT_STREQ(cf.getLineName(7), "D7");
  EXPECT_EQ(SimPc().m_keys.PendingKeys(), 1u);
  EXPECT_TRUE(Exists(COLLECT_FILENAME));
  EXPECT_EQ(MessageLine1(), "");
  EXPECT_NE(MessageLine2().find("the device ended; "), std::string::npos) << MessageLine2();
  EXPECT_NE(MessageLine2().find(" samples/s of 200.0K"), std::string::npos) << MessageLine2();
}

// More than 16 channels: the first 16 are recorded, and line 1 says so.
TEST_F(DeviceCollectTest, ChannelsLeftOutAreTold)
{
  std::string strReason;
  if (DeviceModule(strReason) == nullptr) GTEST_SKIP() << strReason;
  RECORD_SETTINGS settings;
  settings.nSamples = 100000;
  settings.strDevice = "demo:logic_channels=24:analog_channels=0:pattern=incremental:limit_samples=70000";
  Graph().UseRecordSettings(settings);
  SimPc().m_keys.QueueKeys({' '});
  Graph().Execute(CMD_COLLECT);
  ASSERT_NE(Graph().GetCapture(), nullptr) << Graph().GetFailure();
  EXPECT_EQ(Graph().GetCapture()->getNoOfLines(), 16);
  EXPECT_EQ(MessageLine1(), "24 channels: the first 16 are recorded (-s chooses others by name)");
}

TEST_F(DeviceCollectTest, ARefusedDeviceKeepsTheCaptureShown)
{
  std::string strReason;
  if (DeviceModule(strReason) == nullptr) GTEST_SKIP() << strReason;
  RECORD_SETTINGS settings;
  settings.strDevice = "demo:pattern=nosuch";
  Graph().UseRecordSettings(settings);
  AttachStandard();
  const CCaptureFile* pShown = Graph().GetCapture();
  Graph().Execute(CMD_COLLECT);
  EXPECT_EQ(Graph().GetCapture(), pShown);
  EXPECT_EQ(Graph().GetFailure(),
            "Cannot record from -Ddemo:pattern=nosuch: option pattern=nosuch is refused by demo (-Ddemo:help lists its options and values)");
  EXPECT_EQ(Graph().GetFailure().rfind(MessageLine1(), 0), 0u) << "line 1 shows its start";
}

}  // namespace
