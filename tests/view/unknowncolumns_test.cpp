// The unknown levels of a window's columns, from the summaries, against a
// walk over the samples that follows each one's span as the drawing sample by
// sample paints it: the fill, the middle line's last word and the low line's
// last word per column.
#include "view/unknowncolumns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "capture/capturefile.h"

namespace {

struct UNKNOWN_SAMPLE {
  std::uint64_t u64Time;  // ticks
  WORD wUnknown;          // lines unknown
  WORD wHighZ;            // of them in high impedance
};

struct WALKED {
  std::vector<WORD> awFilled, awMiddle, awLowGone;
};

// Each drawn sample paints its span from its column (the one before the
// window at the first) to the next one's (the last column when that one is
// after the window; its own for the capture's last sample): an unknown line fills every pixel of its band there, a
// high-impedance one the middle line there and the low line black but for
// the span's last column. Per column: what was filled, and whether the last
// paint of the middle line and of the low line was that of high impedance.
WALKED Walk(const std::vector<UNKNOWN_SAMPLE>& a, const CColumnMap& cm, std::size_t nFirst)
{
  const int nPixels = cm.Pixels();
  WALKED w{std::vector<WORD>(nPixels + 1), std::vector<WORD>(nPixels + 1), std::vector<WORD>(nPixels + 1)};
  const WORD48 ttMax = cm.GetMin() + cm.GetWidth();
  const int xFirst = cm.GetFirst(), xLast = cm.GetLast();
  for (std::size_t i = nFirst > 0 ? nFirst - 1 : 0; i < a.size(); ++i) {
    const WORD48 tt = WORD48::FromNative(a[i].u64Time);
    const int xColumn = i < nFirst ? xFirst : cm.TimeToColumn(tt);
    const int xFrom = xColumn < 0 ? xLast : std::max(xColumn, xFirst);
    int xTo = xFrom;
    if (i + 1 < a.size()) {
      const WORD48 ttNext = WORD48::FromNative(a[i + 1].u64Time);
      const int xNext = ttNext > ttMax ? -1 : cm.TimeToColumn(ttNext);
      xTo = xNext < 0 ? xLast : std::max(xNext, xFrom);
    }
    const WORD wZ = static_cast<WORD>(a[i].wHighZ & a[i].wUnknown);
    const WORD wFill = static_cast<WORD>(a[i].wUnknown & ~wZ);
    // A span that starts right of the window and ends at its last column
    // is drawn from right to left, down to that column.
    for (int x = std::min(xFrom, xTo); x <= std::min(std::max(xFrom, xTo), xLast); ++x) {
      const std::size_t k = static_cast<std::size_t>(x - xFirst);
      w.awFilled[k] |= wFill;
      w.awMiddle[k] = static_cast<WORD>((w.awMiddle[k] & ~a[i].wUnknown) | wZ);
      w.awLowGone[k] = static_cast<WORD>((w.awLowGone[k] & ~wFill) | (x < xTo ? wZ : 0));
    }
    if (ttMax < tt) break;
  }
  return w;
}

void ExpectColumnsAsWalked(const std::vector<UNKNOWN_SAMPLE>& a, const CColumnMap& cm, const std::string& strCase)
{
  std::vector<SAMPLE> aSamples;
  std::vector<WORD> awUnknown, awHighZ;
  for (const UNKNOWN_SAMPLE& s : a) {
    SAMPLE sample;
    sample.m_wRaw = 0;
    sample.m_ttTime = WORD48::FromNative(s.u64Time);
    aSamples.push_back(sample);
    awUnknown.push_back(s.wUnknown);
    awHighZ.push_back(s.wHighZ);
  }
  CTraceSummary ts;
  ts.Build(aSamples.data(), aSamples.size());
  ASSERT_TRUE(ts.IsOrdered()) << strCase;
  const bool bAnyHighZ = std::any_of(awHighZ.begin(), awHighZ.end(), [](WORD w) { return w != 0; });
  CUnknownSummary us;
  us.Build(awUnknown.data(), bAnyHighZ ? awHighZ.data() : nullptr, awUnknown.size());
  const std::size_t nFirst = ts.FirstAtOrAfter(cm.GetMin());
  ASSERT_LT(nFirst, ts.GetCount()) << strCase;
  const std::size_t nEnd = std::min(ts.FirstAfter(cm.GetMin() + cm.GetWidth()) + 1, ts.GetCount());
  CUnknownColumns uc;
  uc.Fill(ts, us, cm, nFirst, nEnd);
  const WALKED w = Walk(a, cm, nFirst);
  for (int k = 0; k <= cm.Pixels(); ++k) {
    ASSERT_EQ(uc.FilledOf(k), w.awFilled[k]) << strCase << ", column " << k;
    ASSERT_EQ(uc.MiddleOf(k), w.awMiddle[k]) << strCase << ", column " << k;
    ASSERT_EQ(uc.LowGoneOf(k), w.awLowGone[k]) << strCase << ", column " << k;
  }
}

struct COLUMN_CASE {
  const char* pszName;
  std::vector<UNKNOWN_SAMPLE> a;
  std::uint64_t u64Min, u64Width;  // the window, ticks
  short xFirst, xLast;             // its columns
};

// 10 ticks a column from column 20 unless zoomed; line 0 (bit 0) unknown,
// line 1 in high impedance where the case says.
TEST(UnknownColumns, SmallCapturesAgreeWithAWalkOverTheSamples)
{
  const std::vector<COLUMN_CASE> aCases = {
      {"unknown inside one column", {{0, 0, 0}, {52, 1, 0}, {55, 0, 0}, {200, 0, 0}}, 0, 200, 20, 40},
      {"unknown from a column's start to its end", {{0, 0, 0}, {50, 1, 0}, {59, 0, 0}, {200, 0, 0}}, 0, 200, 20, 40},
      {"unknown up to the next column's start", {{0, 0, 0}, {50, 1, 0}, {60, 0, 0}, {200, 0, 0}}, 0, 200, 20, 40},
      {"unknown across columns", {{0, 0, 0}, {33, 1, 0}, {97, 0, 0}, {200, 0, 0}}, 0, 200, 20, 40},
      {"unknown from the start", {{0, 1, 0}, {45, 0, 0}, {200, 0, 0}}, 0, 200, 20, 40},
      {"unknown to the end", {{0, 0, 0}, {150, 1, 0}, {200, 1, 0}}, 0, 200, 20, 40},
      {"high impedance inside one column", {{0, 0, 0}, {52, 2, 2}, {55, 0, 0}, {200, 0, 0}}, 0, 200, 20, 40},
      {"high impedance across columns", {{0, 0, 0}, {33, 2, 2}, {97, 0, 0}, {200, 0, 0}}, 0, 200, 20, 40},
      {"high impedance, then unknown in its last column", {{0, 2, 2}, {78, 2, 0}, {79, 0, 0}, {200, 0, 0}}, 0, 200, 20, 40},
      {"unknown, then high impedance in one column", {{0, 0, 0}, {51, 2, 0}, {53, 2, 2}, {56, 0, 0}, {200, 0, 0}}, 0, 200, 20, 40},
      {"high impedance, then unknown, then known in one column",
       {{0, 0, 0}, {51, 2, 2}, {53, 2, 0}, {56, 0, 0}, {200, 0, 0}}, 0, 200, 20, 40},
      {"both kinds on two lines, many a column",
       {{0, 3, 2}, {11, 1, 0}, {12, 2, 2}, {13, 3, 3}, {14, 0, 0}, {15, 2, 2}, {27, 1, 1}, {31, 0, 0}, {200, 0, 0}}, 0, 200, 20, 40},
      {"zoomed: the unknown span began before the window",
       {{0, 0, 0}, {100, 1, 0}, {300, 3, 2}, {400, 0, 0}, {1000, 0, 0}}, 150, 200, 20, 40},
      {"zoomed: in high impedance before the window and after it",
       {{0, 0, 0}, {100, 2, 2}, {1000, 0, 0}}, 150, 200, 20, 40},
      {"zoomed: the sample after the window in the last column",
       {{0, 0, 0}, {200, 0, 0}, {351, 1, 0}, {352, 0, 0}, {1000, 0, 0}}, 150, 200, 20, 40},
      {"zoomed: the sample after the window too far to say",
       {{0, 0, 0}, {200, 0, 0}, {300, 2, 2}, {std::uint64_t{1} << 47, 1, 0}}, 150, 200, 20, 40},
      {"zoomed: the sample after the window right of the last column, another after it",
       {{0, 0, 0}, {200, 0, 0}, {300, 2, 2}, {375, 1, 0}, {1000, 0, 0}}, 150, 200, 20, 40},
      {"zoomed: the capture's last sample right of the last column",
       {{0, 0, 0}, {200, 0, 0}, {300, 2, 2}, {375, 1, 0}}, 150, 200, 20, 40},
      {"the capture's last sample in the window, unknown", {{0, 0, 0}, {100, 0, 0}, {150, 3, 2}}, 0, 200, 20, 40},
      {"zoomed in to many columns a tick", {{0, 0, 0}, {101, 1, 0}, {102, 2, 2}, {103, 0, 0}, {1000, 0, 0}}, 100, 5, 20, 639},
  };
  for (const COLUMN_CASE& c : aCases) {
    const CColumnMap cm(WORD48::FromNative(c.u64Min), WORD48::FromNative(c.u64Width), c.xFirst, c.xLast);
    ExpectColumnsAsWalked(c.a, cm, c.pszName);
  }
}

// Random captures large enough for several levels of the summaries, with
// runs of unknown and high-impedance levels, in windows from all of it to a
// few ticks a column.
TEST(UnknownColumns, RandomCapturesAgreeWithAWalkOverTheSamples)
{
  std::mt19937_64 rng(20270104);
  for (int nCase = 0; nCase < 60; ++nCase) {
    const int nLength = 2 + static_cast<int>(rng() % (nCase % 4 == 0 ? 20000 : 600));
    std::vector<UNKNOWN_SAMPLE> a;
    std::uint64_t u64 = rng() % 1000;
    WORD wUnknown = 0, wHighZ = 0;
    const bool bHighZ = nCase % 3 != 0;
    for (int i = 0; i < nLength; ++i) {
      if (rng() % 4 == 0) wUnknown = static_cast<WORD>(wUnknown ^ (rng() & rng()));
      if (bHighZ && rng() % 4 == 0) wHighZ = static_cast<WORD>(wHighZ ^ (rng() & rng()));
      a.push_back({u64, wUnknown, bHighZ ? static_cast<WORD>(wHighZ & wUnknown) : static_cast<WORD>(0)});
      u64 += rng() % 5 == 0 ? rng() % 3 : 1 + rng() % 200;
    }
    const std::uint64_t u64First = a.front().u64Time, u64Last = std::max(a.back().u64Time, u64First + 1);
    for (int nView = 0; nView < 5; ++nView) {
      std::uint64_t u64Min = u64First, u64Width = u64Last - u64First;
      if (nView > 0) {
        u64Width = std::max<std::uint64_t>(1, u64Width >> (rng() % 20));
        u64Min = u64First + rng() % (u64Last - u64First);
      }
      const short xFirst = static_cast<short>(nView % 2 == 0 ? 0 : 1 + rng() % 100);
      const CColumnMap cm(WORD48::FromNative(u64Min), WORD48::FromNative(u64Width), xFirst, 639);
      if (std::none_of(a.begin(), a.end(), [&](const UNKNOWN_SAMPLE& s) { return s.u64Time >= u64Min; })) continue;
      ExpectColumnsAsWalked(a, cm, "random case " + std::to_string(nCase) + ", view " + std::to_string(nView));
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
