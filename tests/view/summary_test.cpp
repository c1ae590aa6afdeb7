// The capture's summary against plain scans of the samples: the changes in
// any range, the next and previous change of any set of lines, the searches
// on the times, on sample counts around the summary's block sizes.
#include "view/summary.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// nSamples samples whose times step forward by 0 to 3 ticks (repeated times
// included) and whose lines change rarely, each with its own rate, so that
// some blocks hold no change of a line and others many.
std::vector<SAMPLE> OrderedSamples(std::mt19937_64& rng, std::size_t nSamples)
{
  std::vector<SAMPLE> a(nSamples);
  std::uint64_t ticks = 1000;
  WORD wRaw = static_cast<WORD>(rng());
  for (SAMPLE& s : a) {
    s.m_wRaw = wRaw;
    s.m_ttTime = WORD48::FromNative(ticks);
    ticks += rng() % 4;
    for (int b = 0; b < 16; ++b)
      if (rng() % (std::uint64_t{1} << (b % 12)) == 0 && rng() % 4 == 0) wRaw = static_cast<WORD>(wRaw ^ (1u << b));
  }
  return a;
}

WORD Changes(const std::vector<SAMPLE>& a, std::size_t i)
{
  return i == 0 ? 0 : static_cast<WORD>(CCaptureFile::getLines(a[i]) ^ CCaptureFile::getLines(a[i - 1]));
}

class SummaryTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SummaryTest, RangesAndChangeSearchesAgreeWithAScan)
{
  std::mt19937_64 rng(GetParam());
  const std::vector<SAMPLE> a = OrderedSamples(rng, GetParam());
  CTraceSummary ts;
  ts.Build(a.data(), a.size());
  ASSERT_TRUE(ts.IsOrdered());
  for (int nCase = 0; nCase < 400; ++nCase) {
    std::size_t nFrom = rng() % (a.size() + 1);
    std::size_t nTo = rng() % (a.size() + 1);
    if (nFrom > nTo) std::swap(nFrom, nTo);
    WORD wExpected = 0;
    for (std::size_t i = nFrom; i < nTo; ++i) wExpected = static_cast<WORD>(wExpected | Changes(a, i));
    ASSERT_EQ(ts.ChangesIn(nFrom, nTo), wExpected) << nFrom << ".." << nTo;

    const WORD wMask = static_cast<WORD>(nCase % 3 == 0 ? 1u << (rng() % 16) : rng());
    const std::size_t nAt = rng() % a.size();
    std::size_t nNext = CTraceSummary::NONE;
    for (std::size_t i = nAt + 1; i < a.size() && nNext == CTraceSummary::NONE; ++i)
      if (Changes(a, i) & wMask) nNext = i;
    ASSERT_EQ(ts.NextChange(nAt, wMask), nNext) << "after " << nAt << " mask " << wMask;
    std::size_t nPrevious = CTraceSummary::NONE;
    for (std::size_t i = nAt; i-- > 0 && nPrevious == CTraceSummary::NONE;)
      if (Changes(a, i) & wMask) nPrevious = i;
    ASSERT_EQ(ts.PreviousChange(nAt, wMask), nPrevious) << "before " << nAt << " mask " << wMask;

    const WORD48 ttTime = WORD48::FromNative(999 + rng() % (a.back().m_ttTime.AsNative() - 997));
    std::size_t nAtOrAfter = 0;
    while (nAtOrAfter < a.size() && a[nAtOrAfter].m_ttTime < ttTime) ++nAtOrAfter;
    std::size_t nAfter = nAtOrAfter;
    while (nAfter < a.size() && !(ttTime < a[nAfter].m_ttTime)) ++nAfter;
    ASSERT_EQ(ts.FirstAtOrAfter(ttTime), nAtOrAfter);
    ASSERT_EQ(ts.FirstAfter(ttTime), nAfter);
    const std::size_t nStart = nAtOrAfter == 0 ? 0 : rng() % nAtOrAfter;
    ASSERT_EQ(ts.FirstAtOrAfterFrom(ttTime, nStart), nAtOrAfter) << "from " << nStart;
  }
}

// One block, a block and one, the levels' edges, more levels than fit in
// the sample count of a capture file.
INSTANTIATE_TEST_SUITE_P(Sizes, SummaryTest, ::testing::Values(1, 2, 16, 17, 255, 256, 257, 4097, 70000));

