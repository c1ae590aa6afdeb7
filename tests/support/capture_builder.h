// Captures built sample by sample, for the tests of every module that draws,
// stores or exports them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "capture/capturefile.h"

struct RAW_SAMPLE {
  WORD wRaw;            // port word as read (bit 15 inverted by getLines)
  std::uint64_t ticks;  // time stamp, low 48 bits kept
};

// An analysed capture holding exactly these samples.
inline std::unique_ptr<CCaptureFile> MakeCapture(const std::vector<RAW_SAMPLE>& aSamples,
                                                 std::uint64_t w64Frequency = DEFAULT_FREQUENCY)
{
  auto pcf = std::make_unique<CCaptureFile>();
  pcf->m_w64Frequency = w64Frequency;
  const bool bRoom = pcf->m_aSamples.reserve(static_cast<std::int64_t>(aSamples.size()));
  if (!bRoom) return nullptr;
  for (const RAW_SAMPLE& s : aSamples) {
    SAMPLE& sample = pcf->m_aSamples[pcf->m_nSamples++];
    sample.m_wRaw = s.wRaw;
    sample.m_ttTime = WORD48::FromNative(s.ticks);
  }
  pcf->analyse();
  return pcf;
}
