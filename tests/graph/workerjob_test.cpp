// A load off the window's thread: the start file and File, Open wait for it
// with its progress on the first message line; Esc stops it, other keys
// typed meanwhile are kept; a failed or stopped load keeps what was shown.
// File, Save and File, Export do the same with their writes, and any other
// work on a worker (a decoder's run) the same way.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "capture/export.h"
#include "capture/workerjob.h"
#include "graph_test_util.h"
#include "platform/console.h"
#include "platform/pc.h"

using namespace graphtest;

namespace {

constexpr const char* SHOWN = "Loading SLOW.DAT... 42%  (Esc stops)";
const char* s_pszShown = SHOWN;  // what the loader or writer waits to see

// On the loader's thread: until the window shows the progress (read off the
// screen while the window's thread may draw: the test's sign, at worst read
// once more), at most 20 s.
bool AwaitProgressShown()
{
  const auto tpEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < tpEnd) {
    if (MessageLine1() == s_pszShown) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// On the loader's thread: until the window asks the job to stop, at most
// 20 s; false when it never did.
bool AwaitStop(CCaptureFile& cf)
{
  const auto tpEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (LoadProgressAt(cf.m_pLoadProgress, 42, 100)) {
    if (std::chrono::steady_clock::now() >= tpEnd) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

std::atomic<bool> s_bShown{false};  // the loaders saw their progress on the screen

// Tells 42%, types 'x' and Esc once that is shown, and ends when asked to stop.
bool StoppedLoader(CCaptureFile& cf, const std::string&, std::string& strReason)
{
  LoadProgressAt(cf.m_pLoadProgress, 42, 100);
  s_bShown = AwaitProgressShown();
  KeyboardPutCode('x');
  KeyboardPutCode(KEY_ESC);
  strReason = AwaitStop(cf) ? LOAD_STOPPED : "never stopped";
  return false;
}

// Tells 42%, then loads the standard capture once that is shown.
bool SlowLoader(CCaptureFile& cf, const std::string&, std::string& strReason)
{
  LoadProgressAt(cf.m_pLoadProgress, 42, 100);
  s_bShown = AwaitProgressShown();
  return cf.load("STANDARD.DAT", &strReason);
}

// Tells 42%, then writes as File, Save or Export would once that is shown.
bool SlowWriter(CCaptureFile& cf, const std::string& strName, std::string& strReason)
{
  LoadProgressAt(cf.m_pLoadProgress, 42, 100);
  s_bShown = AwaitProgressShown();
  const bool bAscii = strName.size() > 4 && strName.compare(strName.size() - 4, 4, ".ASC") == 0;
  return bAscii ? cf.exportAscii(strName.c_str(), &strReason) : cf.save(strName.c_str(), &strReason);
}

// Tells 42%, types Esc once that is shown, and ends when asked to stop.
bool StoppedWriter(CCaptureFile& cf, const std::string&, std::string& strReason)
{
  LoadProgressAt(cf.m_pLoadProgress, 42, 100);
  s_bShown = AwaitProgressShown();
  KeyboardPutCode(KEY_ESC);
  strReason = AwaitStop(cf) ? WRITE_STOPPED : "never stopped";
  return false;
}

// The writer of the window's writes while it lives.
class CTestWriter {
 public:
  explicit CTestWriter(CWorkerJob::PFN_LOADER pfnWriter) { CWorkerJob::SetTestWriter(pfnWriter); }
  ~CTestWriter()
  {
    CWorkerJob::SetTestWriter(nullptr);
    s_pszShown = SHOWN;
  }
  CTestWriter(const CTestWriter&) = delete;
  CTestWriter& operator=(const CTestWriter&) = delete;
};

}  // namespace

using WorkerJobTest = GraphTest;

// File, Save and File, Export write on a worker: a long write shows its
// progress as a load does and clears it when done; Esc stops it with the
// command's failure, the capture shown staying.
TEST_F(WorkerJobTest, ASaveOrExportShownInProgressEndsWithTheFileOrStopsAtEsc)
{
  struct CASE {
    bool bSave;
    const char* pszName;
    const char* pszShown;
    const char* pszStopped;
  };
  const CASE aCases[] = {
      {true, "SLOW.DAT", "Saving SLOW.DAT... 42%  (Esc stops)", "Cannot write SLOW.DAT: writing stopped"},
      {false, "SLOW.ASC", "Exporting SLOW.ASC... 42%  (Esc stops)", "Cannot export SLOW.ASC: writing stopped"},
  };
  AttachStandard();
  CCaptureFile* pShown = Graph().GetCapture();
  for (const CASE& c : aCases) {
    SCOPED_TRACE(c.pszName);
    s_pszShown = c.pszShown;
    {
      const CTestWriter writer(SlowWriter);
      s_bShown = false;
      c.bSave ? Graph().SaveFile(c.pszName) : Graph().ExportFile(c.pszName);
      EXPECT_TRUE(s_bShown) << "the progress was shown";
    }
    EXPECT_EQ(Graph().GetFailure(), "");
    EXPECT_EQ(MessageLine1(), c.bSave ? "Saved SLOW.DAT (" + std::to_string(pShown->getNoOfInfoLines()) + " samples)"
                                      : std::string("Exported SLOW.ASC"))
        << "the progress gives way to what was done";
    std::string strWritten;
    if (c.bSave) {
      CCaptureFile cf;
      EXPECT_TRUE(cf.load(c.pszName));
      EXPECT_EQ(cf.getNoOfInfoLines(), pShown->getNoOfInfoLines());
    } else {
      std::string strTable;
      CTableExport(*pShown).WriteText(strTable);
      std::ifstream is(c.pszName, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(is), {}), strTable);
    }
    s_pszShown = c.pszShown;
    {
      const CTestWriter writer(StoppedWriter);
      s_bShown = false;
      c.bSave ? Graph().SaveFile(c.pszName) : Graph().ExportFile(c.pszName);
      EXPECT_TRUE(s_bShown);
    }
    EXPECT_EQ(Graph().GetFailure(), c.pszStopped);
    EXPECT_EQ(MessageLine1(), c.pszStopped);
    EXPECT_EQ(Graph().GetCapture(), pShown);
    EXPECT_FALSE(KeyboardHit()) << "Esc was taken";
  }
}

TEST_F(WorkerJobTest, EscStopsALoadShownInProgressAndTheOtherKeysAreKept)
{
  AttachStandard();
  CCaptureFile* pShown = Graph().GetCapture();
  const std::string strName = pShown->getLineName(0);
  const std::vector<int> anTraces = TraceArea();
  s_bShown = false;
  {
    CWorkerJob job("SLOW.DAT", DUMP_SELECTION(), StoppedLoader);
    EXPECT_FALSE(Graph().m_jobs.OpenLoaded(job));
  }
  EXPECT_TRUE(s_bShown) << "the progress was shown";
  EXPECT_EQ(MessageLine1(), "Cannot open SLOW.DAT: loading stopped");
  EXPECT_EQ(Graph().GetFailure(), "Cannot open SLOW.DAT: loading stopped");
  EXPECT_EQ(Graph().GetCapture(), pShown) << "the shown capture stays";
  EXPECT_EQ(TraceArea(), anTraces);
  ASSERT_TRUE(KeyboardHit());
  EXPECT_EQ(GetKey(), 'x') << "a key typed while it loaded is kept for later";
  EXPECT_FALSE(KeyboardHit());
}

TEST_F(WorkerJobTest, ALoadShownInProgressEndsWithTheCaptureAndAClearedLine)
{
  std::unique_ptr<CCaptureFile> pcf(NewStandardCapture());
  ASSERT_TRUE(pcf->save("STANDARD.DAT"));
  s_bShown = false;
  {
    CWorkerJob job("SLOW.DAT", DUMP_SELECTION(), SlowLoader);
    EXPECT_TRUE(Graph().m_jobs.OpenLoaded(job));
  }
  EXPECT_TRUE(s_bShown);
  ASSERT_NE(Graph().GetCapture(), nullptr);
  EXPECT_EQ(Graph().GetCapture()->getNoOfLines(), 2);
  EXPECT_EQ(MessageLine1(), "");
  EXPECT_EQ(getpixel(124, (BAND0_HIGH + BAND0_LOW) / 2), YELLOW);
}

// -p under cron, CI or xargs: standard input at its end is no key, so no Esc
// for a load however long it takes.
TEST_F(WorkerJobTest, AnInputAtItsEndDoesNotStopALoad)
{
  std::unique_ptr<CCaptureFile> pcf(NewStandardCapture());
  ASSERT_TRUE(pcf->save("STANDARD.DAT"));
  const int fdInput = dup(STDIN_FILENO);
  const int fdNull = open("/dev/null", O_RDONLY);
  ASSERT_GE(fdNull, 0);
  ASSERT_EQ(dup2(fdNull, STDIN_FILENO), STDIN_FILENO);
  close(fdNull);
  s_bShown = false;
  bool bLoaded;
  {
    CWorkerJob job("SLOW.DAT", DUMP_SELECTION(), SlowLoader);
    bLoaded = Graph().m_jobs.OpenLoaded(job);
  }
  dup2(fdInput, STDIN_FILENO);
  close(fdInput);
  EXPECT_TRUE(s_bShown) << "the load ran past the moment its progress is shown";
  EXPECT_TRUE(bLoaded) << Graph().GetFailure();
  EXPECT_FALSE(KeyboardHit());
}

TEST(JobText, NamesTheFileItsShareAndEsc)
{
  EXPECT_EQ(JobText("Loading", "big.vcd", -1), "Loading big.vcd...  (Esc stops)");
  EXPECT_EQ(JobText("Loading", "big.vcd", 7), "Loading big.vcd... 7%  (Esc stops)");
  EXPECT_EQ(JobText("Loading", "caf\xC3\xA9.vcd", 100), "Loading caf\x82.vcd... 100%  (Esc stops)") << "in the screen's code page";
  EXPECT_EQ(JobText("Loading", std::string(100, 'a'), 5).size(), RULER_TEXT_SIZE - 1);
  EXPECT_EQ(JobText("Saving", "big.LDAT", 42), "Saving big.LDAT... 42%  (Esc stops)");
  EXPECT_EQ(JobText("Exporting", "big.VCD", -1), "Exporting big.VCD...  (Esc stops)");
}

// Work of any kind (a decoder's run) tells its progress in per mille and
// stops when asked; its reason comes back with it.
TEST(WorkerJob, AnyWorkTellsItsPerMilleAndStopsWhenAsked)
{
  std::atomic<bool> bTold{false};
  CWorkerJob job("Decoding", "uart", [&bTold](CLoadProgress& lpProgress, std::string& strReason) {
    lpProgress.PerMille().store(425);
    bTold = true;
    const auto tpEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!lpProgress.IsStopped() && std::chrono::steady_clock::now() < tpEnd)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    strReason = lpProgress.IsStopped() ? "decoding stopped" : "never stopped";
    return false;
  });
  while (!bTold) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_EQ(job.Percent(), 42);
  EXPECT_FALSE(job.IsDone());
  job.Stop();
  while (!job.WaitFor(20)) {
  }
  EXPECT_FALSE(job.Succeeded());
  EXPECT_EQ(job.Reason(), "decoding stopped");
  EXPECT_EQ(std::string(job.Doing()), "Decoding");
  EXPECT_EQ(job.TakeCapture(), nullptr) << "no load, no capture";
}
