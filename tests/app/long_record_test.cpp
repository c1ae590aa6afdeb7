// -c with -n beyond a .DAT: the stream into a large capture file, the file
// that a kill -9 or the file-size limit cuts and that still loads, and the
// name that would mislead.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <memory>
#include <string>

#include "capture/capturefile.h"
#include "capture/largefile.h"
#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;
using testsupport::CChildProcess;
using testsupport::CHILD_INPUT;
using testsupport::CHILD_OPTIONS;
using testsupport::CTempDir;
using testsupport::SimOptions;

// A clock toggling line 0 every 10 reads of the simulated port.
CHILD_OPTIONS FastClock(const std::vector<std::string>& aArgs, const fs::path& pathWork)
{
  CHILD_OPTIONS opt = SimOptions(aArgs, pathWork, CHILD_INPUT::PIPE);
  // The 150 is also the distance in ticks that LoadClock demands between neighbouring samples, so
  // the two must be changed together.
  opt.aEnv.push_back("SIGTRACE_SIM_SIGNALS=clock:150");
  return opt;
}

// The capture in path: loaded, every sample a toggle of line 0 150 ticks
// after the one before.
std::unique_ptr<CCaptureFile> LoadClock(const fs::path& path)
{
  auto pcf = std::make_unique<CCaptureFile>();
  std::string strReason;
  // EXPECT_ and not ASSERT_, because a fatal assertion needs a function that returns void. After a
  // failed load the checks below still run on whatever the object holds.
  EXPECT_TRUE(pcf->load(path.c_str(), &strReason)) << strReason;
  // Starts at 1 because a sample is compared with the one before it. A capture of one sample or
  // none passes unchecked, so the callers test the count themselves.
  for (std::int64_t i = 1; i < pcf->getNoOfInfoLines(); ++i) {
    EXPECT_EQ(CCaptureFile::getLines(pcf->getSample(i)) ^ CCaptureFile::getLines(pcf->getSample(i - 1)), 1) << i;
    // Stops at the first wrong distance, as a shifted file could otherwise report hundreds of
    // thousands of them.
    if (pcf->getSample(i).m_ttTime.AsNative() - pcf->getSample(i - 1).m_ttTime.AsNative() != 150) {
      ADD_FAILURE() << "sample " << i << " is not 150 ticks after the one before";
      break;
    }
  }
  return pcf;
}

TEST(LongRecordTest, ACountBeyondADatStreamsIntoALargeCaptureFile)
{
  CTempDir dir;
  CChildProcess rec(FastClock({"-n200K", "-c", "REC"}, dir.Path()));
  ASSERT_EQ(rec.Wait(), 0) << rec.Err();
  const std::string strOut = rec.Out();
  EXPECT_EQ(strOut.rfind("200000 samples in ", 0), 0u) << strOut;
  EXPECT_NE(strOut.find("; 200000 samples written to REC.LDAT\n"), std::string::npos) << strOut;
  const auto pcf = LoadClock(dir.Path() / "REC.LDAT");
  EXPECT_EQ(pcf->getNoOfInfoLines(), 200000);
  // The exact size: 200000 samples of 8 bytes are 1600000 bytes after the header, with no padding
  // or trailer.
  EXPECT_EQ(fs::file_size(dir.Path() / "REC.LDAT"), LARGE_HEADER_BYTES + 8u * 200000);
}

TEST(LongRecordTest, AFewSamplesUnderALargeCountStillMakeADat)
{
  CTempDir dir;
  // This name fixes no format, so the content follows what was really recorded, not the 200000
  // samples asked for.
  CHILD_OPTIONS opt = SimOptions({"-n200K", "-c", "REC.BIN"}, dir.Path(), CHILD_INPUT::PIPE);
  opt.strWaiting = "q";  // stops at once
  CChildProcess rec(opt);
  ASSERT_EQ(rec.Wait(), 0) << rec.Err();
  const std::string strBytes = testsupport::ReadWholeFile(dir.Path() / "REC.BIN");
  // Fatal, since the index below must not run past a shorter string.
  ASSERT_GE(strBytes.size(), 8u);
  EXPECT_EQ(strBytes[0], 1) << "a .DAT's format word";
}

