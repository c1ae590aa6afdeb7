// sigtrace-sim's variables read as settings: what is taken, what is refused.
#include <gtest/gtest.h>

#include "platform/sim/environment.h"
#include "platform/sim/simpc.h"

namespace {

// One row: the texts of three variables, null standing for an unset one, then the settings they
// must give. A refused row expects the defaults in every field, so a bad value must leave nothing
// half taken.
struct ENV_CASE {
  const char* pszLpt1;
  const char* pszSignals;
  const char* pszReady;
  WORD wBase;
  const char* pszGenerator;
  DWORD dwTicks;
  std::uint64_t w64Polls;
  const char* pszRefusal;  // the one refusal's start, or null for none
};

TEST(SimEnvironmentTest, ValuesAreTakenOrRefusedWithTheirVariable)
{
  // An empty text counts as unset. The rows sit at the edges of the ranges: 0xFFFF is the last
  // port a WORD holds and 0x10000 is refused; 4294967296 is 2^32, one more than a DWORD holds.
  // "clock" alone keeps 1504 ticks, while "clock:" with no number is refused.
  const ENV_CASE aCases[] = {
      {nullptr, nullptr, nullptr, SIM_DEFAULT_LPT1, "", 1504, 0, nullptr},
      {"", "", "", SIM_DEFAULT_LPT1, "", 1504, 0, nullptr},
      {"0x278", "clock", "100:/tmp/r", 0x278, "clock", 1504, 100, nullptr},
      {"0xFFFF", "counter:15", nullptr, 0xFFFF, "counter", 15, 0, nullptr},
      {"0x10000", nullptr, nullptr, SIM_DEFAULT_LPT1, "", 1504, 0, "SIGTRACE_SIM_LPT1: not a port address: 0x10000"},
      {"0x378x", nullptr, nullptr, SIM_DEFAULT_LPT1, "", 1504, 0, "SIGTRACE_SIM_LPT1: not a port address: 0x378x"},
      {"99999999999999999999999", nullptr, nullptr, SIM_DEFAULT_LPT1, "", 1504, 0, "SIGTRACE_SIM_LPT1: "},
      {nullptr, "clock:0", nullptr, SIM_DEFAULT_LPT1, "", 1504, 0, "SIGTRACE_SIM_SIGNALS: not a generator"},
      {nullptr, "clock:4294967296", nullptr, SIM_DEFAULT_LPT1, "", 1504, 0, "SIGTRACE_SIM_SIGNALS: "},
      {nullptr, "clock:", nullptr, SIM_DEFAULT_LPT1, "", 1504, 0, "SIGTRACE_SIM_SIGNALS: "},
      {nullptr, ":15", nullptr, SIM_DEFAULT_LPT1, "", 1504, 0, "SIGTRACE_SIM_SIGNALS: "},
      {nullptr, nullptr, "0:/tmp/r", SIM_DEFAULT_LPT1, "", 1504, 0, "SIGTRACE_SIM_READY: not POLLS:FILE: 0:/tmp/r"},
      {nullptr, nullptr, "5:", SIM_DEFAULT_LPT1, "", 1504, 0, "SIGTRACE_SIM_READY: "},
      {nullptr, nullptr, "/tmp/r", SIM_DEFAULT_LPT1, "", 1504, 0, "SIGTRACE_SIM_READY: "},
  };
  for (const ENV_CASE& c : aCases) {
    SCOPED_TRACE(std::string(c.pszLpt1 ? c.pszLpt1 : "-") + " " + (c.pszSignals ? c.pszSignals : "-") + " " +
                 (c.pszReady ? c.pszReady : "-"));
    // The trace path is the same in each row and must come through even when another variable is
    // refused.
    const SIM_SETTINGS set = SimSettingsFrom(c.pszLpt1, "/tmp/trace", c.pszSignals, c.pszReady);
    EXPECT_EQ(set.wLpt1Base, c.wBase);
    EXPECT_EQ(set.strTrace, "/tmp/trace");
    EXPECT_EQ(set.strGenerator, c.pszGenerator);
    EXPECT_EQ(set.dwGeneratorTicks, c.dwTicks);
    EXPECT_EQ(set.w64ReadyPolls, c.w64Polls);
    if (c.pszRefusal == nullptr) {
      EXPECT_TRUE(set.astrRefusals.empty());
    } else {
      // Stops here on a wrong count, because the next line reads element 0.
      ASSERT_EQ(set.astrRefusals.size(), 1u);
      // rfind from position 0 matches only at the start, so a row may give just the variable's
      // name.
      EXPECT_EQ(set.astrRefusals[0].rfind(c.pszRefusal, 0), 0u) << set.astrRefusals[0];
    }
  }
}

}  // namespace
