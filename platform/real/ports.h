// The real PC's way to its I/O ports: raw x86 port I/O where the process may
// (CAP_SYS_RAWIO, no kernel lockdown), else ppdev on the /dev/parportN of the
// port, opened when access is asked for and claimed only while it is used.
// A user who is not root is confined to the parallel ports' registers
// (platform/real/real_confinement.h).
#pragma once

#include <bitset>
#include <string>
#include <vector>

#include "platform/real/real_confinement.h"
#include "platform/real/real_parport.h"
#include "platform/types.h"

#if defined(__x86_64__) || defined(__i386__)
#define SIGTRACE_RAW_PORT_IO 1
#else
#define SIGTRACE_RAW_PORT_IO 0
#endif

class CRealPorts {
 public:
  CRealPorts() = default;
  ~CRealPorts();  // releases held claims and closes the devices
  CRealPorts(const CRealPorts&) = delete;
  CRealPorts& operator=(const CRealPorts&) = delete;

  // The calls of the same names in platform/pcmachine.h.
  bool RequestAccess(WORD wFirst, WORD nCount, std::string& strReason);
  bool IsAccessible(WORD wFirst, WORD nCount, std::string& strReason) const;
  BYTE InByte(WORD wPort);
  WORD InWord(WORD wPort);
  void OutByte(WORD wPort, BYTE bValue);
  bool Claim(WORD wFirst, WORD nCount, std::string& strReason);
  void Release(WORD wFirst, WORD nCount);

 private:
  struct PPDEV_PORT {
    WORD wBase;     // I/O base of the port the device drives
    int nParport;   // N of /dev/parportN
    int fd;         // the open device; claimed while nClaims > 0
    int nClaims;    // Claim calls not yet released
    bool bReverse;  // data lines are inputs (control bit 5 as last written)
  };

  std::bitset<65536> m_bsRaw;        // ports granted with ioperm
  std::vector<PPDEV_PORT> m_aPpdev;  // opened ppdev devices
  std::string m_strDenied;           // reason of the last refused request
  PORT_CONFINEMENT m_confinement;    // the ports this user may ask for; read at the first request
  bool m_bConfinementKnown = false;

  bool RawAccessible(WORD wPort) const { return m_bsRaw.test(wPort); }
  const PPDEV_PORT* PpdevFor(WORD wPort) const;
  PPDEV_PORT* PpdevFor(WORD wPort);
  bool RequestRaw(WORD wFirst, WORD nCount, int& nErrno);
  bool OpenPpdev(WORD wFirst, WORD nCount, PORT_ACCESS_FACTS& facts);
  bool ClaimPpdev(PPDEV_PORT& pp, std::string& strReason);
};
