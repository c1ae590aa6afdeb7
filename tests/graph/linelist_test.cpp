// View, Lines through the command loop: the list over the traces, lines moved
// and hidden there, Enter making them the shown lines, Esc keeping them.
#include <algorithm>
#include <bit>
#include <fstream>
#include <iterator>
#include <memory>

#include "graph_test_util.h"

using namespace graphtest;

namespace {

constexpr WORD KEY_ALT_V = KeyCode(PcScan::V);

std::vector<WORD> Bits(const CCaptureFile& cf)
{
  std::vector<WORD> aw;
  for (int j = 0; j < cf.getNoOfLines(); ++j) aw.push_back(cf.getLineMask(j));
  return aw;
}

}  // namespace

using LineListTest = GraphTest;

TEST_F(LineListTest, KeysReorderAndHideTheShownLines)
{
  struct CASE {
    const char* pszWhat;
    std::vector<WORD> awKeys;  // typed in the list, after View, Lines
    std::vector<WORD> awShown;  // the shown lines' masks after
  };
  const CASE aCases[] = {
      {"Esc keeps them", {'+', KEY_ESC}, {0x0001, 0x0004}},
      {"+ moves the first down", {'+', KEY_ENTER}, {0x0004, 0x0001}},
      {"- moves the second up", {KEY_DOWN, '-', KEY_ENTER}, {0x0004, 0x0001}},
      {"PgDn moves, Down stops at the end", {KEY_PGDN, KEY_DOWN, KEY_DOWN, KEY_ENTER}, {0x0004, 0x0001}},
      {"Space hides the first", {' ', KEY_ENTER}, {0x0004}},
      {"all hidden beep, one shown again", {' ', KEY_DOWN, ' ', KEY_ENTER, ' ', KEY_ENTER}, {0x0004}},
  };
  for (const CASE& c : aCases) {
    SCOPED_TRACE(c.pszWhat);
    AttachStandard();
    std::vector<WORD> awKeys = {KEY_ALT_V, 'l'};
    awKeys.insert(awKeys.end(), c.awKeys.begin(), c.awKeys.end());
    Run(awKeys);
    EXPECT_EQ(Bits(*Graph().GetCapture()), c.awShown);
  }
}

// The list shows each line's bit and name, the cursor's row marked; after
// Enter the screen holds the traces again, one band over the whole height.
TEST_F(LineListTest, TheListNamesTheLinesAndEnterRedrawsTheBands)
{
  AttachStandard();
  Graph().GetCapture()->setLineName(1, "CLK");
  const short anBit[] = {0, 2};
  const bool abShown[] = {true, false};
  Graph().m_lineLists.DrawLineList(anBit, abShown, 2, 1);
  EXPECT_EQ(ReadText(8, 4, 6), "Lines:");
  EXPECT_EQ(ReadText(8, 4 + 14, 12), "  [x] D0  D0");
  EXPECT_EQ(ReadText(8, 4 + 28, 13), "> [ ] D2  CLK");
  Graph().Redraw();

  EXPECT_EQ(getpixel(174, BAND0_HIGH), YELLOW) << "D0 high at 150000 ticks";
  Run({KEY_ALT_V, 'l', ' ', KEY_ENTER});
  ASSERT_EQ(Graph().GetCapture()->getNoOfLines(), 1);
  EXPECT_STREQ(Graph().GetCapture()->getLineName(0), "CLK");
  EXPECT_NE(ReadText(8, 4, 6), "Lines:") << "the list is gone";
  EXPECT_EQ(Graph().GetCapture()->getLineMask(0), 0x0004);
  EXPECT_NE(getpixel(174, BAND0_HIGH), YELLOW) << "D2 alone, low there, in one band over the height";
  // Hidden lines come after the shown ones, and show again.
  Run({KEY_ALT_V, 'l', KEY_DOWN, ' ', '-', KEY_ENTER});
  EXPECT_EQ(Bits(*Graph().GetCapture()), (std::vector<WORD>{0x0001, 0x0004}));
}

