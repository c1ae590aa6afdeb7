// The decoder bands' state without a screen: a capture decoded on a worker
// into a band, the frames under a column and next to it, the annotations
// written as -a writes them.
#include "view/decoderbands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../support/capture_builder.h"
#include "tests/decode/waves.h"
#include "tests/support/temp_files.h"

namespace {

// Line 0 as a UART at 10000 baud on a 1 MHz counter sending 'A' at 1000 and 'B' at 3000 ticks.
std::unique_ptr<CCaptureFile> UartCapture()
{
  std::vector<RAW_SAMPLE> a{{1, 0}};
  for (const auto& [u64At, bChar] : {std::pair<std::uint64_t, int>{1000, 'A'}, {3000, 'B'}}) {
    a.push_back({0, u64At});  // the start bit
    for (int b = 0; b < 8; ++b) a.push_back({static_cast<WORD>((bChar >> b) & 1), u64At + 100 * (b + 1)});
    a.push_back({1, u64At + 900});  // the stop bit
  }
  a.push_back({1, 5000});
  a.push_back({3, 5001});  // line 1 once: the capture's end
  auto pcf = MakeCapture(a, 1000000);
  return pcf;
}

// Decodes the request into a band on a worker and waits for it to be added.
::testing::AssertionResult AddBand(CDecoderBands& bands, const CCaptureFile& cf, const CDecoderRequest& request)
{
  bands.Start(cf, request);
  while (!bands.Decoding(0).WaitFor(20)) {
  }
  bool bAdded = false;
  std::string strResult;
  if (!bands.TakeDone(bAdded, strResult)) return ::testing::AssertionFailure() << "the decoding is not done";
  if (!bAdded) return ::testing::AssertionFailure() << "no band: " << strResult;
  return ::testing::AssertionSuccess();
}

// A band whose file was cut under it finds no frame, says why once, and
// exports nothing rather than a part.
TEST(DecoderBands, ABandWhoseFileFailsSaysSo)
{
  const std::unique_ptr<CCaptureFile> pcf = UartCapture();
  CDecoderRequest request;
  std::string strError;
  const char* apszNames[LINE_COUNT] = {"RX"};
  ASSERT_TRUE(request.Parse("uart:rx=RX:baudrate=10000", strError)) << strError;
  ASSERT_TRUE(request.ResolveLines(apszNames, 1, strError)) << strError;
  CDecoderBands bands;
  ASSERT_TRUE(AddBand(bands, *pcf, request));
  ASSERT_EQ(tempfiles::CutUnlinked(0), 1);
  EXPECT_EQ(bands.TakeReadFailure(), "");
  std::uint64_t w64Start = 0;
  EXPECT_FALSE(bands.FindFrame(0, 0, true, w64Start));
  EXPECT_EQ(bands.Detailed(0, 0, 5000, 640), nullptr) << "drawn from its summary";
  const std::string strFailure = bands.TakeReadFailure();
  EXPECT_EQ(strFailure.rfind("the band of uart cannot be read back: its file holds 0 of the ", 0), 0u) << strFailure;
  EXPECT_EQ(bands.TakeReadFailure(), "") << "told once";
  const std::string strFile = ::testing::TempDir() + "cut.ANN";
  std::string strReason;
  EXPECT_FALSE(bands.WriteAnnotations(strFile.c_str(), 1000000, strReason));
  EXPECT_EQ(strReason.rfind("uart: cannot read the annotations back: ", 0), 0u) << strReason;
  std::remove(strFile.c_str());
}

TEST(DecoderBands, ABandDecodedOnAWorkerFindsItsFramesByTime)
{
  const std::unique_ptr<CCaptureFile> pcf = UartCapture();
  CDecoderRequest request;
  std::string strError;
  const char* apszNames[LINE_COUNT] = {"RX", "L1", "L2", "L3", "L4", "L5", "L6", "L7",
                                       "L8", "L9", "L10", "L11", "L12", "L13", "L14", "L15"};
  ASSERT_TRUE(request.Parse("uart:rx=RX:baudrate=10000", strError)) << strError;
  ASSERT_TRUE(request.ResolveLines(apszNames, 3, strError)) << strError;
  CDecoderBands bands;
  bands.Start(*pcf, request);
  ASSERT_EQ(bands.GetDecodingCount(), 1);
  while (!bands.Decoding(0).WaitFor(20)) {
  }
  bool bAdded = false;
  std::string strResult;
  ASSERT_TRUE(bands.TakeDone(bAdded, strResult));
  ASSERT_TRUE(bAdded) << strResult;
  EXPECT_EQ(bands.GetDecodingCount(), 0);
  ASSERT_EQ(bands.GetDecodedCount(), 1);
  EXPECT_EQ(bands.GetDecoded()[0].strName, "uart");
  EXPECT_EQ(strResult.rfind("uart: ", 0), 0u) << strResult;

  // Times count from the first sample, at tick 0 here.
  std::uint64_t w64Start = 0;
  ASSERT_TRUE(bands.FindFrame(0, 0, true, w64Start));
  const std::uint64_t w64First = w64Start;
  ASSERT_TRUE(bands.FindFrame(0, w64First + 1, true, w64Start));
  EXPECT_GT(w64Start, 2500u) << "the second frame";
  EXPECT_TRUE(bands.FindFrame(0, w64Start, false, w64Start));
  EXPECT_EQ(w64Start, w64First) << "back to the first";
  EXPECT_FALSE(bands.FindFrame(0, w64First, false, w64Start)) << "none before the first";
  EXPECT_NE(bands.FrameReadout(w64First, w64First + 10).find("uart: "), std::string::npos);
  EXPECT_EQ(bands.FrameReadout(0, 10), "") << "no frame there";

  const std::string strFile = ::testing::TempDir() + "bands.ANN";
  std::string strReason;
  ASSERT_TRUE(bands.WriteAnnotations(strFile.c_str(), 1000000, strReason)) << strReason;
  std::ifstream is(strFile);
  const std::string strText((std::istreambuf_iterator<char>(is)), {});
  EXPECT_NE(strText.find("uart"), std::string::npos) << strText;
  bands.Clear();
  EXPECT_FALSE(bands.WriteAnnotations(strFile.c_str(), 1000000, strReason));
  EXPECT_EQ(strReason, "no decoder band to export (View, Decode adds one)");
}

}  // namespace

