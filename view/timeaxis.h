// The time axis's arithmetic: round steps of 1, 2 and 5 times a power of ten
// nanoseconds, the labels of the ticks and their columns under a window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"
#include "timearith/word48.h"
#include "view/columns.h"

// The smallest step of the series 1, 2, 5, 10, 20, 50, ... ns (ps where the
// axis counts them) that puts ticks at least nMinSpacing pixels apart when
// uSpanNanos spread over nPixels columns.
UINT128 TimeAxisStep(UINT128 uSpanNanos, int nPixels, int nMinSpacing);

// The label of the tick at uNanos, a multiple of uStepNanos: the count in the
// largest unit (ns, \xE6s, ms, s) not above the step, so it is exact, e.g.
// "1500ns" for a step of 500 ns, "20ms" for 10 ms. bPicos: both count
// picoseconds, and ps is a unit too ("250ps"); the axis of a capture whose
// ticks are shorter than 1 ns.
std::string TimeAxisLabel(UINT128 uNanos, UINT128 uStepNanos, bool bPicos = false);

// One tick of the axis: its column and its label.
struct AXIS_TICK {
  int x;
  std::string strLabel;
};

// The ticks under the window of cm, at least nMinSpacing pixels apart, their
// times since ttOrigin; in picoseconds where a tick of the counter
// (w64Frequency) is shorter than 1 ns. None for a window narrower than the
// axis's unit. bZero: ttOrigin is a zero the user put, which the window may
// lie before: its tick reads "t0", those before it count down ("-100ms").
std::vector<AXIS_TICK> TimeAxisTicks(const CColumnMap& cm, WORD48 ttOrigin, std::uint64_t w64Frequency, int nMinSpacing,
                                     bool bZero = false);
