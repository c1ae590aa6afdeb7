// The large capture file's reader: the fuzzer's bytes follow the file's mark
// and magic, so every input reaches the fields after them. Every input is
// refused with a reason or loaded; a loaded capture keeps the samples and
// the trigger's mark as the file has them, and saved and loaded again it is
// the same, byte for byte.
#include <cstring>
#include <vector>

#include "capture/largefile.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr BYTE LARGE_START[12] = {'S', 'T', 0, 0, 0, 0, 0xFF, 0xFF, 'L', 'D', 'A', 'T'};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pbData, std::size_t nBytes)
{
  std::vector<BYTE> abFile(LARGE_START, LARGE_START + sizeof LARGE_START);
  abFile.insert(abFile.end(), pbData, pbData + nBytes);
  const std::unique_ptr<CCaptureFile> pcf = FuzzLoadCapture(abFile.data(), abFile.size());
  if (pcf == nullptr) return 0;

  // The samples are the file's last bytes as they stand, whole records only.
  const std::size_t nSampleBytes = 8 * static_cast<std::size_t>(pcf->getNoOfInfoLines());
  const std::size_t nOffset = static_cast<std::size_t>(abFile[14] | abFile[15] << 8);
  FUZZ_REQUIRE(nOffset >= LARGE_HEADER_BYTES && nOffset + nSampleBytes <= abFile.size(), "the samples lie in the file");
  FUZZ_REQUIRE(nSampleBytes == 0 || std::memcmp(static_cast<const SAMPLE*>(pcf->m_aSamples), &abFile[nOffset], nSampleBytes) == 0,
               "the samples are read as they are");
  FUZZ_REQUIRE(pcf->getTriggerSample() >= -1 && pcf->getTriggerSample() < pcf->getNoOfInfoLines(),
               "the trigger's mark is a sample");

  std::vector<BYTE> abSaved;
  pcf->saveLargeBuffer(abSaved);
  const std::int64_t nSamples = pcf->getNoOfInfoLines();
  const std::int64_t nTrigger = pcf->getTriggerSample();
  const std::vector<SAMPLE> aSamples(static_cast<const SAMPLE*>(pcf->m_aSamples),
                                     static_cast<const SAMPLE*>(pcf->m_aSamples) + nSamples);
  auto pcfAgain = std::make_unique<CCaptureFile>();
  std::string strReason;
  FUZZ_REQUIRE(pcfAgain->loadBuffer(abSaved.data(), abSaved.size(), &strReason), "a saved capture loads");
  FUZZ_REQUIRE(pcfAgain->getNoOfInfoLines() == nSamples && pcfAgain->getTriggerSample() == nTrigger,
               "the count and the trigger's mark come back");
  FUZZ_REQUIRE(nSamples == 0 || std::memcmp(static_cast<const SAMPLE*>(pcfAgain->m_aSamples), aSamples.data(),
                                            8 * static_cast<std::size_t>(nSamples)) == 0,
               "the samples come back");
  std::vector<BYTE> abSavedAgain;
  pcfAgain->saveLargeBuffer(abSavedAgain);
  FUZZ_REQUIRE(abSavedAgain == abSaved, "saving the reloaded capture writes the same bytes");
  return 0;
}
