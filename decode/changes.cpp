#include "decode/changes.h"

#include <algorithm>

#include "capture/capturefile.h"
#include "timearith/word48.h"

CChangeList CChangeList::ReleasingSamples(CCaptureFile& cf)
{
  constexpr std::int64_t STEP = std::int64_t{1} << 16;  // samples converted between two releases
  CChangeList changes;
  changes.m_w64Frequency = cf.getFrequency();
  const std::int64_t nSamples = cf.getNoOfInfoLines();
  changes.m_aChanges.reserve(static_cast<std::size_t>(nSamples));
  if (nSamples == 0) return changes;
  const std::uint64_t w64First = CCaptureFile::getTime(cf.getSample(0)).AsNative();
  for (std::int64_t i = 0; i < nSamples; i += STEP) {
    const std::int64_t nEnd = std::min(nSamples, i + STEP);
    for (std::int64_t k = i; k < nEnd; ++k) {
      const SAMPLE& s = cf.getSample(k);
      const std::uint64_t w64Tick = (CCaptureFile::getTime(s).AsNative() - w64First) & WORD48::MASK;
      changes.m_aChanges.push_back({w64Tick, CCaptureFile::getLines(s)});
    }
    cf.m_aSamples.forget(i, nEnd);
  }
  return changes;
}

CChangeList::CChangeList(const CCaptureFile& cf) : m_w64Frequency(cf.getFrequency())
{
  const std::int64_t nSamples = cf.getNoOfInfoLines();
  m_aChanges.reserve(static_cast<std::size_t>(nSamples));
  if (nSamples == 0) return;
  const std::uint64_t w64First = CCaptureFile::getTime(cf.getSample(0)).AsNative();
  for (std::int64_t i = 0; i < nSamples; ++i) {
    const SAMPLE& s = cf.getSample(i);
    const std::uint64_t w64Tick = (CCaptureFile::getTime(s).AsNative() - w64First) & WORD48::MASK;
    m_aChanges.push_back({w64Tick, CCaptureFile::getLines(s)});
  }
}

CChangeList::CChangeList(const CCaptureFile& cf, WORD wWatched) : m_w64Frequency(cf.getFrequency())
{
  const std::int64_t nSamples = cf.getNoOfInfoLines();
  if (nSamples == 0) return;
  const std::uint64_t w64First = CCaptureFile::getTime(cf.getSample(0)).AsNative();
  // Counted first, so the list takes just its own bytes.
  for (const bool bCount : {true, false}) {
    std::size_t nKept = 0;
    WORD wKept = 0;
    for (std::int64_t i = 0; i < nSamples; ++i) {
      const SAMPLE& s = cf.getSample(i);
      const WORD wLines = CCaptureFile::getLines(s);
      if (i != 0 && i != nSamples - 1 && ((wLines ^ wKept) & wWatched) == 0) continue;
      wKept = wLines;
      ++nKept;
      if (bCount) continue;
      const std::uint64_t w64Tick = (CCaptureFile::getTime(s).AsNative() - w64First) & WORD48::MASK;
      m_aChanges.push_back({w64Tick, wLines});
    }
    if (bCount) m_aChanges.reserve(nKept);
  }
}
