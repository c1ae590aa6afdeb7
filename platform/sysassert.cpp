#include "platform/sysassert.h"

#include <cstdio>
#include <cstdlib>

#include "platform/shutdown.h"

void SysAssertFail(const char* pszExpr, const char* pszModule, int nLine)
{
  std::fflush(stdout);
  std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", pszExpr, pszModule, nLine);
  // The DOS runtime wrote this line in binary mode, hence the explicit CR LF.
  std::fputs("Abnormal program termination\r\n", stderr);
  std::fflush(stderr);
  // The terminal, the port and temporary files are put back; graphics is not.
  ShutdownRestore();
#ifdef SIGTRACE_ASSERT_ABORTS
  // The fuzzing build: an abort is a crash the fuzzer keeps the input of,
  // while a plain exit would only end the run.
  std::abort();
#else
  std::_Exit(3);
#endif
}
