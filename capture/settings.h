// The settings the command-line options fill (app/): the global ones of -f,
// -b and -d, read by the capture and the graph below it, set once while the
// command line is walked and never changed afterwards; and the records of the
// other options, which the program's run owns and hands to what needs them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// What the command line chose for a recording (-n, -t, -r, -l), handed to
// Collect and -c. The defaults record as File, Collect always did: up to
// MAX_SAMPLES, no trigger, no time limit.
struct RECORD_SETTINGS {
  std::int64_t nSamples = MAX_SAMPLES;  // -n: samples a recording may hold
  int nPreTriggerPercent = 10;          // -r: share of nSamples kept from before the trigger, percent
  TRIGGER_TERMS trigger;                // -t: the trigger's condition; none armed: no trigger
  std::string strTriggerText;           // -t as typed, for "waiting for trigger ..."
  std::uint64_t w64DurationMicros = 0;  // -l: a recording's duration in microseconds; 0: no limit
  std::string strDevice;    // -D: the libsigrok device to record from ("demo:samplerate=1M"); empty: the port
  std::string strChannels;  // -s as given: the device's channels to record, by name; empty: its first 16
};

// -s: which of a value change dump's variables become lines, handed to
// whatever reads a dump.
struct DUMP_SELECTION {
  // Names and '*' patterns separated by commas (every -s adds its list);
  // empty: the first 16 that change.
  std::string strTerms;
};

// True when the -s pattern, in which '*' stands for any text, is the whole
// text: the one rule for dumps' variables, sessions' and devices' channels.
bool PatternMatches(std::string_view svPattern, std::string_view svText);

// The terms of an -s list, in their order: the texts between its commas,
// empty ones left out.
std::vector<std::string> SplitSelection(const std::string& strTerms);
