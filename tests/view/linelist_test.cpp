// The lines' order without a screen: the order -s gives a dump's lines, the
// lines found again when a file is read again, a line moved, and the keys of
// a dump's View, Lines... on its picked lines and variables.
#include "view/linelist.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "capture/capturefile.h"
#include "capture/vcd.h"
#include "platform/keys.h"

namespace {

// The lines of a dump read without -s: clk, cpu.rst, cpu.data's bits, io.rst.
const std::vector<LINE_SOURCE> s_aDumpLines = {
    {0, "top.clk"}, {1, "top.cpu.rst"}, {2, "top.cpu.data[0]"}, {3, "top.cpu.data[1]"}, {4, "top.io.rst"}};

// The result lists line numbers: those named come first, term by term, and the rest follow in
// their old order, so no line is lost.
TEST(LineOrder, TheTermsOfDashSGiveTheOrder)
{
  struct CASE {
    const char* pszTerms;
    std::vector<short> anOrder;
  };
  const CASE aCases[] = {
      {"io.rst,clk", {4, 0, 1, 2, 3}},
      {"top.cpu.data[1],top.clk,top.io.rst", {3, 0, 4, 1, 2}},
      {"data,clk", {2, 3, 0, 1, 4}},            // a vector named whole: its bits in their order
      {"rst", {1, 4, 0, 2, 3}},                 // a name of two variables: both, as declared
      {"*rst,cpu.*", {1, 4, 2, 3, 0}},          // each line placed once, by the first term naming it
      {"data[1],data", {3, 2, 0, 1, 4}},
      {"nothing", {0, 1, 2, 3, 4}},
      {"", {0, 1, 2, 3, 4}},
  };
  for (const CASE& c : aCases) EXPECT_EQ(OrderedByTerms(c.pszTerms, s_aDumpLines), c.anOrder) << c.pszTerms;
  // Lines of no dump have no variable to be named by.
  EXPECT_EQ(OrderedByTerms("D2", {{0, ""}, {2, ""}}), (std::vector<short>{0, 2}));
}

// Both earlier lists are needed to tell a hidden line from a new one: a line known before but not
// shown stays out, while one not known before is added at the end.
TEST(LineOrder, TheShownLinesAreFoundAgainByTheirVariable)
{
  struct CASE {
    const char* pszWhat;
    std::vector<LINE_SOURCE> aShownBefore, aAllBefore, aAllNow;
    std::vector<short> anOrder;
  };
  const CASE aCases[] = {
      {"the same dump", {{4, "top.io.rst"}, {0, "top.clk"}}, s_aDumpLines, s_aDumpLines, {4, 0}},
      {"a variable declared before them now",
       {{1, "top.b"}, {0, "top.a"}},
       {{0, "top.a"}, {1, "top.b"}},
       {{0, "top.new"}, {1, "top.a"}, {2, "top.b"}},
       {2, 1, 0}},
      {"a line hidden before stays hidden", {{1, "top.b"}}, {{0, "top.a"}, {1, "top.b"}}, {{0, "top.a"}, {1, "top.b"}}, {1}},
      {"a line gone", {{1, "top.b"}, {0, "top.a"}}, {{0, "top.a"}, {1, "top.b"}}, {{0, "top.a"}}, {0}},
      {"nothing found again", {{0, "top.a"}}, {{0, "top.a"}}, {{0, "top.z"}}, {}},
      {"a capture's lines by bit", {{5, ""}, {2, ""}}, {{2, ""}, {5, ""}}, {{2, ""}, {5, ""}, {7, ""}}, {5, 2, 7}},
  };
  for (const CASE& c : aCases)
    EXPECT_EQ(LinesFoundAgain(c.aShownBefore, c.aAllBefore, c.aAllNow), c.anOrder) << c.pszWhat;
}

// The second argument is the place the line leaves, the third the place it ends at: moving 0 to 2
// in {0, 2, 5, 7} shifts 2 and 5 up and puts 0 before 7. A target past the last place changes
// nothing.
TEST(LineOrder, ALineMovedPushesThoseBetween)
{
  const std::vector<short> an = {0, 2, 5, 7};
  EXPECT_EQ(LineMoved(an, 0, 2), (std::vector<short>{2, 5, 0, 7}));
  EXPECT_EQ(LineMoved(an, 3, 0), (std::vector<short>{7, 0, 2, 5}));
  EXPECT_EQ(LineMoved(an, 1, 2), (std::vector<short>{0, 5, 2, 7}));
  EXPECT_EQ(LineMoved(an, 1, 1), an);
  EXPECT_EQ(LineMoved(an, 1, 4), an) << "beyond the end";
}

// The rows are 0 top.clk, 1 top.cpu.rst, 2 and 3 the bits of top.cpu.data, and 4 top.io.rst.
std::vector<CHOOSABLE_VARIABLE> SmallDump()
{
  return {{"top.clk", 1, "wire"}, {"top.cpu.rst", 1, "reg"}, {"top.cpu.data", 2, "wire", 0, 1}, {"top.io.rst", 1, "wire"}};
}

std::string ChosenNames(const CLineChoice& choice)
{
  std::string str;
  for (const CHOSEN_LINE& line : choice.Chosen())
    str += (str.empty() ? "" : " ") + std::string(line.bHidden ? "-" : "") + choice.Rows()[line.nRow].strName;
  return str;
}

// The list opens with clk and io.rst picked, the cursor on clk.
TEST(DumpListCursor, KeysPickOrderAndHide)
{
  // nIndex counts within the part the cursor is in, the picked lines or the variables the filter
  // leaves, so it means little without bOnPicked.
  struct CASE {
    const char* pszWhat;
    std::vector<WORD> awKeys;
    const char* pszChosen;
    CDumpListCursor::LIST_STEP eLast;  // the last key's step
    bool bOnPicked;
    std::size_t nIndex;
  };
  using L = CDumpListCursor;
  // Space hides or shows on a picked line, but picks or unpicks among the variables: in "Down
  // leaves the picked lines" the second Down lands on top.clk there, and Space takes it out of the
  // picks. Typing a letter also moves the cursor to the variables: after 'd' it is on
  // top.cpu.data[0], and Down and Space pick top.cpu.data[1].
  const CASE aCases[] = {
      {"+ moves the first down", {'+'}, "top.io.rst top.clk", L::LIST_GOES_ON, true, 1},
      {"PgDn at the bottom stays", {KEY_DOWN, KEY_PGDN}, "top.clk top.io.rst", L::LIST_GOES_ON, true, 1},
      {"- moves the second up", {KEY_DOWN, '-'}, "top.io.rst top.clk", L::LIST_GOES_ON, true, 0},
      {"Space hides a picked line", {KEY_DOWN, ' '}, "top.clk -top.io.rst", L::LIST_GOES_ON, true, 1},
      {"Down leaves the picked lines", {KEY_DOWN, KEY_DOWN, ' '}, "top.io.rst", L::LIST_GOES_ON, false, 0},
      {"Up comes back", {KEY_DOWN, KEY_DOWN, KEY_UP, '+'}, "top.clk top.io.rst", L::LIST_GOES_ON, true, 1},
      {"a typed filter, Space picks", {'d', KEY_DOWN, ' '}, "top.clk top.io.rst top.cpu.data[1]", L::LIST_GOES_ON, false, 1},
      {"+ in the variables moves nothing", {'c', 'p', 'u', '.', 'r', ' ', '+', KEY_UP}, "top.clk top.io.rst top.cpu.rst",
       L::LIST_GOES_ON, true, 2},
      {"Backspace widens, the cursor at the top of the variables", {'x', KEY_BACKSPACE, ' '}, "top.io.rst", L::LIST_GOES_ON,
       false, 0},
      {"Del unpicks", {KEY_DELETE}, "top.io.rst", L::LIST_GOES_ON, true, 0},
      {"Del on the last picked line", {KEY_DOWN, KEY_DELETE, KEY_DELETE}, "", L::LIST_GOES_ON, false, 0},
      {"Enter with every line hidden beeps", {' ', KEY_DOWN, ' ', KEY_ENTER}, "-top.clk -top.io.rst", L::LIST_BEEPS, true, 1},
      {"Enter", {' ', KEY_ENTER}, "-top.clk top.io.rst", L::LIST_APPLIES, true, 0},
      {"Esc", {'+', KEY_ESC}, "top.io.rst top.clk", L::LIST_LEAVES, true, 1},
  };
  for (const CASE& c : aCases) {
    CLineChoice choice(SmallDump());
    choice.Pick(choice.RowNamed("top.clk"));
    choice.Pick(choice.RowNamed("top.io.rst"));
    // The cursor works on this very choice, which is why the picks can be read back from it after
    // the keys.
    CDumpListCursor cursor(choice);
    CDumpListCursor::LIST_STEP eStep = CDumpListCursor::LIST_GOES_ON;
    // Only the last key's step is kept for the check; the steps of earlier keys are overwritten.
    for (WORD wKey : c.awKeys) eStep = cursor.Key(wKey);
    EXPECT_EQ(ChosenNames(choice), c.pszChosen) << c.pszWhat;
    EXPECT_EQ(eStep, c.eLast) << c.pszWhat;
    EXPECT_EQ(cursor.OnPicked(), c.bOnPicked) << c.pszWhat;
    EXPECT_EQ(cursor.Index(), c.nIndex) << c.pszWhat;
  }
}

TEST(DumpListCursor, ASeventeenthPickBeepsAndTheRowsFollowThePickedLines)
{
  CLineChoice choice({{"a", 16, "wire"}, {"b", 1, "wire"}});
  for (std::size_t n = 0; n < 16; ++n) choice.Pick(n);
  CDumpListCursor cursor(choice);
  EXPECT_EQ(cursor.Row(), 0u);
  // Fifteen Downs reach the last picked line, the sixteenth enters the variables at index 0, and
  // sixteen more reach index 16, the row of b, the one variable not picked.
  for (int k = 0; k < 16 + 16; ++k) cursor.Key(KEY_DOWN);
  EXPECT_FALSE(cursor.OnPicked());
  EXPECT_EQ(cursor.Index(), 16u);
  EXPECT_EQ(cursor.Row(), 16u + 1 + 16) << "the picked lines and the heading above";
  EXPECT_EQ(cursor.Key(' '), CDumpListCursor::LIST_BEEPS);
  EXPECT_EQ(choice.Chosen().size(), 16u);
}

// The reader tells each line's variable, two of one name apart.
TEST(LineSource, TheDumpReaderTellsEachLinesVariable)
{
  // Two variables are called rst, in different scopes, and sel is a single bit declared with its
  // own number, 3. clk is declared too but no term names it.
  const std::string strVcd =
      "$scope module top $end\n$var wire 1 ! clk $end\n"
      "$scope module cpu $end\n$var reg 1 \" rst $end\n$var wire 2 # data [1:0] $end\n$upscope $end\n"
      "$scope module io $end\n$var wire 1 $ rst $end\n$var wire 1 % sel [3] $end\n$upscope $end\n$upscope $end\n"
      "$enddefinitions $end\n#0\n0!\n0\"\nb00 #\n0$\n0%\n#10\n1!\n1\"\nb11 #\n1$\n1%\n";
  auto pcf = std::make_unique<CCaptureFile>();
  pcf->m_selection.strTerms = "rst,data,sel";
  std::string strReason;
  ASSERT_TRUE(CaptureFromVcd(strVcd.data(), strVcd.size(), *pcf, &strReason)) << strReason;
  std::vector<std::string> astrSources;
  for (const LINE_SOURCE& line : AllLineSources(*pcf)) astrSources.push_back(line.strSource);
  // "rst" takes both variables of that name, yet data stands between them, because the lines come
  // in declaration order and not in the order of the terms.
  EXPECT_EQ(astrSources, (std::vector<std::string>{"top.cpu.rst", "top.cpu.data[0]", "top.cpu.data[1]", "top.io.rst",
                                                   "top.io.sel[3]"}));
  // The five lines fill places 0 to 4, so 5 is the first place with no variable.
  EXPECT_TRUE(pcf->m_astrLineSource[5].empty()) << "no line";
}

}  // namespace
