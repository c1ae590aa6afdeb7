// The terminal line of a long step of -e and -v.
#include <gtest/gtest.h>

#include "app/phaseprogress.h"

namespace {

TEST(PhaseProgressText, TellsTheShareWhereKnownAndTheTimeTaken)
{
  struct CASE {
    int nPercent;
    double dSeconds;
    const char* pszLine;
  };
  const CASE aCases[] = {
      {-1, 0.5, "Reading big.vcd... 0.5 s"},  // a step that tells no share
      {0, 0.5, "Reading big.vcd... 0% 0.5 s"},
      {42, 1.25, "Reading big.vcd... 42% 1.2 s"},
      {100, 61.0, "Reading big.vcd... 100% 61.0 s"},
  };
  for (const CASE& c : aCases) EXPECT_EQ(PhaseProgressText("Reading big.vcd", c.nPercent, c.dSeconds), c.pszLine);
  // The writing of -e and -v tells its share as the reading does.
  EXPECT_EQ(PhaseProgressText("Writing big.ASC", 42, 0.84), "Writing big.ASC... 42% 0.8 s");
}

}  // namespace
