// The real Linux PC. Ports are reached with raw x86 port I/O when the process
// may (CAP_SYS_RAWIO, no kernel lockdown), else through ppdev on the
// /dev/parportN of the port, opened at start and claimed only while it is used.
// The interrupt controller is never touched: pc.cpp emulates its mask, and the
// recording gets a CPU and a real-time thread of its own instead (RunMasked).
//
// Nothing here runs in the tests or in sigtrace-sim: only build/sigtrace
// installs this machine. The decisions it takes are pure functions in
// real_parport.h, real_counter.h and real_process.h, which the tests check.
#include <fcntl.h>
#include <grp.h>
#include <link.h>
#include <linux/capability.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/klog.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <bitset>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#define SIGTRACE_RAW_PORT_IO 1
#include <cpuid.h>
#include <sys/io.h>
#else
#define SIGTRACE_RAW_PORT_IO 0
#endif

#include "platform/console.h"
#include "platform/machine.h"
#include "platform/pcmachine.h"
#include "platform/real_counter.h"
#include "platform/real_parport.h"
#include "platform/real_process.h"
#include "platform/tsc.h"

namespace {

constexpr long CLAIM_WAIT_NS = 900000000;   // longest wait for a ppdev claim: below a second
constexpr int LOOP_PRIORITY_ABOVE_MIN = 1;  // SCHED_FIFO priority of the recording, above the minimum
constexpr std::size_t LOOP_STACK_BYTES = 64 * 1024;  // of the recording thread's stack, locked while it runs
constexpr int CALIBRATION_TRIES = 5;  // clock readings per end of the counter's measured span; the tightest counts

std::string HexPort(WORD wPort)
{
  char sz[8];
  std::snprintf(sz, sizeof sz, "0x%04x", wPort);
  return sz;
}

void IgnoreSignal(int) {}

// The main program's loaded segments (code, data, the BIOS data area): what the
// recording loop runs and reads besides its stack and its samples.
struct LOAD_RANGE {
  void* p;
  std::size_t n;
};
int CollectMainSegments(dl_phdr_info* pInfo, std::size_t, void* pRanges)
{
  auto& aRanges = *static_cast<std::vector<LOAD_RANGE>*>(pRanges);
  for (int i = 0; i < pInfo->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = pInfo->dlpi_phdr[i];
    if (ph.p_type == PT_LOAD) {
      aRanges.push_back({reinterpret_cast<void*>(pInfo->dlpi_addr + ph.p_vaddr), ph.p_memsz});
    }
  }
  return 1;  // the first object is the program itself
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
  void PicMaskWritten(BYTE, BYTE) override {}
  bool Claim(WORD wFirst, WORD nCount, std::string& strReason) override;
  void Release(WORD wFirst, WORD nCount) override;
  void DropPrivileges(bool bRecordingFollows) override;
  std::uint64_t ReadCounter() override;
  DWORD CounterFrequency() override;
  std::string TakeRecordingNotice() override;
  void Beep(unsigned nHz, unsigned nMs, PFN_BEEP pfnOutput) override;
  void PumpEvents(bool bWait, PFN_EVENT_PUMP pfnSource) override;
  WORD RunMasked(PFN_MASKED_RUN pfnRun, void* pContext, std::size_t nContextBytes) override;

 private:
  struct PPDEV_PORT {
    WORD wBase;     // I/O base of the port the device drives
    int nParport;   // N of /dev/parportN
    int fd;         // the open device; claimed while nClaims > 0
    int nClaims;    // PortClaim calls not yet released
    bool bReverse;  // data lines are inputs (control bit 5 as last written)
  };

  std::bitset<65536> m_bsRaw;        // ports granted with ioperm
  std::vector<PPDEV_PORT> m_aPpdev;  // opened ppdev devices
  std::string m_strDenied;           // reason of the last refused request
  std::uint64_t m_w64KernelHz = 0;   // the counter's frequency as the kernel log gives it; 0: not given
  DWORD m_dwFrequency = 0;           // the counter's frequency; 0 until CounterFrequency found it
  std::string m_strNotice;           // notices not yet given; TakeRecordingNotice
#if !SIGTRACE_RAW_PORT_IO
  std::chrono::steady_clock::time_point m_tpStart = std::chrono::steady_clock::now();  // the counter's zero
#endif

  // The recording thread, made while privileges allow SCHED_FIFO; it waits
  // for RunMasked's jobs. m_mx guards the job fields.
  std::thread m_thLoop;
  std::mutex m_mx;
  std::condition_variable m_cv;
  PFN_MASKED_RUN m_pfnJob = nullptr;  // job to run; null: none
  void* m_pJobContext = nullptr;
  std::size_t m_nJobContextBytes = 0;  // bytes at m_pJobContext that the job writes
  bool m_bLockNoticeGiven = false;     // the recording memory could not be locked, and the user was told
  int m_nJobCpu = -1;                 // CPU the job runs on, -1: any
  bool m_bQuit = false;               // set by the destructor
  std::atomic<bool> m_bJobDone{false};
  WORD m_nJobResult = 0;

  bool RawAccessible(WORD wPort) const { return m_bsRaw.test(wPort); }
  const PPDEV_PORT* PpdevFor(WORD wPort) const;
  PPDEV_PORT* PpdevFor(WORD wPort);
  bool RequestRaw(WORD wFirst, WORD nCount, int& nErrno);
  bool OpenPpdev(WORD wFirst, WORD nCount, PORT_ACCESS_FACTS& facts);
  bool ClaimPpdev(PPDEV_PORT& pp, std::string& strReason);
  void AddNotice(const std::string& strNotice);
  void ReadPrivilegedFacts();  // what only a privileged process may read: the kernel log's counter calibration
  void StartLoopThread();
  void LoopThread();
  void RunJob();
  void DetectFrequency();
};

CRealPc::CRealPc() = default;

CRealPc::~CRealPc()
{
  if (m_thLoop.joinable()) {
    {
      std::lock_guard<std::mutex> lock(m_mx);
      m_bQuit = true;
    }
    m_cv.notify_all();
    m_thLoop.join();
  }
  for (PPDEV_PORT& pp : m_aPpdev) {
    if (pp.nClaims > 0) {
      ioctl(pp.fd, PPRELEASE);
    }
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

void CRealPc::AddNotice(const std::string& strNotice)
{
  m_strNotice += m_strNotice.empty() ? strNotice : "; " + strNotice;
}

// --- Access -----------------------------------------------------------------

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

bool CRealPc::RequestRaw(WORD wFirst, WORD nCount, int& nErrno)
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

bool CRealPc::OpenPpdev(WORD wFirst, WORD nCount, PORT_ACCESS_FACTS& facts)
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

bool CRealPc::RequestAccess(WORD wFirst, WORD nCount, std::string& strReason)
{
  std::string strIgnored;
  if (nCount == 0 || IsAccessible(wFirst, nCount, strIgnored)) {
    return true;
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

bool CRealPc::ClaimPpdev(PPDEV_PORT& pp, std::string& strReason)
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

bool CRealPc::Claim(WORD wFirst, WORD nCount, std::string& strReason)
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

void CRealPc::Release(WORD wFirst, WORD)
{
  PPDEV_PORT* pp = RawAccessible(wFirst) ? nullptr : PpdevFor(wFirst);
  if (pp != nullptr && pp->nClaims > 0 && --pp->nClaims == 0) {
    ioctl(pp->fd, PPRELEASE);
  }
}

// --- Ports ------------------------------------------------------------------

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

// --- Privileges ---------------------------------------------------------------

void SetCapabilities(std::uint64_t w64Keep)
{
  __user_cap_header_struct hdr{};
  hdr.version = _LINUX_CAPABILITY_VERSION_3;
  hdr.pid = 0;
  __user_cap_data_struct aData[_LINUX_CAPABILITY_U32S_3] = {};
  for (int i = 0; i < _LINUX_CAPABILITY_U32S_3; ++i) {
    const auto dw = static_cast<std::uint32_t>(w64Keep >> (32 * i));
    aData[i].effective = dw;
    aData[i].permitted = dw;
  }
  syscall(SYS_capset, &hdr, aData);
}

// Keeps only the capabilities in w64Keep for the calling thread, and lets
// nothing it starts gain any.
void DropThreadCapabilities(std::uint64_t w64Keep)
{
  prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
  SetCapabilities(w64Keep);
  prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
}

void CRealPc::DropPrivileges(bool bRecordingFollows)
{
  // What a recording needs privileges for later is arranged first: the
  // kernel log is read, the recording thread gets SCHED_FIFO now and keeps
  // it, and the soft limit of locked memory is raised to the hard one (the
  // recording locks what it touches). A run that records nothing skips it:
  // the thread alone costs more than a whole export.
  if (bRecordingFollows) {
    ReadPrivilegedFacts();
    StartLoopThread();
    rlimit rl{};
    if (getrlimit(RLIMIT_MEMLOCK, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
      rl.rlim_cur = rl.rlim_max;
      setrlimit(RLIMIT_MEMLOCK, &rl);
    }
  }
  // Granted ioperm permissions and open ppdev descriptors stay usable.
  const PRIVILEGE_PLAN plan = PrivilegePlanFor(getuid(), geteuid());
  if (plan.bSwitchToRealIds) {
    // A setuid-root binary: the user who ran it, for good. The supplementary
    // groups are set again from the user's own list before the user ID goes.
    const gid_t gid = getgid();
    const uid_t uid = getuid();
    std::vector<gid_t> aGroups(NGROUPS_MAX);
    const int nGroups = getgroups(static_cast<int>(aGroups.size()), aGroups.data());
    aGroups.resize(nGroups > 0 ? static_cast<std::size_t>(nGroups) : 0);
    if (setresgid(gid, gid, gid) != 0 || setgroups(aGroups.size(), aGroups.data()) != 0 ||
        setresuid(uid, uid, uid) != 0 || setuid(0) == 0) {
      std::fprintf(stderr, "cannot give up root: %s\n", std::strerror(errno));
      std::_Exit(1);
    }
  }
  DropThreadCapabilities(plan.w64KeepCaps);
}

// --- Counter ------------------------------------------------------------------

std::uint64_t CRealPc::ReadCounter()
{
#if SIGTRACE_RAW_PORT_IO
  return ReadTscAfterPrevious();
#else
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - m_tpStart).count());
#endif
}

void CRealPc::ReadPrivilegedFacts()
{
  const int nSize = klogctl(10, nullptr, 0);  // SYSLOG_ACTION_SIZE_BUFFER
  if (nSize > 0) {
    std::string strLog(static_cast<std::size_t>(nSize), '\0');
    const int nRead = klogctl(3, strLog.data(), nSize);  // SYSLOG_ACTION_READ_ALL
    if (nRead > 0) {
      strLog.resize(static_cast<std::size_t>(nRead));
      m_w64KernelHz = CounterHzFromKernelLog(strLog);
    }
  }
}

void CRealPc::DetectFrequency()
{
#if SIGTRACE_RAW_PORT_IO
  std::uint64_t w64Hz = CounterHzFromFreqKhz(ReadTextFile("/sys/devices/system/cpu/cpu0/tsc_freq_khz"));
  if (w64Hz == 0) {
    w64Hz = m_w64KernelHz;
  }
  if (w64Hz == 0) {
    CPUID_COUNTER_LEAVES leaves;
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d)) {
      leaves.dwMaxLeaf = a;
      if (a >= 0x15) {
        __cpuid(0x15, a, b, c, d);
        leaves.dwRatioDenom = a;
        leaves.dwRatioNumer = b;
        leaves.dwCrystalHz = c;
      }
      if (leaves.dwMaxLeaf >= 0x16) {
        __cpuid(0x16, a, b, c, d);
        leaves.dwBaseMhz = a & 0xFFFF;
      }
    }
    w64Hz = CounterHzFromCpuid(leaves);
  }
  if (w64Hz == 0) {
    // Measured against the clock that no time adjustment bends, over 20 ms.
    // A pause of the thread next to a clock reading (a busy host's virtual
    // machine loses milliseconds) would bend a span this short: each end is
    // the tightest of a few readings.
    const auto fnStamp = [this] {
      COUNTER_CLOCK_STAMP s;
      timespec ts{};
      s.w64TicksBefore = ReadCounter();
      clock_gettime(CLOCK_MONOTONIC_RAW, &ts);
      s.w64TicksAfter = ReadCounter();
      s.w64Nanoseconds = static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
      return s;
    };
    const COUNTER_CLOCK_STAMP s0 = TightestStamp(fnStamp, CALIBRATION_TRIES);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const COUNTER_CLOCK_STAMP s1 = TightestStamp(fnStamp, CALIBRATION_TRIES);
    w64Hz = CounterHzFromStamps(s0, s1);
  }
  if (!CpuinfoHasInvariantCounter(ReadTextFile("/proc/cpuinfo"))) {
    AddNotice("times may be off: the processor's counter is not invariant");
  }
  if (w64Hz > UINT32_MAX) {
    AddNotice("the counter's " + std::to_string(w64Hz) + " Hz exceed a capture's 32 bits: give -f");
    w64Hz = UINT32_MAX;
  }
  m_dwFrequency = w64Hz != 0 ? static_cast<DWORD>(w64Hz) : 1000000000u;
#else
  m_dwFrequency = 1000000000u;  // the counter counts nanoseconds
#endif
}

DWORD CRealPc::CounterFrequency()
{
  if (m_dwFrequency == 0) {
    DetectFrequency();
  }
  return m_dwFrequency;
}

std::string CRealPc::TakeRecordingNotice()
{
  CounterFrequency();  // what finding it out has to say belongs to this recording
  std::string strNotice;
  strNotice.swap(m_strNotice);
  return strNotice;
}

// --- Speaker and keys -----------------------------------------------------------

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

// --- The masked recording ---------------------------------------------------------

std::vector<int> AllowedCpus()
{
  std::vector<int> anCpus;
  cpu_set_t cs;
  CPU_ZERO(&cs);
  if (sched_getaffinity(0, sizeof cs, &cs) == 0) {
    for (int n = 0; n < CPU_SETSIZE; ++n) {
      if (CPU_ISSET(n, &cs)) anCpus.push_back(n);
    }
  }
  return anCpus;
}

void PinThread(pthread_t th, const std::vector<int>& anCpus)
{
  cpu_set_t cs;
  CPU_ZERO(&cs);
  for (int n : anCpus) CPU_SET(n, &cs);
  pthread_setaffinity_np(th, sizeof cs, &cs);
}

void CRealPc::StartLoopThread()
{
  if (m_thLoop.joinable()) {
    return;
  }
  m_thLoop = std::thread([this] { LoopThread(); });
  if (AllowedCpus().size() < 2) {
    // A spinning real-time thread on the only CPU would starve the keys.
    AddNotice("recording without real-time priority: one CPU only, and the keys need it too");
    return;
  }
  sched_param sp{};
  sp.sched_priority = sched_get_priority_min(SCHED_FIFO) + LOOP_PRIORITY_ABOVE_MIN;
  const int nError = pthread_setschedparam(m_thLoop.native_handle(), SCHED_FIFO, &sp);
  if (nError != 0) {
    AddNotice(RealTimeRefusalText(nError));
  }
}

void CRealPc::LoopThread()
{
  // Capabilities belong to each thread: this one, made before the process
  // gave them up, gives up its own at once (its scheduling was set from the
  // main thread).
  DropThreadCapabilities(0);
  std::unique_lock<std::mutex> lock(m_mx);
  for (;;) {
    m_cv.wait(lock, [this] { return m_bQuit || m_pfnJob != nullptr; });
    if (m_bQuit) {
      return;
    }
    lock.unlock();
    RunJob();
    lock.lock();
    m_pfnJob = nullptr;
    m_bJobDone.store(true, std::memory_order_release);
  }
}

void CRealPc::RunJob()
{
  if (m_nJobCpu >= 0) {
    PinThread(pthread_self(), {m_nJobCpu});
  }
  // Locks what the loop touches: the program's code and data, a stretch of
  // this stack, the job's own memory. The whole process is beyond the usual
  // locked-memory limit; this is well within it.
  std::vector<LOAD_RANGE> aRanges;
  dl_iterate_phdr(CollectMainSegments, &aRanges);
  // The loop's frames lie below this one.
  char* pFrame = static_cast<char*>(__builtin_frame_address(0));
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* pLow = nullptr;
    std::size_t nSize = 0;
    pthread_attr_getstack(&attr, &pLow, &nSize);
    pthread_attr_destroy(&attr);
    char* pFrom = pFrame - LOOP_STACK_BYTES > static_cast<char*>(pLow) ? pFrame - LOOP_STACK_BYTES : static_cast<char*>(pLow);
    aRanges.push_back({pFrom, static_cast<std::size_t>(pFrame - pFrom)});
  }
  aRanges.push_back({m_pJobContext, m_nJobContextBytes});
  std::vector<LOAD_RANGE> aLocked;
  int nLockErrno = 0;
  for (const LOAD_RANGE& r : aRanges) {
    if (mlock(r.p, r.n) == 0) {
      aLocked.push_back(r);
    } else if (nLockErrno == 0) {
      nLockErrno = errno;
    }
  }
  if (nLockErrno != 0 && !m_bLockNoticeGiven) {
    m_bLockNoticeGiven = true;
    std::lock_guard<std::mutex> lock(m_mx);
    AddNotice(std::string("recording without locked memory: ") + std::strerror(nLockErrno));
  }
  m_nJobResult = m_pfnJob(m_pJobContext);
  for (const LOAD_RANGE& r : aLocked) {
    munlock(r.p, r.n);
  }
}

WORD CRealPc::RunMasked(PFN_MASKED_RUN pfnRun, void* pContext, std::size_t nContextBytes)
{
  StartLoopThread();
  // The loop gets a core other than the one of this thread, which keeps
  // pumping key events (the window's event queue belongs to it); this thread
  // keeps off the loop's core meanwhile.
  const std::vector<int> anAllowed = AllowedCpus();
  std::vector<int> anCoreOf;
  for (int n : anAllowed) {
    if (anCoreOf.size() <= static_cast<std::size_t>(n)) anCoreOf.resize(static_cast<std::size_t>(n) + 1, -1);
    anCoreOf[static_cast<std::size_t>(n)] = CoreOfCpu("/sys/devices/system/cpu", n);
  }
  const int nLoopCpu = anAllowed.size() > 1 ? ChooseRecordingCpu(anAllowed, anCoreOf, sched_getcpu()) : -1;
  if (nLoopCpu >= 0) {
    PinThread(pthread_self(), CpusBesideRecording(anAllowed, anCoreOf, nLoopCpu));
  }
  m_bJobDone.store(false, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> lock(m_mx);
    m_pfnJob = pfnRun;
    m_pJobContext = pContext;
    m_nJobContextBytes = nContextBytes;
    m_nJobCpu = nLoopCpu;
  }
  m_cv.notify_all();
  while (!m_bJobDone.load(std::memory_order_acquire)) {
    KeyboardPumpEvents(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  {
    std::lock_guard<std::mutex> lock(m_mx);  // the job's results are complete
  }
  if (nLoopCpu >= 0) {
    PinThread(pthread_self(), anAllowed);
  }
  return m_nJobResult;
}

}  // namespace

void PcInstallReal()
{
  static CRealPc s_pc;
  PcInstallMachine(&s_pc, KernelParportBase(0));
}
