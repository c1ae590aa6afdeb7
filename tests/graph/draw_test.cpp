// Drawing the graph: cleared trace area, white frame lines, bands, names and
// the traces' levels and edges at their rows and columns.
#include "graph_test_util.h"

using namespace graphtest;

using DrawTest = GraphTest;

namespace {

// Both ends count, so neighbouring runs may share a column with an edge. With x1 beyond x2 the
// loop never runs and the answer is true.
bool IsYellowRun(int y, int x1, int x2)
{
  for (int x = x1; x <= x2; ++x)
    if (getpixel(x, y) != YELLOW) return false;
  return true;
}

// Only yellow fails here; separators and names in light grey pass.
bool HasNoYellow(int y, int x1, int x2)
{
  for (int x = x1; x <= x2; ++x)
    if (getpixel(x, y) == YELLOW) return false;
  return true;
}

// Rows grow downwards, so yHigh must be the smaller number; swapped arguments would leave nothing
// to test and return true. Both level rows belong to the edge.
bool IsEdge(int x, int yHigh, int yLow)
{
  for (int y = yHigh; y <= yLow; ++y)
    if (getpixel(x, y) != YELLOW) return false;
  return true;
}

}  // namespace

TEST_F(DrawTest, WithoutCaptureTheTraceAreaIsClearedBetweenTwoWhiteLines)
{
  // The pattern's colours run from 1 to 15, so no painted pixel is black beforehand and one that
  // Redraw misses shows up.
  for (int y = MENU_HEIGHT; y <= MAX_Y; ++y)
    for (int x = 0; x <= MAX_X; x += 3) putpixel(x, y, (x + y) % 15 + 1);
  // Taken after the pattern and before Redraw, so the comparison at the end proves that these rows
  // were left untouched.
  const std::vector<int> anMessages = Pixels(0, MESSAGE_TOP + 1, MAX_X, MAX_Y);
  Graph().Redraw();
  for (int x = 0; x <= MAX_X; ++x) {
    ASSERT_EQ(getpixel(x, MENU_HEIGHT), WHITE) << x;
    ASSERT_EQ(getpixel(x, MESSAGE_TOP), WHITE) << x;
    for (int y = MENU_HEIGHT + 1; y < MESSAGE_TOP; ++y) ASSERT_EQ(getpixel(x, y), BLACK) << x << "," << y;
  }
  EXPECT_EQ(Pixels(0, MESSAGE_TOP + 1, MAX_X, MAX_Y), anMessages) << "message lines are not Redraw's";
}

TEST_F(DrawTest, LevelsAndEdgesStandAtTheirRowsAndColumns)
{
  AttachStandard();
  // D0: low until column 124, high until 324, low to the end.
  EXPECT_TRUE(IsYellowRun(BAND0_LOW, 24, 124));
  // Stops at 123 because the edge in column 124 also colours the high row. The other gaps are
  // shortened for the same reason: 125 to 323 lies strictly between the two edges.
  EXPECT_TRUE(HasNoYellow(BAND0_HIGH, 24, 123));
  EXPECT_TRUE(IsEdge(124, BAND0_HIGH, BAND0_LOW));
  EXPECT_TRUE(IsYellowRun(BAND0_HIGH, 124, 324));
  EXPECT_TRUE(HasNoYellow(BAND0_LOW, 125, 323));
  EXPECT_TRUE(IsEdge(324, BAND0_HIGH, BAND0_LOW));
  EXPECT_TRUE(IsYellowRun(BAND0_LOW, 324, MAX_X));
  EXPECT_TRUE(HasNoYellow(BAND0_HIGH, 325, MAX_X));
  // D2: one edge at column 224, no edge where D0 alone changes.
  EXPECT_TRUE(IsYellowRun(BAND1_LOW, 24, 224));
  EXPECT_TRUE(IsEdge(224, BAND1_HIGH, BAND1_LOW));
  EXPECT_TRUE(IsYellowRun(BAND1_HIGH, 224, MAX_X));
  // Halfway between the levels only an edge can be yellow, so this pixel tells whether D2's band
  // wrongly got one when D0 changed.
  EXPECT_NE(getpixel(124, (BAND1_HIGH + BAND1_LOW) / 2), YELLOW);
  EXPECT_NE(getpixel(324, (BAND1_HIGH + BAND1_LOW) / 2), YELLOW);
  // Sample 0 draws no edge.
  EXPECT_NE(getpixel(24, (BAND0_HIGH + BAND0_LOW) / 2), YELLOW);
  // Nothing of the traces left of the names column.
  EXPECT_TRUE(HasNoYellow(BAND0_LOW, 0, 23));
}

