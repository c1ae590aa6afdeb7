// A load off the window's thread: the start file and File, Open wait for it
// with its progress on the first message line; Esc stops it, other keys
// typed meanwhile are kept; a failed or stopped load keeps what was shown.
#include <atomic>
#include <chrono>
#include <thread>

#include "graph/loadjob.h"
#include "graph_test_util.h"
#include "platform/console.h"
#include "platform/pc.h"

using namespace graphtest;

namespace {

constexpr const char* SHOWN = "Loading SLOW.DAT... 42%  (Esc stops)";

// On the loader's thread: until the window shows the progress (read off the
// screen while the window's thread may draw: the test's sign, at worst read
// once more), at most 20 s.
bool AwaitProgressShown()
{
  const auto tpEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < tpEnd) {
    if (MessageLine1() == SHOWN) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

std::atomic<bool> s_bShown{false};  // the loaders saw their progress on the screen

// Tells 42%, types 'x' and Esc once that is shown, and ends when asked to stop.
bool StoppedLoader(CCaptureFile& cf, const std::string&, std::string& strReason)
{
  LoadProgressAt(cf.m_pLoadProgress, 42, 100);
  s_bShown = AwaitProgressShown();
  KeyboardPutCode('x');
  KeyboardPutCode(KEY_ESC);
  const auto tpEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (LoadProgressAt(cf.m_pLoadProgress, 42, 100) && std::chrono::steady_clock::now() < tpEnd)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  strReason = LOAD_STOPPED;
  return false;
}

// Tells 42%, then loads the standard capture once that is shown.
bool SlowLoader(CCaptureFile& cf, const std::string&, std::string& strReason)
{
  LoadProgressAt(cf.m_pLoadProgress, 42, 100);
  s_bShown = AwaitProgressShown();
  return cf.load("STANDARD.DAT", &strReason);
}

}  // namespace

using LoadJobTest = GraphTest;

TEST_F(LoadJobTest, EscStopsALoadShownInProgressAndTheOtherKeysAreKept)
{
  AttachStandard();
  CCaptureFile* pShown = Graph().GetCapture();
  const std::string strName = pShown->getLineName(0);
  const std::vector<int> anTraces = TraceArea();
  s_bShown = false;
  {
    CLoadJob job("SLOW.DAT", StoppedLoader);
    EXPECT_FALSE(Graph().OpenLoaded(job));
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

TEST_F(LoadJobTest, ALoadShownInProgressEndsWithTheCaptureAndAClearedLine)
{
  std::unique_ptr<CCaptureFile> pcf(NewStandardCapture());
  ASSERT_TRUE(pcf->save("STANDARD.DAT"));
  s_bShown = false;
  {
    CLoadJob job("SLOW.DAT", SlowLoader);
    EXPECT_TRUE(Graph().OpenLoaded(job));
  }
  EXPECT_TRUE(s_bShown);
  ASSERT_NE(Graph().GetCapture(), nullptr);
  EXPECT_EQ(Graph().GetCapture()->getNoOfLines(), 2);
  EXPECT_EQ(MessageLine1(), "");
  EXPECT_EQ(getpixel(124, (BAND0_HIGH + BAND0_LOW) / 2), YELLOW);
}

TEST(LoadingText, NamesTheFileItsShareAndEsc)
{
  EXPECT_EQ(LoadingText("big.vcd", -1), "Loading big.vcd...  (Esc stops)");
  EXPECT_EQ(LoadingText("big.vcd", 7), "Loading big.vcd... 7%  (Esc stops)");
  EXPECT_EQ(LoadingText("caf\xC3\xA9.vcd", 100), "Loading caf\x82.vcd... 100%  (Esc stops)") << "in the screen's code page";
  EXPECT_EQ(LoadingText(std::string(100, 'a'), 5).size(), RULER_TEXT_SIZE - 1);
}
