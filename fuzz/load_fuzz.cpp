// The capture-file loader, which also takes value change dumps: every input is
// refused with a reason or loaded, and a loaded capture, saved and loaded
// again, is the same capture.
#include <cstring>
#include <vector>

#include "capture/largefile.h"
#include "capture/vcd.h"
#include "capture/zipfile.h"
#include "fuzz/fuzz_support.h"

namespace {

// What makes a capture: everything save writes, and what analyse derives.
struct CAPTURE_STATE {
  WORD wFormat;
  std::uint64_t w64Frequency;
  std::vector<SAMPLE> aSamples;
  std::vector<WORD> awMasks;           // mask of each shown line
  std::vector<std::string> astrNames;  // name of each shown line
  short nMaxNameLen;

  explicit CAPTURE_STATE(const CCaptureFile& cf)
      : wFormat(cf.getFormat()),
        w64Frequency(cf.getFrequency()),
        aSamples(static_cast<const SAMPLE*>(cf.m_aSamples), static_cast<const SAMPLE*>(cf.m_aSamples) + cf.getNoOfInfoLines()),
        nMaxNameLen(cf.getMaxNameLen())
  {
    for (int j = 0; j < cf.getNoOfLines(); ++j) {
      awMasks.push_back(cf.getLineMask(j));
      astrNames.emplace_back(cf.getLineName(j));
    }
  }

  bool operator==(const CAPTURE_STATE& other) const
  {
    if (aSamples.size() != other.aSamples.size()) return false;
    for (std::size_t i = 0; i < aSamples.size(); ++i)
      if (aSamples[i].m_wRaw != other.aSamples[i].m_wRaw ||
          CCaptureFile::getTime(aSamples[i]) != CCaptureFile::getTime(other.aSamples[i]))
        return false;
    return wFormat == other.wFormat && w64Frequency == other.w64Frequency && awMasks == other.awMasks &&
           astrNames == other.astrNames && nMaxNameLen == other.nMaxNameLen;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pbData, std::size_t nBytes)
{
  const std::unique_ptr<CCaptureFile> pcf = FuzzLoadCapture(pbData, nBytes);
  if (pcf == nullptr) return 0;

  std::size_t nLongest = 0;
  for (int j = 0; j < pcf->getNoOfLines(); ++j) {
    const std::size_t nLen = std::strlen(pcf->getLineName(j));
    FUZZ_REQUIRE(nLen <= MAX_NAME_LEN, "names fit their field");
    if (nLen > nLongest) nLongest = nLen;
  }
  FUZZ_REQUIRE(static_cast<std::size_t>(pcf->getMaxNameLen()) == nLongest, "the longest name is known");

  // A dump whose lines all stand still is shown so, but a capture file keeps
  // the lines that change: such a capture is no round trip's.
  if (pcf->m_bLinesStill) return 0;
  std::vector<BYTE> abSaved;
  pcf->saveBuffer(abSaved);
  // The header and the samples of a .DAT are kept exactly as they were read
  // (a dump is told by its content and read into a capture; the large
  // capture file has a target of its own, and so is a session file).
  const bool bDat = !LooksLikeVcd(reinterpret_cast<const char*>(pbData), nBytes) && !LooksLikeZip(pbData, nBytes) && pcf->fitsDat() &&
                    (nBytes < 4 || std::memcmp(pbData, "ST\0\0", 4) != 0);
  const std::size_t nKept = 8 + 8 * static_cast<std::size_t>(pcf->getNoOfInfoLines());
  FUZZ_REQUIRE(abSaved.size() >= nKept, "the samples are all written");
  FUZZ_REQUIRE(!bDat || (nBytes >= nKept && std::memcmp(abSaved.data(), pbData, nKept) == 0),
               "header and samples are written as read");

  // The names live in one working copy that every new capture resets, so the
  // first capture is noted down before the second is made.
  const CAPTURE_STATE csFirst(*pcf);
  auto pcfAgain = std::make_unique<CCaptureFile>();
  std::string strReason;
  FUZZ_REQUIRE(pcfAgain->loadBuffer(abSaved.data(), abSaved.size(), &strReason), "a saved capture loads");
  // A .DAT writes unknown levels low: the capture it holds is the levels
  // alone, with the lines they change.
  if (pcf->hasUnknown() && pcf->fitsDat()) return 0;
  // A .DAT's format word stays with a .DAT: a large capture file holds format 1.
  CAPTURE_STATE csExpected = csFirst;
  if (!pcf->fitsDat()) csExpected.wFormat = LARGE_CAPTURE_FORMAT;
  FUZZ_REQUIRE(CAPTURE_STATE(*pcfAgain) == csExpected, "a capture saved and loaded again is the same");
  std::vector<BYTE> abSavedAgain;
  pcfAgain->saveBuffer(abSavedAgain);
  FUZZ_REQUIRE(abSavedAgain == abSaved, "saving the reloaded capture writes the same bytes");
  return 0;
}
