// The fast writers of the text table and of the value change dump write the
// same bytes as the writers before them (export_reference.cpp), for captures
// of every kind: frequencies from 1 Hz to the largest, times near 2^48 and
// across its wrap, times that go back, 1 to many samples (past the size at
// which the table is made in parts side by side), any set of lines, renamed
// lines, and every rule of the rows, cells and dump times.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <random>
#include <filesystem>
#include <string>
#include <vector>

#include "capture/export.h"
#include "capture/vcd.h"
#include "capture_test_util.h"
#include "tests/capture/export_reference.h"

using namespace captest;

namespace {

// How the times of a generated capture move on from sample to sample.
enum class STEPS {
  DENSE,    // 0 to 3 ticks: many samples share a tick, a microsecond, a nanosecond
  MIXED,    // mostly short, now and then past the 0.2 s window of a row, now and then hours
  BACK,     // as MIXED, now and then back in time
  TO_2_48,  // from 0 in equal steps up to 2^48 - 1 ticks after sample 0
  WRAP,     // starting just below 2^48 and running past its wrap
};

struct IDENTITY_CASE {
  const char* pszName;
  std::uint64_t w64Frequency;  // Hz
  int nSamples;
  STEPS steps;
  WORD wToggling;      // raw bits that may change
  int nMaxBits;        // at most this many of them change in one sample (0: the sample repeats the last)
  bool bRename;        // lines renamed: control characters, characters a dump cannot hold, clashes, empty
  std::uint32_t dwSeed;
};

// Long enough for several parts of the table made side by side.
constexpr int MANY = 300000;

const IDENTITY_CASE g_aCases[] = {
    {"one sample", 150400000, 1, STEPS::MIXED, 0xFFFF, 2, false, 1},
    {"two samples, one line", 1000000, 2, STEPS::MIXED, 0x0001, 1, false, 2},
    {"few samples, all lines, several at once", 150400000, 40, STEPS::DENSE, 0xFFFF, 16, false, 3},
    {"dense, all lines", 150400000, 20000, STEPS::DENSE, 0xFFFF, 1, false, 4},
    {"dense at 1 MHz, few lines, repeats", 1000000, 20000, STEPS::DENSE, 0x0C41, 2, true, 5},
    {"mixed at the default frequency", 150400000, 20000, STEPS::MIXED, 0xFFFF, 3, true, 6},
    {"mixed, status bits only", 150400000, 20000, STEPS::MIXED, 0xFF00, 2, false, 7},
    {"1 Hz: microseconds beyond 2^64 wrap", 1, 5000, STEPS::MIXED, 0xFFFF, 2, false, 8},
    {"4 Hz: a window of 0 ticks", 4, 5000, STEPS::DENSE, 0x00FF, 3, false, 9},
    {"5 Hz: a window of 1 tick", 5, 5000, STEPS::DENSE, 0x00FF, 3, false, 10},
    {"7 Hz", 7, 5000, STEPS::MIXED, 0x8001, 2, true, 11},
    {"1 kHz up to 2^48 ticks", 1000, 5000, STEPS::TO_2_48, 0xFFFF, 4, false, 12},
    {"default frequency up to 2^48 ticks", 150400000, 5000, STEPS::TO_2_48, 0xFFFF, 4, false, 13},
    {"largest frequency up to 2^48 ticks", 4294967295u, 5000, STEPS::TO_2_48, 0xFFFF, 4, false, 14},
    {"near 2^32 Hz, mixed", 2999999999u, 20000, STEPS::MIXED, 0xFFFF, 2, false, 15},
    {"2^32 Hz: the dump in 100 ps", 4294967296u, 20000, STEPS::MIXED, 0xFFFF, 2, false, 23},
    {"1 THz: the dump in 1 ps", 1000000000000u, 20000, STEPS::MIXED, 0xFFFF, 2, false, 24},
    {"5 * 10^15 Hz up to 2^48 ticks: the dump in 1 fs", 5000000000000000u, 5000, STEPS::TO_2_48, 0xFFFF, 3, false, 25},
    {"2^63 Hz: a window beyond every tick difference", std::uint64_t{1} << 63, 20000, STEPS::MIXED, 0xFFFF, 2, false, 26},
    {"many at 3 * 10^10 Hz", 30000000000u, MANY, STEPS::DENSE, 0xFFFF, 2, false, 27},
    {"across the 48-bit wrap", 150400000, 20000, STEPS::WRAP, 0xFFFF, 2, true, 16},
    {"times that go back", 1000000, 20000, STEPS::BACK, 0xFFFF, 2, false, 17},
    {"times that go back at 3 Hz", 3, 5000, STEPS::BACK, 0x0F0F, 2, false, 18},
    {"many, dense, all lines", 150400000, MANY, STEPS::DENSE, 0xFFFF, 1, false, 19},
    {"many, mixed, some lines", 150400000, MANY, STEPS::MIXED, 0x7A5C, 3, true, 20},
    {"many, up to 2^48 ticks at 1 MHz", 1000000, MANY, STEPS::TO_2_48, 0xFFFF, 2, false, 21},
    {"many, going back", 150400000, MANY, STEPS::BACK, 0xFFFF, 2, false, 22},
};

// Failures name the case, not its bytes.
void PrintTo(const IDENTITY_CASE& c, std::ostream* pos) { *pos << c.pszName; }

std::unique_ptr<CCaptureFile> Generate(const IDENTITY_CASE& c)
{
  std::mt19937_64 rng(c.dwSeed);
  std::vector<int> anBits;
  for (int b = 0; b < LINE_COUNT; ++b)
    if ((c.wToggling >> b) & 1) anBits.push_back(b);
  const std::uint64_t w64Window = std::min<std::uint64_t>(c.w64Frequency / 5, WORD48::MASK / 4);
  const std::uint64_t w64Hour = std::min<std::uint64_t>(c.w64Frequency, WORD48::MASK / 4 / 3600) * 3600;
  // Steps of 49.5 ticks on average: the wrap comes about halfway.
  std::uint64_t w64Ticks = c.steps == STEPS::WRAP ? WORD48::MASK - 25 * static_cast<std::uint64_t>(c.nSamples) : 0;
  if (c.steps == STEPS::MIXED || c.steps == STEPS::BACK) w64Ticks = rng() & WORD48::MASK;
  WORD wRaw = static_cast<WORD>(rng());
  std::vector<RAW_SAMPLE> aSamples;
  std::uint64_t w64Span = 0;  // ticks after sample 0, below 2^48 but where they go back
  for (int i = 0; i < c.nSamples; ++i) {
    aSamples.push_back({wRaw, w64Ticks});
    const int nBits = static_cast<int>(rng() % static_cast<std::uint64_t>(c.nMaxBits + 1));
    for (int k = 0; k < nBits; ++k) wRaw = static_cast<WORD>(wRaw ^ (1u << anBits[rng() % anBits.size()]));
    const std::uint64_t w64Pick = rng() % 100;
    std::uint64_t w64Step = 0;
    switch (c.steps) {
      case STEPS::DENSE: w64Step = rng() % 4; break;
      case STEPS::WRAP: w64Step = rng() % 100; break;
      case STEPS::TO_2_48:
        w64Step = i + 2 == c.nSamples ? WORD48::MASK - w64Span : WORD48::MASK / static_cast<std::uint64_t>(c.nSamples);
        break;
      case STEPS::BACK:
        if (w64Pick < 5) {
          w64Ticks -= rng() % (2 * w64Window + 2);
          continue;
        }
        [[fallthrough]];
      case STEPS::MIXED:
        if (w64Pick < 3) {
          w64Step = w64Window + rng() % 3 - 1;  // at the window's edge
        } else if (w64Pick < 6) {
          w64Step = rng() % (w64Hour + 1);
        } else {
          w64Step = rng() % (w64Window / 8 + 2);
        }
        // Within 2^48 ticks of sample 0: beyond, the dump's times would go back.
        if (c.steps == STEPS::MIXED) w64Step = std::min(w64Step, (WORD48::MASK - w64Span) / 2);
        break;
    }
    w64Ticks += w64Step;
    w64Span += w64Step;
  }
  auto pcf = MakeCapture(aSamples, c.w64Frequency);
  if (c.bRename) {
    // Control characters (a space in the table), characters a dump writes as
    // '_', names that clash once written and an empty one, a full-length one.
    const char* const apszNames[] = {"a\tb", "a b", "a_b", "", "clk\r\n", "D5", "D5", "\x01\x7f\xe6",
                                     "1234567890123456789012345678901234567890", "1234567890123456789012345678901234567890",
                                     "x", "x_2", "x", "y", "z", ""};
    for (int j = 0; j < pcf->getNoOfLines(); ++j) pcf->setLineName(j, apszNames[j]);
  }
  return pcf;
}

// The program's version as the dump's second line gives it.
std::string VersionOf(const std::string& strVcd)
{
  const std::string strStart = "$version SIGTRACE ";
  const std::size_t nAt = strVcd.find(strStart);
  if (nAt == std::string::npos) return "";
  const std::size_t nEnd = strVcd.find(" $end", nAt);
  return strVcd.substr(nAt + strStart.size(), nEnd - nAt - strStart.size());
}

// The dump with its $date line left out: a file's is the time of writing.
std::string WithoutDate(const std::string& strVcd) { return strVcd.substr(strVcd.find('\n') + 1); }

class ExportIdentityTest : public CaptureTest, public ::testing::WithParamInterface<IDENTITY_CASE> {};

// Compares the table (text and file) and the dump (text and file) of cf with
// the reference's; bWritable: the dump is not to be refused.
void ExpectReferenceBytes(const CCaptureFile& cf, const std::string& strDir, bool bWritable)
{
  const std::string strTable = ReferenceAsciiText(cf);
  std::string strText;
  CTableExport(cf).WriteText(strText);
  EXPECT_TRUE(strText == strTable) << "the table text differs";
  // Every writer of times refuses times that go back, with the sample where they do.
  const std::string strAsc = strDir + "/T.ASC";
  std::string strAscReason;
  ASSERT_EQ(cf.exportAscii(strAsc.c_str(), &strAscReason), bWritable) << strAscReason;
  if (bWritable) {
    EXPECT_TRUE(ReadAll(strAsc) == strTable) << "the table file differs";
  } else {
    EXPECT_EQ(strAscReason, CCaptureFile::timeBackText(cf.getFirstTimeBack()));
    EXPECT_FALSE(std::filesystem::exists(strAsc));
  }

  std::string strVcd;
  std::string strReason;
  const bool bWritten = VcdFromCapture(cf, "DATE", strVcd, &strReason);
  std::string strRefVcd;
  std::string strRefReason;
  const bool bRefWritten = ReferenceVcdFromCapture(cf, "DATE", VersionOf(strVcd).c_str(), strRefVcd, &strRefReason);
  ASSERT_EQ(bRefWritten, bWritable) << strRefReason;
  ASSERT_EQ(bWritten, bRefWritten) << strReason << strRefReason;
  EXPECT_EQ(strReason, strRefReason);
  const std::string strVcdFile = strDir + "/T.VCD";
  std::string strFileReason;
  ASSERT_EQ(cf.exportVcd(strVcdFile.c_str(), &strFileReason), bRefWritten);
  if (!bRefWritten) {
    EXPECT_EQ(strFileReason, strRefReason);
    EXPECT_EQ(strFileReason, strAscReason);
    return;
  }
  EXPECT_FALSE(VersionOf(strVcd).empty());
  EXPECT_TRUE(strVcd == strRefVcd) << "the dump differs";
  EXPECT_TRUE(WithoutDate(ReadAll(strVcdFile)) == WithoutDate(strRefVcd)) << "the dump file differs";
}

TEST_P(ExportIdentityTest, TableAndDumpAreTheReferenceBytes)
{
  const IDENTITY_CASE& c = GetParam();
  const auto pcf = Generate(c);
  ASSERT_NE(pcf, nullptr);
  // Only captures whose times go back are refused as dumps, and all of them.
  ExpectReferenceBytes(*pcf, m_strDir, c.steps != STEPS::BACK);
}

INSTANTIATE_TEST_SUITE_P(Captures, ExportIdentityTest, ::testing::ValuesIn(g_aCases),
                         [](const ::testing::TestParamInfo<IDENTITY_CASE>& info) {
                           std::string strName;
                           for (const char* p = info.param.pszName; *p != '\0'; ++p)
                             strName += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return strName;
                         });

// Captures made by hand for what random ones seldom meet.
TEST_F(CaptureTest, ExportsOfHandMadeCapturesAreTheReferenceBytes)
{
  const std::uint64_t w64Max32 = 4294967295u;
  const std::uint64_t w64Huge = std::uint64_t{1} << 62;
  struct HAND_CASE {
    const char* pszName;
    std::uint64_t w64Frequency;
    std::vector<RAW_SAMPLE> aSamples;
  };
  const HAND_CASE aCases[] = {
      {"no samples", 1000000, {}},
      {"one sample", 1000000, {{0x1234, 99}}},
      {"no line changes", 1000000, {{0x5, 1}, {0x5, 2}, {0x5, 3}}},
      {"a rest that rounds up to the next second", w64Max32,
       {{0x0, 0}, {0x1, w64Max32 - 1}, {0x0, 2 * w64Max32 - 1}, {0x1, 2 * w64Max32}, {0x0, 5 * w64Max32 + 2}}},
      {"femtoseconds of a 2^62 Hz capture", w64Huge,
       {{0x0, 0}, {0x1, w64Huge / 4}, {0x0, WORD48::MASK}}},
      {"all 16 lines at once, 20-digit cells", 1,
       {{0x0000, 0}, {0xFFFF, WORD48::MASK - 1}, {0x0000, WORD48::MASK}, {0xFFFF, WORD48::MASK}}},
      {"every line alone, then all back in one sample", 150400000,
       {{0x0000, 0}, {0x0001, 1}, {0x0003, 2}, {0x0007, 3}, {0x000F, 4}, {0x001F, 5}, {0x003F, 6}, {0x007F, 7},
        {0x00FF, 8}, {0x01FF, 9}, {0x03FF, 10}, {0x07FF, 11}, {0x0FFF, 12}, {0x1FFF, 13}, {0x3FFF, 14},
        {0x7FFF, 15}, {0xFFFF, 16}, {0x0000, 17}, {0x0000, 18}}},
  };
  for (const HAND_CASE& c : aCases) {
    SCOPED_TRACE(c.pszName);
    const auto pcf = MakeCapture(c.aSamples, c.w64Frequency);
    ASSERT_NE(pcf, nullptr);
    ExpectReferenceBytes(*pcf, m_strDir, true);
  }

  // Large and sparse: rows longer than a part of the table (parts without a
  // row), and samples that all share one time after sample 0's (a dump part
  // finds the last time written before it far back).
  for (const std::uint64_t w64Step : {std::uint64_t{1}, std::uint64_t{0}}) {
    SCOPED_TRACE(w64Step);
    std::vector<RAW_SAMPLE> aSparse;
    for (int i = 0; i < MANY; ++i)
      aSparse.push_back({static_cast<WORD>((i / 70001) % 2 + ((i / 50003) % 2) * 4),
                         i == 0 ? 0 : 1000 + w64Step * static_cast<std::uint64_t>(i)});
    const auto pcfSparse = MakeCapture(aSparse, 150400000);
    ASSERT_NE(pcfSparse, nullptr);
    ExpectReferenceBytes(*pcfSparse, m_strDir, true);
  }

  // Changed after analyse: a sample in which only a line changes that is not
  // shown, and the samples cut to those before a shown line's only change.
  const auto pcfCut = MakeCapture({{0x0, 1}, {0x3, 2}, {0x1, 3}, {0x9, 4}, {0x1, 5}}, 1000000);
  pcfCut->m_nSamples = 4;
  pcfCut->m_aSamples[2].m_wRaw = 0x4003;
  ExpectReferenceBytes(*pcfCut, m_strDir, true);
  pcfCut->m_nSamples = 3;
  ExpectReferenceBytes(*pcfCut, m_strDir, true);
  pcfCut->m_nSamples = 1;
  ExpectReferenceBytes(*pcfCut, m_strDir, true);
}

}  // namespace
