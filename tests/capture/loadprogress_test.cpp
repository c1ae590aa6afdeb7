// The load's progress: the share in per cent, what each loader tells while
// it reads (a capture file, a large capture file, a dump read in one pass or
// two) and a load asked to stop; the same of the writers (save, the table and
// the dump export), whose stopped write leaves the old file.
#include <string>
#include <vector>

#include "capture/loadprogress.h"
#include "capture/vcd.h"
#include "capture_test_util.h"

namespace {

using captest::CaptureTest;
using captest::DirEntries;
using captest::MakeCapture;
using captest::ReadAll;
using captest::WriteAll;

TEST(LoadPercent, IsTheWholeShareRoundedDownWithinItsRange)
{
  struct CASE {
    std::uint64_t u64Done, u64Total;
    int nPercent;
  };
  const CASE aCases[] = {
      {0, 0, -1},                                 // nothing known yet
      {5, 0, -1},
      {0, 1000, 0},
      {9, 1000, 0},                               // 0.9 %
      {10, 1000, 1},
      {999, 1000, 99},                            // never 100 before the end
      {1000, 1000, 100},
      {2000, 1000, 100},                          // beyond the total
      {UINT64_MAX / 2, UINT64_MAX, 49},           // no overflow of done * 100
      {UINT64_MAX - 1, UINT64_MAX, 99},
      {UINT64_MAX, UINT64_MAX, 100},
      {UINT64_MAX / 100 + 1, UINT64_MAX / 50, 50},
  };
  for (const CASE& c : aCases) {
    SCOPED_TRACE(std::to_string(c.u64Done) + " of " + std::to_string(c.u64Total));
    EXPECT_EQ(CLoadProgress::LoadPercent(c.u64Done, c.u64Total), c.nPercent);
  }
}

TEST(LoadPercent, TextFollowsTheLoadingMessage)
{
  EXPECT_EQ(LoadPercentText(-1), "");
  EXPECT_EQ(LoadPercentText(0), " 0%");
  EXPECT_EQ(LoadPercentText(42), " 42%");
  EXPECT_EQ(LoadPercentText(100), " 100%");
}

TEST(LoadProgress, AdvanceTellsTheWatcherAndStopTellsTheLoader)
{
  CLoadProgress lp;
  EXPECT_EQ(lp.Percent(), -1);
  EXPECT_TRUE(lp.Advance(250, 1000));
  EXPECT_EQ(lp.Done(), 250u);
  EXPECT_EQ(lp.Total(), 1000u);
  EXPECT_EQ(lp.Percent(), 25);
  lp.Stop();
  EXPECT_TRUE(lp.IsStopped());
  EXPECT_FALSE(lp.Advance(500, 1000));
  EXPECT_EQ(lp.Percent(), 50) << "what was done is still told";
  EXPECT_TRUE(LoadProgressAt(nullptr, 1, 2)) << "a load nobody watches goes on";
}

// A dump of nTimes times with a change each, on nVariables one-bit variables
// taking turns.
std::string Dump(int nTimes, int nVariables)
{
  std::string str = "$timescale 1 ns $end\n";
  for (int v = 0; v < nVariables; ++v) str += "$var wire 1 " + std::string(1, static_cast<char>('!' + v)) + " v" + std::to_string(v) + " $end\n";
  str += "$enddefinitions $end\n";
  for (int t = 0; t < nTimes; ++t)
    str.append(1, '#').append(std::to_string(10 * t)).append(1, '\n').append(t / nVariables % 2 == 0 ? "1" : "0")
        .append(1, static_cast<char>('!' + t % nVariables)).append(1, '\n');
  return str;
}

// nSamples samples 100 ticks apart, the low byte counting.
std::vector<captest::RAW_SAMPLE> CountingSamples(int nSamples)
{
  std::vector<captest::RAW_SAMPLE> aSamples;
  for (int i = 0; i < nSamples; ++i) aSamples.push_back({static_cast<WORD>(0x8000 | (i & 0xFF)), 100u * static_cast<unsigned>(i)});
  return aSamples;
}

// Every loader ends its progress at the whole of what it read, and a load
// asked to stop is refused with that reason.
TEST_F(CaptureTest, EveryLoaderTellsItsProgressAndStopsWhenAsked)
{
  std::vector<captest::RAW_SAMPLE> aSamples = CountingSamples(600000);
  ASSERT_TRUE(MakeCapture(aSamples, 1000000)->save(Path("big.LDAT").c_str()));
  aSamples.resize(5000);
  ASSERT_TRUE(MakeCapture(aSamples, 1000000)->save(Path("small.DAT").c_str()));
  WriteAll(Path("one.vcd"), Dump(10000, 4));
  // More changing variables than lines: the samples are built in a second pass.
  WriteAll(Path("two.vcd"), Dump(10000, 18));
  for (const char* pszName : {"small.DAT", "big.LDAT", "one.vcd", "two.vcd"}) {
    SCOPED_TRACE(pszName);
    CLoadProgress lp;
    CCaptureFile cf;
    cf.m_pLoadProgress = &lp;
    std::string strReason;
    ASSERT_TRUE(cf.load(Path(pszName).c_str(), &strReason)) << strReason;
    EXPECT_GE(cf.getNoOfInfoLines(), 5000);
    EXPECT_GT(lp.Total(), 0u);
    EXPECT_EQ(lp.Done(), lp.Total());
    EXPECT_EQ(lp.Percent(), 100);

    CLoadProgress lpStopped;
    lpStopped.Stop();
    CCaptureFile cfStopped;
    cfStopped.m_pLoadProgress = &lpStopped;
    EXPECT_FALSE(cfStopped.load(Path(pszName).c_str(), &strReason));
    EXPECT_EQ(strReason, LOAD_STOPPED);
  }
}

// Every writer ends its progress at the whole; a large capture's writes go
// in steps, each of which may stop it: then refused with that reason, the
// old file as it was and no temporary file left.
TEST_F(CaptureTest, EveryWriterTellsItsProgressAndAStoppedOneLeavesTheOldFile)
{
  // Beyond a save's step of 2^19 samples and the exports' parts from 2^17 on.
  std::vector<captest::RAW_SAMPLE> aSamples = CountingSamples(600000);
  const std::unique_ptr<CCaptureFile> pBig = MakeCapture(aSamples, 1000000);
  aSamples.resize(5000);
  const std::unique_ptr<CCaptureFile> pSmall = MakeCapture(aSamples, 1000000);
  typedef bool (CCaptureFile::*PFN_WRITE)(const char*, std::string*) const;
  struct CASE {
    const char* pszName;
    PFN_WRITE pfnWrite;
    bool bLarge;  // written in steps, which a stop ends
  };
  const CASE aCases[] = {
      {"small.DAT", &CCaptureFile::save, false},      {"big.LDAT", &CCaptureFile::save, true},
      {"small.ASC", &CCaptureFile::exportAscii, false}, {"big.ASC", &CCaptureFile::exportAscii, true},
      {"small.VCD", &CCaptureFile::exportVcd, false}, {"big.VCD", &CCaptureFile::exportVcd, true},
  };
  for (const CASE& c : aCases) {
    SCOPED_TRACE(c.pszName);
    CCaptureFile& cf = c.bLarge ? *pBig : *pSmall;
    const std::string strPath = Path(c.pszName);
    CLoadProgress lp;
    cf.m_pLoadProgress = &lp;
    std::string strReason;
    EXPECT_TRUE((cf.*c.pfnWrite)(strPath.c_str(), &strReason)) << strReason;
    EXPECT_GT(lp.Total(), 0u);
    EXPECT_EQ(lp.Done(), lp.Total());
    EXPECT_EQ(lp.Percent(), 100);
    if (!c.bLarge) continue;

    WriteAll(strPath, "old");
    CLoadProgress lpStopped;
    lpStopped.Stop();
    cf.m_pLoadProgress = &lpStopped;
    EXPECT_FALSE((cf.*c.pfnWrite)(strPath.c_str(), &strReason));
    EXPECT_EQ(strReason, WRITE_STOPPED);
    EXPECT_GT(lpStopped.Done(), 0u) << "it stopped at a step";
    EXPECT_LT(lpStopped.Done(), lpStopped.Total()) << "its first";
    EXPECT_EQ(ReadAll(strPath), "old");
    cf.m_pLoadProgress = nullptr;
  }
  pBig->m_pLoadProgress = pSmall->m_pLoadProgress = nullptr;
  for (const std::string& strName : DirEntries(m_strDir)) EXPECT_EQ(strName.find(".tmp"), std::string::npos) << strName;
}

}  // namespace
