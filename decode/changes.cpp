/*
 * Copies a capture's samples into packed changes, one for each sample, with ticks counted from the
 * first.
 */
#include "decode/changes.h"

#include "capture/capturefile.h"
#include "timearith/word48.h"

CChangeList::CChangeList(const CCaptureFile& cf) : m_w64Frequency(cf.getFrequency())
{
  const std::int64_t nSamples = cf.getNoOfInfoLines();
  m_aChanges.reserve(static_cast<std::size_t>(nSamples));
  if (nSamples == 0) return;
  const std::uint64_t w64First = CCaptureFile::getTime(cf.getSample(0)).AsNative();
  for (std::int64_t i = 0; i < nSamples; ++i) {
    const SAMPLE& s = cf.getSample(i);
    // The mask keeps differences right across a counter wrap: from 2^48 - 10 to 5 is 15 ticks.
    const std::uint64_t w64Tick = (CCaptureFile::getTime(s).AsNative() - w64First) & WORD48::MASK;
    m_aChanges.push_back({w64Tick, CCaptureFile::getLines(s)});
  }
}
