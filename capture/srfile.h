// libsigrok's session files (.sr, written by PulseView and sigrok-cli -o): a
// zip archive of "version", an ini text "metadata" (sample rate, channel
// names, bytes per sample) and the raw samples in "logic-1-1", "logic-1-2"...
// Read into a capture whose counter is the sample rate and whose times are
// sample numbers; written from one, its shown lines as channels 1.., one
// unit per counter tick.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/types.h"

class CCaptureFile;

// True when pszName ends in ".sr" in any case: File, Export writes a session then.
bool HasSrExtension(const char* pszName);

// Reads the session file pszName into the fresh capture cf: its first 16
// enabled logic channels (or those -s chooses by name, cf.m_selection) become
// lines; each channel keeps its bit where all chosen ones are among the
// first 16, else they are lines 0.. in channel order. Every unit at which a
// line changes is a sample with its unit's number as time; a last sample at
// the session's length ends it. What was left out goes to cf.m_astrNotes.
// False with a short reason when the file is refused (no logic channels,
// only analog ones, damaged); cf is then to be thrown away.
bool CaptureFromSrFile(const char* pszName, CCaptureFile& cf, std::string* pstrReason = nullptr);
// The same for the session file of nBytes at pbData.
bool CaptureFromSrBuffer(const BYTE* pbData, std::size_t nBytes, CCaptureFile& cf, std::string* pstrReason = nullptr);

// The sample rate text libsigrok writes and reads: "1 MHz", "150400 kHz", "3 Hz".
std::string SampleRateText(std::uint64_t u64Rate);
// Reads "1 MHz", "1.5 MHz", "200k", "12 Hz" (libsigrok's forms); false when
// the text is none of them or the rate is 0.
bool ParseSampleRate(const std::string& strText, std::uint64_t& u64Rate);

// Samples a session file of a capture may hold: one per counter tick of its span.
inline constexpr std::uint64_t SR_MAX_UNITS = std::uint64_t{1} << 36;
