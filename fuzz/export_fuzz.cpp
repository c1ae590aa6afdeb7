// A loaded capture's text export: every row ends in CR LF, has as many cells
// as the header row, and every cell below the header is empty or digits.
#include <string>
#include <string_view>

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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pbData, std::size_t nBytes)
{
  const std::unique_ptr<CCaptureFile> pcf = FuzzLoadCapture(pbData, nBytes);
  if (pcf == nullptr) return 0;

  std::string strText;
  pcf->exportAsciiText(strText);
  const int nLines = pcf->getNoOfLines();
  // Without a shown line there is no column, and so no table at all.
  if (nLines == 0) {
    FUZZ_REQUIRE(strText.empty(), "a capture without changes exports nothing");
    return 0;
  }
  CheckTable(strText, nLines);
  return 0;
}
