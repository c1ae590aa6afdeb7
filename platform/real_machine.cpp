// The real Linux PC. Ports are reached with raw x86 port I/O when the process
// may (CAP_SYS_RAWIO), else through ppdev on the /dev/parportN of the port.
// The interrupt controller is never touched: pc.cpp emulates its mask, and the
// recording gets a CPU of its own instead (see RunMasked).
//
// Nothing here runs in the tests or in sigtrace-sim: only build/sigtrace
// installs this machine.
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <bitset>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#define SIGTRACE_RAW_PORT_IO 1
#include <sys/io.h>
#include <x86intrin.h>
#else
#define SIGTRACE_RAW_PORT_IO 0
#endif

#include "platform/console.h"
#include "platform/machine.h"
#include "platform/pcmachine.h"
#include "platform/real_parport.h"

namespace {

// Marks the thread that runs the masked recording, so that the mask written
// there (and only there) changes how that thread is scheduled.
thread_local bool t_bRecordingThread = false;

std::string HexPort(WORD wPort)
{
  char sz[8];
  std::snprintf(sz, sizeof sz, "0x%04x", wPort);
  return sz;
}

class CRealPc : public CPcMachine {
 public:
  CRealPc();
  ~CRealPc() override;
  CRealPc(const CRealPc&) = delete;
  CRealPc& operator=(const CRealPc&) = delete;

  bool RequestAccess(WORD wFirst, WORD nCount, std::string& strReason) override;
  bool IsAccessible(WORD wFirst, WORD nCount, std::string& strReason) override;
  BYTE InByte(WORD wPort) override;
  WORD InWord(WORD wPort) override;
  void OutByte(WORD wPort, BYTE bValue) override;
  void PicMaskWritten(BYTE bOld, BYTE bNew) override;
  void DropPrivileges() override;
  std::uint64_t ReadCounter() override;
  void Beep(unsigned nHz, unsigned nMs, PFN_BEEP pfnOutput) override;
  void PumpEvents(bool bWait, PFN_EVENT_PUMP pfnSource) override;
  WORD RunMasked(PFN_MASKED_RUN pfnRun, void* pContext) override;

 private:
  struct PPDEV_PORT {
    WORD wBase;     // I/O base of the port the device drives
    int fd;         // open, claimed /dev/parportN
    bool bReverse;  // data lines are inputs (control bit 5 as last written)
  };

  std::bitset<65536> m_bsRaw;        // ports granted with ioperm, or all after iopl
  std::vector<PPDEV_PORT> m_aPpdev;  // claimed ppdev devices
  std::string m_strDenied;           // reason of the last refused request
  std::uint64_t m_w64Start = 0;      // counter at start, subtracted from every reading
  std::chrono::steady_clock::time_point m_tpStart;  // the same for the clock of non-x86 builds

  // Scheduling of the recording thread while the mask is 0xFD; set by RunMasked
  // and PicMaskWritten on that thread.
  int m_nLoopCpu = -1;               // CPU the recording owns, -1: do not pin
  bool m_bRealtime = false;          // the recording thread's scheduling was changed
  bool m_bLocked = false;            // mlockall succeeded
  cpu_set_t m_csSaved{};             // its affinity before

