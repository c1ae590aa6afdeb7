// The capture's summary by level of detail and the searches on it.
#include "view/summary.h"

#include <algorithm>
#include <cstdint>
#include <thread>

#include "platform/sysassert.h"

void CTraceSummary::Clear()
{
  m_pSamples = nullptr;
  m_nSamples = 0;
  m_bOrdered = false;
  m_aawLevels.clear();
}

namespace {

constexpr std::size_t PARALLEL_FROM = std::size_t{1} << 20;  // samples from which the first pass is split
constexpr std::size_t MAX_PARTS = 4;                          // threads of the first pass at most

}  // namespace

void CTraceSummary::Build(const SAMPLE* pSamples, std::size_t nSamples)
{
  Clear();
  m_pSamples = pSamples;
  m_nSamples = nSamples;
  m_bOrdered = true;
  if (nSamples > FANOUT) {
    // The first level and the order of the times: the one pass over the
    // samples a capture of millions costs at its opening, in parts side by
    // side on the processor's cores.
    std::vector<WORD> aw((nSamples + FANOUT - 1) / FANOUT, 0);
    const std::size_t nParts =
        nSamples < PARALLEL_FROM ? 1 : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, MAX_PARTS);
    const std::size_t nBlocksPerPart = (aw.size() + nParts - 1) / nParts;
    bool abBack[MAX_PARTS] = {};
    auto SummarisePart = [&](std::size_t nPart) {
      const std::size_t nFirstBlock = nPart * nBlocksPerPart;
      const std::size_t nEndBlock = std::min(aw.size(), nFirstBlock + nBlocksPerPart);
      if (nFirstBlock >= nEndBlock) return;
      // Each part compares its first sample with the one before it.
      const std::size_t nFrom = std::max<std::size_t>(1, nFirstBlock * FANOUT);
      WORD wPrevious = pSamples[nFrom - 1].m_wRaw;
      std::uint64_t ttPrevious = pSamples[nFrom - 1].m_ttTime.AsNative();
      bool bBack = false;
      for (std::size_t nBlock = nFirstBlock; nBlock < nEndBlock; ++nBlock) {
        const std::size_t nEnd = std::min(nSamples, (nBlock + 1) * FANOUT);
        unsigned wChanges = 0;
        for (std::size_t i = std::max(nFrom, nBlock * FANOUT); i < nEnd; ++i) {
          const WORD wRaw = pSamples[i].m_wRaw;
          const std::uint64_t tt = pSamples[i].m_ttTime.AsNative();
          wChanges |= static_cast<unsigned>(wRaw ^ wPrevious);
          bBack |= tt < ttPrevious;
          wPrevious = wRaw;
          ttPrevious = tt;
        }
        aw[nBlock] = static_cast<WORD>(wChanges);
      }
      abBack[nPart] = bBack;
    };
    std::vector<std::thread> aThreads;
    for (std::size_t nPart = 1; nPart < nParts; ++nPart) aThreads.emplace_back(SummarisePart, nPart);
    SummarisePart(0);
    for (std::thread& t : aThreads) t.join();
    for (std::size_t nPart = 0; nPart < nParts; ++nPart) m_bOrdered = m_bOrdered && !abBack[nPart];
    m_aawLevels.push_back(std::move(aw));
  } else {
    for (std::size_t i = 1; i < nSamples && m_bOrdered; ++i) m_bOrdered = !(TimeOf(i) < TimeOf(i - 1));
  }
  // Each level summarises FANOUT entries of the one below, up to a level
  // short enough to be read whole.
  for (std::size_t nLevel = m_aawLevels.size(); LevelSize(nLevel) > FANOUT; ++nLevel) {
    const std::size_t nBelow = LevelSize(nLevel);
    std::vector<WORD> aw((nBelow + FANOUT - 1) / FANOUT, 0);
    for (std::size_t k = 0; k < nBelow; ++k) aw[k / FANOUT] = static_cast<WORD>(aw[k / FANOUT] | Entry(nLevel, k));
    m_aawLevels.push_back(std::move(aw));
  }
}

std::size_t CTraceSummary::GetBytes() const
{
  std::size_t nBytes = m_aawLevels.capacity() * sizeof(std::vector<WORD>);
  for (const std::vector<WORD>& aw : m_aawLevels) nBytes += aw.capacity() * sizeof(WORD);
  return nBytes;
}

std::size_t CTraceSummary::Search(WORD48 ttTime, bool bAfter, std::size_t nLo, std::size_t nHi) const
{
  SIG_ASSERT(m_bOrdered, "GRAPHIC");
  // Invariant: every sample before nLo is below the time (or at it, bAfter);
  // nHi and every sample after it are not.
  while (nLo < nHi) {
    const std::size_t nMid = nLo + (nHi - nLo) / 2;
    const WORD48 tt = TimeOf(nMid);
    if (bAfter ? !(ttTime < tt) : tt < ttTime) {
      nLo = nMid + 1;
    } else {
      nHi = nMid;
    }
  }
  return nLo;
}

