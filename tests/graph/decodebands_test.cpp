// The decoder bands: added by View, Decode (Alt+D) below the lines, boxes in
// their colours with their texts, the ruler's readout naming the frame under
// it, Tab on a band stepping from frame to frame, gone with the capture.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "platform/console.h"

#include "decode/foreign_module.h"
#include "graph_test_util.h"
#include "tests/decode/waves.h"
#include "tests/support/temp_files.h"

using namespace graphtest;

namespace {

constexpr std::uint64_t BIT = 100;  // ticks of one UART bit: 10 000 baud at 1 MHz

// The request of a decoder option string that must parse.
CDecoderRequest Parsed(const char* pszText)
{
  CDecoderRequest request;
  std::string strError;
  EXPECT_TRUE(request.Parse(pszText, strError)) << strError;
  return request;
}

// D0 a UART line sending 'A' and 'B' and a frame whose stop bit is low; D1
// changes once, so that there are two bands of lines.
CCaptureFile* NewUartCapture()
{
  std::vector<RAW_SAMPLE> a;
  WORD wLines = 0x0001;
  std::uint64_t t = BASE;
  a.push_back({static_cast<WORD>(wLines ^ 0x8000), t});
  const auto level = [&](std::uint64_t tAt, bool bHigh) {
    const WORD wNew = static_cast<WORD>(bHigh ? (wLines | 1) : (wLines & ~1));
    if (wNew == wLines) return;
    wLines = wNew;
    a.push_back({static_cast<WORD>(wLines ^ 0x8000), tAt});
  };
  std::uint64_t tFrame = BASE + 10000;
  for (const int nValue : {0x41, 0x42, 0x43}) {
    level(tFrame, false);
    for (int b = 0; b < 8; ++b) level(tFrame + (b + 1) * BIT, ((nValue >> b) & 1) != 0);
    level(tFrame + 9 * BIT, nValue != 0x43);
    level(tFrame + 10 * BIT, true);
    tFrame += 20000;
  }
  wLines |= 2;
  a.push_back({static_cast<WORD>(wLines ^ 0x8000), BASE + 60000});
  a.push_back({static_cast<WORD>(wLines ^ 0x8000), BASE + 80000});
  return NewCapture(a, ONE_MHZ);
}

// D0 a UART line sending nFrames of 'U' (each of its bits changes the line).
CCaptureFile* NewLongUartCapture(int nFrames)
{
  std::vector<RAW_SAMPLE> a;
  std::uint64_t t = BASE;
  a.push_back({0x8001, t});
  for (int n = 0; n < nFrames; ++n) {
    t += 2 * BIT;
    for (int b = 0; b < 10; ++b) {
      const bool bHigh = b == 9 || (b > 0 && ((0x55 >> (b - 1)) & 1) != 0);
      a.push_back({static_cast<WORD>(0x8000 | (bHigh ? 1 : 0)), t});
      t += BIT;
    }
  }
  a.push_back({0x8001, t + 2 * BIT});
  return NewCapture(a, ONE_MHZ);
}

// D0 a UART line sending 0xF0 back to back: the rate found from it (2000
// baud) is no standard one.
CCaptureFile* NewGuessedRateCapture()
{
  std::vector<RAW_SAMPLE> a;
  std::uint64_t t = BASE;
  a.push_back({0x8001, t});
  for (int n = 0; n < 20; ++n) {
    t += BIT;
    a.push_back({0x8000, t});
    a.push_back({0x8001, t + 5 * BIT});
    t += 9 * BIT;
  }
  a.push_back({0x8001, t + 2 * BIT});
  return NewCapture(a, ONE_MHZ);
}

int CountInRows(int yTop, int yBottom, int nColour)
{
  int n = 0;
  for (int y = yTop; y <= yBottom; ++y)
    for (const int nPixel : Pixels(0, y, MAX_X, y)) n += nPixel == nColour;
  return n;
}

using DecodeBandsTest = GraphTest;

TEST_F(DecodeBandsTest, AltDAddsABandBelowTheLinesWithFramesAndErrors)
{
  Graph().Attach(NewUartCapture());
  Graph().Redraw();
  const short nMarginBefore = Graph().Geometry().nBottomMargin;
  Run(Keys({{KEY_ALT_D}, Typed("uart:rx=D0:baudrate=10000"), {KEY_ENTER}}));
  // With no key waiting, the command loop waits for the worker's end.
  Graph().Execute(Graph().NextCommand());
  ASSERT_EQ(Graph().m_bandCommands.GetBands().GetDecodedCount(), 1) << MessageLine1();
  EXPECT_EQ(Graph().Geometry().nBottomMargin, nMarginBefore + DECODER_BAND_HEIGHT);
  EXPECT_EQ(MessageLine1(), "uart: 9 annotations");
  const int yBand = MAX_Y - Graph().Geometry().nBottomMargin;
  EXPECT_GT(CountInRows(yBand, yBand + DECODER_BAND_HEIGHT - 1, LIGHTCYAN), 0);
  EXPECT_GT(CountInRows(yBand, yBand + DECODER_BAND_HEIGHT - 1, LIGHTRED), 0) << "the framing error";
  // Labelled with its decoder and its line; the names column widens for it.
  EXPECT_EQ(ReadText(2, yBand + (DECODER_BAND_HEIGHT - 14) / 2, 8), "uart D0");
  EXPECT_EQ(Graph().Geometry().nNamesWidth, 8 * 8);
  // A line renamed: the label follows.
  Run(Keys({{KEY_ALT_1, KEY_BACKSPACE, KEY_BACKSPACE}, Typed("RX"), {KEY_ENTER}}));
  EXPECT_EQ(ReadText(2, yBand + (DECODER_BAND_HEIGHT - 14) / 2, 8), "uart RX");
  // Nothing of the band reaches into the lines above it.
  EXPECT_EQ(CountInRows(MENU_HEIGHT + 1, yBand - 1, LIGHTCYAN), 0);
}

// The window answers keys while a band decodes: the band shows its progress
// in its place and gets its frames at the command loop's next wait.
TEST_F(DecodeBandsTest, KeysAreCarriedOutWhileABandDecodesAndItsFramesComeAfter)
{
  constexpr int FRAMES = 30000;
  Graph().Attach(NewLongUartCapture(FRAMES));
  ASSERT_TRUE(Graph().m_moves.ShowSpan(BASE, 100000));
  Graph().Redraw();
  const std::uint64_t u64MinBefore = Graph().Geometry().ttWindowMin.AsNative();
  const short nMarginBefore = Graph().Geometry().nBottomMargin;
  Run(Keys({{KEY_ALT_D}, Typed("uart:rx=D0:baudrate=10000"), {KEY_ENTER}}));
  // A key typed while it decodes comes before the frames, however soon the
  // worker ended.
  KeyboardPutCode(KEY_RIGHT);
  Graph().Execute(Graph().NextCommand());
  EXPECT_EQ(Graph().Geometry().ttWindowMin.AsNative(), u64MinBefore + 10000) << "Right scrolled by a tenth";
  EXPECT_EQ(Graph().m_bandCommands.GetBands().GetDecodedCount(), 0);
  ASSERT_EQ(Graph().m_bandCommands.GetBands().GetDecodingCount(), 1);
  EXPECT_EQ(Graph().Geometry().nBottomMargin, nMarginBefore + DECODER_BAND_HEIGHT) << "the band takes its room at once";
  const int yBand = MAX_Y - Graph().Geometry().nBottomMargin;
  const int yText = yBand + (DECODER_BAND_HEIGHT - 14) / 2;
  EXPECT_EQ(ReadText(Graph().Geometry().nNamesWidth + 2, yText, 16), "Decoding uart...");
  // With no key waiting, the command loop waits for the worker's end.
  Graph().Execute(Graph().NextCommand());
  EXPECT_EQ(Graph().m_bandCommands.GetBands().GetDecodingCount(), 0);
  ASSERT_EQ(Graph().m_bandCommands.GetBands().GetDecodedCount(), 1) << MessageLine1();
  EXPECT_EQ(Graph().m_bandCommands.GetBands().GetCount(0), 3u * FRAMES);
  EXPECT_EQ(Graph().Geometry().nBottomMargin, nMarginBefore + DECODER_BAND_HEIGHT);
  EXPECT_GT(CountInRows(yBand, yBand + DECODER_BAND_HEIGHT - 1, LIGHTCYAN), 0) << "its frames are drawn";
  EXPECT_EQ(ReadText(Graph().Geometry().nNamesWidth + 2, yText, 16).find("Decoding"), std::string::npos);
}

// -P on the start file: the bands take their room at once and fill in while
// the window answers; a -P that cannot start is told on the first line and
// stays there once the others' bands are there.
TEST_F(DecodeBandsTest, StartDecodersFillInTheirBandsAndKeepAFailureTold)
{
  Graph().Attach(NewUartCapture());
  Graph().Redraw();
  const short nMarginBefore = Graph().Geometry().nBottomMargin;
  const std::vector<CDecoderRequest> aRequests{Parsed("uart:rx=TX"), Parsed("uart:rx=0:baudrate=10000")};
  Graph().m_bandCommands.StartDecoders(aRequests);
  EXPECT_EQ(Graph().m_bandCommands.GetBands().GetDecodedCount(), 0) << "nothing waits for the decoding";
  ASSERT_EQ(Graph().m_bandCommands.GetBands().GetDecodingCount(), 1);
  EXPECT_EQ(Graph().Geometry().nBottomMargin, nMarginBefore + DECODER_BAND_HEIGHT);
  const std::string strFailure = MessageLine1();
  EXPECT_EQ(strFailure.rfind("decoder uart: no line TX for rx", 0), 0u) << strFailure;
  Graph().Redraw();
  const int yText = MAX_Y - Graph().Geometry().nBottomMargin + (DECODER_BAND_HEIGHT - 14) / 2;
  EXPECT_EQ(ReadText(Graph().Geometry().nNamesWidth + 2, yText, 16), "Decoding uart...");
  // The command loop takes the band when it is done.
  Graph().Execute(Graph().NextCommand());
  ASSERT_EQ(Graph().m_bandCommands.GetBands().GetDecodedCount(), 1);
  EXPECT_EQ(Graph().m_bandCommands.GetBands().GetCount(0), 9u);
  EXPECT_EQ(MessageLine1(), strFailure) << "the failure is still told";
  EXPECT_EQ(MessageLine2(), "uart: " + std::to_string(Graph().m_bandCommands.GetBands().GetCount(0)) + " annotations");
  // Without a capture (a start file that could not be shown) nothing starts.
  Graph().Attach(nullptr);
  Graph().m_bandCommands.StartDecoders(aRequests);
  EXPECT_EQ(Graph().m_bandCommands.GetBands().GetDecodingCount(), 0);
}

TEST_F(DecodeBandsTest, RulerNamesTheFrameAndTabStepsFromFrameToFrame)
{
  Graph().Attach(NewUartCapture());
  Graph().Redraw();
  ASSERT_TRUE(Graph().m_bandCommands.AddDecoder(Parsed("uart:rx=0:baudrate=10000")));
  Graph().Redraw();
  // Down twice: past the two lines' bands onto the decoder band.
  Run({KEY_F8, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_TAB});
  const short xFirst = Graph().Geometry().pRuler->GetX();
  EXPECT_EQ(xFirst, Graph().TimeToColumn(WORD48::FromNative(BASE + 10000 + BIT)));
  EXPECT_NE(MessageLine1().find(" uart: 41 A"), std::string::npos) << MessageLine1();
  Run({KEY_TAB});
  EXPECT_EQ(Graph().Geometry().pRuler->GetX(), Graph().TimeToColumn(WORD48::FromNative(BASE + 30000 + BIT)));
  EXPECT_NE(MessageLine1().find(" uart: 42 B"), std::string::npos) << MessageLine1();
  Run({KEY_SHIFT_TAB});
  EXPECT_EQ(Graph().Geometry().pRuler->GetX(), xFirst);
}

// A band whose file fails under it is drawn from its summary and says so on
// the message line, once.
TEST_F(DecodeBandsTest, ABandThatCannotBeReadBackIsToldOnce)
{
  Graph().Attach(NewLongUartCapture(2000));
  ASSERT_TRUE(Graph().m_moves.ShowSpan(BASE, 20000));
  ASSERT_TRUE(Graph().m_bandCommands.AddDecoder(Parsed("uart:rx=0:baudrate=10000")));
  Graph().Redraw();
  ASSERT_EQ(tempfiles::CutUnlinked(0), 1);
  // Another window: its blocks are to be read.
  ASSERT_TRUE(Graph().m_moves.ShowSpan(BASE + 2000000, 20000));
  Graph().Redraw();
  EXPECT_EQ(MessageLine1().rfind("the band of uart cannot be read back: its file holds 0 of the ", 0), 0u) << MessageLine1();
  const int yBand = MAX_Y - Graph().Geometry().nBottomMargin;
  EXPECT_GT(CountInRows(yBand, yBand + DECODER_BAND_HEIGHT - 1, LIGHTCYAN), 0) << "drawn from its summary";
  Graph().ShowMessage(nullptr, nullptr);
  ASSERT_TRUE(Graph().m_moves.ShowSpan(BASE + 1000000, 20000));
  Graph().Redraw();
  EXPECT_EQ(MessageLine1(), "") << "told once";
}

TEST_F(DecodeBandsTest, AWrongDecoderIsToldAndAddsNothing)
{
  Graph().Attach(NewUartCapture());
  Graph().Redraw();
  const std::vector<int> anBefore = TraceArea();
  Run(Keys({{KEY_ALT_D}, Typed("uart:rx=TX"), {KEY_ENTER}}));
  EXPECT_EQ(Graph().m_bandCommands.GetBands().GetDecodedCount(), 0);
  EXPECT_EQ(MessageLine1().rfind("decoder uart: no line TX for rx", 0), 0u) << MessageLine1();
  EXPECT_EQ(TraceArea(), anBefore);
}

TEST_F(DecodeBandsTest, ANewCaptureTakesTheBandsAway)
{
  Graph().Attach(NewUartCapture());
  const short nMarginBefore = Graph().Geometry().nBottomMargin;
  ASSERT_TRUE(Graph().m_bandCommands.AddDecoder(Parsed("uart:rx=0:baudrate=10000")));
  ASSERT_TRUE(Graph().m_bandCommands.AddDecoder(Parsed("uart:rx=0")));
  EXPECT_EQ(Graph().m_bandCommands.GetBands().GetDecoded()[1].strName, "uart-2");
  Graph().Attach(NewStandardCapture());
  EXPECT_EQ(Graph().m_bandCommands.GetBands().GetDecodedCount(), 0);
  EXPECT_EQ(Graph().Geometry().nBottomMargin, nMarginBefore);
}

// A decoder of libsigrokdecode's gets its band as ours do, with its texts.
TEST_F(DecodeBandsTest, LibsigrokdecodesDecoderGetsABandToo)
{
  if (!std::filesystem::exists(std::filesystem::path(SIGTRACE_BINARY_DIR) / "sigtrace-srd.so"))
    GTEST_SKIP() << "sigtrace-srd.so was not built (libsigrokdecode-dev missing)";
  Graph().Attach(NewUartCapture());
  ASSERT_TRUE(Graph().m_bandCommands.AddDecoder(Parsed("pwm:data=D0"))) << MessageLine1();
  ASSERT_EQ(Graph().m_bandCommands.GetBands().GetDecodedCount(), 1);
  Graph().Redraw();
  BAND_WINDOW all;
  ASSERT_TRUE(Graph().m_bandCommands.GetBands().ReadAll(0, all));
  ASSERT_FALSE(all.decoded.aAnnotations.empty());
  std::string strClass, strText;
  DecodedText(all.decoded, all.decoded.aAnnotations[0], strClass, strText);
  EXPECT_FALSE(strClass.empty());
  // A steady 1 kHz PWM at 25 %: two texts, a duty cycle and a period, again and again.
  dectest::CWaves waves(1000000, 0);
  for (std::uint64_t t = 1000; t < 51000; t += 1000) {
    waves.Set(t, 0, true);
    waves.Set(t + 250, 0, false);
  }
  Graph().Attach(dectest::CaptureOf(waves.Changes(52000), {"PWM"}).release());
  ASSERT_TRUE(Graph().m_bandCommands.AddDecoder(Parsed("pwm:data=PWM"))) << MessageLine1();
  BAND_WINDOW steady;
  ASSERT_TRUE(Graph().m_bandCommands.GetBands().ReadAll(0, steady));
  EXPECT_EQ(steady.decoded.aAnnotations.size(), 2u * 49);
  std::set<std::string> setTexts;
  for (const ANNOTATION& ann : steady.decoded.aAnnotations) {
    DecodedText(steady.decoded, ann, strClass, strText);
    setTexts.insert(strClass + "\t" + strText);
  }
  EXPECT_EQ(setTexts.size(), 2u);
}

// A band of 20 000 frames drawn whole, from its summary: the columns of its
// frames in their colour, the frame whose stop bit is low in red, the idle
// stretch empty; zoomed in to a few frames, read back and drawn with texts.
TEST_F(DecodeBandsTest, ACrowdedBandShowsWhereItsFramesAndErrorsAreAndZoomedInItsTexts)
{
  constexpr int FRAMES = 20000, FAULTY = 15000;
  std::vector<RAW_SAMPLE> a;
  std::uint64_t t = BASE;
  a.push_back({0x8001, t});
  std::uint64_t tGapFrom = 0, tGapTo = 0, tFaulty = 0;
  for (int n = 0; n < FRAMES; ++n) {
    t += 2 * BIT;
    if (n == FRAMES / 4) {
      tGapFrom = t;
      t += 3000000;  // an idle stretch, an eighth of the capture or so
      tGapTo = t;
    }
    if (n == FAULTY) tFaulty = t;
    for (int b = 0; b < 10; ++b) {
      const bool bHigh = (b == 9 && n != FAULTY) || (b > 0 && b < 9 && ((0x55 >> (b - 1)) & 1) != 0);
      a.push_back({static_cast<WORD>(0x8000 | (bHigh ? 1 : 0)), t});
      t += BIT;
    }
    if (n == FAULTY) a.push_back({0x8001, t});
  }
  a.push_back({0x8001, t + 2 * BIT});
  Graph().Attach(NewCapture(a, ONE_MHZ));
  ASSERT_TRUE(Graph().m_bandCommands.AddDecoder(Parsed("uart:rx=0:baudrate=10000")));
  Graph().Redraw();
  const int yBand = MAX_Y - Graph().Geometry().nBottomMargin;
  const int xGapFrom = Graph().TimeToColumn(WORD48::FromNative(tGapFrom)) + 2;
  const int xGapTo = Graph().TimeToColumn(WORD48::FromNative(tGapTo)) - 2;
  ASSERT_GT(xGapTo - xGapFrom, 20);
  ASSERT_GT(Graph().m_bandCommands.GetBands().GetCount(0), 16u * (MAX_X + 1)) << "too many to draw each";
  Graph().Redraw();
  const auto column = [&](int x) { return Pixels(x, yBand + 1, x, yBand + DECODER_BAND_HEIGHT - 2); };
  const auto has = [](const std::vector<int>& an, int nColour) { return std::count(an.begin(), an.end(), nColour) > 0; };
  int nFrameColumns = 0;
  for (int x = Graph().Geometry().nNamesWidth; x <= MAX_X; ++x) {
    const std::vector<int> an = column(x);
    if (x >= xGapFrom && x <= xGapTo) {
      EXPECT_FALSE(has(an, LIGHTCYAN) || has(an, LIGHTRED)) << "nothing in the idle stretch, column " << x;
    } else if (x < xGapFrom - 3 || x > xGapTo + 3) {
      nFrameColumns += has(an, LIGHTCYAN) || has(an, LIGHTRED);
    }
  }
  EXPECT_GT(nFrameColumns, (MAX_X - Graph().Geometry().nNamesWidth) * 3 / 4) << "the frames fill their columns";
  const int xFaulty = Graph().TimeToColumn(WORD48::FromNative(tFaulty + 9 * BIT));
  bool bRed = false;
  for (int x = xFaulty - 1; x <= xFaulty + 1; ++x) bRed = bRed || has(column(x), LIGHTRED);
  EXPECT_TRUE(bRed) << "the framing error's column";

  // Three frames across the window: each drawn with its text, the error in red.
  ASSERT_TRUE(Graph().m_moves.ShowSpan(tFaulty - 12 * BIT, 36 * BIT));
  Graph().Redraw();
  EXPECT_GT(CountInRows(yBand, yBand + DECODER_BAND_HEIGHT - 1, WHITE), 0) << "texts in the boxes";
  EXPECT_GT(CountInRows(yBand, yBand + DECODER_BAND_HEIGHT - 1, LIGHTRED), 0);
}

// Alt+D with a stack of sigrok-cli's (i2c under eeprom24xx): the band shows
// the top decoder's annotations, as -a finds them, and Tab walks them.
TEST_F(DecodeBandsTest, AltDWithAStackShowsTheTopDecodersAnnotations)
{
  if (!std::filesystem::exists(std::filesystem::path(SIGTRACE_BINARY_DIR) / "sigtrace-srd.so"))
    GTEST_SKIP() << "sigtrace-srd.so was not built (libsigrokdecode-dev missing)";
  // A byte written to word address 0x10 of the EEPROM at 0x50, and read back.
  dectest::CWaves waves(150400000, 0x3);
  const std::uint64_t q = 200;
  std::uint64_t t = 1000;
  t = waves.I2cStart(0, 1, t, q);
  for (const DWORD dw : {0x50u << 1, 0x10u, 0xA5u}) t = waves.I2cByte(0, 1, t, q, dw, false);
  t = waves.I2cStop(0, 1, t, q) + 20 * q;
  t = waves.I2cStart(0, 1, t, q);
  for (const DWORD dw : {0x50u << 1, 0x10u}) t = waves.I2cByte(0, 1, t, q, dw, false);
  t = waves.I2cStart(0, 1, t, q);
  t = waves.I2cByte(0, 1, t, q, (0x50u << 1) | 1, false);
  t = waves.I2cByte(0, 1, t, q, 0xA5, true);
  t = waves.I2cStop(0, 1, t, q);
  const CChangeList changes = waves.Changes(t + 2000);
  Graph().Attach(dectest::CaptureOf(changes, {"SCL", "SDA"}).release());
  Graph().Redraw();
  Run(Keys({{KEY_ALT_D}, Typed("i2c:scl=SCL:sda=SDA,eeprom24xx"), {KEY_ENTER}}));
  Graph().Execute(Graph().NextCommand());
  ASSERT_EQ(Graph().m_bandCommands.GetBands().GetDecodedCount(), 1) << MessageLine1();
  EXPECT_EQ(Graph().m_bandCommands.GetBands().GetDecoded()[0].strName, "eeprom24xx");
  ASSERT_GT(Graph().m_bandCommands.GetBands().GetCount(0), 0u);
  const int yBand = MAX_Y - Graph().Geometry().nBottomMargin;
  EXPECT_EQ(ReadText(2, yBand + (DECODER_BAND_HEIGHT - 14) / 2, 10), "eeprom24xx");
  EXPECT_GT(CountInRows(yBand, yBand + DECODER_BAND_HEIGHT - 1, LIGHTCYAN), 0) << "its frames are drawn";

  // The same stack decoded in memory: what File, Export writes of the band.
  CDecoderRequest request = Parsed("i2c:scl=0:sda=1,eeprom24xx");
  const char* apszNames[LINE_COUNT] = {"SCL", "SDA"};
  std::string strError, strNote;
  ASSERT_TRUE(request.ResolveLines(apszNames, 3, strError)) << strError;
  std::vector<DECODED> aTruth(1);
  aTruth[0].pDescriptor = request.m_pDescriptor;
  ASSERT_TRUE(request.Run(changes, aTruth[0].aAnnotations, strNote, strError)) << strError;
  aTruth[0].astrTexts = request.m_astrForeign;
  aTruth[0].strWarning = request.m_strWarning;
  NameDecoded(aTruth, {"eeprom24xx"});
  std::string strTruth;
  AnnotationsText(aTruth, 150400000, strTruth);
  EXPECT_NE(strTruth.find("\teeprom24xx\t"), std::string::npos) << strTruth;
  std::string strReason;
  ASSERT_TRUE(Graph().m_bandCommands.GetBands().WriteAnnotations("STACK.ANN", 150400000, strReason)) << strReason;
  std::ifstream is("STACK.ANN");
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(is)), {}), strTruth);
  std::remove("STACK.ANN");

  // The ruler on the band (below the two lines): Tab names its first frame.
  Run({KEY_F8, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_TAB});
  EXPECT_NE(MessageLine1().find(" eeprom24xx: "), std::string::npos) << MessageLine1();
}

