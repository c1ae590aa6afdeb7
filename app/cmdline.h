// The option handlers of the command line and the number readers they share.
#pragma once

#include <ios>
#include <ostream>

#include "capture/settings.h"
#include "platform/types.h"

// Ends the program with nCode once an option has said why it cannot go on
// (std::exit). Every end while the command line is read goes through it: the
// command-line fuzz target puts its own in place (-Wl,--wrap=OptionExit),
// which goes back to it with every object of the frames between destroyed.
extern "C" [[noreturn]] void OptionExit(int nCode);

// Stream manipulators: hexadecimal, zero fill, field width 2, 4 or 8 for the
// next number. The stream keeps hex and the fill afterwards.
std::ostream& hex2(std::ostream& os);
std::ostream& hex4(std::ostream& os);
std::ostream& hex8(std::ostream& os);

// strtol with base 0 on 32 bits (out of range: INT32_MIN or INT32_MAX); *ppEnd
// gets the stop position (the start when no digit).
long ReadNumber(const char* pszText, const char** ppEnd);
BYTE ReadByteValue(const char* pszText, const char** ppEnd);  // ends the program above 255
WORD ReadWordValue(const char* pszText, const char** ppEnd);  // ends the program above 65535

// Each returns false on success and ends the program on every failure: exit
// code 1 without a parameter, 2 for malformed text, 4 for a value out of range,
// 5 when -o may not access its port.
bool OptionName(const char* pszText);       // -d<no>=<name>
bool OptionBase(const char* pszText);       // -b<base>
bool OptionOutput(const char* pszText);     // -o<addr>,<value>
bool OptionFrequency(const char* pszText);  // -f<freq>
// The options of a recording and of a dump's lines fill the record given.
bool OptionCount(const char* pszText, RECORD_SETTINGS& settings);     // -n<count>
bool OptionTrigger(const char* pszText, RECORD_SETTINGS& settings);   // -t<condition>
bool OptionShare(const char* pszText, RECORD_SETTINGS& settings);     // -r<percent>
bool OptionDuration(const char* pszText, RECORD_SETTINGS& settings);  // -l<duration>
bool OptionSelect(const char* pszText, DUMP_SELECTION& selection);    // -s<name>,<name>...
bool OptionConvertTo(const char* pszText, std::string& strConvertTo);  // -O<name>
bool OptionTableUnit(const char* pszText, int& nExponent);             // -u<unit>
bool OptionGeometry(const char* pszText, int& nWidth, int& nHeight);  // -g<width>x<height>
bool OptionDevice(const char* pszText, RECORD_SETTINGS& settings);     // -D<driver>:<option>=<value>..., -D?, -D<driver>:help

void WriteUsage(std::ostream& os);

// --help (the usage) and --version, each ending the program with exit code 0;
// true, as for an unknown option letter, for any other word that begins with "--".
bool OptionLong(const char* pszArg);
