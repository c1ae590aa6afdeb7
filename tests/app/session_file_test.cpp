// Session files of libsigrok's from outside: sigrok-cli's opens with -e, -v,
// -p and -a, -O writes each format its name asks for, and sigrok-cli reads the
// session -O writes as the capture it came from.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/peers.h"

namespace {

namespace fs = std::filesystem;
using peers::Quoted;
using peers::RunPeer;
using testsupport::CTempDir;
using testsupport::ReadWholeFile;
using testsupport::RUN_RESULT;
using testsupport::RunSigtraceSim;

// The demo device's walking one on four lines, 40 samples at 200 kHz.
void WriteDemoSession(const fs::path& path)
{
  const peers::PEER_RESULT r =
      RunPeer("sigrok-cli -d demo --channels D0,D1,D2,D3 --channel-group Logic --config pattern=walking-one --samples 40 -o " +
              Quoted(path.string()) + " 2>&1");
  ASSERT_EQ(r.nExit, 0) << r.strOut;
}

// A dump's body from its $timescale on (sigrok's and ours begin with a date).
std::string Body(const std::string& strVcd)
{
  const std::size_t n = strVcd.find("$timescale");
  return n == std::string::npos ? strVcd : strVcd.substr(n);
}

// sigrok-cli's changes of the file, as its dump lists them after the header.
std::string SigrokChanges(const fs::path& path)
{
  const peers::PEER_RESULT r = RunPeer("sigrok-cli -i " + Quoted(path.string()) + " -O vcd 2>&1");
  EXPECT_EQ(r.nExit, 0) << r.strOut;
  const std::size_t n = r.strOut.find("$enddefinitions $end\n");
  return n == std::string::npos ? r.strOut : r.strOut.substr(n);
}

}  // namespace

TEST(SessionFileTest, RunModesReadSigrokSessions)
{
  REQUIRE_PEER("sigrok-cli");
  CTempDir dir;
  WriteDemoSession(dir.Path() / "walk.sr");
  RUN_RESULT r = RunSigtraceSim({"-e", "walk.sr"}, dir.Path());
  ASSERT_EQ(r.nExit, 0) << r.strErr;
  // Four lines, each high for one sample of 5 us in turn.
  const std::string strAsc = ReadWholeFile(dir.Path() / "walk.ASC");
  EXPECT_EQ(strAsc.substr(0, strAsc.find('\n') + 1), "D0\tD1\tD2\tD3\r\n");

  r = RunSigtraceSim({"-v", "walk.sr"}, dir.Path());
  ASSERT_EQ(r.nExit, 0) << r.strErr;
  const std::string strVcd = ReadWholeFile(dir.Path() / "walk.VCD");
  EXPECT_NE(strVcd.find("$var wire 1 ! D0 $end"), std::string::npos);
  EXPECT_NE(strVcd.find("\n#200000\n"), std::string::npos);  // the end: 40 samples of 5 us

  r = RunSigtraceSim({"-p", "walk.sr"}, dir.Path());
  EXPECT_EQ(r.nExit, 0) << r.strErr;
  EXPECT_TRUE(fs::exists(dir.Path() / "walk.PNG"));

  r = RunSigtraceSim({"-Puart:rx=D0:baudrate=9600", "-a", "walk.sr"}, dir.Path());
  EXPECT_EQ(r.nExit, 0) << r.strErr;
}

// -O: a session of sigrok's written again as a session, a dump, a capture
// file and a table; sigrok-cli reads our session with its own changes.
TEST(SessionFileTest, DashOWritesWhatTheNameAsksFor)
{
  REQUIRE_PEER("sigrok-cli");
  CTempDir dir;
  WriteDemoSession(dir.Path() / "walk.sr");
  for (const char* pszOut : {"ours.sr", "ours.vcd", "ours.LDAT", "ours.DAT", "ours.txt"}) {
    const RUN_RESULT r = RunSigtraceSim({std::string("-O") + pszOut, "walk.sr"}, dir.Path());
    EXPECT_EQ(r.nExit, 0) << pszOut << ": " << r.strErr;
    ASSERT_TRUE(fs::exists(dir.Path() / pszOut)) << pszOut;
  }
  EXPECT_EQ(SigrokChanges(dir.Path() / "ours.sr"), SigrokChanges(dir.Path() / "walk.sr"));
  ASSERT_EQ(RunSigtraceSim({"-e", "walk.sr"}, dir.Path()).nExit, 0);
  EXPECT_EQ(ReadWholeFile(dir.Path() / "ours.txt"), ReadWholeFile(dir.Path() / "walk.ASC"));
  // The capture file and the dump read as the same capture: -v of each gives one dump.
  for (const char* pszIn : {"ours.LDAT", "ours.DAT", "ours.vcd"}) {
    const RUN_RESULT r = RunSigtraceSim({"-Oagain.vcd", pszIn}, dir.Path());
    ASSERT_EQ(r.nExit, 0) << pszIn << ": " << r.strErr;
    EXPECT_EQ(Body(ReadWholeFile(dir.Path() / "again.vcd")), Body(ReadWholeFile(dir.Path() / "ours.vcd"))) << pszIn;
  }
}

TEST(SessionFileTest, RefusalsSayWhy)
{
  REQUIRE_PEER("sigrok-cli");
  CTempDir dir;
  const peers::PEER_RESULT rAnalog = RunPeer("sigrok-cli -d demo --channels A1 --samples 10 -o " +
                                             Quoted((dir.Path() / "analog.sr").string()) + " 2>&1");
  ASSERT_EQ(rAnalog.nExit, 0) << rAnalog.strOut;
  RUN_RESULT r = RunSigtraceSim({"-e", "analog.sr"}, dir.Path());
  EXPECT_EQ(r.nExit, 2);
  EXPECT_EQ(r.strErr, "Cannot read analog.sr: only analog channels in it (A1): lines are logic channels\n");
  r = RunSigtraceSim({"analog.sr", "-O"}, dir.Path());
  EXPECT_EQ(r.nExit, 1);
  EXPECT_EQ(r.strErr, "no parameter for -O\n");
  r = RunSigtraceSim({"-Oout.sr", "-c", "analog.sr"}, dir.Path());
  EXPECT_EQ(r.nExit, 1);
  EXPECT_EQ(r.strErr, "-c and -O cannot be combined: -c records into the file it names\n");
}