// The module's hint for a decoder that needs another below it is UTF-8: the
// message line shows its ellipsis as three stops.
TEST_F(DecodeBandsTest, AStackHintShowsItsEllipsisAsStops)
{
  if (!std::filesystem::exists(std::filesystem::path(SIGTRACE_BINARY_DIR) / "sigtrace-srd.so"))
    GTEST_SKIP() << "sigtrace-srd.so was not built (libsigrokdecode-dev missing)";
  Graph().Attach(NewUartCapture());
  Graph().Redraw();
  Run(Keys({{KEY_ALT_D}, Typed("eeprom24xx"), {KEY_ENTER}}));
  if (Graph().m_bandCommands.GetBands().GetDecodingCount() > 0) Graph().Execute(Graph().NextCommand());
  EXPECT_EQ(Graph().m_bandCommands.GetBands().GetDecodedCount(), 0);
  EXPECT_EQ(MessageLine1(), "eeprom24xx decodes the output of i2c: stack it as -Pi2c:...,eeprom24xx");
}

// A rate that matches no standard one is told in the band, over its frames, with what to give instead.
TEST_F(DecodeBandsTest, GuessedRateIsToldInTheBand)
{
  Graph().Attach(NewGuessedRateCapture());
  Graph().Redraw();
  ASSERT_TRUE(Graph().m_bandCommands.AddDecoder(Parsed("uart:rx=0")));
  EXPECT_EQ(Graph().m_bandCommands.GetBands().GetDecoded()[0].strWarning, "2000 baud guessed (no standard rate within 2%): give baudrate=<rate>");
  Graph().Redraw();
  const int yText = MAX_Y - Graph().Geometry().nBottomMargin + (DECODER_BAND_HEIGHT - 14) / 2;
  EXPECT_EQ(ReadText(Graph().Geometry().nNamesWidth + 2, yText, 17), "2000 baud guessed");
}

}  // namespace

