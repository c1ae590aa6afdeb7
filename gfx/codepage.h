// The conversions between the screen's code page 437 and UTF-8 live in
// platform/, below the capture, which writes text for other programs.
#pragma once

#include "platform/codepage.h"
