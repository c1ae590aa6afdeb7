// The text export: row rules, cells, CR LF line ends, failures.
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "capture_test_util.h"

namespace {

using captest::CaptureTest;
using captest::DirEntries;
using captest::LimitFileSize;
using captest::MakeCapture;
using captest::ReadAll;
using captest::RAW_SAMPLE;
using captest::WriteAll;

struct ExportCase {
  const char* pszName;
  std::uint64_t w64Frequency;
  std::vector<RAW_SAMPLE> aSamples;  // bit 0 is D0, bit 1 is D1
  const char* pszExpected;
};

const ExportCase g_aExport[] = {
    {"worked example", 1000000,
     {{0x0, 1000}, {0x1, 1500}, {0x3, 1700}, {0x2, 1900}, {0x0, 500000}, {0x0, 900000}},
     "D0\tD1\r\n500\t700\r\n900\t\r\n\t499000\r\n\t\r\n"},
    {"just inside the window shares the row", 1000000,
     {{0x0, 0}, {0x1, 10}, {0x3, 10 + 199999}},
     "D0\tD1\r\n10\t200009\r\n"},
    {"exactly one window later starts a new row", 1000000,
     {{0x0, 0}, {0x1, 10}, {0x3, 10 + 200000}},
     "D0\tD1\r\n10\t\r\n\t200010\r\n"},
    {"one line twice 10 us apart: two rows", 1000000,
     {{0x0, 0}, {0x1, 100}, {0x0, 110}, {0x2, 5000000}},
     "D0\tD1\r\n100\t\r\n110\t\r\n\t5000000\r\n"},
    {"two lines 10 us apart share a row", 1000000,
     {{0x0, 0}, {0x1, 100}, {0x3, 110}},
     "D0\tD1\r\n100\t110\r\n"},
    {"both lines in one sample", 1000000,
     {{0x0, 0}, {0x3, 42}},
     "D0\tD1\r\n42\t42\r\n"},
    {"cells count from sample 0 across a 48-bit wrap", 1000000,
     {{0x0, 0xFFFFFFFFFF9Cu}, {0x1, 50}, {0x3, 80}},
     "D0\tD1\r\n150\t180\r\n"},
    {"cells beyond 2^32 us are whole", 1000000,
     {{0x0, 0}, {0x1, 5000000000u}, {0x3, 5000000001u}},
     "D0\tD1\r\n5000000000\t5000000001\r\n"},
    {"cells of 18 digits beside each other", 1000,
     {{0x0, 0}, {0x1, 0x7FFFFFFFFFFFu}, {0x3, 0x800000000000u}},
     "D0\tD1\r\n140737488355327000\t140737488355328000\r\n"},
    {"a cell of 18 digits beside empty ones", 1000,
     {{0x0, 0}, {0x1, 0x7FFFFFFFFFFFu}, {0x3, 0x7FFFFFFFFFFFu + 1000}},
     "D0\tD1\r\n140737488355327000\t\r\n\t140737488356327000\r\n"},
    {"the default frequency converts exactly", 150400000,
     {{0x0, 0}, {0x1, 151}, {0x3, 150400000}},
     "D0\tD1\r\n1\t\r\n\t1000000\r\n"},
    // Picosecond ticks (a 1 ps dump): microseconds as always, a row 0.2 s.
    {"picosecond ticks", 1000000000000u,
     {{0x0, 0}, {0x1, 999999}, {0x3, 1000000}, {0x2, 199999999999u}, {0x0, 200000000000u + 999999}, {0x0, WORD48::MASK}},
     "D0\tD1\r\n0\t1\r\n199999\t200000\r\n\t\r\n"},
    // At 2^63 Hz 0.2 s is beyond every 48-bit span: one row until a line changes again.
    {"a counter of 2^63 Hz", std::uint64_t{1} << 63,
     {{0x0, 0}, {0x1, 1}, {0x3, WORD48::MASK - 1}, {0x2, WORD48::MASK}},
     "D0\tD1\r\n0\t30\r\n30\t\r\n"},
};

TEST_F(CaptureTest, ExportWritesTheRowsByteForByte)
{
  for (const ExportCase& c : g_aExport) {
    SCOPED_TRACE(c.pszName);
    const auto pcf = MakeCapture(c.aSamples, c.w64Frequency);
    const std::string strFile = Path("out.asc");
    std::string strReason;
    ASSERT_TRUE(pcf->exportAscii(strFile.c_str(), &strReason)) << strReason;
    EXPECT_EQ(ReadAll(strFile), c.pszExpected);
  }
}

TEST_F(CaptureTest, ExportOfFewSamples)
{
  const std::string strFile = Path("out.asc");
  // No samples, or no line that changes: no header items and rows without cells.
  ASSERT_TRUE(MakeCapture({})->exportAscii(strFile.c_str()));
  EXPECT_EQ(ReadAll(strFile), "");
  ASSERT_TRUE(MakeCapture({{0x5, 1}, {0x5, 2}, {0x5, 3}})->exportAscii(strFile.c_str()));
  EXPECT_EQ(ReadAll(strFile), "");

  // Rows start at sample 1: with only sample 0 left the header stands alone.
  const auto pcf = MakeCapture({{0x0, 1}, {0x8, 2}});
  pcf->setLineName(0, "clock");
  pcf->m_nSamples = 1;
  ASSERT_TRUE(pcf->exportAscii(strFile.c_str()));
  EXPECT_EQ(ReadAll(strFile), "clock\r\n");
}

TEST_F(CaptureTest, ExportHeaderUsesTheNamesOfTheShownLines)
{
  const auto pcf = MakeCapture({{0x0000, 0}, {0x8201, 1000}, {0x0000, 2000}}, 1000000);
  pcf->setLineName(1, "busy line");
  const std::string strFile = Path("out.asc");
  ASSERT_TRUE(pcf->exportAscii(strFile.c_str()));
  // Raw bit 15 low after high: line 15 changes too. The way back is a second
  // change of each line, hence a row of its own.
  EXPECT_EQ(ReadAll(strFile), "D0\tbusy line\tD15\r\n1000\t1000\t1000\r\n2000\t2000\t2000\r\n");
}

// TAB, CR and LF in a name would shift the table's columns and rows; every
// control character becomes a space in the export, while the capture file
// keeps the name byte for byte. The window's code page 437 (0xE6 "µ") goes
// out as UTF-8, which other programs read as text.
TEST_F(CaptureTest, ExportWritesControlCharactersOfNamesAsSpaces)
{
  const auto pcf = MakeCapture({{0x0000, 0}, {0x0007, 1000}}, 1000000);
  const std::string astrNames[] = {"a\tb", "c\r\nd", std::string("\x01x\x1f\x7f\xe6s", 6)};
  for (int j = 0; j < 3; ++j) pcf->setLineName(j, astrNames[j].c_str());
  const std::string strFile = Path("out.asc");
  ASSERT_TRUE(pcf->exportAscii(strFile.c_str()));
  EXPECT_EQ(ReadAll(strFile), std::string("a b\tc  d\t x  \xC2\xB5s\r\n1000\t1000\t1000\r\n"));

  const std::string strCapture = Path("names.dat");
  ASSERT_TRUE(pcf->save(strCapture.c_str()));
  CCaptureFile cfLoaded;
  ASSERT_TRUE(cfLoaded.load(strCapture.c_str()));
  for (int j = 0; j < 3; ++j) EXPECT_EQ(cfLoaded.getLineName(j), astrNames[j]) << j;
}

using CaptureDeathTest = CaptureTest;

// Below 5 Hz the window is 0 ticks; every change must still be written, one
// row per sample. Run in a child with an alarm and a file size limit so a
// regression can neither hang nor fill the disk.
TEST_F(CaptureDeathTest, FrequencyBelow5WritesEveryChange)
{
  for (DWORD dwFrequency = 1; dwFrequency <= 4; ++dwFrequency) {
    SCOPED_TRACE(dwFrequency);
    const auto pcf = MakeCapture({{0x0, 0}, {0x1, 1}, {0x3, 1}, {0x0, 3}}, dwFrequency);
    const std::string strFile = Path("slow.asc");
    EXPECT_EXIT(
        {
          alarm(2);
          LimitFileSize(1 << 20);
          std::_Exit(pcf->exportAscii(strFile.c_str()) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    const std::string str1 = std::to_string(1000000u / dwFrequency);
    const std::string str3 = std::to_string(3000000u / dwFrequency);
    EXPECT_EQ(ReadAll(strFile), "D0\tD1\r\n" + str1 + "\t\r\n\t" + str1 + "\r\n" + str3 + "\t" + str3 + "\r\n");
  }
}

TEST_F(CaptureTest, FailedExportReportsWhyAndLeavesNoFile)
{
  const auto pcf = MakeCapture({{0x0, 0}, {0x1, 1}}, 1000000);
  std::string strReason;
  EXPECT_FALSE(pcf->exportAscii(Path("missing/out.asc").c_str(), &strReason));
  EXPECT_EQ(strReason, "No such file or directory");
  EXPECT_FALSE(pcf->exportAscii(nullptr));
  pcf->m_w64Frequency = 0;
  EXPECT_FALSE(pcf->exportAscii(Path("zero.asc").c_str(), &strReason));
  EXPECT_EQ(strReason, "frequency is 0");
  EXPECT_TRUE(DirEntries(m_strDir).empty());
}

TEST_F(CaptureTest, ExportReplacesAnOldLongerFile)
{
  const std::string strFile = Path("out.asc");
  WriteAll(strFile, std::string(10000, 'x'));
  ASSERT_TRUE(MakeCapture({{0x0, 0}, {0x1, 7}}, 1000000)->exportAscii(strFile.c_str()));
  EXPECT_EQ(ReadAll(strFile), "D0\r\n7\r\n");
  EXPECT_EQ(DirEntries(m_strDir), std::vector<std::string>{"out.asc"});
}

}  // namespace
