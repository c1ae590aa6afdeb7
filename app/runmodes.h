// The run modes and settings the command line chooses, read by the program
// entry and handed by it to the run mode. Set while the command line is
// walked, never changed afterwards.
#pragma once

#include <string>
#include <vector>

#include "capture/capturefile.h"
#include "capture/settings.h"
#include "decode/classchoice.h"
#include "decode/decoder.h"
#include "platform/types.h"

extern BYTE g_bExportOnly;  // -e: convert the file to text and end

// What the options beyond -e, -f, -b, -d and -o chose: one for the program's
// run, owned by SigtraceMain, filled by the option handlers.
struct RUN_SETTINGS {
  BYTE bExportVcd = 0;     // -v: convert the file to a value change dump and end
  BYTE bPictureOnly = 0;   // -p: draw the file into a PNG picture and end
  BYTE bRecordOnly = 0;    // -c: record into the file without a window and end
  BYTE bAnnotateOnly = 0;  // -a: write the -P decoders' annotations of the file and end
  std::string strConvertTo;      // -O<name>: convert the file into <name> and end; empty: not chosen
  int nTableUnitExponent = TABLE_UNIT_EXPONENT;  // -u<unit>: the text table's times in 10^this s
  int nWindowWidth = 0;   // -g<W>x<H>: the window's and -p's picture's size, pixels; 0: not given
  int nWindowHeight = 0;
  RECORD_SETTINGS record;  // -n, -t, -r, -l: a recording's (Collect's and -c's)
  DUMP_SELECTION selection;  // -s: the variables of the dumps that are read
  std::vector<CDecoderRequest> aDecoderRequests;  // -P, in command-line order
  std::vector<CLASS_CHOICE> aClassChoices;        // -A, in command-line order
};
