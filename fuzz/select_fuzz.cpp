// The -s selection of a dump's variables (names and '*' patterns, vectors
// split into their bits): the input is the selection's terms up to its first
// NUL byte, then the dump. Promises: with the selection the dump is refused
// with a reason or read, the same in parts side by side (2 to 9, by the
// input) as by one thread, with at most 16 lines.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "capture/vcd.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr std::size_t TERMS_MAX = 512;  // characters of the selection looked at

struct READ {
  bool bRead = false;
  std::string strReason;
  std::vector<std::string> astrNames;  // of the shown lines
  std::vector<std::string> astrNotes;
  std::unique_ptr<SHOWN_CAPTURE> pShown;  // when read
};

READ ReadWith(const std::string& strTerms, const char* pData, std::size_t nBytes, int nParts)
{
  READ read;
  auto pcf = std::make_unique<CCaptureFile>();
  pcf->m_selection.strTerms = strTerms;
  read.bRead = CaptureFromVcdInParts(pData, nBytes, *pcf, nParts, &read.strReason);
  if (!read.bRead) return read;
  for (int j = 0; j < pcf->getNoOfLines(); ++j) read.astrNames.emplace_back(pcf->getLineName(j));
  read.astrNotes = pcf->m_astrNotes;
  read.pShown = std::make_unique<SHOWN_CAPTURE>(*pcf);
  return read;
}

bool SameReads(const READ& a, const READ& b)
{
  return a.bRead == b.bRead && a.strReason == b.strReason && a.astrNames == b.astrNames && a.astrNotes == b.astrNotes &&
         (!a.bRead || *a.pShown == *b.pShown);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pbData, std::size_t nBytes)
{
  std::size_t nTerms = 0;
  while (nTerms < nBytes && nTerms < TERMS_MAX && pbData[nTerms] != 0) ++nTerms;
  const std::string strTerms(reinterpret_cast<const char*>(pbData), nTerms);
  const std::size_t nSkip = nTerms < nBytes ? nTerms + 1 : nTerms;
  const char* pData = reinterpret_cast<const char*>(pbData) + nSkip;
  const std::size_t nDump = nBytes - nSkip;

  const READ one = ReadWith(strTerms, pData, nDump, 1);
  if (!one.bRead) {
    FUZZ_REQUIRE(!one.strReason.empty(), "a refused dump has a reason");
  } else {
    FUZZ_REQUIRE(one.astrNames.size() <= 16, "at most 16 lines");
  }
  const int nParts = 2 + static_cast<int>(nBytes % 8);
  FUZZ_REQUIRE(SameReads(ReadWith(strTerms, pData, nDump, nParts), one), "read in parts, a selection gives what one thread reads");
  return 0;
}
