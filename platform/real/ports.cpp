// Raw port I/O and ppdev for the real PC, and the ppdev claim with its timer.
#include "platform/real/ports.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#if SIGTRACE_RAW_PORT_IO
#include <sys/io.h>
#endif

#include "platform/pc.h"

namespace {

constexpr long CLAIM_WAIT_NS = 900000000;  // longest wait for a ppdev claim: below a second

std::string HexPort(WORD wPort)
{
  char sz[8];
  std::snprintf(sz, sizeof sz, "0x%04x", wPort);
  return sz;
}

void IgnoreSignal(int) {}

}  // namespace

CRealPorts::~CRealPorts()
{
  for (PPDEV_PORT& pp : m_aPpdev) {
    if (pp.nClaims > 0) {
      ioctl(pp.fd, PPRELEASE);
    }
    close(pp.fd);
  }
}

const CRealPorts::PPDEV_PORT* CRealPorts::PpdevFor(WORD wPort) const
{
  for (const PPDEV_PORT& pp : m_aPpdev) {
    if (wPort >= pp.wBase && wPort - pp.wBase <= LPT_CONTROL) {
      return &pp;
    }
  }
  return nullptr;
}

CRealPorts::PPDEV_PORT* CRealPorts::PpdevFor(WORD wPort)
{
  return const_cast<PPDEV_PORT*>(static_cast<const CRealPorts*>(this)->PpdevFor(wPort));
}

// --- Access -----------------------------------------------------------------

bool CRealPorts::IsAccessible(WORD wFirst, WORD nCount, std::string& strReason) const
{
  for (unsigned u = 0; u < nCount; ++u) {
    const WORD wPort = static_cast<WORD>(wFirst + u);
    if (!RawAccessible(wPort) && PpdevFor(wPort) == nullptr) {
      strReason = m_strDenied.empty() ? "no access to port " + HexPort(wPort) + " was granted" : m_strDenied;
      return false;
    }
  }
  return true;
}

bool CRealPorts::RequestRaw(WORD wFirst, WORD nCount, int& nErrno)
{
#if SIGTRACE_RAW_PORT_IO
  // ioperm reaches all 65536 ports (since Linux 2.6.8): only the ports asked
  // for are opened, never all of them with iopl.
  const unsigned uEnd = unsigned{wFirst} + nCount;
  if (uEnd > 0x10000 || ioperm(wFirst, nCount, 1) != 0) {
    nErrno = uEnd > 0x10000 ? EINVAL : errno;
    return false;
  }
  for (unsigned u = wFirst; u < uEnd; ++u) {
    m_bsRaw.set(u);
  }
  return true;
#else
  (void)wFirst;
  (void)nCount;
  nErrno = ENOSYS;
  return false;
#endif
}

bool CRealPorts::OpenPpdev(WORD wFirst, WORD nCount, PORT_ACCESS_FACTS& facts)
{
  struct stat st;
  facts.bParportDriver = stat("/proc/sys/dev/parport", &st) == 0;
  // ppdev drives the three registers of one port: the range must lie in them.
  for (int n = 0; n < PARPORT_DEVICES_MAX; ++n) {
    const WORD wBase = KernelParportBase(n);
    if (wBase == 0 || wFirst < wBase || unsigned{wFirst} + nCount > unsigned{wBase} + LPT_CONTROL + 1) {
      continue;
    }
    facts.nParport = n;
    if (PpdevFor(wBase) != nullptr) {
      return true;
    }
    const std::string strDevice = "/dev/parport" + std::to_string(n);
    facts.bDeviceExists = stat(strDevice.c_str(), &st) == 0;
    // Opened now, while privileges allow; claimed only while it is used.
    const int fd = facts.bDeviceExists ? open(strDevice.c_str(), O_RDWR | O_CLOEXEC) : -1;
    if (fd < 0) {
      facts.nOpenErrno = errno;
      return false;
    }
    m_aPpdev.push_back({wBase, n, fd, 0, false});
    return true;
  }
  return false;
}

