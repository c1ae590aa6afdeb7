// The unknown levels of a window that holds many more samples than columns:
// for each column of the trace area, which lines it fills as unknown, where
// the high impedance's middle line and the low line's gap fall, found from
// the summaries at a cost that grows with the columns, not the samples.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/types.h"
#include "view/columns.h"
#include "view/summary.h"
#include "view/unknownsummary.h"

class CUnknownColumns {
 public:
  // The columns of cm for the samples nFirst to nEnd - 1 of an ordered
  // capture, nEnd - 1 the first one after the window if there is one. Drawn
  // over column k (0 at cm's first) are the sample in force at its start
  // (the one before nFirst stands at column 0) and those whose column it
  // is; the one after the window only in the last column, when its column
  // is that one, or right of it while another sample follows, or too far
  // right to say (TimeToColumn -1). The capture's last sample is drawn over
  // its own column only.
  void Fill(const CTraceSummary& ts, const CUnknownSummary& us, const CColumnMap& cm, std::size_t nFirst,
            std::size_t nEnd);
  // Per column k: the lines unknown, not in high impedance, at a sample
  // drawn over it: their band is filled.
  WORD FilledOf(int k) const { return m_awFilled[static_cast<std::size_t>(k)]; }
  // The lines whose last unknown sample drawn over it is in high
  // impedance: the middle line is drawn there, over the fill.
  WORD MiddleOf(int k) const { return m_awMiddle[static_cast<std::size_t>(k)]; }
  // The lines in high impedance at its last sample, where that one's span
  // goes on right of it (every column but the window's last, and not for the
  // capture's last sample): the low line is taken away there.
  WORD LowGoneOf(int k) const { return m_awLowGone[static_cast<std::size_t>(k)]; }

 private:
  std::vector<WORD> m_awFilled;   // per column; Fill
  std::vector<WORD> m_awMiddle;   // per column; Fill
  std::vector<WORD> m_awLowGone;  // per column; Fill
};
