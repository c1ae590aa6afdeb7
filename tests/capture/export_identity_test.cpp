// The fast writers of the text table and of the value change dump write the
// same bytes as the writers before them (export_reference.cpp), for captures
// of every kind: frequencies from 1 Hz to the largest, times near 2^48 and
// across its wrap, times that go back, 1 to many samples (past the size at
// which the table is made in parts side by side), any set of lines, renamed
// lines, and every rule of the rows, cells and dump times.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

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
  DWORD dwFrequency;   // Hz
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
  const std::uint64_t w64Window = c.dwFrequency / 5;
  std::uint64_t w64Ticks = c.steps == STEPS::WRAP ? WORD48::MASK - 50 * static_cast<std::uint64_t>(c.nSamples) : 0;
  if (c.steps == STEPS::MIXED || c.steps == STEPS::BACK) w64Ticks = rng() & WORD48::MASK;
  WORD wRaw = static_cast<WORD>(rng());
  std::vector<SampleSpec> aSamples;
  for (int i = 0; i < c.nSamples; ++i) {
    aSamples.push_back({wRaw, w64Ticks});
    const int nBits = static_cast<int>(rng() % static_cast<std::uint64_t>(c.nMaxBits + 1));
    for (int k = 0; k < nBits; ++k) wRaw = static_cast<WORD>(wRaw ^ (1u << anBits[rng() % anBits.size()]));
    const std::uint64_t w64Pick = rng() % 100;
    switch (c.steps) {
      case STEPS::DENSE: w64Ticks += rng() % 4; break;
      case STEPS::WRAP: w64Ticks += rng() % 100; break;
      case STEPS::TO_2_48:
        w64Ticks = i + 2 == c.nSamples ? WORD48::MASK : w64Ticks + WORD48::MASK / static_cast<std::uint64_t>(c.nSamples);
        break;
      case STEPS::BACK:
        if (w64Pick < 5) {
          w64Ticks -= rng() % (2 * w64Window + 2);
          break;
        }
        [[fallthrough]];
      case STEPS::MIXED:
        if (w64Pick < 3) {
          w64Ticks += w64Window + rng() % 3 - 1;  // at the window's edge
        } else if (w64Pick < 6) {
          w64Ticks += rng() % (3600 * static_cast<std::uint64_t>(c.dwFrequency) + 1);
        } else {
          w64Ticks += rng() % (w64Window / 8 + 2);
        }
        break;
    }
  }
  auto pcf = MakeCapture(aSamples, c.dwFrequency);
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

TEST_P(ExportIdentityTest, TableAndDumpAreTheReferenceBytes)
{
  const IDENTITY_CASE& c = GetParam();
  const auto pcf = Generate(c);
  ASSERT_NE(pcf, nullptr);

  const std::string strTable = ReferenceAsciiText(*pcf);
  std::string strText;
  pcf->exportAsciiText(strText);
  EXPECT_TRUE(strText == strTable) << "the table text differs";
  const std::string strAsc = Path("T.ASC");
  ASSERT_TRUE(pcf->exportAscii(strAsc.c_str()));
  EXPECT_TRUE(ReadAll(strAsc) == strTable) << "the table file differs";

  std::string strVcd;
  std::string strReason;
  const bool bWritten = VcdFromCapture(*pcf, "DATE", strVcd, &strReason);
  std::string strRefVcd;
  std::string strRefReason;
  const bool bRefWritten = ReferenceVcdFromCapture(*pcf, "DATE", VersionOf(strVcd).c_str(), strRefVcd, &strRefReason);
  ASSERT_EQ(bWritten, bRefWritten) << strReason << strRefReason;
  EXPECT_EQ(strReason, strRefReason);
  const std::string strVcdFile = Path("T.VCD");
  std::string strFileReason;
  ASSERT_EQ(pcf->exportVcd(strVcdFile.c_str(), &strFileReason), bRefWritten);
  if (!bRefWritten) {
    EXPECT_EQ(strFileReason, strRefReason);
    return;
  }
  EXPECT_FALSE(VersionOf(strVcd).empty());
  EXPECT_TRUE(strVcd == strRefVcd) << "the dump differs";
  EXPECT_TRUE(WithoutDate(ReadAll(strVcdFile)) == WithoutDate(strRefVcd)) << "the dump file differs";
}

INSTANTIATE_TEST_SUITE_P(Captures, ExportIdentityTest, ::testing::ValuesIn(g_aCases),
                         [](const ::testing::TestParamInfo<IDENTITY_CASE>& info) {
                           std::string strName;
                           for (const char* p = info.param.pszName; *p != '\0'; ++p)
                             strName += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return strName;
                         });

}  // namespace
