// -c: recording from the port without a window.
#pragma once

#include <cstdint>
#include <string>

#include "capture/settings.h"
#include "timearith/word48.h"

class CCaptureFile;

// Records as File, Collect does until a key arrives on standard input (any
// byte or the end of a pipe or file; a terminal is read raw), SIGINT, SIGTERM
// or SIGHUP arrives, or the capture is full; then saves the recording to
// pszFilename (".DAT" added to a name without '.') and prints the summary
// line to standard output. While it runs the samples so far are shown on the
// error stream when that is a terminal. Returns the exit code: 0 saved, 2 the
// file cannot be written, 5 the port cannot be read (the message on the error
// stream), 6 saved but the trigger never held. settings: -n, -t, -r and -l.
int RecordOnly(const char* pszFilename, const RECORD_SETTINGS& settings);

// The summary of a recording: samples, time span, the lines that changed by
// name and the gap report (the longest gap between two reads of the port), with
// the micro sign in UTF-8.
std::string RecordingSummary(const CCaptureFile& cf);
// The same for a recording of nSamples over ttSpan in which the lines of
// wChangeMask changed, whose capture (cf: frequency, names, gap report) holds
// only its first samples.
std::string RecordingSummary(const CCaptureFile& cf, std::int64_t nSamples, WORD48 ttSpan, WORD wChangeMask);