TEST_F(DrawTest, BandsNamesAndFrameLines)
{
  AttachStandard();
  EXPECT_EQ(Graph().Geometry().nTracePitch, 213);
  EXPECT_EQ(getpixel(400, BAND1_TOP), LIGHTGRAY);
  EXPECT_EQ(getpixel(0, BAND1_TOP), LIGHTGRAY);
  // The first separator lies under the white line of the menu bar.
  for (int x : {0, 300, MAX_X}) {
    EXPECT_EQ(getpixel(x, MENU_HEIGHT), WHITE);
    EXPECT_EQ(getpixel(x, MESSAGE_TOP), WHITE);
  }
  EXPECT_EQ(ReadText(0, MENU_HEIGHT + 106, 3), "D0");
  EXPECT_EQ(ReadText(0, BAND1_TOP + 106, 3), "D2");
  bool bGrey = false;
  for (int y = MENU_HEIGHT + 106; y < MENU_HEIGHT + 120; ++y)
    for (int x = 0; x < 16; ++x) bGrey |= getpixel(x, y) == LIGHTGRAY;
  EXPECT_TRUE(bGrey) << "names are light grey";
}

TEST_F(DrawTest, HiddenNamesLetTheTracesStartAtColumnZero)
{
  AttachStandard();
  Run({KEY_F9});
  EXPECT_EQ(Graph().Geometry().nNamesWidth, 0);
  EXPECT_EQ(ReadText(0, MENU_HEIGHT + 106, 3), "");
  EXPECT_TRUE(IsYellowRun(BAND0_LOW, 0, 20));
  EXPECT_EQ(getpixel(0, BAND1_TOP), LIGHTGRAY);
  Run({KEY_F9});
  EXPECT_EQ(Graph().Geometry().nNamesWidth, 24);
  EXPECT_EQ(ReadText(0, MENU_HEIGHT + 106, 3), "D0");
}

TEST_F(DrawTest, LineFifteenIsDrawnFromItsInvertedBit)
{
  // Port word 0x0000: busy line inverted, level 1; 0x8000: level 0.
  Graph().Attach(NewCapture({{0x0000, 0}, {0x8000, 307500}, {0x8000, 615000}}, ONE_MHZ));
  Graph().Redraw();
  CGraph& g = Graph();
  EXPECT_EQ(g.Geometry().nTracePitch, MAX_Y - MENU_HEIGHT - 34) << "one band fills the trace area";
  EXPECT_EQ(g.Geometry().nNamesWidth, 32);  // "D15"
  const int yHigh = MENU_HEIGHT + g.Geometry().nHighOffset;
  const int yLow = MENU_HEIGHT + g.Geometry().nLowOffset;
  const int xEdge = g.TimeToColumn(WORD48(307500));
  EXPECT_TRUE(IsYellowRun(yHigh, 32, xEdge));
  EXPECT_TRUE(IsEdge(xEdge, yHigh, yLow));
  EXPECT_TRUE(IsYellowRun(yLow, xEdge, MAX_X));
  EXPECT_TRUE(HasNoYellow(yLow, 32, xEdge - 1));
}

