// The ruler readouts: time texts in the three formats, the measuring ruler, the two
// zoom edges with their difference, and a second-edge text cut at the buffer.
#include <cstring>
#include <sstream>

#include "graph_test_util.h"
#include "timearith/duration.h"
#include "timearith/nanos.h"

using namespace graphtest;

namespace {

// The hex escape takes in as many hex digits as follow it; "s" is not one, so it ends after E6,
// the micro sign in the PC's code page 437. Being a std::string, it can be joined to literals with
// +.
const std::string MU = "\xE6s";

// Builds expected texts with the duration writer itself, so the long-span test below checks where
// the text is cut, not how it is formatted.
std::string Duration(std::uint64_t u)
{
  std::ostringstream os;
  WriteDuration(os, WORD64::FromNative(u));
  return os.str();
}

}  // namespace

using ReadoutTest = GraphTest;

TEST_F(ReadoutTest, AppendTimeWritesTheTextOfTheModeCountersFormat)
{
  // nRoom counts the terminator too: with room 5 the longer text is cut to the four characters
  // "1.23", and with room 1 only the terminator fits. nModeAfter is the counter brought into 0 to
  // 2, as left in the geometry: 3 becomes 0, 4 becomes 1 and -1 becomes 2.
  struct Case {
    std::uint64_t micros;
    short nMode;
    std::size_t nRoom;
    const char* pszText;
    short nModeAfter;
  };
  const Case aCases[] = {
      {1500, 1, 39, "1.500\xE6s", 1},
      {1500, 0, 39, " 1ms 500\xE6s", 0},
      {0, 0, 39, " 0\xE6s", 0},
      {0, 1, 39, "0\xE6s", 1},
      {1500, 2, 39, " 1ms 500\xE6s", 2},  // the nanosecond format, exact for whole microseconds
      {1, 2, 39, " 1\xE6s", 2},
      {1500, 3, 39, " 1ms 500\xE6s", 0},  // mode counters go round the three formats
      {1500, 4, 39, "1.500\xE6s", 1},
      {1500, -1, 39, " 1ms 500\xE6s", 2},
      {1234567, 1, 5, "1.23", 1},          // cut to the room left
      {1234567, 1, 1, "", 1},
  };
  for (const Case& c : aCases) {
    char szText[64];
    // The filler makes a stray write visible: for "1.23" the terminator is at index 4, so index 5
    // must still hold an 'x'.
    std::memset(szText, 'x', sizeof szText);
    Graph().AppendTime(szText, WORD64::FromNative(c.micros), c.nMode, c.nRoom);
    EXPECT_STREQ(szText, c.pszText) << c.micros << " mode " << c.nMode << " room " << c.nRoom;
    EXPECT_EQ(szText[std::strlen(c.pszText) + 1], 'x') << "nothing written past the terminator";
    EXPECT_EQ(Graph().Geometry().nRulerMode, c.nModeAfter);
  }
}

TEST_F(ReadoutTest, MeasuringRulerReadsOutAndCarriesItsModeToTheNextRuler)
{
  AttachStandard();
  Run({KEY_F8});
  ASSERT_NE(Graph().Geometry().pRuler, nullptr);
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position... 0" + MU);
  Run({KEY_RIGHT});
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position... 1ms");
  // Insert changes the format, not the position: the same 1000 us now read as 1.000.
  Run({KEY_INSERT});
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position...1.000" + MU);
  EXPECT_EQ(MessageLine2(), "");
  Run({KEY_ESC});
  EXPECT_EQ(Graph().Geometry().pRuler, nullptr);
  EXPECT_EQ(MessageLine1(), "");
  Run({KEY_F8});
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position...0" + MU) << "the new ruler starts in the changed mode";
  Run({KEY_INSERT});
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position... 0ns") << "the third format";
  // From format 2 the counter goes to 0 and then to 1, the format this ruler started in.
  Run({KEY_INSERT, KEY_INSERT});
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position...0" + MU) << "Insert three times returns to the mode";
  Run({KEY_INSERT});
  // Enter closes the measuring ruler as Esc does, and the format chosen last stays in the
  // geometry.
  Run({KEY_ENTER});
  EXPECT_EQ(Graph().Geometry().pRuler, nullptr);
  EXPECT_EQ(Graph().Geometry().nRulerMode, 2);
}

TEST_F(ReadoutTest, ZoomEdgesShowTimesAndTheirSignedDifference)
{
  AttachStandard();
  Run({KEY_F6, KEY_INSERT});
  // 100 columns of 1000 ticks at 1 MHz put the edge at column 124, 100000 us from the start.
  std::vector<WORD> aRight(100, KEY_RIGHT);
  Run(aRight);
  EXPECT_EQ(MessageLine1(), "Zoom: choose edge 1...100.000" + MU);
  EXPECT_EQ(Graph().Geometry().w64FirstEdge, WORD64(100000));
  Run({KEY_ENTER});
  ASSERT_NE(Graph().Geometry().pZoomEnd, nullptr);
  // The second edge starts two columns right of the first, hence 102.000 and a difference of
  // 2.000.
  EXPECT_EQ(Graph().Geometry().pZoomEnd->GetX(), 126);
  EXPECT_EQ(MessageLine1(), "Zoom: choose edge 1...100.000" + MU) << "the first edge's readout stays";
  EXPECT_EQ(MessageLine2(), " ---- choose edge 2...102.000" + MU + ", diff =2.000" + MU);
  // Four columns back is column 122, on the other side of the first edge: 98000 - 100000 = -2000.
  Run({KEY_LEFT, KEY_LEFT, KEY_LEFT, KEY_LEFT});
  EXPECT_EQ(MessageLine2(), " ---- choose edge 2...98.000" + MU + ", diff =-2.000" + MU);
  Run({KEY_RIGHT, KEY_RIGHT});
  // Both edges are at column 124; a difference of zero is written with the minus sign.
  EXPECT_EQ(MessageLine2(), " ---- choose edge 2...100.000" + MU + ", diff =-0" + MU);
  EXPECT_EQ(MessageLine1(), "Zoom: choose edge 1...100.000" + MU);
}

