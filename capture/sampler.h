// The parallel-port sampler behind CCaptureFile::record.
#pragma once

#include <string>

#include "capture/capturefile.h"

// The port base a recording would read: g_wPortBase, else the BIOS's first
// printer port (0 when there is none).
WORD SamplerPortBase();
// Whether a recording can reach its port; false with a message for the user
// (no port configured, or no access to it).
bool SamplerCanRecord(std::string& strMessage);
// Polls the port into aSamples until a key is waiting or the capture is full;
// returns the number of samples stored.
WORD samplePort(CCaptureFile& cf, SAMPLE* aSamples);
