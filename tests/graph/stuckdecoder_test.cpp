// A band whose decoder of libsigrokdecode's never comes back from a chunk
// (can at a bit rate far above the samples' rate, or morse at a time unit far
// below a sample, waits for no samples, for ever): Esc stops it, and so does the limit on making no progress, each
// band keeping what was decoded until then and saying why it ended. A band
// whose decoder raises an exception says which and what.
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/console.h"

#include "decode/foreign.h"
#include "decode/foreign_module.h"
#include "graph_test_util.h"
#include "tests/decode/waves.h"

using namespace graphtest;

namespace {

CDecoderRequest CanStuck()
{
  CDecoderRequest request;
  std::string strError;
  EXPECT_TRUE(request.Parse("can:can_rx=RX:nominal_bitrate=1000000000", strError)) << strError;
  return request;
}

// RX idle (high) for 10 s at 1 MHz, a sample a tick: can waits for it to go
// low through eight chunks, then loops for ever in the ninth (83% sent).
CCaptureFile* NewIdleThenLowCapture()
{
  dectest::CWaves waves(1000000, 0x0001);
  waves.Set(10000000, 0, false);
  waves.Set(10000002, 0, true);
  return dectest::CaptureOf(waves.Changes(10000010), {"RX"}).release();
}

class StuckDecoderTest : public GraphTest {
 protected:
  void SetUp() override
  {
    // First: a skip still runs TearDown, which returns from the test's folder.
    GraphTest::SetUp();
    m_u32Limit = ForeignNoProgressLimit();
    if (!std::filesystem::exists(std::filesystem::path(SIGTRACE_BINARY_DIR) / FOREIGN_MODULE_FILE))
      GTEST_SKIP() << FOREIGN_MODULE_FILE " was not built";
  }
  void TearDown() override
  {
    SetForeignNoProgressLimit(m_u32Limit);
    GraphTest::TearDown();
  }

  // Carries out the window's commands until no band decodes; false if one still does after 30 s.
  bool FinishDecoding()
  {
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (Graph().m_bandCommands.GetBands().GetDecodingCount() > 0 && std::chrono::steady_clock::now() < tEnd)
      Graph().Execute(Graph().NextCommand());
    return Graph().m_bandCommands.GetBands().GetDecodingCount() == 0;
  }

