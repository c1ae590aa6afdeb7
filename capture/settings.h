// Global settings filled by the command-line options (app/), read by the capture
// and the graph below it. Set once while the command line is walked, never
// changed afterwards.
#pragma once

#include <string>

#include "platform/types.h"

inline constexpr int LINE_COUNT = 16;     // input lines: data bits 0..7, status bits 8..15
inline constexpr int MAX_NAME_LEN = 40;   // characters of a line name, without terminator
inline constexpr WORD MAX_SAMPLES = 6000; // capacity of a capture in samples

extern DWORD g_dwFrequency;  // counter frequency in Hz from -f; 0 = captures keep their default
extern WORD g_wPortBase;     // parallel-port base from -b; 0 = the BIOS's first printer port
extern char g_aszLineNames[LINE_COUNT][MAX_NAME_LEN + 1];  // default line names, "D0".."D15", -d
// -s: the value change dump's variables to show, names and '*' patterns
// separated by commas (every -s adds its list); empty = the first 16 that change.
extern std::string g_strSelect;