namespace {

// View, Reload (Ctrl+R) opens the shown file again and keeps the view: the
// names, the markers, the zoom window where its times still lie in the
// capture, the decoders, decoded anew; a reload that fails keeps the capture
// shown, as File, Open does.
TEST_F(DecodeBandsTest, ReloadKeepsTheViewAndDecodesAgain)
{
  {
    std::unique_ptr<CCaptureFile> pcf(NewUartCapture());
    ASSERT_TRUE(pcf->save("UART.DAT"));
    // The file as a simulation run again writes it: one change more at its end.
    SAMPLE& sample = pcf->m_aSamples[pcf->m_nSamples++];
    sample.m_wRaw = static_cast<WORD>(pcf->getSample(pcf->m_nSamples - 2).m_wRaw ^ 2);
    sample.m_ttTime = pcf->getLastTime() + WORD48(1000);
    pcf->analyse();
    ASSERT_TRUE(pcf->save("AGAIN.DAT"));
  }
  ASSERT_TRUE(Graph().OpenFile("UART.DAT"));
  ASSERT_TRUE(Graph().m_bandCommands.AddDecoder(Parsed("uart:rx=0:baudrate=10000")));
  Graph().GetCapture()->setLineName(0, "RXD");
  ASSERT_TRUE(Graph().m_moves.ShowSpan(BASE + 10000, 2000));
  Graph().Redraw();
  Run({KEY_F8, KEY_RIGHT, KEY_CTRL_1, KEY_ESC});
  const WORD48 ttMarker = Graph().m_measuring.GetMarkers().Get(0);
  const std::size_t nFrames = Graph().m_bandCommands.GetBands().GetCount(0);
  ASSERT_EQ(std::rename("AGAIN.DAT", "UART.DAT"), 0);
  Run({KEY_CTRL_R});
  EXPECT_EQ(MessageLine1(), "Reloaded UART.DAT");
  EXPECT_STREQ(Graph().GetCapture()->getLineName(0), "RXD") << "the name kept";
  EXPECT_EQ(Graph().Geometry().ttWindowMin.AsNative(), BASE + 10000) << "the zoom kept";
  EXPECT_EQ(Graph().Geometry().ttWindowWidth.AsNative(), 2000u);
  EXPECT_TRUE(Graph().m_measuring.GetMarkers().IsSet(0));
  EXPECT_EQ(Graph().m_measuring.GetMarkers().Get(0), ttMarker);
  // The band decodes anew while the window answers; the loop takes it.
  EXPECT_EQ(Graph().m_bandCommands.GetBands().GetDecodingCount(), 1);
  Graph().Execute(Graph().NextCommand());
  ASSERT_EQ(Graph().m_bandCommands.GetBands().GetDecodedCount(), 1);
  EXPECT_EQ(Graph().m_bandCommands.GetBands().GetCount(0), nFrames);

  CCaptureFile* pShown = Graph().GetCapture();
  std::remove("UART.DAT");
  Run({KEY_CTRL_R});
  EXPECT_EQ(Graph().GetCapture(), pShown) << "a failed reload keeps what is shown";
  EXPECT_EQ(MessageLine1().rfind("Cannot open UART.DAT: ", 0), 0u) << MessageLine1();
}

// A decode of libsigrokdecode that takes 2 * 10^10 samples says so in its
// band while it runs; Esc stops it, its band keeping what it decoded until then.
TEST_F(DecodeBandsTest, LargeDecodeTellsItsSamplesInTheBand)
{
  if (!std::filesystem::exists(std::filesystem::path(SIGTRACE_BINARY_DIR) / FOREIGN_MODULE_FILE))
    GTEST_SKIP() << FOREIGN_MODULE_FILE " was not built";
  dectest::CWaves waves(100000000, 0);
  for (std::uint64_t t = 1000; t < 200000; t += 10000) {  // a 10 kHz PWM at first
    waves.Set(t, 0, true);
    waves.Set(t + 200, 0, false);
  }
  for (int k = 1; k <= 10; ++k) {  // then 10 pulses 400 s apart: every change on a sample of 2 us
    waves.Set(static_cast<std::uint64_t>(k) * 40000000000u, 0, true);
    waves.Set(static_cast<std::uint64_t>(k) * 40000000000u + 200, 0, false);
  }
  Graph().Attach(dectest::CaptureOf(waves.Changes(400000001000u), {"DATA"}).release());
  Graph().Redraw();
  Graph().m_bandCommands.StartDecoders({Parsed("pwm:data=DATA")});
  ASSERT_EQ(Graph().m_bandCommands.GetBands().GetDecodingCount(), 1);
  const int yText = MAX_Y - Graph().Geometry().nBottomMargin + (DECODER_BAND_HEIGHT - 14) / 2;
  std::string strBand;
  const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (strBand.find("2000000006 samples") == std::string::npos && std::chrono::steady_clock::now() < tEnd) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Graph().Redraw();
    strBand = ReadText(Graph().Geometry().nNamesWidth + 2, yText, 60);
  }
  EXPECT_EQ(strBand.rfind("Decoding pwm...", 0), 0u) << strBand;
  EXPECT_NE(strBand.find(" 2000000006 samples to send"), std::string::npos) << strBand;
  // Past its first chunk (0.1 s of the capture), Esc.
  while (strBand.find("Decoding pwm... 0%") == 0 && std::chrono::steady_clock::now() < tEnd) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Graph().Redraw();
    strBand = ReadText(Graph().Geometry().nNamesWidth + 2, yText, 60);
  }
  KeyboardPutCode(KEY_ESC);
  Graph().Execute(Graph().NextCommand());
  while (Graph().m_bandCommands.GetBands().GetDecodingCount() > 0 && std::chrono::steady_clock::now() < tEnd) Graph().Execute(Graph().NextCommand());
  ASSERT_EQ(Graph().m_bandCommands.GetBands().GetDecodedCount(), 1) << MessageLine1();
  EXPECT_EQ(Graph().m_bandCommands.GetBands().GetCount(0), 2u * 19) << "19 periods: a duty cycle and a period each";
  EXPECT_EQ(MessageLine1(), "pwm: stopped; the 38 annotations decoded until then");
}

}  // namespace

