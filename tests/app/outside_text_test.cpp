// Texts from outside that the program quotes on the terminal (a dump's words
// and values, file names, -d names) reach it with their controls escaped:
// no dump, file or option can retitle the terminal or clear its screen.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

using testsupport::CTempDir;
using testsupport::RUN_RESULT;
using testsupport::RunSigtraceSim;

const std::string DUMP_END = "$scope module top $end\n$var wire 1 ! clk $end\n$upscope $end\n$enddefinitions $end\n";

TEST(OutsideTextTest, QuotedTextsReachTheTerminalEscaped)
{
  CTempDir dir;
  const std::string strAttack = "\x1b]0;pwned\x07\x1b[2J";
  const std::string strShown = "\\x1b]0;pwned\\x07\\x1b[2J";
  const auto Write = [&](const char* pszName, const std::string& strText) {
    std::ofstream os(dir.Path() / pszName, std::ios::binary);
    os << strText;
  };
  Write("timescale.vcd", "$timescale " + strAttack + " $end\n" + DUMP_END + "#0\n0!\n#5\n1!\n");
  Write("value.vcd", "$timescale 1 ns $end\n$scope module top $end\n$var wire 4 \" bus $end\n$upscope $end\n"
                     "$enddefinitions $end\n#0\nb1" + strAttack + " \"\n");
  Write("nul.vcd", std::string("$timescale 1\0 ns $end\n", 22) + DUMP_END);
  Write("bytes.vcd", "$timescale 1\x01\x7f\xff ns $end\n" + DUMP_END);
  const struct {
    std::vector<std::string> aArgs;
    std::string strErr;
  } aCases[] = {
      {{"-e", "timescale.vcd"}, "Cannot read timescale.vcd: malformed $timescale '" + strShown + "' at line 1\n"},
      {{"-e", "value.vcd"}, "Cannot read value.vcd: malformed value 'b1" + strShown + "' at line 7\n"},
      // A NUL byte ends the dump at its line, unquoted; other bytes that are no text are escaped.
      {{"-e", "nul.vcd"}, "Cannot read nul.vcd: line 1 is no dump: it holds NUL bytes\n"},
      {{"-e", "bytes.vcd"}, "Cannot read bytes.vcd: malformed $timescale '1\\x01\\x7f\\xffns' at line 1\n"},
      {{"-e", "no" + strAttack + ".DAT"}, "Cannot read no" + strShown + ".DAT: No such file or directory\n"},
      {{"-d0=" + strAttack, "-e", "absent.DAT"},
       "processing data 0 = " + strShown + "\nCannot read absent.DAT: No such file or directory\n"},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.aArgs.back());
    const RUN_RESULT r = RunSigtraceSim(c.aArgs, dir.Path());
    EXPECT_EQ(r.strErr, c.strErr);
    EXPECT_EQ(r.strErr.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.nExit, 2);
  }
}

}  // namespace
