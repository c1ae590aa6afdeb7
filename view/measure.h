// Measurements on one line of a capture: the cycle under a time (period, high
// and low time, duty cycle), and the texts of times and frequencies that the
// measuring readouts show.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/types.h"
#include "timearith/word48.h"
#include "view/summary.h"

// The readout formats Insert cycles through: 0 the duration text, 1 the
// grouped microseconds, RULER_MODE_NANOS the duration text down to ns.
inline constexpr short RULER_MODES = 3;
inline constexpr short RULER_MODE_NANOS = 2;
// The format of a ruler's mode counter: the counter modulo RULER_MODES.
short RulerModeOf(short nMode);

// One cycle of a line, from a rising edge over the falling edge to the next
// rising edge, in counter ticks.
struct CYCLE_MEASURE {
  std::uint64_t ttPeriod = 0;  // rising edge to the next rising edge
  std::uint64_t ttHigh = 0;    // rising edge to the falling edge
  std::uint64_t ttLow = 0;     // falling edge to the next rising edge
};

// The cycle of line wMask (one bit) under ttAt in an ordered capture: the one
// that starts at the last rising edge at or before ttAt; before the first or
// after the last whole cycle, the nearest whole one. false when the line has
// no whole cycle (fewer than three changes).
bool MeasureCycle(const CTraceSummary& ts, WORD48 ttAt, WORD wMask, CYCLE_MEASURE& cm);

// The last sample at or before ttAt, whose levels are in force there; sample
// 0 when ttAt lies before every sample. Any capture (times in order or not,
// as the drawing takes them): the last of the samples from the first on
// whose times are at or before ttAt.
std::size_t SampleInForce(const CTraceSummary& ts, WORD48 ttAt);

// A span of ttTicks in readout format nFormat (RulerModeOf), floored from the
// ticks: "1ms 500\xE6s", "1.500\xE6s" or "1\xE6s 250ns"; no leading blank.
std::string FormatDuration(std::uint64_t ttTicks, std::uint64_t w64Frequency, short nFormat);
// "1.000kHz", "833.3Hz": 1 / the duration, 4 significant digits; "-" for 0.
std::string ShortFrequency(std::uint64_t ttTicks, std::uint64_t w64Frequency);