namespace {

// View, Save view writes NAME.view beside the shown file; opening the file
// again opens its view, as far as it fits, and says so.
TEST_F(DecodeBandsTest, AViewSavedIsOpenedWithItsCapture)
{
  {
    std::unique_ptr<CCaptureFile> pcf(NewUartCapture());
    ASSERT_TRUE(pcf->save("UART.DAT"));
  }
  ASSERT_TRUE(Graph().OpenFile("UART.DAT"));
  EXPECT_EQ(MessageLine1(), "") << "no view beside it yet";
  ASSERT_TRUE(Graph().m_bandCommands.AddDecoder(Parsed("uart:rx=0:baudrate=10000")));
  Graph().GetCapture()->setLineName(0, "RXD");
  ASSERT_TRUE(Graph().m_moves.ShowSpan(BASE + 10000, 2000));
  Graph().m_bandLayout.SetTimeAxis(true);
  Graph().Redraw();
  Run({KEY_F8, KEY_RIGHT, KEY_CTRL_1, '0', KEY_INSERT, KEY_ESC});
  const WORD48 ttMarker = Graph().m_measuring.GetMarkers().Get(0);
  Graph().Execute(CMD_SAVE_VIEW);
  EXPECT_EQ(MessageLine1(), "View saved to UART.view");
  std::ifstream is("UART.view");
  const std::string strText((std::istreambuf_iterator<char>(is)), {});
  EXPECT_NE(strText.find("name.0 = RXD\n"), std::string::npos) << strText;
  EXPECT_NE(strText.find("decoder = uart:rx=0:baudrate=10000\n"), std::string::npos) << strText;

  Graph().Attach(NewStandardCapture());
  Graph().m_bandLayout.SetTimeAxis(false);
  ASSERT_TRUE(Graph().OpenFile("UART.DAT"));
  EXPECT_EQ(MessageLine1(), "View UART.view opened");
  EXPECT_STREQ(Graph().GetCapture()->getLineName(0), "RXD");
  EXPECT_EQ(Graph().Geometry().ttWindowMin.AsNative(), BASE + 10000);
  EXPECT_EQ(Graph().Geometry().ttWindowWidth.AsNative(), 2000u);
  EXPECT_TRUE(Graph().m_bandLayout.IsTimeAxisShown());
  EXPECT_EQ(Graph().Geometry().nRulerMode, 1);
  EXPECT_TRUE(Graph().m_measuring.GetMarkers().IsSet(0));
  EXPECT_EQ(Graph().m_measuring.GetMarkers().Get(0), ttMarker);
  EXPECT_TRUE(Graph().m_measuring.GetZero().IsSet());
  EXPECT_EQ(Graph().m_measuring.GetZero().Get(), ttMarker);
  EXPECT_EQ(Graph().m_bandCommands.GetBands().GetDecodingCount(), 1) << "the decoder decodes anew";

  // A view that no longer fits its capture: read as far as it does, with a note.
  std::ofstream("UART.view") << "name.0 = TX\nmarker.2 = 1\nspeed = 3\n";
  ASSERT_TRUE(Graph().OpenFile("UART.DAT"));
  EXPECT_EQ(MessageLine1(), "View UART.view opened, as far as it fits");
  EXPECT_EQ(MessageLine2(), "line 3: unknown key speed; marker 2 lies outside the capture");
  EXPECT_STREQ(Graph().GetCapture()->getLineName(0), "TX");
  EXPECT_FALSE(Graph().m_measuring.GetMarkers().IsSet(1));
}

}  // namespace

