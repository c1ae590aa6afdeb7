// File, Export with a name ending in ".sr" writes libsigrok's session file,
// which File, Open shows again with the same changes, rate and names.
#include <gtest/gtest.h>

#include "graph_test_util.h"

using namespace graphtest;

namespace {

using SessionExportTest = GraphTest;

TEST_F(SessionExportTest, ExportedSessionOpensAsTheCaptureShown)
{
  AttachStandard();
  const CCaptureFile& cfShown = *Graph().GetCapture();
  std::vector<std::pair<std::uint64_t, WORD>> aShown;
  for (std::int64_t i = 0; i < cfShown.getNoOfInfoLines(); ++i) {
    const SAMPLE& s = cfShown.getSample(i);
    aShown.emplace_back((s.m_ttTime - cfShown.getFirstTime()).AsNative(), CCaptureFile::getLines(s) & 0x0005);
  }
  Graph().ExportFile("OUT.sr");
  ASSERT_EQ(Graph().GetFailure(), "");
  ASSERT_TRUE(Exists("OUT.sr"));
  ASSERT_TRUE(Graph().OpenFile("OUT.sr")) << Graph().GetFailure();
  const CCaptureFile& cf = *Graph().GetCapture();
  EXPECT_EQ(cf.getFrequency(), ONE_MHZ);
  ASSERT_EQ(cf.getNoOfLines(), 2);
  EXPECT_STREQ(cf.getLineName(0), "D0");
  EXPECT_STREQ(cf.getLineName(1), "D2");  // the shown lines are channels 1 and 2 of the session
  ASSERT_EQ(cf.getNoOfInfoLines(), static_cast<std::int64_t>(aShown.size()));
  for (std::int64_t i = 0; i < cf.getNoOfInfoLines(); ++i) {
    const WORD wLines = CCaptureFile::getLines(cf.getSample(i));
    const WORD wAsShown = static_cast<WORD>((wLines & 1) | ((wLines & 2) << 1));
    EXPECT_EQ(cf.getSample(i).m_ttTime.AsNative(), aShown[i].first) << i;
    EXPECT_EQ(wAsShown, aShown[i].second) << i;
  }
}

}  // namespace
