// The waveform tools that judge our value change dumps: sigrok-cli and
// GTKWave's vcd2fst/fst2vcd, run through the shell. Without them a test is
// skipped on a workstation but fails under CI=true, where tools/setup.sh
// installed them.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace peers {

struct PEER_RESULT {
  std::string strOut;  // standard output; the error stream goes where the command redirects it
  int nExit = -1;      // exit code; -1 when it did not end normally
};

// Runs the shell command line and collects its standard output.
inline PEER_RESULT RunPeer(const std::string& strCommand)
{
  PEER_RESULT r;
  std::FILE* pPipe = popen(strCommand.c_str(), "r");
  if (pPipe == nullptr) return r;
  char achBuffer[65536];
  std::size_t nRead = 0;
  while ((nRead = std::fread(achBuffer, 1, sizeof achBuffer, pPipe)) > 0) r.strOut.append(achBuffer, nRead);
  const int nStatus = pclose(pPipe);
  if (nStatus != -1 && WIFEXITED(nStatus)) r.nExit = WEXITSTATUS(nStatus);
  return r;
}

inline bool HavePeer(const char* pszProgram)
{
  return RunPeer(std::string("command -v ") + pszProgram + " >/dev/null 2>&1").nExit == 0;
}

inline bool InCi()
{
  const char* psz = std::getenv("CI");
  return psz != nullptr && std::strcmp(psz, "true") == 0;
}

// A single-quoted shell word.
inline std::string Quoted(const std::string& str)
{
  std::string strQuoted = "'";
  for (char ch : str) strQuoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return strQuoted + "'";
}

}  // namespace peers

// Ends the test when the program is missing: a failure under CI, a skip elsewhere.
#define REQUIRE_PEER(pszProgram)                                                         \
  do {                                                                                   \
    if (!peers::HavePeer(pszProgram)) {                                                  \
      if (peers::InCi()) FAIL() << (pszProgram) << " is missing (run tools/setup.sh)";   \
      GTEST_SKIP() << (pszProgram) << " is missing (tools/setup.sh installs it)";        \
    }                                                                                    \
  } while (false)