namespace {

// View, Group (Alt+G) asks for a bus as -B takes it: its band, named so,
// shows each stretch's value; the view's file keeps it by its name.
TEST_F(DecodeBandsTest, AltGGroupsLinesIntoANamedBusBandThatTheViewKeeps)
{
  {
    std::unique_ptr<CCaptureFile> pcf(NewUartCapture());
    ASSERT_TRUE(pcf->save("UART.DAT"));
  }
  ASSERT_TRUE(Graph().OpenFile("UART.DAT"));
  Run(Keys({{KEY_ALT_G}, Typed("PAIR=0,1"), {KEY_ENTER}}));
  Graph().Execute(Graph().NextCommand());
  ASSERT_EQ(Graph().m_bandCommands.GetBands().GetDecodedCount(), 1) << MessageLine1();
  EXPECT_EQ(Graph().m_bandCommands.GetBands().GetDecoded()[0].strName, "PAIR");
  Run({KEY_ALT_G, KEY_ENTER});
  Run(Keys({{KEY_ALT_G}, Typed("PAIR"), {KEY_ENTER}}));
  EXPECT_EQ(MessageLine1().rfind("-B needs a name and its lines", 0), 0u) << MessageLine1();
  Graph().Execute(CMD_SAVE_VIEW);
  std::ifstream is("UART.view");
  const std::string strText((std::istreambuf_iterator<char>(is)), {});
  EXPECT_NE(strText.find("bus = PAIR=0,1\n"), std::string::npos) << strText;
  ASSERT_TRUE(Graph().OpenFile("UART.DAT"));
  Graph().Execute(Graph().NextCommand());
  ASSERT_EQ(Graph().m_bandCommands.GetBands().GetDecodedCount(), 1) << MessageLine1();
  EXPECT_EQ(Graph().m_bandCommands.GetBands().GetDecoded()[0].strName, "PAIR");
}

}  // namespace

