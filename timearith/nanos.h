// Times finer than a microsecond: counter ticks to nanoseconds and the
// duration text with nanoseconds, the ruler's third readout format.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"
#include "timearith/word48.h"

// floor(ticks * 1000000000 / w64Frequency), exact for every 48-bit tick count
// at any 64-bit frequency (the product needs up to 78 bits). w64Frequency must
// not be 0.
UINT128 NanosFromTicks(WORD48 ttTicks, std::uint64_t w64Frequency);

// Whether a tick at w64Frequency is shorter than 1 ns (above 10^9 Hz: a
// real counter's GHz, a picosecond dump): the readouts and the time axis
// then count picoseconds.
inline bool TicksFinerThanNanos(std::uint64_t w64Frequency) { return w64Frequency > 1000000000u; }

// floor(ticks * 10^12 / w64Frequency), exact for every 48-bit tick count at
// any 64-bit frequency (the product needs up to 88 bits). w64Frequency must
// not be 0.
UINT128 PicosFromTicks(WORD48 ttTicks, std::uint64_t w64Frequency);

// " 1\xE6s 250ns": days down to nanoseconds as the duration text writes them,
// each component led by a blank, zero components left out; 0 is " 0ns".
std::string DurationNanosText(UINT128 uNanos);

// The ruler's nanosecond format of ttTicks at w64Frequency (not 0): the
// duration text of the floored nanoseconds, and where a tick is shorter than
// 1 ns (above 10^9 Hz: a real counter's GHz, a picosecond dump) the
// picoseconds below the last nanosecond as one more component, floored:
// " 5ns 250ps", " 344ps".
std::string DurationTicksText(WORD48 ttTicks, std::uint64_t w64Frequency);