TEST_F(DrawTest, LevelAtTheLeftEdgeComesFromTheSampleBeforeTheWindow)
{
  AttachStandard();
  // Window 150000..250000 us: D0 went high at 100000, D2 goes high at 200000.
  ASSERT_TRUE(Graph().ZoomIn(174, 274));
  Graph().Redraw();
  // No sample inside the window raises D0, so a drawing that looked only at the window's own
  // samples would have no source for this level.
  EXPECT_TRUE(IsYellowRun(BAND0_HIGH, 24, MAX_X));
  const int xD2 = Graph().TimeToColumn(WORD48(BASE + 200000));
  // 50000 of the window's 100000 ticks over 615 columns make 307.5, and the fraction is dropped.
  EXPECT_EQ(xD2, 24 + 307);
  EXPECT_TRUE(IsYellowRun(BAND1_LOW, 24, xD2));
  EXPECT_TRUE(IsEdge(xD2, BAND1_HIGH, BAND1_LOW));
  EXPECT_TRUE(IsYellowRun(BAND1_HIGH, xD2, MAX_X));
}

TEST_F(DrawTest, SampleAtTheLeftEdgeDrawsItsEdgeThere)
{
  AttachStandard();
  // Columns 124 and 324 stand for 100000 and 300000 ticks after the start, the times of D0's two
  // changes, so both window limits coincide with a sample.
  ASSERT_TRUE(Graph().ZoomIn(124, 324));  // sample 1 exactly at the left edge
  Graph().Redraw();
  EXPECT_TRUE(IsEdge(24, BAND0_HIGH, BAND0_LOW));
  EXPECT_TRUE(IsEdge(MAX_X, BAND0_HIGH, BAND0_LOW));  // sample 3 at the right edge
}

TEST_F(DrawTest, SampleTooFarRightRunsTheLevelToTheEdgeWithoutAnEdge)
{
  AttachStandard();
  // 1000 ticks wide: the next change lies 61500 columns to the right.
  ASSERT_TRUE(Graph().ZoomIn(24, 25));
  Graph().Redraw();
  // A column of -1 means the time is too far right to be drawn; the level must then run on to
  // MAX_X without the change being shown there.
  EXPECT_EQ(Graph().TimeToColumn(WORD48(BASE + 100000)), -1);
  EXPECT_TRUE(IsYellowRun(BAND0_LOW, 24, MAX_X));
  EXPECT_NE(getpixel(MAX_X, (BAND0_HIGH + BAND0_LOW) / 2), YELLOW);
  EXPECT_TRUE(HasNoYellow(BAND0_HIGH, 24, MAX_X));
}

TEST_F(DrawTest, MessageLinesShowTheirTextsAndClear)
{
  Graph().ShowMessage("first", "second");
  EXPECT_EQ(MessageLine1(), "first");
  EXPECT_EQ(MessageLine2(), "second");
  Graph().ShowMessageLine2("other");
  EXPECT_EQ(MessageLine1(), "first");
  EXPECT_EQ(MessageLine2(), "other");
  Graph().ShowMessageLine1("again");
  EXPECT_EQ(MessageLine1(), "again");
  EXPECT_EQ(MessageLine2(), "") << "line 1 clears both lines";
  // Null texts are allowed and leave both lines blank.
  Graph().ShowMessage(nullptr, nullptr);
  EXPECT_EQ(MessageLine1(), "");
  // The 34 rows below the frame line are compared in full, 640 * 34 pixels, since ReadText would
  // miss remains outside its text cells.
  EXPECT_EQ(Pixels(0, MESSAGE_TOP + 1, MAX_X, MAX_Y), std::vector<int>((MAX_X + 1) * (MAX_Y - MESSAGE_TOP), BLACK));
  EXPECT_EQ(getpixel(100, MESSAGE_TOP), WHITE) << "the frame line stays";
}

