// -e and -v: a capture file (or value change dump) converted without a window.
#pragma once

// -e: reads the capture file (or value change dump) and writes its text
// export. Returns the exit code: 0, or 2 when the file cannot be read or the
// export cannot be written.
int ExportOnly(const char* pszFilename);
// -v: the same, writing the value change dump.
int ExportVcdOnly(const char* pszFilename);
// -O<name>: the same, writing the file pszOutput in the format its name asks
// for: a session file (.sr), a value change dump (.VCD), a capture file
// (.DAT, .LDAT), else the text table.
int ConvertToOnly(const char* pszFilename, const char* pszOutput);
