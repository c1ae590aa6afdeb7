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

// " 1\xE6s 250ns": days down to nanoseconds as the duration text writes them,
// each component led by a blank, zero components left out; 0 is " 0ns".
std::string DurationNanosText(UINT128 uNanos);