// View, Save view keeps the lines chosen; opening the file again shows them
// so, a line the capture no longer changes left out with a note.
TEST_F(LineListTest, SaveViewKeepsTheLinesAndTheirOrder)
{
  {
    std::unique_ptr<CCaptureFile> pcf(NewStandardCapture());
    ASSERT_TRUE(pcf->save("CAPTURE.DAT"));
  }
  ASSERT_TRUE(Graph().OpenFile("CAPTURE.DAT"));
  Graph().Execute(CMD_SAVE_VIEW);
  std::ifstream isDefault("CAPTURE.view");
  const std::string strDefault((std::istreambuf_iterator<char>(isDefault)), {});
  EXPECT_EQ(strDefault.find("lines"), std::string::npos) << "the order every opening shows is not written";
  Run({KEY_ALT_V, 'l', '+', KEY_ENTER});
  Graph().Execute(CMD_SAVE_VIEW);
  std::ifstream is("CAPTURE.view");
  const std::string strText((std::istreambuf_iterator<char>(is)), {});
  EXPECT_NE(strText.find("lines = 2,0\n"), std::string::npos) << strText;

  ASSERT_TRUE(Graph().OpenFile("CAPTURE.DAT"));
  EXPECT_EQ(MessageLine1(), "View CAPTURE.view opened");
  EXPECT_EQ(Bits(*Graph().GetCapture()), (std::vector<WORD>{0x0004, 0x0001}));

  std::ofstream("CAPTURE.view") << "lines = 7,0\n";
  ASSERT_TRUE(Graph().OpenFile("CAPTURE.DAT"));
  EXPECT_EQ(MessageLine1(), "View CAPTURE.view opened, as far as it fits");
  EXPECT_EQ(MessageLine2(), "line D7 of lines does not change in the capture");
  EXPECT_EQ(Bits(*Graph().GetCapture()), (std::vector<WORD>{0x0001}));
}

namespace {

// A dump of two variables named rst, a vector and a clock.
void WriteTopDump()
{
  std::ofstream("TOP.vcd") << "$timescale 1ns $end\n"
                              "$scope module top $end\n"
                              "$var wire 1 ! clk $end\n"
                              "$scope module cpu $end\n"
                              "$var wire 1 \" rst $end\n"
                              "$var wire 4 # data [3:0] $end\n"
                              "$upscope $end\n"
                              "$scope module io $end\n"
                              "$var wire 1 $ rst $end\n"
                              "$upscope $end\n"
                              "$upscope $end\n"
                              "$enddefinitions $end\n"
                              "#0\n0!\n0\"\nb0000 #\n0$\n"
                              "#10\n1!\n1\"\nb1010 #\n1$\n"
                              "#20\n0!\nb0101 #\n";
}

std::vector<std::string> ShownNames(const CCaptureFile& cf)
{
  std::vector<std::string> astr;
  for (int j = 0; j < cf.getNoOfLines(); ++j) astr.emplace_back(cf.getLineName(j));
  return astr;
}
}  // namespace

// A dump's list: its picked lines above its variables, moved and hidden
// there as a capture's lines are; a new pick reads the dump again, the
// lines then in the list's order.
TEST_F(LineListTest, ADumpsPickedLinesAreMovedHiddenAndShownInTheirOrder)
{
  WriteTopDump();
  ASSERT_TRUE(Graph().OpenFile("TOP.vcd"));
  ASSERT_EQ(ShownNames(*Graph().GetCapture()), (std::vector<std::string>{"clk", "cpu.rst", "io.rst"}));

  Run({KEY_ALT_V, 'l', '+', KEY_DOWN, ' ', KEY_ENTER});
  EXPECT_EQ(ShownNames(*Graph().GetCapture()), (std::vector<std::string>{"cpu.rst", "clk"}));
  EXPECT_EQ(std::popcount(Graph().GetCapture()->getChangeMask()), 3) << "io.rst hidden, still read";

  // The hidden line comes up hidden, below the shown ones; shown again and moved up.
  Run({KEY_ALT_V, 'l', KEY_DOWN, KEY_DOWN, ' ', '-', KEY_ENTER});
  EXPECT_EQ(ShownNames(*Graph().GetCapture()), (std::vector<std::string>{"cpu.rst", "io.rst", "clk"}));

  // A variable picked: read again, the list's order kept, the new line last.
  Run({KEY_ALT_V, 'l', 'd', 'a', 't', 'a', '[', '3', ' ', KEY_UP, '-', KEY_ENTER});
  EXPECT_EQ(ShownNames(*Graph().GetCapture()), (std::vector<std::string>{"cpu.rst", "io.rst", "data[3]", "clk"}));
  EXPECT_EQ(Graph().GetCapture()->getNoOfLines(), 4);
}

