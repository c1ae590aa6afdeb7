// -P, -A and -a: the decoders asked for on the command line, the classes to
// show of them, and the run mode that writes their annotations to standard output.
#pragma once

// -P<decoder>:<option>=<value>:...; false on success. A malformed decoder
// option string ends the program with one line and exit code 2. -Plist and
// -P<decoder>:help write the decoders there are, or one's options, to
// standard output and end the program with 0.
bool OptionDecoder(const char* pszText);
// -A<decoder>=<class>[:<class>...] (or -A<decoder>): -a shows only these
// decoders, and of each only the classes named; false on success. A
// malformed one ends the program with one line and exit code 2.
bool OptionClasses(const char* pszText);
// Forgets every -P and -A given.
void ForgetDecoderOptions();
// -a: decodes the file with the -P decoders and writes the annotations to
// standard output (pszFilename not empty). Returns the exit code: 0, or 2
// (one line on the error stream, nothing on standard output) when the file
// cannot be read, no decoder was given, or a decoder cannot run on it.
int AnnotateOnly(const char* pszFilename);
