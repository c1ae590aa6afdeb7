// The screen's character set, code page 437, and the file system's, UTF-8.
// Texts typed in the window are code page 437 bytes; a file name made of them
// must reach Linux as the same UTF-8 name a shell would give.
#pragma once

#include <string>
#include <string_view>

// Each byte of the code page 437 text as its UTF-8 form. Bytes below 128 are
// ASCII in both and stay as they are.
std::string Utf8FromCp437(const char* pszCp437);

// A name typed in a UTF-8 shell (-d) in code page 437: each character as its
// byte, characters the code page lacks as '?' so that the name keeps its
// length (typed keys, Cp437FromUtf8 of the window module, drop them instead).
// A text that is not UTF-8 is taken as code page 437 already and comes back
// as it is.
std::string Cp437NameFromUtf8(const char* pszUtf8);

// A decoder's or the decode module's UTF-8 text for the window: characters
// the code page has as their bytes, the ellipsis as "...", the rest as '?'.
// Bytes that are no well-formed UTF-8 stay as they are: a name already in
// code page 437 within the text is not converted again.
std::string Cp437TextFromUtf8(std::string_view sv);
