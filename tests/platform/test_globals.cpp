// The command line's settings for as long as its module is not linked in.
// Weak, so that the module's own definitions win once a test pulls it in.
#include "app/settings.h"

__attribute__((weak)) DWORD g_dwFrequency = 0;
__attribute__((weak)) WORD g_wPortBase = 0;
__attribute__((weak)) BYTE g_bExportOnly = 0;
__attribute__((weak)) char g_aszLineNames[LINE_COUNT][MAX_NAME_LEN + 1] = {
    "D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7", "D8", "D9", "D10", "D11", "D12", "D13", "D14", "D15"};
