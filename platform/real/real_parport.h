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

// The active mode of a /sys/kernel/security/lockdown text ("none [integrity]
// confidentiality\n"): "integrity". Empty when the text names none.
std::string LockdownModeFromText(const std::string& strText);
// Whether that mode forbids raw port I/O (every mode but "none").
bool LockdownForbidsRawIo(const std::string& strMode);

// What the kernel told about one way into a port, for the refusal text.
struct PORT_ACCESS_FACTS {
  WORD wFirst = 0;              // first port asked for
  bool bRawTried = false;       // raw port I/O exists on this processor and was asked for
  int nRawErrno = 0;            // why ioperm refused
  std::string strLockdown;      // active lockdown mode, empty when unknown
  bool bParportDriver = false;  // the kernel has parallel ports (/proc/sys/dev/parport)
  int nParport = -1;            // N of the parportN whose registers hold the range; -1: none
  bool bDeviceExists = false;   // /dev/parportN exists
  int nOpenErrno = 0;           // why opening it failed
};
// "no access to port 0x0378: raw I/O: kernel lockdown, ppdev: no /dev/parport0":
// what stands in the way of each of the two ways in, in one message line.
std::string PortRefusalText(const PORT_ACCESS_FACTS& facts);
// The name of the device that holds parportN from its devices/active text
// ("lp0\n"); empty when the port is free ("none") or the text is empty.
std::string ParportHolderFromText(const std::string& strText);
// "parallel port busy: /dev/parport0 is held by lp0".
std::string PortBusyText(int nParport, const std::string& strHolder);

// The base of parportN from /proc/sys/dev/parport, else /proc/ioports; 0 if none.
WORD KernelParportBase(int nPort);
// N of the parportN whose base is wBase, or -1.
int KernelParportWithBase(WORD wBase);
// The whole text of a file; empty when it cannot be read.
std::string ReadTextFile(const std::string& strPath);
