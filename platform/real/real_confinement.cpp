/*
 * Works out which I/O ports a user may ask for and checks requests against that. Root stays
 * unconfined; anyone else gets a list of parallel-port bases, which a requested range is then held
 * to.
 */
#include "platform/real/real_confinement.h"

#include <algorithm>

#include "platform/pc.h"
#include "platform/real/real_parport.h"

PORT_CONFINEMENT PortConfinementFor(unsigned uRealUid, const std::string& strProcRoot)
{
  PORT_CONFINEMENT confinement;
  if (uRealUid == 0) {
    return confinement;
  }
  confinement.bConfined = true;
  const std::string strIoports = ReadTextFile(strProcRoot + "/ioports");
  for (int n = 0; n < PARPORT_DEVICES_MAX; ++n) {
    const std::string strName = "parport" + std::to_string(n);
    WORD wBase = ParportBaseFromSysctl(ReadTextFile(strProcRoot + "/sys/dev/parport/" + strName + "/base-addr"));
    // Base 0 means sysctl gave none; the ioports listing is the second source.
    if (wBase == 0) {
      wBase = ParportBaseFromIoports(strIoports, strName);
    }
    if (wBase != 0 && std::find(confinement.awBases.begin(), confinement.awBases.end(), wBase) == confinement.awBases.end()) {
      confinement.awBases.push_back(wBase);
    }
  }
  // With an empty list a confined user would be refused every port.
  if (confinement.awBases.empty()) {
    confinement.awBases.assign(std::begin(CONVENTIONAL_PARPORT_BASES), std::end(CONVENTIONAL_PARPORT_BASES));
  }
  return confinement;
}

bool PortConfinementAllows(const PORT_CONFINEMENT& confinement, WORD wFirst, WORD nCount)
{
  if (!confinement.bConfined) {
    return true;
  }
  for (WORD wBase : confinement.awBases) {
    // The whole range must fit one port's three registers: from base 0x378, 0x379 with count 2
    // passes, count 3 fails.
    if (wFirst >= wBase && unsigned{wFirst} + nCount <= unsigned{wBase} + LPT_CONTROL + 1) {
      return true;
    }
  }
  return false;
}

std::string PortConfinementRefusalText()
{
  return "not a register of a parallel port (only root may write other ports)";
}
