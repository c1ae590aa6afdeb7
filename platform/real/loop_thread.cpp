// The real PC's recording thread, its locking and its pinning.
#include "platform/real/loop_thread.h"

#include <link.h>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/real/privileges.h"
#include "platform/real/real_process.h"

namespace {

constexpr int LOOP_PRIORITY_ABOVE_MIN = 1;  // SCHED_FIFO priority of the recording, above the minimum
constexpr std::size_t LOOP_STACK_BYTES = 64 * 1024;  // of the recording thread's stack, locked while it runs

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

}  // namespace

void RaiseLockedMemoryLimit()
{
  rlimit rl{};
  if (getrlimit(RLIMIT_MEMLOCK, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
    rl.rlim_cur = rl.rlim_max;
    setrlimit(RLIMIT_MEMLOCK, &rl);
  }
}

CLoopThread::~CLoopThread()
{
  if (m_th.joinable()) {
    {
      std::lock_guard<std::mutex> lock(m_mx);
      m_bQuit = true;
    }
    m_cv.notify_all();
    m_th.join();
  }
}

void CLoopThread::AddNotice(const std::string& strNotice)
{
  m_strNotice += m_strNotice.empty() ? strNotice : "; " + strNotice;
}

std::string CLoopThread::TakeNotice()
{
  std::lock_guard<std::mutex> lock(m_mx);
  std::string strNotice;
  strNotice.swap(m_strNotice);
  return strNotice;
}

void CLoopThread::Start()
{
  if (m_th.joinable()) {
    return;
  }
  m_th = std::thread([this] { Main(); });
  std::lock_guard<std::mutex> lock(m_mx);
  if (AllowedCpus().size() < 2) {
    // A spinning real-time thread on the only CPU would starve the keys.
    AddNotice("recording without real-time priority: one CPU only, and the keys need it too");
    return;
  }
  sched_param sp{};
  sp.sched_priority = sched_get_priority_min(SCHED_FIFO) + LOOP_PRIORITY_ABOVE_MIN;
  const int nError = pthread_setschedparam(m_th.native_handle(), SCHED_FIFO, &sp);
  if (nError != 0) {
    AddNotice(RealTimeRefusalText(nError));
  }
}

void CLoopThread::Main()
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

void CLoopThread::RunJob()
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

WORD CLoopThread::Run(PFN_MASKED_RUN pfnRun, void* pContext, std::size_t nContextBytes)
{
  Start();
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
