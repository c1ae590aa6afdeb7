// Program entry: the walk over the command line and the dispatch to the run
// mode it chose.
#pragma once

#include "app/runmodes.h"

// The program's main routine; returns the exit code.
int SigtraceMain(int argc, char** argv);
// What SigtraceMain does before its run mode starts: the options read and
// acted upon in order (-o writes its port, -h ends the program), the file
// name into pszFilename (FILENAME_SIZE bytes), the other options' choices
// into settings (fresh) and the choice of run mode checked.
// COMMAND_LINE_ACCEPTED, or the exit code of a refusal, which has said why.
inline constexpr int COMMAND_LINE_ACCEPTED = -1;
int SigtraceReadCommandLine(int argc, char** argv, char* pszFilename, RUN_SETTINGS& settings);
bool ParseCommandLine(int argc, char** argv, char* pszFilename, RUN_SETTINGS& settings);
bool HandleOption(const char* pszArg, RUN_SETTINGS& settings);
