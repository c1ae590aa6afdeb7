// The global settings' storage and their values before the command line is read.
#include "capture/settings.h"

DWORD g_dwFrequency = 0;
WORD g_wPortBase = 0;
char g_aszLineNames[LINE_COUNT][MAX_NAME_LEN + 1] = {
    "D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7",
    "D8", "D9", "D10", "D11", "D12", "D13", "D14", "D15"};
