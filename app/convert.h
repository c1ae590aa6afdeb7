// -e and -v: a capture file (or value change dump) converted without a window.
#pragma once

#include "capture/capturefile.h"
#include "capture/settings.h"

// The output name of -O that stands for standard output.
inline constexpr const char* STANDARD_OUTPUT_NAME = "-";

// -e: reads the capture file (or value change dump, its lines chosen by
// selection) and writes its text export, its times in 10^nTableUnitExponent
// s (-u), beside it or to pszOutput (-O; STANDARD_OUTPUT_NAME: to standard
// output). Returns the exit code: 0, or 2 when the file cannot be read or
// the export cannot be written.
int ExportOnly(const char* pszFilename, const DUMP_SELECTION& selection, int nTableUnitExponent = TABLE_UNIT_EXPONENT,
               const char* pszOutput = nullptr);
// -v: the same, writing the value change dump.
int ExportVcdOnly(const char* pszFilename, const DUMP_SELECTION& selection, const char* pszOutput = nullptr);
// -O<name>: the same, writing the file pszOutput in the format its name asks
// for: a session file (.sr), a value change dump (.VCD), a capture file
// (.DAT, .LDAT), else the text table.
int ConvertToOnly(const char* pszFilename, const DUMP_SELECTION& selection, int nTableUnitExponent,
                  const char* pszOutput);
