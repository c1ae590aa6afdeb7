// The change list made in the capture's place: the same list as made beside
// it, for a capture read into memory and for one mapped from its file.
#include <gtest/gtest.h>

#include <string>

#include "capture/capturefile.h"
#include "decode/changes.h"
#include "tests/decode/waves.h"
#include "tests/support/child_process.h"

namespace {

TEST(ChangeList, ReleasingSamplesGivesTheSameList)
{
  testsupport::CTempDir dir;
  for (const int nChanges : {1000, 300000}) {  // 2.4 MB: mapped from the file
    dectest::CWaves waves(150400000, 0);
    for (int k = 1; k < nChanges; ++k) waves.Set(static_cast<std::uint64_t>(k) * 997, k % 16, (k / 16) % 2 == 0);
    const auto pcfMade = dectest::CaptureOf(waves.Changes(static_cast<std::uint64_t>(nChanges) * 997 + 5), {});
    const std::string strCapture = (dir.Path() / ("changes" + std::to_string(nChanges) + ".LDAT")).string();
    std::string strReason;
    ASSERT_TRUE(pcfMade->save(strCapture.c_str(), &strReason)) << strReason;
    CCaptureFile cfBeside, cfInPlace;
    ASSERT_TRUE(cfBeside.load(strCapture.c_str(), &strReason)) << strReason;
    ASSERT_TRUE(cfInPlace.load(strCapture.c_str(), &strReason)) << strReason;
    const CChangeList changesBeside(cfBeside);
    const CChangeList changesInPlace = CChangeList::ReleasingSamples(cfInPlace);
    ASSERT_EQ(changesInPlace.size(), changesBeside.size());
    EXPECT_EQ(changesInPlace.m_w64Frequency, changesBeside.m_w64Frequency);
    for (std::size_t i = 0; i < changesBeside.size(); ++i)
      ASSERT_EQ(changesInPlace[i].w64Packed, changesBeside[i].w64Packed) << i;
  }
}

}  // namespace
