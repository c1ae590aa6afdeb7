// The demo signals of the simulated PC.
#include "platform/sim/demo_signals.h"

#include "platform/sim/simpc.h"

namespace {

constexpr std::uint64_t TICKS_PER_US = SIM_COUNTER_HZ / 1000000;  // 150 (rounded down)

// One byte of a serial line (8N1, LSB first) at 115200 baud every 1.5 ms,
// cycling through a text: level of the line at tick t (idle high).
WORD SerialLevel(std::uint64_t w64Tick)
{
  static const char s_szText[] = "SIGTRACE ";
  constexpr std::uint64_t BIT_TICKS = SIM_COUNTER_HZ / 115200;
  constexpr std::uint64_t FRAME_TICKS = 1500 * TICKS_PER_US;
  const std::uint64_t nFrame = w64Tick / FRAME_TICKS;
  const std::uint64_t nBit = (w64Tick % FRAME_TICKS) / BIT_TICKS;
  const BYTE bChar = static_cast<BYTE>(s_szText[nFrame % (sizeof s_szText - 1)]);
  if (nBit == 0) {
    return 0;  // start bit
  }
  if (nBit <= 8) {
    return static_cast<WORD>((bChar >> (nBit - 1)) & 1);
  }
  return 1;  // stop bit and idle
}

}  // namespace

WORD DemoSignalLines(std::uint64_t w64Tick)
{
  const std::uint64_t us = w64Tick / TICKS_PER_US;
  WORD wLines = 0;
  wLines |= static_cast<WORD>((us / 50) & 1);         // D0: 10 kHz clock
  wLines |= static_cast<WORD>(((us / 100) & 1) << 1);  // D1: half of it
  wLines |= static_cast<WORD>(((us / 200) & 1) << 2);  // D2: a quarter
  // D3: bursts of 8 pulses of 5 us every 2 ms.
  const std::uint64_t usInBurst = us % 2000;
  if (usInBurst < 80) {
    wLines |= static_cast<WORD>(((usInBurst / 5) & 1) << 3);
  }
  wLines |= static_cast<WORD>(SerialLevel(w64Tick) << 4);  // D4: serial data
  wLines |= static_cast<WORD>(((us / 3000) & 1) << 7);     // D7: slow enable
  // Status lines: ACK pulses of 2 us every 1 ms (S14), BUSY while a burst runs (S15).
  if (us % 1000 < 2) {
    wLines |= 1u << 14;
  }
  if (usInBurst < 90) {
    wLines |= 1u << 15;
  }
  return wLines;
}

