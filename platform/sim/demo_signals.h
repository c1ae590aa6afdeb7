// The demo signals: what sigtrace-sim records when nothing else is set up.
// Rates are chosen so that the 6000 samples of a recording span some 60 ms.
#pragma once

#include <cstdint>

#include "platform/types.h"

// The line levels at counter tick w64Tick (bit b: line b, before BUSY's
// inversion): D0-D2 clocks of 10, 5 and 2.5 kHz, D3 bursts of 8 pulses every
// 2 ms, D4 a 115200-baud serial line, D7 a slow enable, S14 ACK pulses every
// 1 ms, S15 BUSY while a burst runs.
WORD DemoSignalLines(std::uint64_t w64Tick);
