// The run-mode flag's storage: none chosen before the command line is read.
#include "app/runmodes.h"

BYTE g_bExportOnly = 0;