TEST(LongRecordTest, ADatNameForALargeCountIsRefusedBeforeRecording)
{
  CTempDir dir;
  CChildProcess rec(FastClock({"-n7000", "-c", "REC.DAT"}, dir.Path()));
  EXPECT_EQ(rec.Wait(), 2);
  EXPECT_EQ(rec.Err(), "Cannot write REC.DAT: -n above 6000 may record more than a .DAT holds: name it .LDAT\n");
  // Not even an empty file may be left: the refusal has to come before the output is created.
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST(LongRecordTest, AStreamKilledWhileRecordingStillLoads)
{
  CTempDir dir;
  // The count must be far out of reach when the kill comes: 100M samples would take 800 MB, the
  // wait below ends at about 2.4 MB.
  CChildProcess rec(FastClock({"-n100M", "-c", "REC"}, dir.Path()));
  // The sign: the file has grown past 300 000 samples.
  const fs::path pathFile = dir.Path() / "REC.LDAT";
  const auto tEnd = std::chrono::steady_clock::now() + testsupport::SIGN_TIMEOUT;
  std::error_code ec;
  const auto Size = [&] {
    // The error_code form does not throw while the file is yet to be created. Its error value is
    // the largest number, which would end the wait at once, hence the 0.
    const std::uintmax_t nSize = fs::file_size(pathFile, ec);
    return ec ? 0 : nSize;
  };
  while (std::chrono::steady_clock::now() < tEnd && Size() < LARGE_HEADER_BYTES + 8u * 300000)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // SIGKILL cannot be caught, so the program gets no chance to complete or close the file.
  rec.Signal(SIGKILL);
  // Reaps the child first, so that the file no longer grows while it is loaded.
  rec.Wait();
  const auto pcf = LoadClock(pathFile);
  // A lower bound, because the stream runs on between the last look at the size and the kill.
  EXPECT_GE(pcf->getNoOfInfoLines(), 300000);
  EXPECT_EQ(pcf->getNoOfLines(), 1);
}

TEST(LongRecordTest, TheFileSizeLimitCutsTheStreamAndWhatReachedTheFileLoads)
{
  CTempDir dir;
  CHILD_OPTIONS opt = FastClock({"-n1M", "-c", "REC"}, dir.Path());
  // Room for 50000 whole samples and 3 bytes of the next: the cut falls inside a sample, and that
  // fragment must be neither counted nor loaded.
  opt.nFileLimit = LARGE_HEADER_BYTES + 8 * 50000 + 3;
  CChildProcess rec(opt);
  EXPECT_EQ(rec.Wait(), 2);
  EXPECT_EQ(rec.Err(), "Cannot write REC.LDAT: File too large; 50000 of the samples reached it\n");
  // The summary still appears on standard output although the run fails, and gives the count that
  // reached the file.
  EXPECT_NE(rec.Out().find("; 50000 samples written to REC.LDAT\n"), std::string::npos) << rec.Out();
  const auto pcf = LoadClock(dir.Path() / "REC.LDAT");
  EXPECT_EQ(pcf->getNoOfInfoLines(), 50000);
}

// A triggered recording goes to a large capture file, which keeps the
// trigger's mark, unless the name asks for a .DAT, which cannot.
TEST(LongRecordTest, ATriggerStartsTheRecordingAndTheSummarySaysWhere)
{
  const struct {
    const char* pszName;  // as given to -c
    const char* pszFile;  // as written
    const char* pszTold;  // how the summary ends
    std::int64_t nMark;   // the trigger's sample as the file keeps it
  } aCases[] = {
      {"REC", "REC.LDAT", "; trigger at sample 24; 1000 samples written to REC.LDAT\n", 24},
      {"REC.LDAT", "REC.LDAT", "; trigger at sample 24; 1000 samples written to REC.LDAT\n", 24},
      {"REC.DAT", "REC.DAT",
       "; trigger at sample 24 (not kept: a .DAT has no place for it; .LDAT keeps it); 1000 samples written to REC.DAT\n",
       -1},
  };
  for (const auto& c : aCases) {
    CTempDir dir;
    CHILD_OPTIONS opt =
        SimOptions({"-n1000", "-r25", "-d3=BIT3", "-tBIT3=r,4=1", "-c", c.pszName}, dir.Path(), CHILD_INPUT::PIPE);
    opt.aEnv.push_back("SIGTRACE_SIM_SIGNALS=counter:150");
    CChildProcess rec(opt);
    ASSERT_EQ(rec.Wait(), 0) << rec.Err();
    // Line 3 rises with line 4 high first at count 24 (11000): all 24 samples
    // before it are kept, fewer than the 250 of -r25.
    const std::string strOut = rec.Out();
    EXPECT_EQ(strOut.substr(strOut.size() - std::min(strOut.size(), std::strlen(c.pszTold))), c.pszTold) << c.pszName;
    auto pcf = std::make_unique<CCaptureFile>();
    ASSERT_TRUE(pcf->load((dir.Path() / c.pszFile).c_str())) << c.pszName;
    EXPECT_EQ(pcf->getNoOfInfoLines(), 1000);
    EXPECT_EQ(CCaptureFile::getLines(pcf->getSample(24)) & 0xFF, 24);
    EXPECT_EQ(pcf->getTriggerSample(), c.nMark) << c.pszName;
  }
}

// -l: the stop sample lies exactly the duration after the first sample.
TEST(LongRecordTest, ADurationEndsExactlyThatLongAfterTheFirstSample)
{
  CTempDir dir;
  CHILD_OPTIONS opt = SimOptions({"-l50ms", "-c", "REC"}, dir.Path(), CHILD_INPUT::PIPE);
  opt.aEnv.push_back("SIGTRACE_SIM_SIGNALS=clock:1504");  // 5000 samples in 50 ms, fewer than a .DAT holds
  CChildProcess rec(opt);
  ASSERT_EQ(rec.Wait(), 0) << rec.Err();
  EXPECT_NE(rec.Out().find(" samples in 50ms; "), std::string::npos) << rec.Out();
  auto pcf = std::make_unique<CCaptureFile>();
  ASSERT_TRUE(pcf->load((dir.Path() / "REC.DAT").c_str()));
  EXPECT_EQ((pcf->getLastTime() - pcf->getFirstTime()).AsNative(), 150400000u / 20);
}

// A trigger that never held: the recording still keeps what it saw before,
// and the summary and the exit code say that the trigger was not reached.
TEST(LongRecordTest, ATriggerThatNeverHoldsIsToldAndEndsWithItsOwnCode)
{
  CTempDir dir;
  CHILD_OPTIONS opt = SimOptions({"-n1000", "-t7=r,15=1", "-c", "REC.DAT"}, dir.Path(), CHILD_INPUT::PIPE);
  opt.aEnv.push_back("SIGTRACE_SIM_SIGNALS=counter:150");  // line 15 stays low
  opt.strWaiting = "q";
  CChildProcess rec(opt);
  EXPECT_EQ(rec.Wait(), 6) << rec.Err();
  EXPECT_NE(rec.Out().find("; trigger 7=r,15=1 not reached; "), std::string::npos) << rec.Out();
  EXPECT_TRUE(fs::exists(dir.Path() / "REC.DAT"));  // as named; no mark to keep
}

}  // namespace
