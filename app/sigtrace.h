// Program entry: the walk over the command line and the two run modes.
#pragma once

#include <cstddef>

inline constexpr int FILENAME_SIZE = 128;  // file name buffer, terminator included
// Room for an extension of four characters behind the longest file name.
inline constexpr std::size_t EXTENSION_ROOM = 4;

// The program's main routine; returns the exit code.
int SigtraceMain(int argc, char** argv);
bool ParseCommandLine(int argc, char** argv, char* pszFilename);
bool HandleOption(const char* pszArg);

// -e: reads the capture file (or value change dump) and writes its text
// export. Returns the exit code: 0, or 2 when the file cannot be read or the
// export cannot be written.
int ExportOnly(const char* pszFilename);
// -v: the same, writing the value change dump.
int ExportVcdOnly(const char* pszFilename);
// The one rule for the names a run derives from its input: cuts the file's own
// name (the part after the last '/') at its first '.' when bCut, then appends
// pszExt (e.g. ".ASC") when that part has no '.'. The buffer must have room for
// pszExt. "a.b.c" gives "a.ASC", "/x/v1.2/CAP.DAT" gives "/x/v1.2/CAP.ASC".
void ChangeExtension(char* pszName, const char* pszExt, bool bCut);
// True, after saying "Cannot write OUTPUT: it is the file being read", when
// pszOutput names the same file as pszInput: a conversion never replaces the
// file it reads (another tool's dump, say).
bool RefuseToReplaceInput(const char* pszInput, const char* pszOutput);
