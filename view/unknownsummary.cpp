// The unknown levels' summary and the runs read from it.
#include "view/unknownsummary.h"

void CUnknownSummary::Clear()
{
  m_pwUnknown = nullptr;
  m_pwHighZ = nullptr;
  m_nSamples = 0;
  m_aaLevels.clear();
}

void CUnknownSummary::Build(const WORD* pwUnknown, const WORD* pwHighZ, std::size_t nSamples)
{
  Clear();
  m_pwUnknown = pwUnknown;
  m_pwHighZ = pwHighZ;
  m_nSamples = nSamples;
  // Each level summarises FANOUT entries of the one below, up to a level
  // short enough to be read whole.
  for (std::size_t nLevel = 0; LevelSize(nLevel) > FANOUT; ++nLevel) {
    const std::size_t nBelow = LevelSize(nLevel);
    std::vector<UNKNOWN_RUN> a((nBelow + FANOUT - 1) / FANOUT);
    if (nLevel == 0 && pwHighZ == nullptr) {
      // Without high impedance every unknown line fills: one OR a block.
      for (std::size_t k = 0; k < nBelow; ++k) a[k / FANOUT].wUnknown = static_cast<WORD>(a[k / FANOUT].wUnknown | pwUnknown[k]);
      for (UNKNOWN_RUN& run : a) run.wFilled = run.wUnknown;
    } else {
      for (std::size_t k = 0; k < nBelow; ++k) a[k / FANOUT] = Then(a[k / FANOUT], Entry(nLevel, k));
    }
    m_aaLevels.push_back(std::move(a));
  }
}

std::size_t CUnknownSummary::GetBytes() const
{
  std::size_t nBytes = m_aaLevels.capacity() * sizeof(std::vector<UNKNOWN_RUN>);
  for (const std::vector<UNKNOWN_RUN>& a : m_aaLevels) nBytes += a.capacity() * sizeof(UNKNOWN_RUN);
  return nBytes;
}

UNKNOWN_RUN CUnknownSummary::RunIn(std::size_t nFrom, std::size_t nTo) const
{
  // The order counts: the ends taken from the left go before those taken
  // from the right.
  UNKNOWN_RUN runLeft, runRight;
  const std::size_t nTop = m_aaLevels.size();
  for (std::size_t nLevel = 0; nFrom < nTo; ++nLevel) {
    if (nLevel == nTop) {
      for (std::size_t k = nFrom; k < nTo; ++k) runLeft = Then(runLeft, Entry(nLevel, k));
      break;
    }
    for (; nFrom < nTo && nFrom % FANOUT != 0; ++nFrom) runLeft = Then(runLeft, Entry(nLevel, nFrom));
    while (nFrom < nTo && nTo % FANOUT != 0) runRight = Then(Entry(nLevel, --nTo), runRight);
    nFrom /= FANOUT;
    nTo /= FANOUT;
  }
  return Then(runLeft, runRight);
}