std::size_t CTraceSummary::FirstAtOrAfter(WORD48 ttTime) const { return Search(ttTime, false, 0, m_nSamples); }

std::size_t CTraceSummary::FirstAfter(WORD48 ttTime) const { return Search(ttTime, true, 0, m_nSamples); }

std::size_t CTraceSummary::FirstAtOrAfterFrom(WORD48 ttTime, std::size_t nFrom) const
{
  // Steps doubling from nFrom until one reaches the time, then a binary
  // search in the last step.
  std::size_t nLo = nFrom;
  std::size_t nStep = 1;
  while (nLo < m_nSamples && TimeOf(nLo) < ttTime) {
    const std::size_t nNext = std::min(m_nSamples, nLo + nStep);
    if (nNext == m_nSamples || !(TimeOf(nNext) < ttTime)) return Search(ttTime, false, nLo + 1, nNext);
    nLo = nNext;
    nStep *= 2;
  }
  return nLo;
}

WORD CTraceSummary::ChangesIn(std::size_t nFrom, std::size_t nTo) const
{
  WORD wChanges = 0;
  const std::size_t nTop = m_aawLevels.size();
  for (std::size_t nLevel = 0; nFrom < nTo; ++nLevel) {
    if (nLevel == nTop) {
      for (std::size_t k = nFrom; k < nTo; ++k) wChanges = static_cast<WORD>(wChanges | Entry(nLevel, k));
      break;
    }
    // The ends that do not fill a block of the level above, then the blocks.
    for (; nFrom < nTo && nFrom % FANOUT != 0; ++nFrom) wChanges = static_cast<WORD>(wChanges | Entry(nLevel, nFrom));
    while (nFrom < nTo && nTo % FANOUT != 0) wChanges = static_cast<WORD>(wChanges | Entry(nLevel, --nTo));
    nFrom /= FANOUT;
    nTo /= FANOUT;
  }
  return wChanges;
}

std::size_t CTraceSummary::NextChange(std::size_t nAfter, WORD wMask) const
{
  if (nAfter == NONE || nAfter + 1 >= m_nSamples) return NONE;
  const std::size_t nTop = m_aawLevels.size();
  std::size_t k = nAfter + 1;
  std::size_t nLevel = 0;
  // Up: the rest of each block, then the blocks after it one level higher.
  for (;;) {
    const std::size_t nEnd =
        nLevel == nTop ? LevelSize(nLevel) : std::min(LevelSize(nLevel), (k / FANOUT + 1) * FANOUT);
    while (k < nEnd && (Entry(nLevel, k) & wMask) == 0) ++k;
    if (k < nEnd) break;
    if (nLevel == nTop || k == LevelSize(nLevel)) return NONE;
    k /= FANOUT;
    ++nLevel;
  }
  // Down: the first entry below that holds a change.
  for (; nLevel > 0; --nLevel) {
    std::size_t c = k * FANOUT;
    const std::size_t nEnd = std::min(c + FANOUT, LevelSize(nLevel - 1));
    while (c < nEnd && (Entry(nLevel - 1, c) & wMask) == 0) ++c;
    SIG_ASSERT(c < nEnd, "GRAPHIC");
    k = c;
  }
  return k;
}

std::size_t CTraceSummary::PreviousChange(std::size_t nBefore, WORD wMask) const
{
  if (nBefore == 0 || nBefore == NONE || m_nSamples == 0) return NONE;
  const std::size_t nTop = m_aawLevels.size();
  std::size_t k = std::min(nBefore, m_nSamples) - 1;
  std::size_t nLevel = 0;
  // Up: the start of each block, then the blocks before it one level higher.
  for (;;) {
    const std::size_t nStart = nLevel == nTop ? 0 : k / FANOUT * FANOUT;
    bool bFound = false;
    for (;; --k) {
      if ((Entry(nLevel, k) & wMask) != 0) {
        bFound = true;
        break;
      }
      if (k == nStart) break;
    }
    if (bFound) break;
    if (nStart == 0) return NONE;
    k = nStart / FANOUT - 1;
    ++nLevel;
  }
  // Down: the last entry below that holds a change.
  for (; nLevel > 0; --nLevel) {
    const std::size_t nFirst = k * FANOUT;
    std::size_t c = std::min(nFirst + FANOUT, LevelSize(nLevel - 1));
    while (c > nFirst && (Entry(nLevel - 1, c - 1) & wMask) == 0) --c;
    SIG_ASSERT(c > nFirst, "GRAPHIC");
    k = c - 1;
  }
  return k;
}