TEST_F(ReadoutTest, MovingTheFirstEdgeLeavesTheSecondLineEmpty)
{
  AttachStandard();
  // Without text already there, an empty second line would not show that choosing the first edge
  // clears it.
  Graph().ShowMessageLine2("stale");
  Run({KEY_F6, KEY_RIGHT});
  EXPECT_EQ(MessageLine1(), "Zoom: choose edge 1... 1ms");
  EXPECT_EQ(MessageLine2(), "");
  Run({KEY_ESC});
}

TEST_F(ReadoutTest, SecondEdgeTextIsCutAtTheEndOfItsBuffer)
{
  // A span of nearly 2^48 us: both duration texts are about 30 characters.
  const std::uint64_t uLast = (std::uint64_t{1} << 48) - 1;
  Graph().Attach(NewCapture({{0x8000, 0}, {0x8001, 1000}, {0x8001, uLast}}, ONE_MHZ));
  Graph().Redraw();
  // End puts the first edge on the last column, so the second starts two columns to its left and
  // the difference is negative.
  Run({KEY_F6, KEY_END, KEY_ENTER});
  ASSERT_NE(Graph().Geometry().pZoomEnd, nullptr);
  const std::uint64_t uFirst = Graph().ColumnToMicros(MAX_X).AsNative();
  const std::uint64_t uSecond = Graph().ColumnToMicros(MAX_X - 2).AsNative();
  const std::string strFull =
      " ---- choose edge 2..." + Duration(uSecond) + ", diff =-" + Duration(uFirst - uSecond);
  // Guards the test itself: a text that fitted the buffer would not be cut at all.
  ASSERT_GT(strFull.size(), RULER_TEXT_SIZE - 1);
  EXPECT_EQ(std::strlen(g_szRulerText), RULER_TEXT_SIZE - 1);
  EXPECT_EQ(std::string(g_szRulerText), strFull.substr(0, RULER_TEXT_SIZE - 1));
  Run({KEY_ESC});
}

TEST_F(ReadoutTest, OpeningAnotherCaptureKeepsTheMode)
{
  AttachStandard();
  Run({KEY_F8, KEY_INSERT, KEY_ESC});
  AttachStandard();
  Run({KEY_F8});
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position...0" + MU);
  Run({KEY_ESC});
}

// The third format reads times finer than a microsecond exactly from the
// ticks: at 1 GHz one tick is one nanosecond.
TEST_F(ReadoutTest, NanosecondFormatReadsTheRulerAndTheZoomEdgesFromTheTicks)
{
  constexpr DWORD ONE_GHZ = 1000000000;
  // Readouts count from the first change, at tick 500, so the last one reads 1750 - 500 = 1250 ns.
  Graph().Attach(NewCapture({{0x8000, 500}, {0x8001, 530}, {0x8000, 1750}}, ONE_GHZ));
  Graph().Redraw();
  Run({KEY_F8, KEY_INSERT, KEY_INSERT, KEY_END});
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position... 1" + MU + " 250ns");
  Run({KEY_INSERT});
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position... 1" + MU)
      << "back to the duration text, which drops the nanoseconds";
  // The Insert before left format 0, so it takes two more to reach the nanosecond format again.
  Run({KEY_ESC, KEY_F6, KEY_INSERT, KEY_INSERT, KEY_END});
  EXPECT_EQ(MessageLine1(), "Zoom: choose edge 1... 1" + MU + " 250ns");
  Run({KEY_ENTER});
  const std::uint64_t uSecond = (Graph().ColumnToTime(MAX_X - 2) - Graph().Geometry().ttOrigin).AsNative();
  // The subtraction below is unsigned and would wrap if the second edge were not before the first.
  ASSERT_LT(uSecond, 1250u);
  EXPECT_EQ(MessageLine2(), " ---- choose edge 2..." + DurationNanosText(uSecond) + ", diff =-" +
                                DurationNanosText(1250 - uSecond));
  Run({KEY_ESC});
}

// A capture in picoseconds (a 1 ps dump, 10^12 Hz): the microsecond formats
// as always, the third format down to the picosecond.
TEST_F(ReadoutTest, PicosecondTicksReadOutInMicrosecondsAndDownToThePicosecond)
{
  // The last change is 1755005 - 500000 = 1255005 ps after the first: 1 us 255 ns 5 ps.
  Graph().Attach(NewCapture({{0x8000, 500000}, {0x8001, 530000}, {0x8000, 1755005}}, 1000000000000u));
  Graph().Redraw();
  Run({KEY_F8, KEY_INSERT, KEY_END});
  // Both microsecond formats drop the 255005 ps left over; only the third format shows them.
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position...1" + MU);
  Run({KEY_INSERT});
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position... 1" + MU + " 255ns 5ps");
  Run({KEY_INSERT});
  EXPECT_EQ(MessageLine1(), "Ruler: Choose position... 1" + MU);
  Run({KEY_ESC});
}