// -s gives the first choice and its order; the list picks by the variable,
// so of two variables of one name only the shown one comes up picked.
TEST_F(LineListTest, DashSGivesTheOrderAndTheListPicksByTheVariable)
{
  WriteTopDump();
  DUMP_SELECTION selection;
  selection.strTerms = "io.rst,clk";
  Graph().UseSelection(selection);
  ASSERT_TRUE(Graph().OpenFile("TOP.vcd"));
  EXPECT_EQ(ShownNames(*Graph().GetCapture()), (std::vector<std::string>{"rst", "clk"}));
  EXPECT_EQ(Graph().GetCapture()->m_astrLineSource[1], "top.io.rst");

  // Enter on the list as it comes up changes nothing: cpu.rst is not picked.
  Run({KEY_ALT_V, 'l', KEY_ENTER});
  EXPECT_EQ(ShownNames(*Graph().GetCapture()), (std::vector<std::string>{"rst", "clk"}));
  EXPECT_EQ(std::popcount(Graph().GetCapture()->getChangeMask()), 2);
}

// Reload (Ctrl+R) shows the lines in the order they were shown: a
// capture's by bit, a dump's by variable.
TEST_F(LineListTest, ReloadKeepsTheLinesOrder)
{
  {
    std::unique_ptr<CCaptureFile> pcf(NewStandardCapture());
    ASSERT_TRUE(pcf->save("CAPTURE.DAT"));
  }
  ASSERT_TRUE(Graph().OpenFile("CAPTURE.DAT"));
  Run({KEY_ALT_V, 'l', '+', KEY_ENTER});
  ASSERT_EQ(Bits(*Graph().GetCapture()), (std::vector<WORD>{0x0004, 0x0001}));
  Run({KEY_CTRL_R});
  EXPECT_EQ(MessageLine1(), "Reloaded CAPTURE.DAT");
  EXPECT_EQ(Bits(*Graph().GetCapture()), (std::vector<WORD>{0x0004, 0x0001}));

  WriteTopDump();
  ASSERT_TRUE(Graph().OpenFile("TOP.vcd"));
  Run({KEY_ALT_V, 'l', KEY_DOWN, KEY_DOWN, '-', '-', KEY_DOWN, KEY_DOWN, ' ', KEY_ENTER});
  ASSERT_EQ(ShownNames(*Graph().GetCapture()), (std::vector<std::string>{"io.rst", "clk"}));
  Run({KEY_CTRL_R});
  EXPECT_EQ(ShownNames(*Graph().GetCapture()), (std::vector<std::string>{"io.rst", "clk"}));

  // The dump written again with a variable declared before the others: each
  // line found by its variable keeps its place and its name.
  ASSERT_TRUE(Graph().OpenFile("TOP.vcd"));
  Run({KEY_ALT_3, KEY_END, KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE, 'R', 'S', 'T', KEY_ENTER});
  ASSERT_EQ(ShownNames(*Graph().GetCapture()), (std::vector<std::string>{"clk", "cpu.rst", "io.RST"}));
  std::ifstream isDump("TOP.vcd");
  std::string strDump((std::istreambuf_iterator<char>(isDump)), {});
  strDump.insert(strDump.find("$var"), "$var wire 1 % first $end\n");
  strDump += "#25\n1%\n";
  std::ofstream("TOP.vcd") << strDump;
  Run({KEY_CTRL_R});
  EXPECT_EQ(ShownNames(*Graph().GetCapture()), (std::vector<std::string>{"clk", "cpu.rst", "io.RST", "first"}))
      << "the new line after them";
}

// The picks of a dump belong to it: another dump opened is read with -s's
// selection (none here), not with them.
TEST_F(LineListTest, AnotherDumpOpenedIsReadWithoutTheLastOnesPicks)
{
  WriteTopDump();
  std::ofstream("OTHER.vcd") << "$var wire 1 ! a $end\n$var wire 1 \" b $end\n$enddefinitions $end\n"
                                "#0\n0!\n0\"\n#5\n1!\n1\"\n";
  ASSERT_TRUE(Graph().OpenFile("TOP.vcd"));
  Run({KEY_ALT_V, 'l', 'd', 'a', 't', 'a', '[', '3', ' ', KEY_ENTER});
  ASSERT_EQ(Graph().GetCapture()->getNoOfLines(), 4);
  EXPECT_TRUE(Graph().OpenFile("OTHER.vcd")) << MessageLine1();
  EXPECT_EQ(ShownNames(*Graph().GetCapture()), (std::vector<std::string>{"a", "b"}));
  ASSERT_TRUE(Graph().OpenFile("TOP.vcd"));
  EXPECT_EQ(Graph().GetCapture()->getNoOfLines(), 3) << "the picks went with their dump";
}

