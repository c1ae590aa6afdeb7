// The zero of the times shown: where a user put it (at the ruler, at the
// trigger) or where a triggered capture opens with it. The readouts, the
// time axis and the markers' times count from it while it is set, else from
// the capture's first sample.
#pragma once

#include <cstdint>
#include <string>

#include "timearith/word48.h"

class CTimeZero {
 public:
  bool IsSet() const { return m_bSet; }
  WORD48 Get() const { return m_ttZero; }
  void Set(WORD48 ttZero)
  {
    m_ttZero = ttZero;
    m_bSet = true;
  }
  void Clear() { m_bSet = false; }
  // "t0+1ms 500\xE6s", "t0-1.500\xE6s", "t0": ttAt from the zero, signed, in
  // readout format nFormat, exact from the ticks.
  std::string Readout(WORD48 ttAt, std::uint64_t w64Frequency, short nFormat) const;

 private:
  bool m_bSet = false;  // a zero is set; Set, Clear
  WORD48 m_ttZero;      // its time stamp, ticks; Set
};
