// The global settings' storage and their values before the command line is read.
#include "capture/settings.h"

DWORD g_dwFrequency = 0;
WORD g_wPortBase = 0;
std::string g_strSelect;
char g_aszLineNames[LINE_COUNT][MAX_NAME_LEN + 1] = {
    "D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7",
    "D8", "D9", "D10", "D11", "D12", "D13", "D14", "D15"};
std::int64_t g_nRecordSamples = MAX_SAMPLES;
int g_nPreTriggerPercent = 10;
TRIGGER_TERMS g_trigger;
char g_szTriggerText[128] = "";
std::uint64_t g_w64DurationMicros = 0;
