// The run modes the command line chooses; read only by the program entry.
// Set while the command line is walked, never changed afterwards.
#pragma once

#include <string>

#include "platform/types.h"

extern BYTE g_bExportOnly;   // -e: convert the file to text and end
extern BYTE g_bExportVcd;    // -v: convert the file to a value change dump and end
extern BYTE g_bPictureOnly;  // -p: draw the file into a PNG picture and end
extern BYTE g_bRecordOnly;   // -c: record into the file without a window and end
extern BYTE g_bAnnotateOnly; // -a: write the -P decoders' annotations of the file and end
extern std::string g_strConvertTo;  // -O<name>: convert the file into <name> and end; empty: not chosen
extern int g_nTableUnitExponent;    // -u<unit>: the text table's times in 10^this s; -6 (us) unless -u says
