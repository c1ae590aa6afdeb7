// What the Linux kernel tells about parallel ports: their base addresses and
// the ppdev device of each. Parsing is separate from reading so that it can be
// checked without a port.
#pragma once

#include <string>

#include "platform/types.h"

inline constexpr int PARPORT_DEVICES_MAX = 8;  // parport0..parport7 are looked at

// The first number of a parportN/base-addr text ("888\t1912\n"): 888. 0 when
// there is none or it is no port address.
WORD ParportBaseFromSysctl(const std::string& strText);
// The start of the range named strName in a /proc/ioports text
// ("  0378-037a : parport0\n"): 0x378. 0 when absent (or hidden, as the kernel
// shows zeros to unprivileged readers).
WORD ParportBaseFromIoports(const std::string& strText, const std::string& strName);

// The base of parportN from /proc/sys/dev/parport, else /proc/ioports; 0 if none.
WORD KernelParportBase(int nPort);
// N of the parportN whose base is wBase, or -1.
int KernelParportWithBase(WORD wBase);
