// -P and -a: the decoders asked for on the command line, and the run mode
// that writes their annotations to standard output.
#pragma once

#include <vector>

#include "capture/settings.h"
#include "decode/decoder.h"

// -P<decoder>:<option>=<value>:...: the request appended to aRequests; false
// on success. A malformed decoder option string ends the program with one
// line and exit code 2.
bool OptionDecoder(const char* pszText, std::vector<CDecoderRequest>& aRequests);
// -a: decodes the file (a dump's lines chosen by selection) with the -P
// decoders aRequests and writes the annotations to standard output
// (pszFilename not empty). Returns the exit code: 0, or 2 (one line on the
// error stream, nothing on standard output) when the file cannot be read, no
// decoder was given, or a decoder cannot run on it.
int AnnotateOnly(const char* pszFilename, const DUMP_SELECTION& selection, std::vector<CDecoderRequest>& aRequests);
