// The level of detail of a window that holds many more samples than
// columns: for each column of the trace area, the lines that change in it
// and the levels it starts with, found from the capture's summary at a cost
// that grows with the columns, not the samples.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/types.h"
#include "view/columns.h"
#include "view/summary.h"

class CTraceColumns {
 public:
  // The columns of cm for the samples nFirst to nEnd - 1 of an ordered
  // capture: column k (0 at cm's first) holds the samples whose column
  // offset is k, and the first one after the window falls into the last.
  void Fill(const CTraceSummary& ts, const CColumnMap& cm, std::size_t nFirst, std::size_t nEnd);
  // Per column k: the lines changing in it, against the sample before each.
  WORD EdgesOf(int k) const { return m_awEdges[static_cast<std::size_t>(k)]; }
  // The levels before its first sample.
  WORD LevelsOf(int k) const { return m_awLevels[static_cast<std::size_t>(k)]; }

 private:
  std::vector<WORD> m_awEdges;   // per column; Fill
  std::vector<WORD> m_awLevels;  // per column; Fill
};
