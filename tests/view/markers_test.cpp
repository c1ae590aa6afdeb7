// Measuring without a screen: markers set and taken away, their distances
// as whole entries within the room, the current line stepped and chosen,
// a line's next and previous change in other columns.
#include "view/markers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "capture/capturefile.h"

namespace {

// Checks marker readouts, moves of the current line and the search for a line's changes, on plain
// tick counts turned into times. The first two tests each run one object through a sequence, so an
// expectation depends on the calls before it. The search test builds samples, then their summary
// and a column map over the same ticks.
constexpr std::uint64_t MHZ = 1000000;  // a tick a microsecond

WORD48 At(std::uint64_t u64) { return WORD48::FromNative(u64); }

TEST(Markers, ASecondSetAtTheSameTimeTakesTheMarkerAwayAndTheReadoutKeepsWholeEntries)
{
  CMarkers markers;
  markers.Toggle(0, At(1000));
  markers.Toggle(2, At(4000));
  EXPECT_TRUE(markers.IsSet(0));
  EXPECT_FALSE(markers.IsSet(1));
  // A distance is the marker's time minus the ruler's: 1000 - 2000 ticks is -1000 microseconds,
  // the point grouping thousands, and one cycle in that time is 1.000kHz.
  EXPECT_EQ(markers.Readout(At(2000), MHZ, 1, 200), "1:-1.000\xE6s 1.000kHz  3:+2.000\xE6s 500.0Hz  1-3:+3.000\xE6s 333.3Hz");
  // The first two entries and the gap take 39 characters; the third would need 22 more.
  EXPECT_EQ(markers.Readout(At(2000), MHZ, 1, 40), "1:-1.000\xE6s 1.000kHz  3:+2.000\xE6s 500.0Hz") << "no entry cut";
  EXPECT_EQ(markers.Readout(At(1000), MHZ, 1, 12), "1:0\xE6s") << "0 alone, unsigned";
  markers.Toggle(2, At(5000));
  EXPECT_EQ(markers.Get(2), At(5000)) << "elsewhere: moved";
  markers.Toggle(2, At(5000));
  EXPECT_FALSE(markers.IsSet(2)) << "at its own time: taken away";
  markers.Clear();
  EXPECT_EQ(markers.Readout(At(2000), MHZ, 1, 200), "");
  EXPECT_EQ(MeasuringText("CLK: no whole cycle", markers, At(0), MHZ, 1, 78), "CLK: no whole cycle");
}

TEST(CurrentLine, StepsWithinTheBandsAndAClickChoosesOnce)
{
  CCurrentLine line;
  EXPECT_EQ(line.Get(), -1);
  EXPECT_FALSE(line.Step(-1, 3)) << "up from none: none above";
  // From -1 a step down lands on 0, so three steps reach 2, the last of 3 bands.
  EXPECT_TRUE(line.Step(1, 3));
  EXPECT_TRUE(line.Step(1, 3));
  EXPECT_TRUE(line.Step(1, 3));
  EXPECT_EQ(line.Get(), 2);
  EXPECT_FALSE(line.Step(1, 3)) << "below the last band: at the end";
  EXPECT_EQ(line.Get(), 2);
  EXPECT_FALSE(line.Choose(2)) << "current already";
  EXPECT_FALSE(line.Choose(-1)) << "no band";
  EXPECT_TRUE(line.Choose(0));
  EXPECT_EQ(line.Get(), 0);
}

TEST(CurrentLine, TheNextAndPreviousChangeLieInOtherColumns)
{
  // Line 0 changes at 100, 105 and 300; a column is 10 ticks from 0.
  std::vector<SAMPLE> a;
  for (const auto& [u64, w] : std::vector<std::pair<std::uint64_t, WORD>>{{0, 0}, {100, 1}, {105, 0}, {200, 2}, {300, 1}, {1000, 3}}) {
    SAMPLE s;
    s.m_wRaw = static_cast<WORD>(0x8000 | w);
    s.m_ttTime = At(u64);
    a.push_back(s);
  }
  CTraceSummary ts;
  ts.Build(a.data(), a.size());
  const CColumnMap cm(At(0), At(1000), 0, 100);
  EXPECT_EQ(CCurrentLine::FindChange(ts, cm, 0, 1, true), 1u) << "from the column of the first sample";
  // Column 10 covers ticks 100 to 109, so the next change outside it is at 300, sample 4.
  EXPECT_EQ(CCurrentLine::FindChange(ts, cm, 10, 1, true), 4u) << "the change at 105 shares the ruler's column";
  EXPECT_EQ(CCurrentLine::FindChange(ts, cm, 30, 1, false), 2u);
  EXPECT_EQ(CCurrentLine::FindChange(ts, cm, 10, 1, false), CTraceSummary::NONE) << "none left of the column";
  // Mask 2 also changes at 300, but that is column 30 itself, which leaves 1000.
  EXPECT_EQ(CCurrentLine::FindChange(ts, cm, 30, 2, true), 5u) << "another line";
}

}  // namespace
