// The system's internal consistency checks.
//
// A failed check writes "Assertion failed: <expr>, file <MODULE>, line <n>" and
// "Abnormal program termination" to the error stream and ends the process with
// exit code 3, as the DOS runtime did. Graphics is deliberately left as it is;
// the terminal's mode, the port and temporary files are put back.
// The checks stay on in every build: they guard against internal faults only.
// The fuzzing build (SIGTRACE_ASSERT_ABORTS) aborts after the report instead.
#pragma once

[[noreturn]] void SysAssertFail(const char* pszExpr, const char* pszModule, int nLine);

// SIG_ASSERT(expr, "MODULE"): the module name is one of SIGTRACE, CMDLINE, MISC,
// MENU, RULER, FILE, GRAPHIC.
#define SIG_ASSERT(expr, module) \
  ((expr) ? static_cast<void>(0) : SysAssertFail(#expr, module, __LINE__))

// Same, reporting a fixed line number: for checks whose report users already know
// by its line.
#define SIG_ASSERT_AT(expr, module, line) \
  ((expr) ? static_cast<void>(0) : SysAssertFail(#expr, module, line))
