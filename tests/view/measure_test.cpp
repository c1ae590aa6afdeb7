// The cycle under a time on clocks of known period and duty, on lines without
// a whole cycle and a capture of one sample; the texts of times in the three
// readout formats and of frequencies.
#include "view/measure.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>


namespace {

struct EDGE {
  std::uint64_t ticks;
  bool bHigh;  // line 0's level from here on
};

// Line 0 as the edges give it, with line 1 toggling every 7 ticks between
// them, so that many samples leave line 0 alone; the first sample at tick 0.
std::vector<SAMPLE> Samples(bool bFirstHigh, const std::vector<EDGE>& aEdges, std::uint64_t ticksEnd)
{
  std::set<std::uint64_t> aTimes;
  for (std::uint64_t t = 0; t <= ticksEnd; t += 7) aTimes.insert(t);
  for (const EDGE& e : aEdges) aTimes.insert(e.ticks);
  std::vector<SAMPLE> a;
  bool bHigh = bFirstHigh;
  std::size_t nEdge = 0;
  for (const std::uint64_t t : aTimes) {
    while (nEdge < aEdges.size() && aEdges[nEdge].ticks <= t) bHigh = aEdges[nEdge++].bHigh;
    SAMPLE s;
    s.m_wRaw = static_cast<WORD>(0x8000 | (bHigh ? 1 : 0) | ((t / 7) % 2 == 1 ? 2 : 0));
    s.m_ttTime = WORD48::FromNative(t);
    a.push_back(s);
  }
  return a;
}

// A clock: nCycles rising edges every ttPeriod from ttFirstRise, each high for
// ttHigh, and a last rising edge that closes the last cycle.
std::vector<EDGE> Clock(std::uint64_t ttFirstRise, std::uint64_t ttPeriod, std::uint64_t ttHigh, int nCycles)
{
  std::vector<EDGE> a;
  for (int c = 0; c < nCycles; ++c) {
    a.push_back({ttFirstRise + c * ttPeriod, true});
    a.push_back({ttFirstRise + c * ttPeriod + ttHigh, false});
  }
  a.push_back({ttFirstRise + nCycles * ttPeriod, true});
  return a;
}

struct CYCLE_CASE {
  const char* pszName;
  bool bFirstHigh;
  std::vector<EDGE> aEdges;
  std::uint64_t ticksEnd;  // last sample
  std::uint64_t ttAt;      // the ruler
  bool bWhole;             // a whole cycle is found
  std::uint64_t ttPeriod, ttHigh;
};

TEST(MeasureCycle, ClocksOfKnownPeriodAndDuty)
{
  const CYCLE_CASE aCases[] = {
      {"50% at its rising edge", false, Clock(100, 1000, 500, 10), 10400, 100, true, 1000, 500},
      {"50% in the low half", false, Clock(100, 1000, 500, 10), 10400, 3650, true, 1000, 500},
      {"25% in the high part", false, Clock(100, 400, 100, 20), 8400, 2050, true, 400, 100},
      {"90%", false, Clock(0, 1000, 900, 5), 5300, 2999, true, 1000, 900},
      {"before the first edge: the first cycle", false, Clock(500, 200, 50, 4), 1500, 20, true, 200, 50},
      {"after the last whole cycle: the last one", false, Clock(100, 1000, 300, 3), 3800, 3700, true, 1000, 300},
      {"starting high, before its first rise", true, {{50, false}, {150, true}, {250, false}, {350, true}}, 600, 0,
       true, 200, 100},
      {"an irregular line: the cycle under the ruler",
       false,
       {{100, true}, {130, false}, {300, true}, {400, false}, {1000, true}, {1010, false}},
       1200,
       350,
       true,
       700,
       100},
      {"a rise and a fall are no whole cycle", false, {{100, true}, {200, false}}, 500, 150, false, 0, 0},
      {"a line that never changes", false, {}, 500, 100, false, 0, 0},
  };
  for (const CYCLE_CASE& c : aCases) {
    SCOPED_TRACE(c.pszName);
    const std::vector<SAMPLE> a = Samples(c.bFirstHigh, c.aEdges, c.ticksEnd);
    CTraceSummary ts;
    ts.Build(a.data(), a.size());
    ASSERT_TRUE(ts.IsOrdered());
    CYCLE_MEASURE cm;
    ASSERT_EQ(MeasureCycle(ts, WORD48::FromNative(c.ttAt), 0x0001, cm), c.bWhole);
    if (!c.bWhole) continue;
    EXPECT_EQ(cm.ttPeriod, c.ttPeriod);
    EXPECT_EQ(cm.ttHigh, c.ttHigh);
    EXPECT_EQ(cm.ttLow, c.ttPeriod - c.ttHigh);
    // Line 1 toggles every 7 ticks: a 14-tick clock at 50%.
    ASSERT_TRUE(MeasureCycle(ts, WORD48::FromNative(c.ttAt), 0x0002, cm));
    EXPECT_EQ(cm.ttPeriod, 14u);
    EXPECT_EQ(cm.ttHigh, 7u);
  }
}

TEST(MeasureCycle, OneSampleAndNoSamplesHaveNoCycle)
{
  std::vector<SAMPLE> a(1);
  CTraceSummary ts;
  ts.Build(a.data(), 1);
  CYCLE_MEASURE cm;
  EXPECT_FALSE(MeasureCycle(ts, WORD48::FromNative(0), 0x0001, cm));
  EXPECT_EQ(SampleInForce(ts, WORD48::FromNative(5)), 0u);
  ts.Build(a.data(), 0);
  EXPECT_FALSE(MeasureCycle(ts, WORD48::FromNative(0), 0x0001, cm));
}

TEST(SampleInForce, TheLastSampleAtOrBeforeTheTime)
{
  std::vector<SAMPLE> a(4);
  const std::uint64_t aTicks[] = {10, 20, 20, 30};
  for (int i = 0; i < 4; ++i) a[i].m_ttTime = WORD48::FromNative(aTicks[i]);
  CTraceSummary ts;
  ts.Build(a.data(), a.size());
  EXPECT_EQ(SampleInForce(ts, WORD48::FromNative(5)), 0u);
  EXPECT_EQ(SampleInForce(ts, WORD48::FromNative(19)), 0u);
  EXPECT_EQ(SampleInForce(ts, WORD48::FromNative(20)), 2u);
  EXPECT_EQ(SampleInForce(ts, WORD48::FromNative(99)), 3u);
  // Times out of order: as the drawing reads them, from the first sample on.
  a[2].m_ttTime = WORD48::FromNative(5);
  ts.Build(a.data(), a.size());
  ASSERT_FALSE(ts.IsOrdered());
  EXPECT_EQ(SampleInForce(ts, WORD48::FromNative(25)), 2u);
  EXPECT_EQ(SampleInForce(ts, WORD48::FromNative(15)), 0u);
}

// The three readout formats floored from the ticks, the frequency in 4
// significant digits whatever the format.
TEST(ShortTexts, DurationsInEachReadoutFormatAndFrequenciesInFourDigits)
{
  struct TEXT_CASE {
    std::uint64_t ticks;
    std::uint64_t w64Frequency;
    const char* apszDuration[RULER_MODES];  // in formats 0, 1 and RULER_MODE_NANOS
    const char* pszFrequency;
  };
  const TEXT_CASE aCases[] = {
      {1504, 150400000, {"10\xE6s", "10\xE6s", "10\xE6s"}, "100.0kHz"},
      {150401, 150400000, {"1ms", "1.000\xE6s", "1ms 6ns"}, "1.000kHz"},
      {1, 150400000, {"0\xE6s", "0\xE6s", "6ns"}, "150.4MHz"},
      {150400000, 150400000, {"1\"", "1.000.000\xE6s", "1\""}, "1.000Hz"},
      {1, 1000000000, {"0\xE6s", "0\xE6s", "1ns"}, "1.000GHz"},
      {3, 1000000000, {"0\xE6s", "0\xE6s", "3ns"}, "333.3MHz"},
      {999999, 1000000000, {"999\xE6s", "999\xE6s", "999\xE6s 999ns"}, "1.000kHz"},
      {1234567, 1000000000, {"1ms 234\xE6s", "1.234\xE6s", "1ms 234\xE6s 567ns"}, "810.0Hz"},
      // Ticks shorter than 1 ns: the picoseconds too, floored.
      {1, 2899999000u, {"0\xE6s", "0\xE6s", "344ps"}, "2.900GHz"},
      {5250, 1000000000000u, {"0\xE6s", "0\xE6s", "5ns 250ps"}, "190.5MHz"},
      {1000000, 1000000000000u, {"1\xE6s", "1\xE6s", "1\xE6s"}, "1.000MHz"},
      {1, 1000000000000u, {"0\xE6s", "0\xE6s", "1ps"}, "1.000THz"},
      {1999, 1000000000000000u, {"0\xE6s", "0\xE6s", "1ps"}, "500.3GHz"},
      {(std::uint64_t{1} << 48) - 1,
       1000000000,
       {"3d 6h 11' 14\" 976ms 710\xE6s", "281.474.976.710\xE6s", "3d 6h 11' 14\" 976ms 710\xE6s 655ns"},
       "3.553\xE6Hz"},
      {0, 1000000, {"0\xE6s", "0\xE6s", "0ns"}, "-"},
  };
  for (const TEXT_CASE& c : aCases) {
    SCOPED_TRACE(c.ticks);
    for (short nFormat = 0; nFormat < RULER_MODES; ++nFormat)
      EXPECT_EQ(FormatDuration(c.ticks, c.w64Frequency, nFormat), c.apszDuration[nFormat]) << "format " << nFormat;
    EXPECT_EQ(ShortFrequency(c.ticks, c.w64Frequency), c.pszFrequency);
  }
}

}  // namespace