  bool RawAccessible(WORD wPort) const { return m_bsRaw.test(wPort); }
  const PPDEV_PORT* PpdevFor(WORD wPort) const;
  PPDEV_PORT* PpdevFor(WORD wPort);
  bool RequestRaw(WORD wFirst, WORD nCount, std::string& strReason);
  bool RequestPpdev(WORD wFirst, WORD nCount, std::string& strReason);
  void EnterRealtime();
  void LeaveRealtime();
};

CRealPc::CRealPc()
{
#if SIGTRACE_RAW_PORT_IO
  m_w64Start = __rdtsc();
#endif
  m_tpStart = std::chrono::steady_clock::now();
}

CRealPc::~CRealPc()
{
  for (PPDEV_PORT& pp : m_aPpdev) {
    ioctl(pp.fd, PPRELEASE);
    close(pp.fd);
  }
}

const CRealPc::PPDEV_PORT* CRealPc::PpdevFor(WORD wPort) const
{
  for (const PPDEV_PORT& pp : m_aPpdev) {
    if (wPort >= pp.wBase && wPort - pp.wBase <= LPT_CONTROL) {
      return &pp;
    }
  }
  return nullptr;
}

CRealPc::PPDEV_PORT* CRealPc::PpdevFor(WORD wPort)
{
  return const_cast<PPDEV_PORT*>(static_cast<const CRealPc*>(this)->PpdevFor(wPort));
}

bool CRealPc::IsAccessible(WORD wFirst, WORD nCount, std::string& strReason)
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

bool CRealPc::RequestRaw(WORD wFirst, WORD nCount, std::string& strReason)
{
#if SIGTRACE_RAW_PORT_IO
  const unsigned uEnd = unsigned{wFirst} + nCount;  // one past the last port
  int nResult;
  if (uEnd <= 0x400) {
    nResult = ioperm(wFirst, nCount, 1);
  } else {
    nResult = iopl(3);  // ioperm covers only the first 1024 ports
  }
  if (nResult == 0) {
    for (unsigned u = wFirst; u < uEnd && u < 0x10000; ++u) {
      m_bsRaw.set(u);
    }
    if (uEnd > 0x400) {
      m_bsRaw.set();  // iopl opens every port
    }
    return true;
  }
  strReason = errno == EPERM ? "no permission for raw port I/O (needs CAP_SYS_RAWIO)"
                             : std::string("no raw port I/O (") + std::strerror(errno) + ")";
#else
  (void)wFirst;
  (void)nCount;
  strReason = "no raw port I/O on this processor";
#endif
  return false;
}

bool CRealPc::RequestPpdev(WORD wFirst, WORD nCount, std::string& strReason)
{
  // ppdev drives the three registers of one port: the range must lie in them.
  for (int n = 0; n < PARPORT_DEVICES_MAX; ++n) {
    const WORD wBase = KernelParportBase(n);
    if (wBase == 0 || wFirst < wBase || unsigned{wFirst} + nCount > unsigned{wBase} + LPT_CONTROL + 1) {
      continue;
    }
    if (PpdevFor(wBase) != nullptr) {
      return true;
    }
    const std::string strDevice = "/dev/parport" + std::to_string(n);
    const int fd = open(strDevice.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
      strReason += " and " + strDevice + " cannot be opened (" + std::strerror(errno) +
                   "; membership in the lp group grants it)";
      return false;
    }
    if (ioctl(fd, PPCLAIM) != 0) {
      strReason += " and " + strDevice + " cannot be claimed (" + std::strerror(errno) + ")";
      close(fd);
      return false;
    }
    m_aPpdev.push_back({wBase, fd, false});
    return true;
  }
  strReason += nCount == LPT_CONTROL + 1 ? " and no /dev/parport device with base " + HexPort(wFirst)
                                         : " and no /dev/parport device for port " + HexPort(wFirst);
  return false;
}

bool CRealPc::RequestAccess(WORD wFirst, WORD nCount, std::string& strReason)
{
  std::string strIgnored;
  if (nCount == 0 || IsAccessible(wFirst, nCount, strIgnored)) {
    return true;
  }
  if (RequestRaw(wFirst, nCount, strReason)) {
    return true;
  }
  if (RequestPpdev(wFirst, nCount, strReason)) {
    strReason.clear();
    return true;
  }
  m_strDenied = strReason;
  return false;
}

BYTE CRealPc::InByte(WORD wPort)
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

WORD CRealPc::InWord(WORD wPort)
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

void CRealPc::OutByte(WORD wPort, BYTE bValue)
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

void CRealPc::DropPrivileges()
{
  // Granted ioperm/iopl permissions and open ppdev descriptors stay usable.
  prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
  __user_cap_header_struct hdr{};
  hdr.version = _LINUX_CAPABILITY_VERSION_3;
  hdr.pid = 0;
  __user_cap_data_struct aData[_LINUX_CAPABILITY_U32S_3] = {};
  syscall(SYS_capset, &hdr, aData);
  prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
}

std::uint64_t CRealPc::ReadCounter()
{
#if SIGTRACE_RAW_PORT_IO
  return __rdtsc() - m_w64Start;
#else
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - m_tpStart).count());
#endif
}

