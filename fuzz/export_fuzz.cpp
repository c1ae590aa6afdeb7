// A loaded capture's text export: every row ends in CR LF, has as many cells
// as the header row, and every cell below the header is empty or digits; and
// its dump export, read back.
#include <string>
#include <string_view>

#include "capture/export.h"
#include "capture/vcd.h"
#include "fuzz/fuzz_support.h"

namespace {

// Checks the table; nColumns is the header's cell count.
void CheckTable(std::string_view svText, int nColumns)
{
  bool bHeader = true;
  while (!svText.empty()) {
    const std::size_t nEnd = svText.find("\r\n");
    FUZZ_REQUIRE(nEnd != std::string_view::npos, "every row ends in CR LF");
    const std::string_view svRow = svText.substr(0, nEnd);
    svText.remove_prefix(nEnd + 2);
    FUZZ_REQUIRE(svRow.find_first_of("\r\n") == std::string_view::npos, "no line break inside a row");

    int nCells = 1;
    for (const char ch : svRow) {
      if (ch == '\t') {
        ++nCells;
      } else if (!bHeader) {
        FUZZ_REQUIRE(ch >= '0' && ch <= '9', "a time cell is empty or digits");
      }
    }
    FUZZ_REQUIRE(nCells == nColumns, "every row has the header's cell count");
    bHeader = false;
  }
}

}  // namespace

// The dump export: refused only for times that go back (as every writer of
// times refuses them), and otherwise a dump
// of plain lines that the reader takes, with no more lines than are shown.
void CheckDump(const CCaptureFile& cf)
{
  bool bBackwards = false;
  for (int i = 1; i < cf.getNoOfInfoLines(); ++i) {
    const WORD48 ttFirst = cf.getFirstTime();
    bBackwards |= CCaptureFile::getTime(cf.getSample(i)) - ttFirst < CCaptureFile::getTime(cf.getSample(i - 1)) - ttFirst;
  }
  // The one rule every writer of times refuses by.
  FUZZ_REQUIRE((cf.getFirstTimeBack() >= 0) == bBackwards, "the writers' rule finds the times that go back");
  std::string strDump;
  std::string strReason;
  if (!VcdFromCapture(cf, FUZZ_VCD_DATE, strDump, &strReason)) {
    FUZZ_REQUIRE(!strReason.empty(), "a refused dump export has a reason");
    FUZZ_REQUIRE(bBackwards, "a dump export is refused only for times that go back");
    return;
  }
  FUZZ_REQUIRE(!bBackwards, "times that go back are not written as a dump");
  FUZZ_REQUIRE(!strDump.empty() && strDump.back() == '\n', "the dump ends with its line");
  for (const char ch : strDump)
    FUZZ_REQUIRE(ch == '\n' || (ch >= ' ' && ch < 127), "the dump is plain printable lines");
  const int nLines = cf.getNoOfLines();
  // A capture in which no line changes makes a dump without variables,
  // which the reader refuses with its reason ("no one-bit variable").
  if (nLines == 0) return;
  auto pcfRead = std::make_unique<CCaptureFile>();
  // The reader counts 1 ns ticks in 48 bits, about 3.3 days; a slower
  // counter's capture can span more, and such a dump is refused with a reason.
  const std::uint64_t w64Span = (cf.getLastTime() - cf.getFirstTime()).AsNative();
  const bool bFitsReader =
      static_cast<UINT128>(w64Span) * 1000000000u / cf.getFrequency() <= WORD48::MASK;
  if (!CaptureFromVcd(strDump.data(), strDump.size(), *pcfRead, &strReason)) {
    FUZZ_REQUIRE(!bFitsReader, "an exported dump within 2^48 ns reads back");
    FUZZ_REQUIRE(!strReason.empty(), "a refused dump has a reason");
    return;
  }
  FUZZ_REQUIRE(pcfRead->getNoOfLines() <= nLines, "the dump holds the shown lines only");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pbData, std::size_t nBytes)
{
  const std::unique_ptr<CCaptureFile> pcf = FuzzLoadCapture(pbData, nBytes);
  if (pcf == nullptr) return 0;

  // The dump first: the table's checks end early for a capture without lines.
  CheckDump(*pcf);
  std::string strText;
  CTableExport(*pcf).WriteText(strText);
  const int nLines = pcf->getNoOfLines();
  // Without a shown line there is no column, and so no table at all.
  if (nLines == 0) {
    FUZZ_REQUIRE(strText.empty(), "a capture without changes exports nothing");
    return 0;
  }
  CheckTable(strText, nLines);
  return 0;
}
