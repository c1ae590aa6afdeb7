// Program entry: the walk over the command line and the two run modes.
#pragma once

inline constexpr int FILENAME_SIZE = 128;  // file name buffer, terminator included

// The program's main routine; returns the exit code.
int SigtraceMain(int argc, char** argv);
bool ParseCommandLine(int argc, char** argv, char* pszFilename);
bool HandleOption(const char* pszArg);

// -e: reads the capture file and writes its text export. Returns the exit code:
// 0, or 2 when the file cannot be read or the export cannot be written.
int ExportOnly(const char* pszFilename);
// Cuts the name at its first '.' (when bCut), then appends pszExt when the name
// has no '.'.
void ChangeExtension(char* pszName, const char* pszExt, bool bCut);
