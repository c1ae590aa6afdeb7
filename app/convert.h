// -e and -v: a capture file (or value change dump) converted without a window.
#pragma once

#include "capture/settings.h"

// -e: reads the capture file (or value change dump, its lines chosen by
// selection) and writes its text export. Returns the exit code: 0, or 2 when
// the file cannot be read or the export cannot be written.
int ExportOnly(const char* pszFilename, const DUMP_SELECTION& selection);
// -v: the same, writing the value change dump.
int ExportVcdOnly(const char* pszFilename, const DUMP_SELECTION& selection);