bool CRealPorts::RequestAccess(WORD wFirst, WORD nCount, std::string& strReason)
{
  std::string strIgnored;
  if (nCount == 0 || IsAccessible(wFirst, nCount, strIgnored)) {
    return true;
  }
  // A user who is not root reaches the parallel ports' registers only, and
  // nothing is asked of the kernel for any other port.
  if (!m_bConfinementKnown) {
    m_confinement = PortConfinementFor(getuid(), "/proc");
    m_bConfinementKnown = true;
  }
  if (!PortConfinementAllows(m_confinement, wFirst, nCount)) {
    strReason = PortConfinementRefusalText();
    m_strDenied = "no access to port " + HexPort(wFirst) + ": " + strReason;
    return false;
  }
  PORT_ACCESS_FACTS facts;
  facts.wFirst = wFirst;
  facts.bRawTried = SIGTRACE_RAW_PORT_IO != 0;
  if (RequestRaw(wFirst, nCount, facts.nRawErrno)) {
    return true;
  }
  facts.strLockdown = LockdownModeFromText(ReadTextFile("/sys/kernel/security/lockdown"));
  if (OpenPpdev(wFirst, nCount, facts)) {
    return true;
  }
  strReason = PortRefusalText(facts);
  m_strDenied = strReason;
  return false;
}

// --- The claim ------------------------------------------------------------------

bool CRealPorts::ClaimPpdev(PPDEV_PORT& pp, std::string& strReason)
{
  // PPCLAIM waits while another program holds the port, and meanwhile keeps
  // every other ppdev user of the system waiting too: look first, and never
  // wait longer than CLAIM_WAIT_NS.
  const std::string strActive = "/proc/sys/dev/parport/parport" + std::to_string(pp.nParport) + "/devices/active";
  const std::string strHolder = ParportHolderFromText(ReadTextFile(strActive));
  if (!strHolder.empty()) {
    strReason = PortBusyText(pp.nParport, strHolder);
    return false;
  }
  struct sigaction saOld {};
  struct sigaction sa {};
  sa.sa_handler = IgnoreSignal;  // no SA_RESTART: the signal ends the wait
  sigemptyset(&sa.sa_mask);
  const int nSignal = SIGRTMIN + 1;
  sigaction(nSignal, &sa, &saOld);
  sigevent sev{};
  sev.sigev_notify = SIGEV_THREAD_ID;
  sev.sigev_signo = nSignal;
  sev._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
  timer_t tm{};
  const bool bTimer = timer_create(CLOCK_MONOTONIC, &sev, &tm) == 0;
  if (bTimer) {
    itimerspec its{};
    its.it_value.tv_nsec = CLAIM_WAIT_NS;
    timer_settime(tm, 0, &its, nullptr);
  }
  const int nResult = bTimer ? ioctl(pp.fd, PPCLAIM) : -1;
  const int nErrno = bTimer ? errno : EAGAIN;
  if (bTimer) {
    timer_delete(tm);
  }
  sigaction(nSignal, &saOld, nullptr);
  if (nResult == 0) {
    return true;
  }
  if (nErrno == EINTR) {
    // The kernel keeps an interrupted claim queued and would hand the port
    // to it later: a fresh descriptor drops that queued claim.
    const std::string strDevice = "/dev/parport" + std::to_string(pp.nParport);
    close(pp.fd);
    pp.fd = open(strDevice.c_str(), O_RDWR | O_CLOEXEC);
    strReason = PortBusyText(pp.nParport, ParportHolderFromText(ReadTextFile(strActive)));
    if (pp.fd < 0) {
      m_strDenied = strDevice + " cannot be opened again: " + std::strerror(errno);
      m_aPpdev.erase(m_aPpdev.begin() + (&pp - m_aPpdev.data()));
    }
    return false;
  }
  strReason = "/dev/parport" + std::to_string(pp.nParport) + " cannot be claimed: " + std::strerror(nErrno);
  return false;
}