TEST(SummaryEdgeTest, NoChangeAndOneSampleFindNothing)
{
  std::vector<SAMPLE> a(5000);
  for (std::size_t i = 0; i < a.size(); ++i) a[i].m_ttTime = WORD48::FromNative(i);
  a[3000].m_wRaw = 0x0004;  // line 2 changes at 3000 and back at 3001
  CTraceSummary ts;
  ts.Build(a.data(), a.size());
  EXPECT_EQ(ts.NextChange(0, 0x0001), CTraceSummary::NONE);
  EXPECT_EQ(ts.PreviousChange(a.size(), 0x0001), CTraceSummary::NONE);
  EXPECT_EQ(ts.NextChange(0, 0x0004), 3000u);
  EXPECT_EQ(ts.NextChange(3000, 0x0004), 3001u);
  EXPECT_EQ(ts.NextChange(3001, 0x0004), CTraceSummary::NONE);
  EXPECT_EQ(ts.PreviousChange(3001, 0x0004), 3000u);
  EXPECT_EQ(ts.PreviousChange(3000, 0x0004), CTraceSummary::NONE);
  EXPECT_EQ(ts.ChangesIn(0, a.size()), 0x0004);

  ts.Build(a.data(), 1);
  EXPECT_EQ(ts.NextChange(0, 0xFFFF), CTraceSummary::NONE);
  EXPECT_EQ(ts.PreviousChange(1, 0xFFFF), CTraceSummary::NONE);
  EXPECT_EQ(ts.ChangesIn(0, 1), 0);
}

TEST(SummaryEdgeTest, TimesGoingBackAreNotOrdered)
{
  std::vector<SAMPLE> a(3);
  a[0].m_ttTime = WORD48::FromNative(10);
  a[1].m_ttTime = WORD48::FromNative(10);
  a[2].m_ttTime = WORD48::FromNative(9);
  CTraceSummary ts;
  ts.Build(a.data(), 2);
  EXPECT_TRUE(ts.IsOrdered());
  ts.Build(a.data(), 3);
  EXPECT_FALSE(ts.IsOrdered());
}

// A capture large enough that the first pass goes in parts: a change or a
// time going back at the parts' seams is found as anywhere else.
TEST(SummaryEdgeTest, ThePartsOfALargeCaptureMeetWithoutAGap)
{
  const std::size_t nSamples = (std::size_t{1} << 21) + 37;
  std::vector<SAMPLE> a(nSamples);
  for (std::size_t i = 0; i < nSamples; ++i) a[i].m_ttTime = WORD48::FromNative(i);
  // Line 4 changes at every quarter, line 9 at the last sample.
  for (std::size_t k = 1; k < 4; ++k) a[k * (nSamples / 4)].m_wRaw = 0x0010;
  a.back().m_wRaw = 0x0200;
  CTraceSummary ts;
  ts.Build(a.data(), a.size());
  EXPECT_TRUE(ts.IsOrdered());
  for (std::size_t k = 1; k < 4; ++k) {
    const std::size_t nAt = k * (nSamples / 4);
    EXPECT_EQ(ts.NextChange(nAt - 100, 0x0010), nAt);
    EXPECT_EQ(ts.ChangesIn(nAt - 16, nAt + 1), 0x0010);
    EXPECT_EQ(ts.ChangesIn(nAt + 2, nAt + 5000), 0);
  }
  EXPECT_EQ(ts.ChangesIn(0, nSamples), 0x0210);
  EXPECT_EQ(ts.PreviousChange(nSamples, 0x0200), nSamples - 1);
  // Where 4 parts meet (blocks of 16 shared out evenly), and elsewhere.
  const std::size_t nSeam = ((nSamples + 15) / 16 + 3) / 4 * 16;
  for (const std::size_t nAt : {nSeam, nSeam - 1, 2 * nSeam, 3 * nSeam, 3 * nSeam + 1, nSamples / 8, nSamples - 1}) {
    const WORD48 ttKept = a[nAt].m_ttTime;
    a[nAt].m_ttTime = WORD48::FromNative(nAt - 2);
    ts.Build(a.data(), a.size());
    EXPECT_FALSE(ts.IsOrdered()) << "a time going back at sample " << nAt;
    a[nAt].m_ttTime = ttKept;
  }
}

}  // namespace
