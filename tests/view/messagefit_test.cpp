// Messages laid out on the message lines: kept, wrapped at a space, broken,
// or cut with an ellipsis; never cut without one.
#include <gtest/gtest.h>

#include <string>

#include "view/messagefit.h"

namespace {

TEST(MessageFitTest, ShortTextsStayWrapsComeAtASpaceAndCutsAreMarked)
{
  struct CASE {
    const char* pszText;
    bool bTwoLines;
    const char* pszLine1;
    bool bEllipsis1;
    const char* pszLine2;
    bool bEllipsis2;
  };
  // Lines of 10 cells.
  const CASE aCases[] = {
      {"", true, "", false, "", false},
      {"0123456789", false, "0123456789", false, "", false},
      {"0123456789", true, "0123456789", false, "", false},
      {"01234567890", false, "012345678", true, "", false},
      {"one two three four", true, "one two", false, "three four", false},
      {"one two three four", false, "one two t", true, "", false},
      // A space that would leave the line less than half full: broken at its end.
      {"ab cdefghijklmnop", true, "ab cdefghi", false, "jklmnop", false},
      {"abcdefghijklmnopqrstuvwxyz", true, "abcdefghij", false, "klmnopqrs", true},
      {"choose with -s; 4 left out of it", true, "choose", false, "with -s;", true},
      {"word     spaces", true, "word", false, "spaces", false},
      {"12345678 ", false, "12345678 ", false, "", false},
  };
  for (const CASE& c : aCases) {
    SCOPED_TRACE(c.pszText);
    const MESSAGE_FIT fit = FitMessage(c.pszText, 10, c.bTwoLines);
    EXPECT_EQ(fit.strLine1, c.pszLine1);
    EXPECT_EQ(fit.bEllipsis1, c.bEllipsis1);
    EXPECT_EQ(fit.strLine2, c.pszLine2);
    EXPECT_EQ(fit.bEllipsis2, c.bEllipsis2);
    EXPECT_EQ(fit.IsCut(), c.bEllipsis1 || c.bEllipsis2);
    // What is shown fits: the ellipsis takes a cell of its own.
    EXPECT_LE(fit.strLine1.size() + fit.bEllipsis1, 10u);
    EXPECT_LE(fit.strLine2.size() + fit.bEllipsis2, 10u);
  }
}

}  // namespace
