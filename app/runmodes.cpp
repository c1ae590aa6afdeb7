// The run-mode flags' storage: none chosen before the command line is read.
#include "app/runmodes.h"

BYTE g_bExportOnly = 0;
BYTE g_bExportVcd = 0;
BYTE g_bPictureOnly = 0;
BYTE g_bRecordOnly = 0;
BYTE g_bAnnotateOnly = 0;
std::string g_strConvertTo;
int g_nTableUnitExponent = -6;
