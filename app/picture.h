// -p: the capture drawn into a PNG picture without a window.
#pragma once

#include <vector>

#include "capture/settings.h"
#include "decode/decoder.h"

// Opens pszFilename as the window's start file is opened (exactly as named),
// draws the first screen the window would show and writes it to the name's
// stem with ".PNG". Returns the exit code: 0, or 2 when the capture cannot be
// opened or the picture cannot be written (the reason on the error stream).
// selection: a dump's lines (-s); aRequests: the decoders whose bands it shows (-P).
// pszOutput (-O): the picture's name in place of the one beside the file.
int PictureOnly(const char* pszFilename, const DUMP_SELECTION& selection, const std::vector<CDecoderRequest>& aRequests,
                const char* pszOutput = nullptr);
