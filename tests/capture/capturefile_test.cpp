// The capture object: construction, analysis of the shown lines, line names.
#include <cstring>
#include <string>
#include <vector>

#include "capture_test_util.h"

namespace {

using captest::CaptureTest;
using captest::MakeCapture;
using captest::RAW_SAMPLE;

TEST_F(CaptureTest, NewCaptureIsEmptyWithDefaultFrequency)
{
  // With the global at 0 the constructor falls back to 150400000 Hz; any other value, such as the
  // 1234 below, is taken as it stands. It is set here because the result depends on it.
  g_dwFrequency = 0;
  CCaptureFile cf;
  EXPECT_EQ(cf.getFormat(), 1);
  EXPECT_EQ(cf.getFrequency(), 150400000u);
  EXPECT_EQ(cf.getNoOfInfoLines(), 0);
  EXPECT_EQ(cf.getNoOfLines(), 0);
  EXPECT_EQ(cf.getMaxNameLen(), 0);

  g_dwFrequency = 1234;
  EXPECT_EQ(CCaptureFile().getFrequency(), 1234u);
}

struct AnalyseCase {
  const char* pszName;
  std::vector<RAW_SAMPLE> aSamples;
  // Indexed by shown line, so entry j is the raw bit that shown line j stands for.
  std::vector<int> anShownBits;  // expected bit numbers, ascending
  short nMaxNameLen;
};

// A line is shown when its bit differs between samples, whatever its level. Comparing only the
// first and last sample would not do: in "change and back" bit 0 is 0 at both ends and 1 only at
// tick 5. 0x0208 is 0x0200 + 0x0008, hence bits 9 and 3; names such as "D15" give the length 3.
const AnalyseCase g_aAnalyse[] = {
    {"a single sample shows nothing", {{0x0005, 10}}, {}, 0},
    {"no line ever changes", {{0x0000, 10}, {0x0000, 20}, {0x0000, 30}}, {}, 0},
    {"change and back is shown",
     {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0x0001, 5}, {0, 6}, {0, 7}}, {0}, 2},
    {"bit 15 low in every sample never changes", {{0x0000, 1}, {0x0000, 2}}, {}, 0},
    {"bit 15 changes", {{0x8000, 1}, {0x0000, 2}}, {15}, 3},
    {"bits 3 and 9", {{0x0000, 1}, {0x0208, 2}, {0x0000, 3}}, {3, 9}, 2},
    {"16 lines", {{0x0000, 1}, {0xFFFF, 2}},
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 3},
};

TEST_F(CaptureTest, AnalyseFindsTheShownLines)
{
  for (const AnalyseCase& c : g_aAnalyse) {
    SCOPED_TRACE(c.pszName);
    const auto pcf = MakeCapture(c.aSamples);
    // Must stop the test on a mismatch, since the loop below indexes anShownBits by the capture's
    // own count.
    ASSERT_EQ(pcf->getNoOfLines(), static_cast<short>(c.anShownBits.size()));
    for (int j = 0; j < pcf->getNoOfLines(); ++j) {
      EXPECT_EQ(pcf->getLineMask(j), 1u << c.anShownBits[j]) << "shown line " << j;
      std::string strDefault = "D";
      strDefault += std::to_string(c.anShownBits[j]);
      EXPECT_EQ(pcf->getLineName(j), strDefault);
    }
    EXPECT_EQ(pcf->getMaxNameLen(), c.nMaxNameLen);
    EXPECT_EQ(pcf->getFirstTime().AsNative(), c.aSamples.front().ticks);
    EXPECT_EQ(pcf->getLastTime().AsNative(), c.aSamples.back().ticks);
  }
}

// Only bit 15 is flipped: 0x8001 becomes 0x0001, with bit 0 untouched.
TEST_F(CaptureTest, LineLevelsHaveBit15Inverted)
{
  SAMPLE s;
  s.m_wRaw = 0x0000;
  EXPECT_EQ(CCaptureFile::getLines(s), 0x8000);
  s.m_wRaw = 0x8001;
  EXPECT_EQ(CCaptureFile::getLines(s), 0x0001);
}

TEST_F(CaptureTest, RenameChangesTheWorkingNameOfTheShownLinesBit)
{
  const auto pcf = MakeCapture({{0x0000, 1}, {0x0208, 2}});
  pcf->setLineName(0, "strobe");
  EXPECT_STREQ(pcf->getLineName(0), "strobe");
  EXPECT_STREQ(pcf->getLineName(1), "D9");
  EXPECT_STREQ(g_aszCaptureNames[3], "strobe");
  EXPECT_STREQ(g_aszLineNames[3], "D3");  // the defaults stay

  // The next capture starts again from the defaults, including -d names.
  std::strcpy(g_aszLineNames[9], "busy");
  // The first capture is still alive here, yet its "strobe" does not carry over.
  const auto pcfNext = MakeCapture({{0x0000, 1}, {0x0208, 2}});
  EXPECT_STREQ(pcfNext->getLineName(0), "D3");
  EXPECT_STREQ(pcfNext->getLineName(1), "busy");
  EXPECT_EQ(pcfNext->getMaxNameLen(), 4);
}

TEST_F(CaptureTest, MaxNameLenFollowsRenames)
{
  const auto pcf = MakeCapture({{0x0000, 1}, {0x0208, 2}});
  pcf->setLineName(1, "a rather long name");
  EXPECT_EQ(pcf->getMaxNameLen(), 18);
  pcf->setLineName(1, "x");
  // The length has to shrink again, so a maximum that only grows would fail here.
  EXPECT_EQ(pcf->getMaxNameLen(), 2);  // "D3" is now the longest
  // An empty name stays empty and counts as length 0; it does not bring back "D3".
  pcf->setLineName(0, "");
  pcf->setLineName(1, "");
  EXPECT_EQ(pcf->getMaxNameLen(), 0);
}

TEST_F(CaptureTest, RenameKeepsAtMost40Characters)
{
  const auto pcf = MakeCapture({{0x0000, 1}, {0x0001, 2}});
  const std::string str40(40, 'n');
  pcf->setLineName(0, (str40 + "XYZ").c_str());
  EXPECT_EQ(std::string(pcf->getLineName(0)), str40);
  EXPECT_EQ(pcf->getMaxNameLen(), 40);
}

using CaptureDeathTest = CaptureTest;

TEST_F(CaptureDeathTest, IndexOutOfRangeFailsTheFileAssertion)
{
  // Two samples and two shown lines make 2 the first index past the end for both.
  const auto pcf = MakeCapture({{0x0000, 1}, {0x0208, 2}});
  const char* pszReport = "Assertion failed: .*, file FILE, line [0-9]+\nAbnormal program termination";
  EXPECT_EXIT(pcf->getSample(2), ::testing::ExitedWithCode(3), pszReport);
  EXPECT_EXIT(pcf->getSample(-1), ::testing::ExitedWithCode(3), pszReport);
  EXPECT_EXIT(pcf->getLineMask(2), ::testing::ExitedWithCode(3), pszReport);
  EXPECT_EXIT(pcf->getLineName(-1), ::testing::ExitedWithCode(3), pszReport);
  EXPECT_EXIT(pcf->setLineName(2, "x"), ::testing::ExitedWithCode(3), pszReport);
  // Each EXPECT_EXIT statement runs in a child process, so the capture is still usable here, and
  // the highest valid index is accepted.
  EXPECT_EQ(pcf->getSample(1).m_wRaw, 0x0208);
}

}  // namespace