// View, Save view on a dump keeps the selection its lines were read with
// and each line's variable: the view opened reads the dump so again, and its
// names and lines go to those variables; where the dump no longer has them,
// or -s chose others, those it still has get theirs and the rest a note.
TEST_F(LineListTest, ADumpsViewReadsItsLinesAgain)
{
  WriteTopDump();
  ASSERT_TRUE(Graph().OpenFile("TOP.vcd"));
  Run({KEY_ALT_V, 'l', ' ', 'd', 'a', 't', 'a', '[', '3', ' ', KEY_ENTER});
  Run({KEY_ALT_1, KEY_END, KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE, 'C', 'P', 'U', KEY_ENTER});
  const std::vector<std::string> astrSaved = {"cpu.CPU", "io.rst", "data[3]"};
  ASSERT_EQ(ShownNames(*Graph().GetCapture()), astrSaved);
  Graph().Execute(CMD_SAVE_VIEW);
  std::ifstream is("TOP.view");
  const std::string strText((std::istreambuf_iterator<char>(is)), {});
  EXPECT_NE(strText.find("select = top.clk,top.cpu.rst,top.io.rst,top.cpu.data[3]\n"), std::string::npos) << strText;

  ASSERT_TRUE(Graph().OpenFile("TOP.vcd"));
  EXPECT_EQ(MessageLine1(), "View TOP.view opened");
  EXPECT_EQ(ShownNames(*Graph().GetCapture()), astrSaved);
  Run({KEY_CTRL_R});
  EXPECT_EQ(ShownNames(*Graph().GetCapture()), astrSaved) << "reloaded with the view's selection";

  // The vector renamed in the dump: the view's selection chooses nothing.
  std::ifstream isDump("TOP.vcd");
  std::string strDump((std::istreambuf_iterator<char>(isDump)), {});
  strDump.replace(strDump.find(" data "), 6, " bits ");
  std::ofstream("TOP.vcd") << strDump;
  ASSERT_TRUE(Graph().OpenFile("TOP.vcd"));
  EXPECT_EQ(MessageLine1(), "View TOP.view opened, as far as it fits");
  EXPECT_EQ(MessageLine2().rfind("its lines cannot be read: ", 0), 0u) << MessageLine2();
  EXPECT_EQ(ShownNames(*Graph().GetCapture()), (std::vector<std::string>{"cpu.CPU", "io.rst"}))
      << "the variables it still has, by their variables, not by another reading's bits";

  DUMP_SELECTION selection;
  selection.strTerms = "clk";
  Graph().UseSelection(selection);
  WriteTopDump();
  ASSERT_TRUE(Graph().OpenFile("TOP.vcd"));
  EXPECT_EQ(MessageLine1(), "View TOP.view opened, as far as it fits");
  EXPECT_EQ(MessageLine2().rfind("line top.cpu.rst of lines is none of the dump's lines; ", 0), 0u) << MessageLine2();
  EXPECT_EQ(ShownNames(*Graph().GetCapture()), (std::vector<std::string>{"clk"}));
}

// A view saved of a dump read without -s, the dump then written again with a
// variable declared before the others: the names go with their variables,
// not with the bits they had.
TEST_F(LineListTest, ADumpsViewFollowsItsVariablesToOtherBits)
{
  WriteTopDump();
  ASSERT_TRUE(Graph().OpenFile("TOP.vcd"));
  Run({KEY_ALT_3, KEY_END, KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE, 'R', 'S', 'T', KEY_ENTER});
  ASSERT_EQ(ShownNames(*Graph().GetCapture()), (std::vector<std::string>{"clk", "cpu.rst", "io.RST"}));
  Graph().Execute(CMD_SAVE_VIEW);

  std::ifstream isDump("TOP.vcd");
  std::string strDump((std::istreambuf_iterator<char>(isDump)), {});
  strDump.insert(strDump.find("$var"), "$var wire 1 % first $end\n");
  strDump += "#25\n1%\n";
  std::ofstream("TOP.vcd") << strDump;
  ASSERT_TRUE(Graph().OpenFile("TOP.vcd"));
  EXPECT_EQ(MessageLine1(), "View TOP.view opened");
  EXPECT_EQ(ShownNames(*Graph().GetCapture()), (std::vector<std::string>{"first", "clk", "cpu.rst", "io.RST"}));
}

