/*
 * Turns a capture's samples into the list of changes the decoders read: copied whole, filtered to
 * the watched lines, or streamed, with a prefix held and the rest read on demand. Ticks are stamps
 * minus the first sample's, masked to 48 bits, so a counter wrap inside the capture does no harm.
 * The filtering constructor, Streamed and ReadChunk repeat one keep test and must go on agreeing,
 * because Streamed's count and ReadChunk's numbering both rest on it.
 */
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
  // Read before the loop, since the first round already gives sample 0 back.
  const std::uint64_t w64First = CCaptureFile::getTime(cf.getSample(0)).AsNative();
  for (std::int64_t i = 0; i < nSamples; i += STEP) {
    const std::int64_t nEnd = std::min(nSamples, i + STEP);
    for (std::int64_t k = i; k < nEnd; ++k) {
      const SAMPLE& s = cf.getSample(k);
      // Masking undoes a wrap: with a first stamp of 2^48 - 10, a later stamp of 5 gives tick 15.
      const std::uint64_t w64Tick = (CCaptureFile::getTime(s).AsNative() - w64First) & WORD48::MASK;
      changes.m_aChanges.push_back({w64Tick, CCaptureFile::getLines(s)});
    }
    // Comes after the whole block is copied, as s refers into the capture's own storage.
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
    // Both start afresh in each pass, so the filling pass keeps exactly the samples the counting
    // pass counted.
    std::size_t nKept = 0;
    WORD wKept = 0;
    for (std::int64_t i = 0; i < nSamples; ++i) {
      const SAMPLE& s = cf.getSample(i);
      const WORD wLines = CCaptureFile::getLines(s);
      // Compares with the last kept levels, not the previous sample. With wWatched 0x0001 and
      // levels 0, 2, 3, 1, the 2 is skipped, the 3 kept because bit 0 rose, and the 1 kept just
      // for being last.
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

CChangeList CChangeList::Streamed(const CCaptureFile& cf, WORD wWatched)
{
  CChangeList changes;
  changes.m_w64Frequency = cf.getFrequency();
  changes.m_pcfSource = &cf;
  changes.m_wWatched = wWatched;
  const std::int64_t nSamples = cf.getNoOfInfoLines();
  WORD wKept = 0;
  for (std::int64_t i = 0; i < nSamples; ++i) {
    const WORD wLines = CCaptureFile::getLines(cf.getSample(i));
    if (i != 0 && i != nSamples - 1 && ((wLines ^ wKept) & wWatched) == 0) continue;
    wKept = wLines;
    ++changes.m_nStreamCount;
  }
  if (nSamples > 0) {
    const std::uint64_t w64First = CCaptureFile::getTime(cf.getSample(0)).AsNative();
    changes.m_w64StreamEnd = (CCaptureFile::getTime(cf.getSample(nSamples - 1)).AsNative() - w64First) & WORD48::MASK;
  }
  // Reading the prefix leaves the cursor behind it, so a following read from STREAM_PREFIX on goes
  // straight ahead.
  changes.ReadChunk(0, STREAM_PREFIX, changes.m_aChanges);
  return changes;
}

void CChangeList::ReadChunk(std::size_t nFrom, std::size_t nMost, std::vector<CHANGE>& aChunk) const
{
  // aChunk may be the list's own m_aChanges when streamed, as Streamed passes it; otherwise this
  // would empty the source.
  aChunk.clear();
  if (!IsStreamed()) {
    if (nFrom < m_aChanges.size())
      aChunk.assign(m_aChanges.begin() + static_cast<std::ptrdiff_t>(nFrom),
                    m_aChanges.begin() + static_cast<std::ptrdiff_t>(std::min(m_aChanges.size(), nFrom + nMost)));
    return;
  }
  const CCaptureFile& cf = *m_pcfSource;
  const std::int64_t nSamples = cf.getNoOfInfoLines();
  if (nSamples == 0) return;
  // The cursor moves forward only, so an earlier change means starting again at sample 0. It is
  // changed in a const method: one list serves one reader at a time.
  if (nFrom < m_nNextChange) {
    m_nNextSample = 0;
    m_nNextChange = 0;
    m_wKept = 0;
  }
  const std::uint64_t w64First = CCaptureFile::getTime(cf.getSample(0)).AsNative();
  // The inner min keeps the unsigned difference from wrapping when nFrom lies past the end: count
  // 10 and nFrom 12 give 0.
  aChunk.reserve(std::min(nMost, m_nStreamCount - std::min(m_nStreamCount, nFrom)));
  for (; m_nNextSample < nSamples && aChunk.size() < nMost; ++m_nNextSample) {
    const std::int64_t i = m_nNextSample;
    const SAMPLE& s = cf.getSample(i);
    const WORD wLines = CCaptureFile::getLines(s);
    if (i != 0 && i != nSamples - 1 && ((wLines ^ m_wKept) & m_wWatched) == 0) continue;
    m_wKept = wLines;
    // Changes before nFrom are counted but not stored, which is how a read that skips ahead finds
    // its place.
    if (m_nNextChange++ < nFrom) continue;
    aChunk.push_back({(CCaptureFile::getTime(s).AsNative() - w64First) & WORD48::MASK, wLines});
  }
}
