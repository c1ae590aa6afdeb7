// Installing the real Linux PC as the machine behind platform/pc.h: raw port
// I/O or ppdev, the time-stamp counter, the kernel's parallel-port base.
// Only the program entry of build/sigtrace installs it.
#pragma once

void PcInstallReal();
