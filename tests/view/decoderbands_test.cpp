// The decoder bands' state without a screen: a capture decoded on a worker
// into a band, the frames under a column and next to it, the annotations
// written as -a writes them.
#include "view/decoderbands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "../support/capture_builder.h"

namespace {

// Line 0 as a UART at 10000 baud on a 1 MHz counter sending 'A' at 1000 and 'B' at 3000 ticks.
std::unique_ptr<CCaptureFile> UartCapture()
{
  std::vector<SampleSpec> a{{1, 0}};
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
    bands.Start(*pcf, request);
    while (!bands.Decoding(0).WaitFor(20)) {
    }
    bool bAdded = false;
    std::string strResult;
    ASSERT_TRUE(bands.TakeDone(bAdded, strResult));
    ASSERT_TRUE(bAdded) << strResult;
  }
  for (std::size_t d = 0; d < std::size(aCases); ++d) EXPECT_EQ(bands.BandLabel(d, *pcf), aCases[d].pszLabel);
  pcf->setBitName(0, "TXD");
  EXPECT_EQ(bands.BandLabel(0, *pcf), "uart TXD") << "a line renamed since";
}

}  // namespace
