/*
 * Builds the map from unit bits to lines, either from a given source bit per line or with line b
 * on bit b; Settle then derives the masks and the direct flag, by which FindChanges picks its fast
 * path.
 */
#include "capture/changefinder.h"

#include "platform/sysassert.h"

CLineMap::CLineMap(int nUnitSize, const int* anSourceBit, int nLines) : m_nUnitSize(nUnitSize), m_nLines(nLines)
{
  SIG_ASSERT(nUnitSize >= 1 && nLines >= 0 && nLines <= LINE_COUNT, "FILE");
  for (int b = 0; b < nLines; ++b) {
    SIG_ASSERT(anSourceBit[b] >= -1 && anSourceBit[b] < 8 * nUnitSize, "FILE");
    m_anSource[b] = anSourceBit[b];
  }
  Settle();
}

CLineMap::CLineMap(int nUnitSize, int nLines) : m_nUnitSize(nUnitSize), m_nLines(nLines)
{
  SIG_ASSERT(nUnitSize >= 1 && nLines >= 0 && nLines <= LINE_COUNT && nLines <= 8 * nUnitSize, "FILE");
  for (int b = 0; b < nLines; ++b) m_anSource[b] = b;
  Settle();
}

void CLineMap::Settle()
{
  m_bDirect = m_nUnitSize <= 2;
  for (int b = 0; b < m_nLines; ++b) {
    if (m_anSource[b] != b && m_anSource[b] != -1) m_bDirect = false;
    if (m_anSource[b] < 0) continue;
    // Two-byte units with sources {0, -1, 2} stay direct, with mask 0x0005.
    m_wMask = static_cast<WORD>(m_wMask | (1u << b));
    if (m_anSource[b] < 64) m_u64UnitMask |= std::uint64_t{1} << m_anSource[b];
  }
}