  std::uint32_t m_u32Limit = FOREIGN_NO_PROGRESS_MS;  // restored for the tests after
};

TEST_F(StuckDecoderTest, EscStopsItInsideItsChunk)
{
  SetForeignNoProgressLimit(0);  // only Esc can end it
  Graph().Attach(NewIdleThenLowCapture());
  Graph().Redraw();
  Graph().m_bandCommands.StartDecoders({CanStuck()});
  ASSERT_EQ(Graph().m_bandCommands.GetBands().GetDecodingCount(), 1);
  // Eight chunks sent: the one it never comes back from is being sent, or
  // is next (and then sent all the same, Esc or not).
  const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (Graph().m_bandCommands.GetBands().DecodingPercent(0) < 80 && std::chrono::steady_clock::now() < tEnd)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GE(Graph().m_bandCommands.GetBands().DecodingPercent(0), 80);
  KeyboardPutCode(KEY_ESC);
  Graph().Execute(Graph().NextCommand());
  ASSERT_TRUE(FinishDecoding()) << "Esc did not reach the decoder";
  // Its annotations until then, if it found any by the time Esc came.
  if (Graph().m_bandCommands.GetBands().GetDecodedCount() == 0) {
    EXPECT_EQ(MessageLine1(), "can: stopped");
  } else {
    const std::size_t nAnnotations = static_cast<std::size_t>(Graph().m_bandCommands.GetBands().GetCount(0));
    EXPECT_EQ(MessageLine1(), "can: stopped; the " + std::to_string(nAnnotations) + " annotations decoded until then");
  }
}

// Esc before the decoder finds anything: no band, and the message names it.
TEST_F(StuckDecoderTest, EscBeforeAnythingIsFoundNamesTheDecoder)
{
  SetForeignNoProgressLimit(0);
  Graph().Attach(NewIdleThenLowCapture());
  Graph().Redraw();
  CDecoderRequest request;
  std::string strError;
  ASSERT_TRUE(request.Parse("morse:data=RX:timeunit=0.000000001", strError)) << strError;
  Graph().m_bandCommands.StartDecoders({request});
  KeyboardPutCode(KEY_ESC);
  Graph().Execute(Graph().NextCommand());
  ASSERT_TRUE(FinishDecoding()) << "Esc did not reach the decoder";
  EXPECT_EQ(Graph().m_bandCommands.GetBands().GetDecodedCount(), 0);
  EXPECT_EQ(MessageLine1(), "morse: stopped");
}

// A decoder whose Python code raises on the first edges: no band, and the
// message names the decoder and gives the exception's own line. The edges a
// millisecond apart are sent at about 1 kHz, where ir_rc6's half bit is 0 samples.
struct RAISING_BAND {
  const char* pszName;
  const char* pszDecoder;
  const char* pszResult;
};

void PrintTo(const RAISING_BAND& c, std::ostream* pos) { *pos << c.pszName; }

class RaisingBandTest : public StuckDecoderTest, public ::testing::WithParamInterface<RAISING_BAND> {};

TEST_P(RaisingBandTest, TheMessageGivesTheException)
{
  dectest::CWaves waves(1000000, 0x0001);
  for (std::uint64_t w64 = 1000; w64 < 20000; w64 += 1000) waves.Set(w64, 0, (w64 / 1000) % 2 == 0);
  Graph().Attach(dectest::CaptureOf(waves.Changes(30000), {"RX"}).release());
  Graph().Redraw();
  CDecoderRequest request;
  std::string strError;
  ASSERT_TRUE(request.Parse(GetParam().pszDecoder, strError)) << strError;
  Graph().m_bandCommands.StartDecoders({request});
  ASSERT_TRUE(FinishDecoding());
  EXPECT_EQ(Graph().m_bandCommands.GetBands().GetDecodedCount(), 0);
  std::string strShown = MessageLine1() + " " + MessageLine2();
  strShown.erase(strShown.find_last_not_of(' ') + 1);
  EXPECT_EQ(strShown, GetParam().pszResult);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RaisingBandTest,
    ::testing::Values(RAISING_BAND{"morse", "morse:data=RX:timeunit=0",
                                   "decoder morse: libsigrokdecode stopped: morse: ZeroDivisionError: float division by zero"},
                      RAISING_BAND{"ir_rc6", "ir_rc6:ir=RX",
                                   "decoder ir_rc6: libsigrokdecode stopped: ir_rc6: ZeroDivisionError: division by zero"}),
    [](const ::testing::TestParamInfo<RAISING_BAND>& info) { return std::string(info.param.pszName); });

// A decoder that waits for no samples once the line goes low (can) or rises
// (morse), and what the band or the message line says when the limit stops it.
struct STUCK_BAND {
  const char* pszName;
  const char* pszDecoder;
  const char* pszResult;  // the message; %N: the count of annotations kept, and a band is there
};

void PrintTo(const STUCK_BAND& c, std::ostream* pos) { *pos << c.pszName; }

class StuckBandTest : public StuckDecoderTest, public ::testing::WithParamInterface<STUCK_BAND> {};

TEST_P(StuckBandTest, NoProgressForTheLimitStopsItAndSaysSo)
{
  SetForeignNoProgressLimit(200);
  Graph().Attach(NewIdleThenLowCapture());
  Graph().Redraw();
  CDecoderRequest request;
  std::string strError;
  ASSERT_TRUE(request.Parse(GetParam().pszDecoder, strError)) << strError;
  Graph().m_bandCommands.StartDecoders({request});
  ASSERT_TRUE(FinishDecoding()) << "the limit did not stop the decoder";
  std::string strResult = GetParam().pszResult;
  const std::size_t nCount = strResult.find("%N");
  if (nCount == std::string::npos) {
    EXPECT_EQ(Graph().m_bandCommands.GetBands().GetDecodedCount(), 0);
  } else {
    ASSERT_EQ(Graph().m_bandCommands.GetBands().GetDecodedCount(), 1) << MessageLine1();
    EXPECT_GT(Graph().m_bandCommands.GetBands().GetCount(0), 0u);
    strResult.replace(nCount, 2, std::to_string(Graph().m_bandCommands.GetBands().GetCount(0)));
  }
  // Longer than its line, it wraps onto the second.
  std::string strShown = MessageLine1() + " " + MessageLine2();
  strShown.erase(strShown.find_last_not_of(' ') + 1);
  EXPECT_EQ(strShown, strResult);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StuckBandTest,
    ::testing::Values(STUCK_BAND{"can", "can:can_rx=RX:nominal_bitrate=1000000000",
                                 "decoder can made no progress in 0.2 s: stopped; the %N annotations decoded until then"},
                      // It finds nothing before: no band.
                      STUCK_BAND{"morse", "morse:data=RX:timeunit=0.000000001", "decoder morse made no progress in 0.2 s: stopped"}),
    [](const ::testing::TestParamInfo<STUCK_BAND>& info) { return std::string(info.param.pszName); });

}  // namespace