namespace {

// A band's label: its decoder and the lines it reads, named as the capture
// names them when asked.
TEST(DecoderBands, ABandIsLabelledWithItsDecoderAndItsLines)
{
  const std::unique_ptr<CCaptureFile> pcf = UartCapture();
  pcf->setBitName(0, "RX");
  pcf->setBitName(1, "SDA");
  const char* apszNames[LINE_COUNT] = {"RX", "SDA", "L2", "L3", "L4", "L5", "L6", "L7",
                                       "L8", "L9", "L10", "L11", "L12", "L13", "L14", "L15"};
  struct CASE {
    const char* pszRequest;
    const char* pszLabel;
  };
  const CASE aCases[] = {
      {"uart:rx=RX:baudrate=10000", "uart RX"},
      {"i2c:scl=0:sda=SDA", "i2c RX,SDA"},
      {"uart:rx=0:baudrate=10000", "uart-2 RX"},
  };
  CDecoderBands bands;
  for (const CASE& c : aCases) {
    CDecoderRequest request;
    std::string strError;
    ASSERT_TRUE(request.Parse(c.pszRequest, strError)) << strError;
    ASSERT_TRUE(request.ResolveLines(apszNames, 3, strError)) << strError;
    ASSERT_TRUE(AddBand(bands, *pcf, request));
  }
  for (std::size_t d = 0; d < std::size(aCases); ++d) EXPECT_EQ(bands.BandLabel(d, *pcf), aCases[d].pszLabel);
  pcf->setBitName(0, "TXD");
  EXPECT_EQ(bands.BandLabel(0, *pcf), "uart TXD") << "a line renamed since";
}

}  // namespace

