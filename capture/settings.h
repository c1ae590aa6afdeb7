// Global settings filled by the command-line options (app/), read by the capture
// and the graph below it. Set once while the command line is walked, never
// changed afterwards.
#pragma once

#include <cstdint>
#include <string>

#include "platform/types.h"

inline constexpr int LINE_COUNT = 16;     // input lines: data bits 0..7, status bits 8..15
inline constexpr int MAX_NAME_LEN = 40;   // characters of a line name, without terminator
inline constexpr WORD MAX_SAMPLES = 6000; // capacity of a capture in samples

extern DWORD g_dwFrequency;  // counter frequency in Hz from -f; 0 = captures keep their default
extern WORD g_wPortBase;     // parallel-port base from -b; 0 = the BIOS's first printer port
extern char g_aszLineNames[LINE_COUNT][MAX_NAME_LEN + 1];  // default line names, "D0".."D15", -d

// A trigger's condition: the terms of -t, on line levels as getLines gives
// them. All terms hold at once at the trigger's sample.
struct TRIGGER_TERMS {
  WORD wLevelMask = 0;   // lines that must be at a level
  WORD wLevelValue = 0;  // ... and that level
  WORD wRising = 0;      // lines that rise at the sample (0 before, 1 at it)
  WORD wFalling = 0;     // lines that fall
  WORD wEither = 0;      // lines that change either way

  bool IsArmed() const { return (wLevelMask | wRising | wFalling | wEither) != 0; }
  // Whether the terms hold at a sample of levels wLines after one of wBefore
  // (bFirst: the first sample, which no edge can reach).
  bool Holds(WORD wBefore, WORD wLines, bool bFirst) const
  {
    const WORD wUp = static_cast<WORD>(~wBefore & wLines);
    const WORD wDown = static_cast<WORD>(wBefore & ~wLines);
    const bool bEdges = (wRising | wFalling | wEither) == 0 ||
                        (!bFirst && (wUp & wRising) == wRising && (wDown & wFalling) == wFalling &&
                         ((wUp | wDown) & wEither) == wEither);
    return bEdges && (wLines & wLevelMask) == wLevelValue;
  }
};

extern std::int64_t g_nRecordSamples;    // -n: samples a recording may hold; MAX_SAMPLES unless set
extern int g_nPreTriggerPercent;          // -r: share of -n kept from before the trigger, percent (10)
extern TRIGGER_TERMS g_trigger;           // -t: the trigger's condition; none armed: no trigger
extern char g_szTriggerText[128];         // -t as typed, for "waiting for trigger ..."
extern std::uint64_t g_w64DurationMicros; // -l: a recording's duration in microseconds; 0: no limit
// -s: the value change dump's variables to show, names and '*' patterns
// separated by commas (every -s adds its list); empty = the first 16 that change.
extern std::string g_strSelect;
