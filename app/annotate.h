// -P, -A and -a: the decoders asked for on the command line, the classes to
// show of them, and the run mode that writes their annotations to standard output.
#pragma once

#include <vector>

#include "capture/settings.h"
#include "decode/classchoice.h"
#include "decode/decoder.h"

// -P<decoder>:<option>=<value>:...: the request appended to aRequests; false
// on success. A malformed decoder option string ends the program with one
// line and exit code 2. -Plist and -P<decoder>:help write the decoders there
// are, or one's lines and options, to standard output and end with 0.
bool OptionDecoder(const char* pszText, std::vector<CDecoderRequest>& aRequests);
// -B<name>=<line>,<line>...: the lines as one bus named name, the first the
// least significant bit, a band of its values (the bus decoder's request).
bool OptionBus(const char* pszText, std::vector<CDecoderRequest>& aRequests);
// -A<decoder>=<class>[:<class>...] (or -A<decoder>): the choice appended to
// aChoices; false on success. A malformed one ends the program with one line
// and exit code 2.
bool OptionClasses(const char* pszText, std::vector<CLASS_CHOICE>& aChoices);
// -a: decodes the file (a dump's lines chosen by selection) with the -P
// decoders aRequests and writes the annotations to standard output (or,
// -O, to the file pszOutput), those that aChoices show (pszFilename not
// empty). Returns the exit code: 0, or 2 (one line on the error stream,
// nothing written) when the file cannot be read, no decoder was given, or a
// decoder cannot run on it.
int AnnotateOnly(const char* pszFilename, const DUMP_SELECTION& selection, std::vector<CDecoderRequest>& aRequests,
                 const std::vector<CLASS_CHOICE>& aChoices, const char* pszOutput = nullptr);
