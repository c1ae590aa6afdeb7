// Texts from outside on their way to the terminal and the window: controls
// and what is no text there become \xNN, everything else stays as it is.
#include <gtest/gtest.h>

#include <string>

#include "platform/textescape.h"

namespace {

TEST(TextEscape, ControlsAndWhatIsNoTextAreShownAsHex)
{
  // A literal is split where a hex digit follows a \x escape: written in one piece, "\x9B" "2Jb"
  // would be read as the escape \x9B2.
  const struct {
    const char* pszWhat;
    // A std::string, because one case holds a NUL, at which a plain pointer's text would end. That
    // case passes its length of 12 for the same reason.
    std::string strIn;
    const char* pszTerminal;
    // Differs from pszTerminal for C1 controls and bytes that are not UTF-8: the window keeps
    // them, as they may be code page 437 letters. The terminal gets one \xNN for each such byte,
    // so the cut E2 82 becomes \xe2\x82.
    const char* pszWindow;
  } aCases[] = {
      {"plain text", "CLK top.bus[3] 10 ns", "CLK top.bus[3] 10 ns", "CLK top.bus[3] 10 ns"},
      {"the terminal's title and a cleared screen", "\x1b]0;pwned\x07\x1b[2J", "\\x1b]0;pwned\\x07\\x1b[2J",
       "\\x1b]0;pwned\\x07\\x1b[2J"},
      {"NUL, CR, LF, TAB, backspace, DEL", std::string("a\0b\rc\nd\te\bf\x7f", 12), "a\\x00b\\x0dc\\x0ad\\x09e\\x08f\\x7f",
       "a\\x00b\\x0dc\\x0ad\\x09e\\x08f\\x7f"},
      {"UTF-8 letters stay", "Gr\xC3\xB6\xC3\x9F" "e \xC2\xB5s \xE2\x82\xAC \xF0\x9F\x98\x80",
       "Gr\xC3\xB6\xC3\x9F" "e \xC2\xB5s \xE2\x82\xAC \xF0\x9F\x98\x80",
       "Gr\xC3\xB6\xC3\x9F" "e \xC2\xB5s \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a C1 control (CSI) in UTF-8", "a\xC2\x9B" "2Jb", "a\\xc2\\x9b2Jb", "a\xC2\x9B" "2Jb"},
      {"bytes of no UTF-8: alone, cut, overlong, a surrogate, beyond U+10FFFF",
       "\xFF|\x80|\xE2\x82|\xC0\xAF|\xED\xA0\x80|\xF4\x90\x80\x80",
       "\\xff|\\x80|\\xe2\\x82|\\xc0\\xaf|\\xed\\xa0\\x80|\\xf4\\x90\\x80\\x80",
       "\xFF|\x80|\xE2\x82|\xC0\xAF|\xED\xA0\x80|\xF4\x90\x80\x80"},
      {"code page 437 letters are the window's text", "\x94\xE1\xE6", "\\x94\\xe1\\xe6", "\x94\xE1\xE6"},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszWhat);
    EXPECT_EQ(TerminalText(c.strIn), c.pszTerminal);
    EXPECT_EQ(WindowText(c.strIn), c.pszWindow);
  }
}

}  // namespace