bool CRealPorts::Claim(WORD wFirst, WORD nCount, std::string& strReason)
{
  if (!IsAccessible(wFirst, nCount, strReason)) {
    return false;
  }
  PPDEV_PORT* pp = RawAccessible(wFirst) ? nullptr : PpdevFor(wFirst);
  if (pp == nullptr) {
    return true;  // raw I/O: nothing to claim
  }
  if (pp->nClaims == 0 && !ClaimPpdev(*pp, strReason)) {
    return false;
  }
  ++pp->nClaims;
  return true;
}

void CRealPorts::Release(WORD wFirst, WORD)
{
  PPDEV_PORT* pp = RawAccessible(wFirst) ? nullptr : PpdevFor(wFirst);
  if (pp != nullptr && pp->nClaims > 0 && --pp->nClaims == 0) {
    ioctl(pp->fd, PPRELEASE);
  }
}

// --- Ports ------------------------------------------------------------------

BYTE CRealPorts::InByte(WORD wPort)
{
#if SIGTRACE_RAW_PORT_IO
  if (RawAccessible(wPort)) {
    return inb(wPort);
  }
#endif
  if (const PPDEV_PORT* pp = PpdevFor(wPort)) {
    unsigned char b = 0xFF;
    switch (wPort - pp->wBase) {
      case LPT_DATA:
        ioctl(pp->fd, PPRDATA, &b);
        break;
      case LPT_STATUS:
        ioctl(pp->fd, PPRSTATUS, &b);
        break;
      default:
        // ppdev shows only the four output lines; the direction bit is ours.
        ioctl(pp->fd, PPRCONTROL, &b);
        b = static_cast<unsigned char>((b & 0x0F) | (pp->bReverse ? LPT_CONTROL_INPUT : 0));
        break;
    }
    return b;
  }
  return 0xFF;  // no access: what a port with nothing behind it reads, never a fault
}

WORD CRealPorts::InWord(WORD wPort)
{
  const WORD wHigh = static_cast<WORD>(wPort + 1);
#if SIGTRACE_RAW_PORT_IO
  if (RawAccessible(wPort) && RawAccessible(wHigh)) {
    return inw(wPort);  // data and status in one access
  }
#endif
  if (const PPDEV_PORT* pp = PpdevFor(wPort); pp != nullptr && pp->wBase == wPort) {
    unsigned char bData = 0xFF;
    unsigned char bStatus = 0xFF;
    ioctl(pp->fd, PPRDATA, &bData);  // back to back
    ioctl(pp->fd, PPRSTATUS, &bStatus);
    return static_cast<WORD>(bData | (bStatus << 8));
  }
  return static_cast<WORD>(InByte(wPort) | (InByte(wHigh) << 8));
}

void CRealPorts::OutByte(WORD wPort, BYTE bValue)
{
#if SIGTRACE_RAW_PORT_IO
  if (RawAccessible(wPort)) {
    outb(bValue, wPort);
    return;
  }
#endif
  if (PPDEV_PORT* pp = PpdevFor(wPort)) {
    unsigned char b = bValue;
    switch (wPort - pp->wBase) {
      case LPT_DATA:
        ioctl(pp->fd, PPWDATA, &b);
        break;
      case LPT_STATUS:
        break;  // read-only
      default: {
        // ppdev takes the direction apart from the output lines.
        int nReverse = (bValue & LPT_CONTROL_INPUT) ? 1 : 0;
        if (ioctl(pp->fd, PPDATADIR, &nReverse) == 0) {
          pp->bReverse = nReverse != 0;
        }
        b = static_cast<unsigned char>(bValue & 0x0F);
        ioctl(pp->fd, PPWCONTROL, &b);
        break;
      }
    }
  }
  // Without access the write goes nowhere; PortRequestAccess told the caller.
}