void CRealPc::Beep(unsigned nHz, unsigned nMs, PFN_BEEP pfnOutput)
{
  if (pfnOutput != nullptr) {
    pfnOutput(nHz, nMs);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(nMs));
  }
}

void CRealPc::PumpEvents(bool bWait, PFN_EVENT_PUMP pfnSource)
{
  if (pfnSource != nullptr) {
    pfnSource(bWait);
  } else {
    ConsolePumpKeys(bWait);
  }
}

void CRealPc::EnterRealtime()
{
  if (m_bRealtime || m_nLoopCpu < 0) {
    return;  // one CPU only: a spinning real-time thread would starve the key pump
  }
  m_bRealtime = true;
  pthread_getaffinity_np(pthread_self(), sizeof m_csSaved, &m_csSaved);
  cpu_set_t cs;
  CPU_ZERO(&cs);
  CPU_SET(m_nLoopCpu, &cs);
  pthread_setaffinity_np(pthread_self(), sizeof cs, &cs);
  sched_param sp{};
  sp.sched_priority = sched_get_priority_min(SCHED_FIFO) + 1;
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp);  // silently without where not permitted
  m_bLocked = mlockall(MCL_CURRENT | MCL_FUTURE) == 0;
}

void CRealPc::LeaveRealtime()
{
  if (!m_bRealtime) {
    return;
  }
  m_bRealtime = false;
  if (m_bLocked) {
    munlockall();
    m_bLocked = false;
  }
  sched_param sp{};
  pthread_setschedparam(pthread_self(), SCHED_OTHER, &sp);
  pthread_setaffinity_np(pthread_self(), sizeof m_csSaved, &m_csSaved);
}

void CRealPc::PicMaskWritten(BYTE, BYTE bNew)
{
  // Masking is what gives the loop the machine to itself; a mask written from
  // anywhere else (e.g. -o0x21,...) only changes the emulated register.
  if (!t_bRecordingThread) {
    return;
  }
  if (bNew == PIC_MASK_KEYBOARD_ONLY) {
    EnterRealtime();
  } else {
    LeaveRealtime();
  }
}

WORD CRealPc::RunMasked(PFN_MASKED_RUN pfnRun, void* pContext)
{
  // The loop gets a CPU other than the one this thread runs on, which keeps
  // pumping key events (the window's event queue belongs to this thread).
  m_nLoopCpu = -1;
  cpu_set_t cs;
  CPU_ZERO(&cs);
  if (sched_getaffinity(0, sizeof cs, &cs) == 0 && CPU_COUNT(&cs) > 1) {
    const int nHere = sched_getcpu();
    for (int n = 0; n < CPU_SETSIZE; ++n) {
      if (CPU_ISSET(n, &cs) && n != nHere) {
        m_nLoopCpu = n;
        break;
      }
    }
  }
  WORD nResult = 0;
  alignas(64) std::atomic<bool> bDone{false};  // on a line of its own, away from the BIOS words
  // Threads inherit the I/O permission bitmap and ppdev descriptors.
  std::thread thLoop([&] {
    t_bRecordingThread = true;
    nResult = pfnRun(pContext);
    LeaveRealtime();  // in case the loop did not restore the mask
    t_bRecordingThread = false;
    bDone.store(true, std::memory_order_release);
  });
  while (!bDone.load(std::memory_order_acquire)) {
    KeyboardPumpEvents(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  thLoop.join();
  return nResult;
}

}  // namespace

void PcInstallReal()
{
  static CRealPc s_pc;
  PcInstallMachine(&s_pc, KernelParportBase(0));
}
