// The file-name rules of the run modes: the buffer sizes, the names a run
// derives from its input, and the refusal to replace the input.
#pragma once

#include <cstddef>

inline constexpr int FILENAME_SIZE = 128;  // file name buffer, terminator included
// Room for an extension of five characters (".LDAT") behind the longest file name.
inline constexpr std::size_t EXTENSION_ROOM = 5;

// The extension of a file's own name (the part after the last '/'): from its
// last '.' on, where that '.' is not the own name's first character (".hidden"
// has none); null when there is none.
const char* FindExtension(const char* pszName);
// The one rule for the names a run derives from its input: cuts the own name's
// extension when bCut, then appends pszExt (e.g. ".ASC") when the own name has
// no extension. The buffer must have room for pszExt. "a.b.c" gives "a.b.ASC",
// "/x/v1.2/CAP.DAT" gives "/x/v1.2/CAP.ASC", "/x/.hidden" gives
// "/x/.hidden.ASC" when cut and "/x/.hidden.DAT" when not.
void ChangeExtension(char* pszName, const char* pszExt, bool bCut);
// True when the command line's pszName fits the name buffer; false, after
// saying "Cannot VERB NAME: file name is too long" (pszVerb e.g. "read").
bool FileNameFits(const char* pszName, const char* pszVerb);
// The capture file a conversion reads: pszName copied into aszTo
// with ".DAT" added as ChangeExtension adds it, or pszName as typed when only
// that exists; false (said as FileNameFits says it) when the name is too long.
bool CaptureFileName(char (&aszTo)[FILENAME_SIZE + EXTENSION_ROOM], const char* pszName, const char* pszVerb);
// True, after saying "Cannot write OUTPUT: it is the file being read", when
// pszOutput names the same file as pszInput: a conversion never replaces the
// file it reads (another tool's dump, say).
bool RefuseToReplaceInput(const char* pszInput, const char* pszOutput);
