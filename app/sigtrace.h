// Program entry: the walk over the command line and the dispatch to the run
// mode it chose.
#pragma once

// The program's main routine; returns the exit code.
int SigtraceMain(int argc, char** argv);
bool ParseCommandLine(int argc, char** argv, char* pszFilename);
bool HandleOption(const char* pszArg);