// A message longer than its line: wrapped onto the second line when that is
// free, else cut with an ellipsis in the last cell; each cut one written
// whole where the graph writes them (the error stream, on a terminal).
TEST_F(DrawTest, ALongMessageWrapsOrEndsInAnEllipsisAndIsWrittenWhole)
{
  std::FILE* pEcho = std::tmpfile();
  ASSERT_NE(pEcho, nullptr);
  Graph().m_messages.EchoCutMessagesTo(pEcho);
  const std::string strWords = "18 one-bit variables change; at most 16 can be shown: choose with -s; 2 left out; "
                               "dump off from 5 ns to 9 ns";  // 109 characters
  const std::string strLong = strWords + "; " + strWords;   // more than both lines
  const std::string strEllipsis = "\u2026";
  struct CASE {
    const char* pszWhat;
    void (*pfnShow)(CGraph&, const std::string&);
    std::string strLine1;
    std::string strLine2;
    bool bEchoed;
  };
  // What fits beside the ellipsis, the blank before it dropped.
  const std::string strSeventySeven = strWords.substr(0, 76);
  ASSERT_EQ(strWords[76], ' ');
  const CASE aCases[] = {
      {"alone: wrapped at a space", [](CGraph& g, const std::string& s) { g.ShowMessage(s.c_str(), nullptr); },
       strWords.substr(0, strWords.rfind(' ', 78)), strWords.substr(strWords.rfind(' ', 78) + 1), false},
      {"line 1 alone, too", [](CGraph& g, const std::string& s) { g.ShowMessageLine1(s.c_str()); },
       strWords.substr(0, strWords.rfind(' ', 78)), strWords.substr(strWords.rfind(' ', 78) + 1), false},
      {"beside a second line: cut", [](CGraph& g, const std::string& s) { g.ShowMessage(s.c_str(), "second"); },
       strSeventySeven + strEllipsis, "second", true},
      {"as a second line: cut", [](CGraph& g, const std::string& s) { g.ShowMessage("first", s.c_str()); }, "first",
       strSeventySeven + strEllipsis, true},
      {"wrapped, then a second line over it: cut", [](CGraph& g, const std::string& s) {
         g.ShowMessageLine1(s.c_str());
         g.ShowMessageLine2("readout");
       },
       strSeventySeven + strEllipsis, "readout", true},
  };
  for (const CASE& c : aCases) {
    SCOPED_TRACE(c.pszWhat);
    Graph().ShowMessage(nullptr, nullptr);
    const long nBefore = std::ftell(pEcho);
    c.pfnShow(Graph(), strWords);
    EXPECT_EQ(MessageLine1(), c.strLine1);
    EXPECT_EQ(MessageLine2(), c.strLine2);
    std::fflush(pEcho);
    EXPECT_EQ(std::ftell(pEcho) > nBefore, c.bEchoed);
    Graph().m_messages.EchoCutMessagesTo(pEcho);  // the next case's text is new to it
  }
  // Too long for both lines: the second ends in the ellipsis; the whole text
  // is written once, however often it is shown.
  std::rewind(pEcho);
  std::fclose(pEcho);
  pEcho = std::tmpfile();
  ASSERT_NE(pEcho, nullptr);
  Graph().m_messages.EchoCutMessagesTo(pEcho);
  Graph().ShowMessage(strLong.c_str(), nullptr);
  Graph().ShowMessage(strLong.c_str(), nullptr);
  ASSERT_GT(MessageLine2().size(), 70u);
  EXPECT_EQ(MessageLine2().substr(MessageLine2().size() - strEllipsis.size()), strEllipsis);
  std::rewind(pEcho);
  char szEchoed[512] = {};
  EXPECT_EQ(std::fread(szEchoed, 1, sizeof szEchoed - 1, pEcho), strLong.size() + 1);
  EXPECT_EQ(std::string(szEchoed), strLong + "\n");
  Graph().m_messages.EchoCutMessagesTo(nullptr);
  std::fclose(pEcho);
}
