// From counter ticks to microseconds, and the duration text shown by the ruler.
#pragma once

#include <cstdint>
#include <ostream>

#include "platform/types.h"
#include "timearith/word48.h"
#include "timearith/word64.h"

// The micro sign of code page 437 followed by 's'.
inline constexpr const char* MICROSECOND_UNIT = "\xE6s";

// floor(ticks * 1000000 / w64Frequency), exact for every 48-bit tick count
// at every frequency from 16 Hz up to 2^64 - 1 Hz (the product needs up to
// 68 bits); below 16 Hz a result beyond 2^64 - 1 keeps its low 64 bits.
// w64Frequency must not be 0.
WORD64 MicrosFromTicks(WORD48 ttTicks, std::uint64_t w64Frequency);

// One component of the duration text: writes " <count><unit>" unless the count
// is 0 and bSkipZero is set; takes the component out of w64Remaining.
bool WriteDurationUnit(std::ostream& os, WORD64& w64Remaining, const char* pszUnit,
                       DWORD dwDivisor1, DWORD dwDivisor2, bool bSkipZero);

// " 1d 1h 1' 1\" 1ms 1\xE6s": days down to microseconds, zero components left out.
std::ostream& WriteDuration(std::ostream& os, WORD64 w64Micros);