namespace {

// A dump of a clock, a UART line sending "AB" at 10 000 baud (100 ticks of
// 1 us a bit) and a two-bit bus; strBefore declared before them all.
std::string UartDump(const std::string& strBefore)
{
  std::string str = "$timescale 1us $end\n$scope module top $end\n" + strBefore +
                    "$var wire 1 ! clk $end\n$var wire 1 \" tx $end\n$var wire 1 # lo $end\n$var wire 1 $ hi $end\n"
                    "$upscope $end\n$enddefinitions $end\n#0\n0!\n1\"\n0#\n0$\n";
  std::uint64_t t = 1000;
  for (const int nValue : {0x41, 0x42}) {
    const int nFrame = (nValue << 1) | 0x200;  // start bit low, eight data bits, stop bit high
    for (int b = 0; b < 10; ++b) str += "#" + std::to_string(t + static_cast<std::uint64_t>(b) * 100) + "\n" + ((nFrame >> b & 1) != 0 ? "1" : "0") + "\"\n";
    t += 2000;
  }
  str += "#6000\n1!\n1#\n#7000\n0!\n1$\n#8000\n1!\n0#\n";
  return str;
}

// The command loop until every band decoding is taken.
void TakeBands(CGraph& graph)
{
  while (graph.m_bandCommands.GetBands().GetDecodingCount() > 0) graph.Execute(graph.NextCommand());
}

// The line each band decodes: a decoder's rx, a bus's d0 and d1.
std::vector<int> BandLines(const CDecoderBands& bands)
{
  std::vector<int> an;
  for (const CDecoderRequest& request : bands.Requests())
    for (const char* pszRole : {"rx", "d0", "d1"})
      if (request.LineBit(pszRole) >= 0) an.push_back(request.LineBit(pszRole));
  return an;
}

// A dump's view keeps its decoders and buses on their variables: the dump
// written again with a variable declared before them, each band decodes the
// same variable at its new bit; a variable gone leaves its band out, noted.
TEST_F(DecodeBandsTest, ADumpsViewKeepsItsDecodersOnTheirVariables)
{
  std::ofstream("UART.vcd") << UartDump("");
  ASSERT_TRUE(Graph().OpenFile("UART.vcd"));
  ASSERT_EQ(Graph().GetCapture()->m_astrLineSource[1], "top.tx");
  ASSERT_TRUE(Graph().m_bandCommands.AddDecoder(Parsed("uart:rx=1:baudrate=10000")));
  Run(Keys({{KEY_ALT_G}, Typed("PAIR=2,3"), {KEY_ENTER}}));
  TakeBands(Graph());
  ASSERT_EQ(Graph().m_bandCommands.GetBands().GetDecodedCount(), 2) << MessageLine1();
  const std::size_t nUartBefore = Graph().m_bandCommands.GetBands().GetCount(0);
  ASSERT_GT(nUartBefore, 0u);
  ASSERT_EQ(BandLines(Graph().m_bandCommands.GetBands()), (std::vector<int>{1, 2, 3}));
  Graph().Execute(CMD_SAVE_VIEW);

  std::ofstream("UART.vcd") << UartDump("$var wire 1 % first $end\n") + "#9000\n1%\n";
  ASSERT_TRUE(Graph().OpenFile("UART.vcd"));
  ASSERT_EQ(Graph().GetCapture()->m_astrLineSource[2], "top.tx");
  EXPECT_EQ(MessageLine1(), "View UART.view opened");
  TakeBands(Graph());
  ASSERT_EQ(Graph().m_bandCommands.GetBands().GetDecodedCount(), 2) << MessageLine1();
  EXPECT_EQ(BandLines(Graph().m_bandCommands.GetBands()), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(Graph().m_bandCommands.GetBands().GetCount(0), nUartBefore) << "the same frames of the same line";

  // Reloaded without the new variable, the bands go back with their variables.
  std::ofstream("UART.vcd") << UartDump("");
  Run({KEY_CTRL_R});
  TakeBands(Graph());
  ASSERT_EQ(Graph().m_bandCommands.GetBands().GetDecodedCount(), 2) << MessageLine1();
  EXPECT_EQ(BandLines(Graph().m_bandCommands.GetBands()), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Graph().m_bandCommands.GetBands().GetCount(0), nUartBefore);

  // The UART's variable gone: the bus still follows its own, the decoder is left out.
  std::string strDump = UartDump("");
  strDump.replace(strDump.find(" tx "), 4, " rx ");
  std::ofstream("UART.vcd") << strDump;
  ASSERT_TRUE(Graph().OpenFile("UART.vcd"));
  EXPECT_EQ(MessageLine1(), "View UART.view opened, as far as it fits");
  EXPECT_NE(MessageLine2().find("decoder uart left out: its line top.tx is none of the dump's lines"), std::string::npos)
      << MessageLine2();
  TakeBands(Graph());
  EXPECT_EQ(BandLines(Graph().m_bandCommands.GetBands()), (std::vector<int>{2, 3}));

  // So too when the dump loses it under a reload.
  ASSERT_TRUE(Graph().m_bandCommands.AddDecoder(Parsed("uart:rx=1:baudrate=10000")));
  TakeBands(Graph());
  ASSERT_EQ(BandLines(Graph().m_bandCommands.GetBands()), (std::vector<int>{2, 3, 1}));
  strDump.replace(strDump.find(" rx "), 4, " ry ");
  std::ofstream("UART.vcd") << strDump;
  Run({KEY_CTRL_R});
  EXPECT_EQ(MessageLine1(), "Reloaded UART.vcd");
  EXPECT_EQ(MessageLine2(), "decoder uart left out: its line top.rx is none of the dump's lines");
  TakeBands(Graph());
  EXPECT_EQ(BandLines(Graph().m_bandCommands.GetBands()), (std::vector<int>{2, 3}));
}

}  // namespace
