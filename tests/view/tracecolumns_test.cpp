// The level of detail of a window without a screen: each column's changing
// lines and starting levels, against a scan of the samples one by one.
#include "view/tracecolumns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "capture/capturefile.h"

namespace {

TEST(TraceColumns, EachColumnHoldsTheChangesOfItsSamplesAndTheLevelsBefore)
{
  std::mt19937 rng(7);
  std::vector<SAMPLE> a;
  std::uint64_t u64 = 0;
  for (int i = 0; i < 20000; ++i) {
    SAMPLE s;
    s.m_wRaw = static_cast<WORD>(rng() & 0xFFFF);
    u64 += 1 + rng() % 40;
    s.m_ttTime = WORD48::FromNative(u64);
    a.push_back(s);
  }
  CTraceSummary ts;
  ts.Build(a.data(), a.size());
  for (const std::uint64_t u64Width : {std::uint64_t{5000}, std::uint64_t{123457}, u64 - 1000}) {
    SCOPED_TRACE(u64Width);
    const CColumnMap cm(WORD48::FromNative(1000), WORD48::FromNative(u64Width), 30, 639);
    const std::size_t nFirst = ts.FirstAtOrAfter(cm.GetMin());
    const std::size_t nEnd = std::min(ts.FirstAfter(cm.GetMin() + cm.GetWidth()) + 1, ts.GetCount());
    CTraceColumns tc;
    tc.Fill(ts, cm, nFirst, nEnd);
    // The scan: every sample drawn goes into its own column; the one after
    // the window only while it lies in the last.
    std::vector<WORD> awEdges(cm.Pixels() + 1, 0);
    std::vector<int> anFirstOf(cm.Pixels() + 1, -1);
    for (std::size_t i = nFirst; i < nEnd; ++i) {
      int k = cm.TimeToColumn(ts.TimeOf(i)) - cm.GetFirst();
      if (k < 0 || k > cm.Pixels()) continue;
      awEdges[k] |= ts.ChangeOf(i);
      if (anFirstOf[k] < 0) anFirstOf[k] = static_cast<int>(i);
    }
    for (int k = 0; k <= cm.Pixels(); ++k) {
      ASSERT_EQ(tc.EdgesOf(k), awEdges[k]) << k;
      if (anFirstOf[k] > 0) {
        ASSERT_EQ(tc.LevelsOf(k), ts.LevelsOf(anFirstOf[k] - 1)) << k;
      }
    }
  }
}

}  // namespace