// A dump's view's selection is read before the dump, which is then read with
// it at once: a dump of an integer alone, which cannot be read without a
// selection, opens with the view's lines in the selection's order; -s still
// chooses its own.
TEST_F(LineListTest, ADumpIsReadWithItsViewsSelectionAtOnce)
{
  std::ofstream("BUS.vcd") << "$scope module top $end\n$var integer 4 ! data $end\n$upscope $end\n"
                              "$enddefinitions $end\n#0\nb0000 !\n#10\nb0101 !\n#20\nb1010 !\n";
  EXPECT_FALSE(Graph().OpenFile("BUS.vcd")) << "no one-bit variable without a selection";
  std::ofstream("BUS.view") << "select = top.data[2],top.data[0]\n";
  ASSERT_TRUE(Graph().OpenFile("BUS.vcd")) << MessageLine1();
  EXPECT_EQ(MessageLine1(), "View BUS.view opened");
  EXPECT_EQ(ShownNames(*Graph().GetCapture()), (std::vector<std::string>{"data[2]", "data[0]"}));
  Run({KEY_CTRL_R});
  EXPECT_EQ(ShownNames(*Graph().GetCapture()), (std::vector<std::string>{"data[2]", "data[0]"}));

  DUMP_SELECTION selection;
  selection.strTerms = "data[1]";
  Graph().UseSelection(selection);
  ASSERT_TRUE(Graph().OpenFile("BUS.vcd")) << MessageLine1();
  EXPECT_EQ(ShownNames(*Graph().GetCapture()), (std::vector<std::string>{"data[1]"}));
}

// Two variables of one name in one scope are two rows and two lines: both
// picked, each is shown once.
TEST_F(LineListTest, TwoVariablesOfOneNameInOneScopeAreShownOnceEach)
{
  std::ofstream("TWIN.vcd") << "$scope module top $end\n$var wire 1 ! a $end\n$var wire 1 \" a $end\n"
                               "$var wire 1 # b $end\n$upscope $end\n$enddefinitions $end\n"
                               "#0\n0!\n0\"\n0#\n#5\n1!\n1\"\n1#\n";
  DUMP_SELECTION selection;
  selection.strTerms = "b";
  Graph().UseSelection(selection);
  ASSERT_TRUE(Graph().OpenFile("TWIN.vcd"));
  // b picked; the filter "a" lists both a's: Space on each, then b hidden.
  Run({KEY_ALT_V, 'l', 'a', ' ', KEY_DOWN, ' ', KEY_UP, KEY_UP, KEY_UP, ' ', KEY_ENTER});
  EXPECT_EQ(Graph().GetCapture()->getNoOfLines(), 2);
  EXPECT_EQ(std::popcount(Graph().GetCapture()->getChangeMask()), 3);
  // Both come up picked again: Enter keeps them shown.
  Run({KEY_ALT_V, 'l', KEY_ENTER});
  EXPECT_EQ(Graph().GetCapture()->getNoOfLines(), 2);
}

// View, Lines on a dump lists its variables: typing filters them, Backspace
// widens again, Space picks, Enter reads the dump again with the picked lines
// only, Esc changes nothing.
TEST_F(LineListTest, ADumpsVariablesArePickedAndReadAgain)
{
  WriteTopDump();
  ASSERT_TRUE(Graph().OpenFile("TOP.vcd"));
  ASSERT_EQ(Graph().GetCapture()->getNoOfLines(), 3) << "the one-bit variables that change";

  Run({KEY_ALT_V, 'l', 'd', 'a', KEY_DOWN, ' ', KEY_ESC});
  EXPECT_EQ(Graph().GetCapture()->getNoOfLines(), 3) << "Esc changes nothing";

  // The shown lines come picked. "cpu.d" leaves data's four bits: the second
  // and fourth are picked; Backspace back to "cpu." lists cpu's rst first,
  // which Space unpicks.
  Run({KEY_ALT_V, 'l', 'c', 'p', 'u', '.', 'd', KEY_DOWN, ' ', KEY_DOWN, KEY_DOWN, ' ', KEY_BACKSPACE, ' ', KEY_ENTER});
  const CCaptureFile& cf = *Graph().GetCapture();
  std::vector<std::string> astrNames;
  for (int j = 0; j < cf.getNoOfLines(); ++j) astrNames.emplace_back(cf.getLineName(j));
  std::sort(astrNames.begin(), astrNames.end());
  EXPECT_EQ(astrNames, (std::vector<std::string>{"clk", "data[1]", "data[3]", "rst"}));
}
