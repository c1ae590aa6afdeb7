// View, Lines... without a screen: the rows a dump gives, the filter as the
// user types it, picking up to 16, the order, hiding, the -s it gives.
#include "view/linechoice.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "capture/capturefile.h"
#include "capture/vcd.h"

namespace {

// Drives the line choice from a small made-up dump: its variables become rows, a filter narrows
// the rows shown, picks collect up to 16 of them in an order of their own, and the picks are
// turned into selection terms. Those terms are then fed back, once to a fresh choice and once to
// the VCD reader, to check that they name the same lines. SmallDump supplies most of the tests,
// and its rows are numbered 0 to 8 in declaration order, one for each bit. The pick steps count on
// that numbering.
std::vector<CHOOSABLE_VARIABLE> SmallDump()
{
  std::vector<CHOOSABLE_VARIABLE> aVars;
  aVars.push_back({"top.clk", 1, "wire"});
  aVars.push_back({"top.cpu.rst", 1, "reg"});
  aVars.push_back({"top.cpu.data", 4, "wire", 0, 1});
  aVars.push_back({"top.bus.addr", 2, "wire", 9, -1});  // [8:9]
  aVars.push_back({"top.io.clk_en", 1, "wire"});
  return aVars;
}

// Shown holds row numbers, not names, so each is looked up in Rows; the names come out in the
// order shown.
std::string ShownNames(const CLineChoice& choice)
{
  std::string str;
  for (std::size_t n : choice.Shown()) str += (str.empty() ? "" : " ") + choice.Rows()[n].strName;
  return str;
}

// A hidden line is still among the chosen ones and is written with a leading "-", so one string
// checks order and hiding together.
std::string ChosenNames(const CLineChoice& choice)
{
  std::string str;
  for (const CHOSEN_LINE& line : choice.Chosen())
    str += (str.empty() ? "" : " ") + std::string(line.bHidden ? "-" : "") + choice.Rows()[line.nRow].strName;
  return str;
}

TEST(LineChoice, AVectorGivesItsBitsNumberedAsDeclared)
{
  const CLineChoice choice(SmallDump());
  EXPECT_EQ(ShownNames(choice),
            "top.clk top.cpu.rst top.cpu.data[0] top.cpu.data[1] top.cpu.data[2] top.cpu.data[3] "
            "top.bus.addr[9] top.bus.addr[8] top.io.clk_en");
  // A vector wider than 16 lines gives its low 16 bits.
  const CLineChoice wide({{"w", 32, "reg"}});
  ASSERT_EQ(wide.Rows().size(), 16u);
  EXPECT_EQ(wide.Rows().back().strName, "w[15]");
}

TEST(LineChoice, TheFilterNarrowsAsTheUserTypes)
{
  struct CASE {
    const char* pszFilter;
    const char* pszShown;
  };
  // A term without "*" matches from the start of a name part, so "cl" finds clk and clk_en, and
  // "c" takes all of cpu's variables as well. Commas join alternatives, and the result stays in
  // row order whatever the order of the terms. "data[2" has to match although its bracket is still
  // open, as the filter is applied while it is typed.
  const CASE aCases[] = {
      {"c", "top.clk top.cpu.rst top.cpu.data[0] top.cpu.data[1] top.cpu.data[2] top.cpu.data[3] top.io.clk_en"},
      {"cl", "top.clk top.io.clk_en"},
      {"clk", "top.clk top.io.clk_en"},
      {"clk_", "top.io.clk_en"},
      {"top.c", "top.clk top.cpu.rst top.cpu.data[0] top.cpu.data[1] top.cpu.data[2] top.cpu.data[3]"},
      {"cpu.d", "top.cpu.data[0] top.cpu.data[1] top.cpu.data[2] top.cpu.data[3]"},
      {"data[2", "top.cpu.data[2]"},
      {"*[8]", "top.bus.addr[8]"},
      {"*en", "top.io.clk_en"},
      {"rst,addr", "top.cpu.rst top.bus.addr[9] top.bus.addr[8]"},
      {"op", ""},  // a name part is matched from its start
      {"nothing", ""},
      {"", "top.clk top.cpu.rst top.cpu.data[0] top.cpu.data[1] top.cpu.data[2] top.cpu.data[3] "
           "top.bus.addr[9] top.bus.addr[8] top.io.clk_en"},
  };
  // One choice serves all the cases, so each filter must replace the one before; the last, empty,
  // brings every row back.
  CLineChoice choice(SmallDump());
  for (const CASE& c : aCases) {
    choice.SetFilter(c.pszFilter);
    EXPECT_EQ(ShownNames(choice), c.pszShown) << c.pszFilter;
  }
}

TEST(LineChoice, PickedLinesAreOrderedHiddenAndGiveTheSelection)
{
  struct CASE {
    const char* pszStep;  // p<row> pick, u<chosen> unpick, ^<chosen> up, v<chosen> down, h<chosen> hide/show
    const char* pszChosen;
  };
  const CASE aCases[] = {
      {"p0", "top.clk"},
      {"p3", "top.clk top.cpu.data[1]"},
      {"p0", "top.clk top.cpu.data[1]"},  // picked already
      {"p1", "top.clk top.cpu.data[1] top.cpu.rst"},
      {"^2", "top.clk top.cpu.rst top.cpu.data[1]"},
      {"^1", "top.cpu.rst top.clk top.cpu.data[1]"},
      {"^0", "top.cpu.rst top.clk top.cpu.data[1]"},  // at the top already
      {"v2", "top.cpu.rst top.clk top.cpu.data[1]"},  // at the bottom already
      {"v0", "top.clk top.cpu.rst top.cpu.data[1]"},
      {"h1", "top.clk -top.cpu.rst top.cpu.data[1]"},
      {"v1", "top.clk top.cpu.data[1] -top.cpu.rst"},  // hidden, it keeps its place
      {"h2", "top.clk top.cpu.data[1] top.cpu.rst"},
      {"u0", "top.cpu.data[1] top.cpu.rst"},
      {"p99", "top.cpu.data[1] top.cpu.rst"},  // no such row
  };
  CLineChoice choice(SmallDump());
  for (const CASE& c : aCases) {
    const std::size_t n = std::stoul(c.pszStep + 1);
    switch (c.pszStep[0]) {
      case 'p': choice.Pick(n); break;
      case 'u': choice.Unpick(n); break;
      case '^': choice.Move(n, -1); break;
      case 'v': choice.Move(n, +1); break;
      case 'h': choice.ToggleHidden(n); break;
    }
    EXPECT_EQ(ChosenNames(choice), c.pszChosen) << c.pszStep;
  }
  // The terms are full names in the chosen order; h2 has shown top.cpu.rst again by now, so no
  // line is hidden here.
  EXPECT_EQ(choice.SelectionTerms(), "top.cpu.data[1],top.cpu.rst");
}

TEST(LineChoice, NoMoreThanSixteenArePicked)
{
  CLineChoice choice({{"a", 16, "wire"}, {"b", 1, "wire"}});
  // The bits of a fill rows 0 to 15, which makes b row 16, the seventeenth pick. It is refused
  // until an unpick frees a place.
  for (std::size_t n = 0; n < 16; ++n) EXPECT_TRUE(choice.Pick(n));
  EXPECT_FALSE(choice.Pick(16));
  EXPECT_EQ(choice.Chosen().size(), 16u);
  choice.Unpick(0);
  EXPECT_TRUE(choice.Pick(16));
}

TEST(LineChoice, TheSelectionOfDashSGivesTheFirstChoiceInItsOrder)
{
  struct CASE {
    const char* pszTerms;
    const char* pszChosen;
  };
  // Here the terms set the order, and a plain name must match a name part whole: "clk" picks
  // top.clk but not top.io.clk_en, which the filter of the same text would show.
  const CASE aCases[] = {
      {"rst,clk", "top.cpu.rst top.clk"},
      {"cpu.data", "top.cpu.data[0] top.cpu.data[1] top.cpu.data[2] top.cpu.data[3]"},
      {"data[3],addr[8]", "top.cpu.data[3] top.bus.addr[8]"},
      {"*clk*", "top.clk top.io.clk_en"},
      {"top.clk,clk", "top.clk"},  // named twice, picked once
      {"nothing", ""},
  };
  for (const CASE& c : aCases) {
    CLineChoice choice(SmallDump());
    choice.PickNamed(c.pszTerms);
    EXPECT_EQ(ChosenNames(choice), c.pszChosen) << c.pszTerms;
    // The terms a choice gives must pick the same lines in the same order when handed to a new
    // one.
    CLineChoice again(SmallDump());
    again.PickNamed(choice.SelectionTerms());
    EXPECT_EQ(ChosenNames(again), c.pszChosen) << "again " << c.pszTerms;
  }
}

TEST(LineChoice, TheDumpReaderTakesTheChoiceItGives)
{
  // Every variable changes; the reader keeps its declaration order.
  const std::string strVcd =
      "$timescale 1ns $end\n"
      "$scope module top $end\n$var wire 1 ! clk $end\n"
      "$scope module cpu $end\n$var reg 1 \" rst $end\n$var wire 4 # data [3:0] $end\n$upscope $end\n"
      "$scope module io $end\n$var wire 1 $ clk_en $end\n$upscope $end\n$upscope $end\n"
      "$enddefinitions $end\n#0\n0!\n0\"\nb0000 #\n0$\n#10\n1!\n1\"\nb1111 #\n1$\n";
  struct CASE {
    const char* pszTerms;
    std::vector<std::string> astrLines;
  };
  // The expected lines follow the dump's declarations, not the terms: "cpu.data[2],top.clk" still
  // gives clk first. The cases name only variables that both SmallDump and the VCD text have;
  // top.bus.addr is in the former alone.
  const CASE aCases[] = {
      {"rst,clk_en", {"rst", "clk_en"}},
      {"cpu.data[2],top.clk", {"clk", "data[2]"}},
      {"clk", {"clk"}},
  };
  for (const CASE& c : aCases) {
    CLineChoice choice(SmallDump());
    choice.PickNamed(c.pszTerms);
    auto pcf = std::make_unique<CCaptureFile>();
    // The selection has to be in the capture before the dump is read, since the reader picks its
    // lines while filling it.
    pcf->m_selection.strTerms = choice.SelectionTerms();
    std::string strReason;
    ASSERT_TRUE(CaptureFromVcd(strVcd.data(), strVcd.size(), *pcf, &strReason)) << strReason;
    std::vector<std::string> astrLines;
    for (int j = 0; j < pcf->getNoOfLines(); ++j) astrLines.emplace_back(pcf->getLineName(j));
    EXPECT_EQ(astrLines, c.astrLines) << c.pszTerms;
  }
}

}  // namespace