namespace {

// Two UARTs of thousands of frames each, at irregular gaps, some of them
// with a framing error (the stop bit low), and line 5 changing between:
// a band of many blocks, held in a file, against the annotations a decode
// in memory finds.
class ManyFrames : public ::testing::Test {
 protected:
  static constexpr std::uint64_t FREQUENCY = 10000000;
  static constexpr double BIT_0 = 100.0;  // 100 000 baud
  static constexpr double BIT_1 = 260.0;

  void SetUp() override
  {
    dectest::CWaves waves(FREQUENCY, 0x0003);
    std::uint64_t t0 = 1000, t1 = 1500;
    DWORD dwState = 7;
    for (int k = 0; k < 3000; ++k) {
      dwState = dwState * 1103515245u + 12345u;
      t0 = waves.Uart(0, t0, BIT_0, (dwState >> 8) & 0xFF, 8, false, 0, false, 2, false, k % 97 != 5) + (dwState >> 20) % 3000;
      if (k % 97 == 5) t0 += 2000;  // the line back high after the low stop bit, then idle
      if (k % 3 == 0) t1 = waves.Uart(1, t1, BIT_1, (dwState >> 16) & 0xFF, 8, false, 0, false, 2, false) + (dwState >> 4) % 40000;
      waves.Set(t0 + 7, 5, k % 2 == 0);
    }
    m_changes = waves.Changes(std::max(t0, t1) + 1000);
    m_pcf = dectest::CaptureOf(m_changes, {"RX", "TX"});
    ASSERT_NE(m_pcf, nullptr);
    const char* apszNames[LINE_COUNT] = {"RX", "TX", "L2", "L3", "L4", "L5", "L6", "L7",
                                         "L8", "L9", "L10", "L11", "L12", "L13", "L14", "L15"};
    for (const char* pszRequest : {"uart:rx=RX:baudrate=100000", "uart:rx=TX:baudrate=38462"}) {
      CDecoderRequest request;
      std::string strError;
      ASSERT_TRUE(request.Parse(pszRequest, strError)) << strError;
      ASSERT_TRUE(request.ResolveLines(apszNames, 6, strError)) << strError;
      m_aTruth.emplace_back();
      m_aTruth.back().pDescriptor = request.m_pDescriptor;
      std::string strNote;
      ASSERT_TRUE(request.Run(m_changes, m_aTruth.back().aAnnotations, strNote, strError)) << strError;
      ASSERT_TRUE(AddBand(m_bands, *m_pcf, request));
    }
    NameDecoded(m_aTruth, {"uart", "uart"});
  }

