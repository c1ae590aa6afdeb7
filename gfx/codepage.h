// The screen's character set, code page 437, and the file system's, UTF-8.
// Texts typed in the window are code page 437 bytes; a file name made of them
// must reach Linux as the same UTF-8 name a shell would give.
#pragma once

#include <string>

// Each byte of the code page 437 text as its UTF-8 form. Bytes below 128 are
// ASCII in both and stay as they are.
std::string Utf8FromCp437(const char* pszCp437);
