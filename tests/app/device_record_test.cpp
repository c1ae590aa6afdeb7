// -c with -D from outside: a recording of libsigrok's demo device holds the
// changes sigrok-cli records of the same pattern and length, the device's
// limit, -n and -l end it and the summary says how, -D? lists the demo, and
// a refused device or a missing module says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "capture/capturefile.h"
#include "tests/support/child_process.h"
#include "tests/support/peers.h"

namespace {

namespace fs = std::filesystem;
using peers::Quoted;
using peers::RunPeer;
using testsupport::BuiltProgram;
using testsupport::CChildProcess;
using testsupport::CHILD_INPUT;
using testsupport::CTempDir;
using testsupport::SimOptions;

// Drives the built program as a child process with -D and checks its exit code, its two output
// texts and the files it leaves in a fresh temporary directory. Recordings go through Record, and
// the captures worth comparing are read back through Load. Tests that need the device module skip
// or fail up front when it is not built, while the last one runs a copy of the program without it.
// The timing figures rest on the demo's 200 kHz, so one sample is 5 microseconds.
bool HaveModule() { return fs::exists(BuiltProgram("sigtrace-sr.so")); }

// A macro and not a function, because FAIL and GTEST_SKIP return from the function they stand in:
// inside a helper they would leave only the helper and the test would run on. In CI a missing
// module fails, so that a skip cannot hide it there.
#define REQUIRE_MODULE()                                                                   \
  do {                                                                                     \
    if (!HaveModule()) {                                                                   \
      if (peers::InCi()) FAIL() << "sigtrace-sr.so is not built (libsigrok-dev missing)";  \
      GTEST_SKIP() << "sigtrace-sr.so is not built (tools/setup.sh installs libsigrok-dev)"; \
    }                                                                                      \
  } while (false)

struct RECORDED {
  int nExit = -1;
  std::string strOut, strErr;
};

// -c with the arguments, its input a pipe that stays open: only the device,
// -n or -l end the recording.
RECORDED Record(const std::vector<std::string>& aArgs, const fs::path& pathWork)
{
  CChildProcess child(SimOptions(aArgs, pathWork, CHILD_INPUT::PIPE));
  RECORDED r;
  r.nExit = child.Wait();
  r.strOut = child.Out();
  r.strErr = child.Err();
  return r;
}

std::unique_ptr<CCaptureFile> Load(const fs::path& path)
{
  auto pcf = std::make_unique<CCaptureFile>();
  std::string strReason;
  // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value. After a
  // failed load the caller still gets an object, never null.
  EXPECT_TRUE(pcf->load(path.c_str(), &strReason)) << path << ": " << strReason;
  return pcf;
}

}  // namespace

TEST(DeviceRecordTest, TheDemosPatternHoldsTheChangesSigrokRecords)
{
  REQUIRE_MODULE();
  REQUIRE_PEER("sigrok-cli");
  CTempDir dir;
  const RECORDED r = Record({"-Ddemo:pattern=walking-one:limit_samples=30011", "-n1M", "-c", "walk.LDAT"}, dir.Path());
  ASSERT_EQ(r.nExit, 0) << r.strErr;
  // rfind with position 0 can match only at the start, so this is a prefix test. The 30011 samples
  // of 5 us last 150055 us, and one closing entry at that time makes 30012.
  EXPECT_EQ(r.strOut.rfind("30012 samples in 150ms 55\xC2\xB5s; lines changed: D0, D1, D2, D3, D4, D5, D6, D7; "
                           "the device ended the acquisition, no losses reported; ", 0),
            0u)
      << r.strOut;
  // The same eight lines, pattern and length as above. Error output is merged into the text that
  // the next assertion prints.
  const peers::PEER_RESULT rSigrok = RunPeer(
      "sigrok-cli -d demo --channels D0,D1,D2,D3,D4,D5,D6,D7 --channel-group Logic --config pattern=walking-one --samples 30011 -O vcd -o " +
      Quoted((dir.Path() / "sigrok.vcd").string()) + " 2>&1");
  ASSERT_EQ(rSigrok.nExit, 0) << rSigrok.strOut;
  const auto pcfOurs = Load(dir.Path() / "walk.LDAT");
  const auto pcfSigrok = Load(dir.Path() / "sigrok.vcd");
  // Must hold before the loop, which uses one index for both captures.
  ASSERT_EQ(pcfOurs->getNoOfInfoLines(), pcfSigrok->getNoOfInfoLines());
  ASSERT_EQ(pcfOurs->getFrequency(), 200000u);
  // sigrok's dump counts in microseconds: 5 to a sample at 200 kHz.
  for (std::int64_t i = 0; i < pcfOurs->getNoOfInfoLines(); ++i) {
    ASSERT_EQ(CCaptureFile::getLines(pcfOurs->getSample(i)) & 0xFF, CCaptureFile::getLines(pcfSigrok->getSample(i)) & 0xFF) << i;
    // Compares times across two tick rates by cross-multiplying, which avoids rounding: sample 3
    // is tick 3 here and 15 there, and 3 * 1000000 equals 15 * 200000.
    ASSERT_EQ(pcfOurs->getSample(i).m_ttTime.AsNative() * pcfSigrok->getFrequency(),
              pcfSigrok->getSample(i).m_ttTime.AsNative() * 200000u)
        << i;
  }
}

