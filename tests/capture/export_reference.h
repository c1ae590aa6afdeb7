// The text table and the value change dump as the writers before the fast
// ones made them: the reference of the byte-identity tests.
#pragma once

#include <string>

class CCaptureFile;

// The table exportAscii wrote; cf's frequency must not be 0.
std::string ReferenceAsciiText(const CCaptureFile& cf);
// The dump VcdFromCapture wrote, with its refusals; pszVersion is the
// program's version, which only the core library is built with.
bool ReferenceVcdFromCapture(const CCaptureFile& cf, const char* pszDate, const char* pszVersion, std::string& strVcd,
                             std::string* pstrReason);
