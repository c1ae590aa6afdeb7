// What the fuzz targets share: the check that turns a broken promise into a
// crash the fuzzer keeps, and a capture loaded from the fuzzer's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "capture/capturefile.h"

// A promise of the code under test; a broken one aborts with its text.
#define FUZZ_REQUIRE(expr, what)                                                          \
  ((expr) ? static_cast<void>(0)                                                          \
          : (std::fprintf(stderr, "Fuzz check failed: %s (%s), line %d\n", what, #expr, __LINE__), \
             std::abort()))

// The capture of these bytes, or null when the loader refused them, in which
// case it must have said why.
inline std::unique_ptr<CCaptureFile> FuzzLoadCapture(const std::uint8_t* pbData, std::size_t nBytes)
{
  auto pcf = std::make_unique<CCaptureFile>();
  std::string strReason;
  if (!pcf->loadBuffer(pbData, nBytes, &strReason)) {
    FUZZ_REQUIRE(!strReason.empty(), "a refused capture file has a reason");
    return nullptr;
  }
  FUZZ_REQUIRE(strReason.empty(), "a loaded capture file has no reason");
  FUZZ_REQUIRE(pcf->getNoOfInfoLines() <= MAX_SAMPLES, "the sample count fits the capture");
  FUZZ_REQUIRE(pcf->getFrequency() != 0, "a loaded capture has a frequency");
  return pcf;
}
