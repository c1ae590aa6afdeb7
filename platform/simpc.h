// The simulated PC: scripted port words, a deterministic counter, scripted
// keys and a log of port writes. It is the machine of the tests and of
// sigtrace-sim, and it answers until another machine is installed.
#pragma once

#include <vector>

#include "platform/types.h"

struct PORT_WRITE {
  WORD wPort;   // I/O address written
  BYTE bValue;  // byte written
};

class CSimulatedPc;
// The simulated machine, installed as the current one on first use.
CSimulatedPc& SimPc();
