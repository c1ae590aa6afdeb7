// Times finer than a microsecond: counter ticks to nanoseconds and the
// duration text with nanoseconds, the ruler's third readout format.
#pragma once

#include <string>

#include "platform/types.h"
#include "timearith/word48.h"

// floor(ticks * 1000000000 / dwFrequency), exact for every 48-bit tick count
// at any frequency (the product needs up to 78 bits). dwFrequency must not be 0.
UINT128 NanosFromTicks(WORD48 ttTicks, DWORD dwFrequency);

// " 1\xE6s 250ns": days down to nanoseconds as the duration text writes them,
// each component led by a blank, zero components left out; 0 is " 0ns".
std::string DurationNanosText(UINT128 uNanos);
