// What the fuzz targets share: the check that turns a broken promise into a
// crash the fuzzer keeps, and a capture loaded from the fuzzer's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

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
  FUZZ_REQUIRE(pcf->getNoOfInfoLines() <= pcf->m_aSamples.capacity(), "the sample count fits the capture");
  FUZZ_REQUIRE(pcf->getFrequency() != 0, "a loaded capture has a frequency");
  return pcf;
}

// What a capture shows, independent of which bits carry the lines: the
// frequency, and per sample its time after sample 0 and the levels of the
// shown lines, line 0 in bit 0.
struct SHOWN_CAPTURE {
  std::uint64_t w64Frequency = 0;
  int nLines = 0;
  std::vector<std::uint64_t> aw64Times;  // ticks after sample 0
  std::vector<WORD> awLevels;            // bit j: level of shown line j
  std::vector<WORD> awUnknown;           // bit j: shown line j's level unknown
  std::vector<WORD> awHighZ;             // of them, in high impedance

  explicit SHOWN_CAPTURE(const CCaptureFile& cf) : w64Frequency(cf.getFrequency()), nLines(cf.getNoOfLines())
  {
    for (std::int64_t i = 0; i < cf.getNoOfInfoLines(); ++i) {
      const SAMPLE& s = cf.getSample(i);
      aw64Times.push_back((CCaptureFile::getTime(s) - cf.getFirstTime()).AsNative());
      WORD wLevels = 0, wUnknown = 0, wHighZ = 0;
      for (int j = 0; j < nLines; ++j) {
        if (CCaptureFile::getLines(s) & cf.getLineMask(j)) wLevels = static_cast<WORD>(wLevels | (1u << j));
        if (cf.getUnknown(i) & cf.getLineMask(j)) wUnknown = static_cast<WORD>(wUnknown | (1u << j));
        if (cf.getHighZ(i) & cf.getLineMask(j)) wHighZ = static_cast<WORD>(wHighZ | (1u << j));
      }
      awLevels.push_back(wLevels);
      awUnknown.push_back(wUnknown);
      awHighZ.push_back(wHighZ);
    }
  }
  bool operator==(const SHOWN_CAPTURE&) const = default;
};

// The date every fuzzed dump is written with, so that dumps compare as text.
inline constexpr const char* FUZZ_VCD_DATE = "Thu Jan  1 00:00:00 1970";
