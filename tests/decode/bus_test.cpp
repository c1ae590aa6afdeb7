// The bus: lines grouped into one value, its stretches as annotations in
// hex, decimal or as the character; -B names it, and -a writes its values.
#include <gtest/gtest.h>

#include <string>

#include "../support/child_process.h"
#include "../support/peers.h"
#include "decode/annotext.h"
#include "decode/decoder.h"
#include "waves.h"

using namespace dectest;

namespace {

// Builds the waveform in memory and takes one request at a time through Parse, ResolveLines and
// Run, each asserted because the next needs its result; DecodedText then turns the annotations
// into the texts compared.
TEST(Bus, EachStretchOfOneValueIsAnAnnotationInTheFormatAsked)
{
  // Lines 0..2 count 0, 1, 2, 3 every 100 ticks; line 5 changes alone between.
  CWaves waves(1000000, 0);
  for (int n = 1; n <= 3; ++n)
    for (int b = 0; b < 3; ++b) waves.Set(100 * static_cast<std::uint64_t>(n), b, (n >> b) & 1);
  waves.Set(150, 5, true);
  const CChangeList changes = waves.Changes(400);
  struct CASE {
    const char* pszRequest;
    const char* pszTexts;  // the annotations' short texts, joined by blanks
  };
  for (const CASE& c : {CASE{"bus:d0=0:d1=1:d2=2", "0 1 2 3"}, CASE{"bus:d0=0:d1=1:d2=2:format=dec", "0 1 2 3"},
                        CASE{"bus:d0=2:d1=1:d2=0", "0 4 2 6"}, CASE{"bus:d0=1", "0 1"}}) {
    SCOPED_TRACE(c.pszRequest);
    CDecoderRequest request;
    std::string strError, strNote;
    ASSERT_TRUE(request.Parse(c.pszRequest, strError)) << strError;
    const char* apszNames[16] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "15"};
    ASSERT_TRUE(request.ResolveLines(apszNames, 0xFFFF, strError)) << strError;
    ANNOTATIONS a;
    ASSERT_TRUE(request.Run(changes, a, strNote, strError)) << strError;
    DECODED decoded;
    decoded.pDescriptor = request.m_pDescriptor;
    decoded.aAnnotations = a;
    std::string strTexts, strClass, strText;
    for (const ANNOTATION& ann : a) {
      DecodedText(decoded, ann, strClass, strText, true);
      strTexts += (strTexts.empty() ? "" : " ") + strText;
      EXPECT_EQ(strClass, "value");
    }
    EXPECT_EQ(strTexts, c.pszTexts) << "a change of another line starts no stretch";
    // Stops here on an empty list, since back() below needs an element.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a.back().w64End, 400u) << "the last one to the capture's end";
    if (a.size() == 4) {
      EXPECT_EQ(a[1].w64Start, 100u);
      EXPECT_EQ(a[1].w64End, 200u);
    }
  }
  CDecoderRequest request;
  std::string strError;
  EXPECT_FALSE(request.Parse("bus:d0=0:d2=2", strError));
  EXPECT_EQ(strError, "decoder bus: d2 is given, but not every line below it; give d0, d1, ... in order");
}

TEST(Bus, MinusBNamesTheBusAndMinusAWritesItsValues)
{
  testsupport::CTempDir dir;
  const std::string strDemo = (std::filesystem::path(SIGTRACE_BINARY_DIR) / "demo.dat").string();
  const auto r = testsupport::RunSigtraceSim({"-a", "-BPAIR=TXD,RXD", strDemo}, dir.Path());
  ASSERT_EQ(r.nExit, 0) << r.strErr;
  EXPECT_NE(r.strOut.find("\tPAIR\tvalue\t"), std::string::npos) << r.strOut.substr(0, 400);
  // No "=" and no lines after the name: the run must fail, with this message as its whole error
  // output.
  const auto rBad = testsupport::RunSigtraceSim({"-a", "-BPAIR", strDemo}, dir.Path());
  EXPECT_NE(rBad.nExit, 0);
  EXPECT_EQ(rBad.strErr, "-B needs a name and its lines, as -B<name>=<line>,<line>... (the first the least significant bit)\n");
}

}  // namespace