TEST(DeviceRecordTest, CountAndDurationEndIt)
{
  REQUIRE_MODULE();
  CTempDir dir;
  RECORDED r = Record({"-Ddemo:pattern=incremental", "-n300", "-c", "n.DAT"}, dir.Path());
  ASSERT_EQ(r.nExit, 0) << r.strErr;
  // 300 samples span 299 intervals: 299 * 5 us = 1495 us.
  EXPECT_EQ(r.strOut.rfind("300 samples in 1ms 495\xC2\xB5s; lines changed: D0, D1, D2, D3, D4, D5, D6, D7; ", 0), 0u) << r.strOut;
  r = Record({"-Ddemo:pattern=walking-one", "-l10ms", "-n1M", "-c", "l.LDAT"}, dir.Path());
  ASSERT_EQ(r.nExit, 0) << r.strErr;
  // 10 ms holds 2000 intervals, and the first sample at time 0 makes 2001; -n1M is too high to end
  // it first.
  EXPECT_EQ(r.strOut.rfind("2001 samples in 10ms; ", 0), 0u) << r.strOut;
  EXPECT_NE(r.strOut.find("; no losses reported by the device; "), std::string::npos) << r.strOut;
  const auto pcf = Load(dir.Path() / "l.LDAT");
  EXPECT_EQ(pcf->getLastTime().AsNative(), 2000u);
}

TEST(DeviceRecordTest, ListingsAndRefusals)
{
  REQUIRE_MODULE();
  CTempDir dir;
  RECORDED r = Record({"-D?"}, dir.Path());
  EXPECT_EQ(r.nExit, 0) << r.strErr;
  EXPECT_NE(r.strOut.find("\n  demo - Demo device with 13 channels: "), std::string::npos) << r.strOut;
  r = Record({"-Ddemo:help"}, dir.Path());
  EXPECT_EQ(r.nExit, 0) << r.strErr;
  EXPECT_NE(r.strOut.find("  pattern: Pattern [sigrok, random, incremental, walking-one"), std::string::npos) << r.strOut;
  r = Record({"-Dnosuch", "-c", "x.DAT"}, dir.Path());
  EXPECT_EQ(r.nExit, 5);
  EXPECT_EQ(r.strErr, "Cannot record from -Dnosuch: no libsigrok driver nosuch (-D? lists them)\n");
  // A refused device must leave no empty capture behind.
  EXPECT_FALSE(fs::exists(dir.Path() / "x.DAT"));
  r = Record({"-D"}, dir.Path());
  EXPECT_EQ(r.nExit, 1);
  EXPECT_EQ(r.strErr, "no parameter for -D\n");
}

// A program without the module beside it says what is missing.
TEST(DeviceRecordTest, WithoutTheModuleSaysWhatToInstall)
{
  CTempDir dir;
  fs::copy_file(BuiltProgram("sigtrace-sim"), dir.Path() / "sigtrace-sim");
  testsupport::CHILD_OPTIONS opt = SimOptions({"-D?"}, dir.Path());
  // Starts the copy, whose directory holds no module, so the result is the same whether or not the
  // build has one.
  opt.aArgv[0] = (dir.Path() / "sigtrace-sim").string();
  CChildProcess child(opt);
  EXPECT_EQ(child.Wait(), 5);
  EXPECT_EQ(child.Err(), "-D needs sigtrace-sr.so, which is built where Debian's libsigrok-dev is installed\n");
}
