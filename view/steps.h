// The steps that move the shown window over a capture: scrolling sideways,
// zooming by 2x around a time, the whole capture, a window centred on a
// time, a drag. Each gives the window to show, moved to lie within the
// capture; the caller tells "at the end" by a window equal to the shown one.
#pragma once

#include <cstdint>

#include "timearith/word48.h"

// A window of the time axis, in ticks.
struct TIME_SPAN {
  std::uint64_t u64Min = 0;    // left edge
  std::uint64_t u64Width = 0;  // ticks to the right edge
  bool operator==(const TIME_SPAN&) const = default;
};

class CWindowSteps {
 public:
  // The capture from ttFirst to ttLast (after it).
  CWindowSteps(WORD48 ttFirst, WORD48 ttLast) : m_u64First(ttFirst.AsNative()), m_u64Last(ttLast.AsNative()) {}

  // The window of u64Width ticks (at least 1) from u64Min, moved as little as
  // needed to lie within the capture; as wide as the capture or wider, the
  // whole capture.
  TIME_SPAN Fit(std::uint64_t u64Min, std::uint64_t u64Width) const;
  // tsShown moved by nTenths tenths of its width (at least a tick), + to the right.
  TIME_SPAN Scrolled(const TIME_SPAN& tsShown, int nTenths) const;
  TIME_SPAN AtStart(const TIME_SPAN& tsShown) const { return Fit(0, tsShown.u64Width); }
  TIME_SPAN AtEnd(const TIME_SPAN& tsShown) const { return Fit(m_u64Last, tsShown.u64Width); }
  TIME_SPAN Whole() const { return Fit(m_u64First, m_u64Last - m_u64First); }
  // tsShown 2x narrower (bIn) or wider around ttAt, which keeps its column;
  // false when it is a tick wide already and cannot be narrower.
  bool ZoomedAround(const TIME_SPAN& tsShown, WORD48 ttAt, bool bIn, TIME_SPAN& tsZoomed) const;
  // A window as wide as tsShown, centred on ttAt as far as the capture allows.
  TIME_SPAN CentredOn(const TIME_SPAN& tsShown, WORD48 ttAt) const;
  // The window of a drag: the one at the press (from u64PressMin) moved by
  // u64Shift ticks, to the left when the pointer went right (bRight).
  TIME_SPAN Dragged(std::uint64_t u64PressMin, std::uint64_t u64Width, std::uint64_t u64Shift, bool bRight) const;

 private:
  std::uint64_t m_u64First;  // the capture's first time, ticks
  std::uint64_t m_u64Last;   // its last time, ticks
};
