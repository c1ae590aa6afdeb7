// sigtrace-sim from outside: the port writes of -o, in command-line order,
// through the simulator's trace file. No window: -e ends the run before any.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

struct TRACE_CASE {
  const char* pszLpt1;  // SIGTRACE_SIM_LPT1, or null for the default
  const char* pszArgs;
  const char* pszTrace;  // expected trace file
};

std::string RunAndReadTrace(const TRACE_CASE& c)
{
  const std::string strDir = ::testing::TempDir();
  // One file per test process, so that runs side by side keep their traces apart.
  const std::string strTrace = strDir + "sigtrace_sim_trace." + std::to_string(getpid()) + ".txt";
  std::remove(strTrace.c_str());
  std::string strCommand = "cd '" + strDir + "' && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=dummy";
  strCommand += " SIGTRACE_SIM_TRACE='" + strTrace + "'";
  if (c.pszLpt1 != nullptr) {
    strCommand += std::string(" SIGTRACE_SIM_LPT1=") + c.pszLpt1;
  }
  strCommand += std::string(" '") + SIGTRACE_BINARY_DIR + "/sigtrace-sim' " + c.pszArgs +
                " </dev/null >/dev/null 2>&1";
  std::system(strCommand.c_str());  // the exit code is the command line's business
  std::ifstream is(strTrace);
  std::stringstream ss;
  ss << is.rdbuf();
  std::remove(strTrace.c_str());
  return ss.str();
}

TEST(SimProgramTest, OptionOutputWritesInCommandLineOrder)
{
  const TRACE_CASE aCases[] = {
      {nullptr, "-e nothing -o2,0xcb", "out 037a cb\n"},
      {nullptr, "-o2,1 -b0x278 -e nothing", "out 037a 01\n"},  // -o before -b: the BIOS base
      {nullptr, "-b0x278 -o2,1 -e nothing", "out 027a 01\n"},
      {"0x3bc", "-o0,0x55 -o1,2 -e nothing", "out 03bc 55\nout 03bd 02\n"},
      {nullptr, "-o0x80,7 -e nothing", "out 0080 07\n"},  // above 3: an absolute address
      {nullptr, "-e nothing", ""},
  };
  for (const TRACE_CASE& c : aCases) {
    EXPECT_EQ(RunAndReadTrace(c), c.pszTrace) << c.pszArgs;
  }
}

}  // namespace
