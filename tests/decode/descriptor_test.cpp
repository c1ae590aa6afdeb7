// The decoders' descriptors: every option's default and every word it takes
// is read back as a -P text gives it, and the names a -P text uses are unique.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "decode/decoder.h"
#include "decode/owndecoders.h"

namespace {

// The decoder's lines, each on its own line number: a request that needs no more.
std::string AllLines(const DECODER_DESCRIPTOR& descriptor)
{
  std::string str = descriptor.pszId;
  int nLine = 0;
  bool bOneGiven = false;
  for (const DECODER_LINE_ROLE& role : descriptor.aLines) {
    if (role.bNeed == LN_ONE && bOneGiven) continue;
    bOneGiven = bOneGiven || role.bNeed == LN_ONE;
    str.append(1, ':').append(role.pszRole).append(1, '=').append(std::to_string(nLine++));
  }
  return str;
}

TEST(DecoderDescriptors, DefaultsAndWordsReadAsGivenAndNamesAreUnique)
{
  for (const DECODER_DESCRIPTOR* pDescriptor : OwnDecoders()) {
    const std::string strBase = AllLines(*pDescriptor);
    std::string strError;
    CDecoderRequest bare;
    ASSERT_TRUE(bare.Parse(strBase.c_str(), strError)) << strBase << ": " << strError;
    std::set<std::string> setNames;
    for (const DECODER_LINE_ROLE& role : pDescriptor->aLines) EXPECT_TRUE(setNames.insert(role.pszRole).second) << role.pszRole;
    for (const DECODER_OPTION& option : pDescriptor->aOptions) {
      EXPECT_TRUE(setNames.insert(option.pszName).second) << option.pszName;
      long lDefault = 0;
      ASSERT_TRUE(ReadOptionValue(option, option.pszDefault, lDefault)) << pDescriptor->pszId << " " << option.pszName;
      // The default given is the value taken without it.
      const std::string strText = std::string(strBase).append(1, ':').append(option.pszName).append(1, '=').append(option.pszDefault);
      CDecoderRequest request;
      ASSERT_TRUE(request.Parse(strText.c_str(), strError)) << strText << ": " << strError;
      EXPECT_EQ(request.Value(option.pszName), bare.Value(option.pszName)) << strText;
      for (const OPTION_WORD& word : option.aWords) {
        const std::string strWord = std::string(strBase).append(1, ':').append(option.pszName).append(1, '=').append(word.pszWord);
        CDecoderRequest worded;
        ASSERT_TRUE(worded.Parse(strWord.c_str(), strError)) << strWord << ": " << strError;
        EXPECT_EQ(worded.Value(option.pszName), word.lValue) << strWord;
      }
    }
    EXPECT_FALSE(pDescriptor->aClasses.empty());
    EXPECT_NE(pDescriptor->pfnText, nullptr);
  }
}

// A request is read once: its lines and values are kept, an alias sets the option it names.
TEST(DecoderDescriptors, ParsedRequestKeepsLinesAndValues)
{
  CDecoderRequest request;
  std::string strError;
  ASSERT_TRUE(request.Parse("spi:clk=CLK:miso=3:bitorder=lsb-first:wordsize=12", strError)) << strError;
  EXPECT_TRUE(request.IsOurs());
  EXPECT_EQ(request.Value("bit_order"), 0);
  EXPECT_EQ(request.Value("wordsize"), 12);
  EXPECT_EQ(request.Value("mode"), 0);
  const char* apszNames[16] = {"D0", "D1", "D2", "D3", "D4", "D5", "CLK", "D7", "D8", "D9", "D10", "D11", "D12", "D13", "D14", "D15"};
  ASSERT_TRUE(request.ResolveLines(apszNames, 0xFFFF, strError)) << strError;
  EXPECT_EQ(request.LineBit("clk"), 6);
  EXPECT_EQ(request.LineBit("miso"), 3);
  EXPECT_EQ(request.LineBit("mosi"), -1);
  CDecoderRequest other;
  ASSERT_TRUE(other.Parse("pwm:data=D0:polarity=active-low", strError));
  EXPECT_FALSE(other.IsOurs());
  EXPECT_EQ(other.m_aOptions.size(), 2u) << "a decoder not ours keeps its options as given";
}

}  // namespace
