// The words the simulated printer port presents: a script of steps, or one
// of the named generators of line levels, as a function of the counter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

// One step of a port script: the 16-bit word as read (low byte data, high byte
// status, bit 15 as the hardware presents it) and how long it holds.
struct SIM_PORT_STEP {
  WORD wWord;         // port word during this step
  DWORD dwHoldTicks;  // counter ticks it holds; the last step holds for ever
};

class CSimPortWords {
 public:
  // w64Now: the machine's counter, ticks; a script starts at its value then.
  explicit CSimPortWords(const std::uint64_t& w64Now) : m_w64Now(w64Now) {}
  CSimPortWords(const CSimPortWords&) = delete;
  CSimPortWords& operator=(const CSimPortWords&) = delete;

  // Back to the demo signals.
  void Reset();
  void SetPortScript(const std::vector<SIM_PORT_STEP>& aSteps);
  void SetPortWord(WORD wWord) { SetPortScript({{wWord, 0}}); }  // a constant word
  // Named generators of line levels (bit b of getLines), period of the fastest
  // line in ticks: "clock" (line 0 toggles every dwTicks), "counter" (lines 0-7
  // count up every dwTicks), "walking one" (one line high, the next every
  // dwTicks), "demo" (several lines at different rates, bursts and a
  // serial-like byte stream; dwTicks ignored). false for an unknown name.
  bool UseGenerator(const std::string& strName, DWORD dwTicks = 1504);
  // Word the port presents at counter value w64Tick.
  WORD WordAt(std::uint64_t w64Tick) const;

 private:
  enum GENERATOR { GEN_SCRIPT, GEN_CLOCK, GEN_COUNTER, GEN_WALKING_ONE, GEN_DEMO };

  const std::uint64_t& m_w64Now;        // the machine's counter, ticks
  GENERATOR m_eGenerator = GEN_DEMO;    // source of the port word
  DWORD m_dwGenTicks = 1504;            // generator period, ticks
  std::vector<SIM_PORT_STEP> m_aScript; // steps of GEN_SCRIPT
  mutable std::size_t m_iStep = 0;      // cursor into m_aScript (times only grow)
  mutable std::uint64_t m_w64StepStart = 0;  // tick at which step m_iStep begins
};
