// -e and -v: a capture file (or value change dump) converted without a window.
#pragma once

// -e: reads the capture file (or value change dump) and writes its text
// export. Returns the exit code: 0, or 2 when the file cannot be read or the
// export cannot be written.
int ExportOnly(const char* pszFilename);
// -v: the same, writing the value change dump.
int ExportVcdOnly(const char* pszFilename);
