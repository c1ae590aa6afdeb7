// -p: the capture drawn into a PNG picture without a window.
#pragma once

// Opens pszFilename as the window's start file is opened (exactly as named),
// draws the first screen the window would show and writes it to the name's
// stem with ".PNG". Returns the exit code: 0, or 2 when the capture cannot be
// opened or the picture cannot be written (the reason on the error stream).
int PictureOnly(const char* pszFilename);
