// Which I/O ports the real PC asks the kernel for on behalf of its user. Root
// (the real user ID is 0: a root shell, sudo) reaches any port. A user who is
// not root and holds port access only through the binary (file capabilities,
// setuid root) reaches the registers of the parallel ports alone, so that a
// blessed binary lets nobody else hang the machine, change the CMOS or talk to
// the keyboard controller. A pure function of the user ID and of what the
// kernel lists under /proc, so that it can be checked without the machine.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

// The bases taken when the kernel lists no parallel port.
inline constexpr WORD CONVENTIONAL_PARPORT_BASES[] = {0x378, 0x278, 0x3BC};

struct PORT_CONFINEMENT {
  bool bConfined = false;     // not root: only the registers of awBases
  std::vector<WORD> awBases;  // bases whose three registers (base..base+2) may be reached
};

// The confinement of a process with real user ID uRealUid. strProcRoot is
// normally "/proc": the bases are those of its sys/dev/parport/parportN/base-addr
// files, else the parportN ranges of its ioports (unprivileged readers see
// zeros there, which count as none), else CONVENTIONAL_PARPORT_BASES.
PORT_CONFINEMENT PortConfinementFor(unsigned uRealUid, const std::string& strProcRoot);
// Whether the nCount ports from wFirst all lie in the registers of one base
// (always, unconfined).
bool PortConfinementAllows(const PORT_CONFINEMENT& confinement, WORD wFirst, WORD nCount);
// Why a port outside them is refused, and what to do:
// "not a register of a parallel port (only root may write other ports)".
std::string PortConfinementRefusalText();