  CChangeList m_changes;
  std::unique_ptr<CCaptureFile> m_pcf;
  std::vector<DECODED> m_aTruth;  // decoded in memory, from every change
  CDecoderBands m_bands;
};

TEST_F(ManyFrames, TheBandsFileGivesBackWhatWasDecoded)
{
  for (std::size_t d = 0; d < 2; ++d) {
    const ANNOTATIONS& aTruth = m_aTruth[d].aAnnotations;
    ASSERT_GT(m_bands.Store(d).GetBlockCount(), 2u) << "more than one block";
    ASSERT_EQ(m_bands.GetCount(d), aTruth.size());
    BAND_WINDOW all;
    ASSERT_TRUE(m_bands.ReadAll(d, all));
    ASSERT_EQ(all.decoded.aAnnotations.size(), aTruth.size());
    for (std::size_t i = 0; i < aTruth.size(); ++i) {
      const ANNOTATION& a = all.decoded.aAnnotations[i];
      ASSERT_EQ(a.w64Start, aTruth[i].w64Start) << i;
      ASSERT_EQ(a.w64End, aTruth[i].w64End) << i;
      ASSERT_EQ(a.bClass, aTruth[i].bClass) << i;
      ASSERT_EQ(a.dwValue, aTruth[i].dwValue) << i;
    }
  }
  // File, Export of the annotations: the text -a writes of them all.
  std::string strTruth;
  AnnotationsText(m_aTruth, FREQUENCY, strTruth);
  const std::string strFile = ::testing::TempDir() + "many.ANN";
  std::string strReason;
  ASSERT_TRUE(m_bands.WriteAnnotations(strFile.c_str(), FREQUENCY, strReason)) << strReason;
  std::ifstream is(strFile);
  const std::string strText((std::istreambuf_iterator<char>(is)), {});
  EXPECT_EQ(strText, strTruth);
}

TEST_F(ManyFrames, FrameSearchAndReadoutAgreeWithAWalkOverEveryAnnotation)
{
  const std::uint64_t w64End = m_changes.EndTick();
  std::string strClass, strText;
  for (std::uint64_t w64At = 0; w64At < w64End + 100; w64At += w64End / 1500 + 1) {
    for (std::size_t d = 0; d < 2; ++d) {
      const DECODED& truth = m_aTruth[d];
      bool bNext = false, bPrev = false;
      std::uint64_t w64Next = 0, w64Prev = 0;
      for (const ANNOTATION& ann : truth.aAnnotations) {
        if (!CDecoderBands::IsFrame(truth, ann)) continue;
        if (ann.w64Start < w64At) {
          bPrev = true;
          w64Prev = ann.w64Start;
        } else if (!bNext) {
          bNext = true;
          w64Next = ann.w64Start;
        }
      }
      std::uint64_t w64Found = 0;
      ASSERT_EQ(m_bands.FindFrame(static_cast<short>(d), w64At, true, w64Found), bNext) << w64At;
      if (bNext) {
        ASSERT_EQ(w64Found, w64Next) << w64At;
      }
      ASSERT_EQ(m_bands.FindFrame(static_cast<short>(d), w64At, false, w64Found), bPrev) << w64At;
      if (bPrev) {
        ASSERT_EQ(w64Found, w64Prev) << w64At;
      }
    }
    // The readout of a column's span names each band's first frame reaching it.
    const std::uint64_t w64To = w64At + 150;
    std::string strExpected;
    for (const DECODED& truth : m_aTruth) {
      for (const ANNOTATION& ann : truth.aAnnotations) {
        if (ann.w64Start > w64To) break;
        if (!CDecoderBands::IsFrame(truth, ann) || ann.w64End < w64At) continue;
        DecodedText(truth, ann, strClass, strText);
        std::replace(strText.begin(), strText.end(), '\t', ' ');
        strExpected += " " + truth.strName + ": " + strText;
        break;
      }
    }
    ASSERT_EQ(m_bands.FrameReadout(w64At, w64To), strExpected) << w64At;
  }
}

// A window of a few frames is read back whole, to draw each with its text;
// the whole capture in 640 columns holds too many, and draws from the summary.
TEST_F(ManyFrames, AWindowOfFewFramesIsReadBackAndACrowdedOneIsNot)
{
  EXPECT_EQ(m_bands.Detailed(0, 0, m_changes.EndTick(), 640), nullptr);
  const ANNOTATIONS& aTruth = m_aTruth[0].aAnnotations;
  const std::uint64_t w64Min = aTruth[aTruth.size() / 2].w64Start, w64Max = w64Min + 20000;
  const DECODED* pDecoded = m_bands.Detailed(0, w64Min, w64Max, 640);
  ASSERT_NE(pDecoded, nullptr);
  std::vector<std::uint64_t> aw64Shown, aw64Truth;
  for (const ANNOTATION& ann : pDecoded->aAnnotations)
    if (ann.w64End >= w64Min && ann.w64Start <= w64Max) aw64Shown.push_back(ann.w64Start);
  for (const ANNOTATION& ann : aTruth)
    if (ann.w64End >= w64Min && ann.w64Start <= w64Max) aw64Truth.push_back(ann.w64Start);
  EXPECT_FALSE(aw64Truth.empty());
  EXPECT_EQ(aw64Shown, aw64Truth);
  // What the bands keep in memory stays small beside the annotations.
  EXPECT_LT(m_bands.GetBytes(), (m_aTruth[0].aAnnotations.size() + m_aTruth[1].aAnnotations.size()) * sizeof(ANNOTATION) / 4);
}

}  // namespace
