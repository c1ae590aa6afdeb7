/*
 * Runs one load or write on a thread of its own and hands the result back through a done flag.
 * Start links the job's progress to the capture and launches Work, which stores the outcome before
 * raising the flag. Outcome and capture may be read only once IsDone is true. Both the destructor
 * and the exit handler ask the loader to stop and then join.
 */
#include "graph/loadjob.h"

#include <chrono>
#include <cstdlib>

#include "platform/sysassert.h"

namespace {

std::atomic<CLoadJob*> s_pRunning{nullptr};  // the job whose thread runs, for StopAtExit
std::once_flag s_onceAtExit;                 // StopAtExit is registered once
CLoadJob::PFN_LOADER s_pfnTestWriter = nullptr;  // SetTestWriter

}  // namespace

CLoadJob::CLoadJob(const char* pszFilename, PFN_LOADER pfnLoader)
    : m_strName(pszFilename != nullptr ? pszFilename : ""), m_pfnLoader(pfnLoader), m_pFile(new CCaptureFile),
      m_pWork(m_pFile.get())
{
  Start();
}

CLoadJob::CLoadJob(CCaptureFile& cf, const char* pszFilename, PFN_LOADER pfnWriter, const char* pszDoing)
    : m_strName(pszFilename != nullptr ? pszFilename : ""),
      m_pfnLoader(s_pfnTestWriter != nullptr ? s_pfnTestWriter : pfnWriter),
      m_pszDoing(pszDoing),
      m_pWork(&cf)
{
  SIG_ASSERT(m_pfnLoader, "GRAPHIC");
  Start();
}

void CLoadJob::SetTestWriter(PFN_LOADER pfnWriter) { s_pfnTestWriter = pfnWriter; }

void CLoadJob::Start()
{
  std::call_once(s_onceAtExit, [] { std::atexit(StopAtExit); });
  // Must precede the thread, which may use the progress at once.
  m_pWork->m_pLoadProgress = &m_lpProgress;
  s_pRunning.store(this);
  m_thread = std::thread([this] { Work(); });
}

CLoadJob::~CLoadJob()
{
  Stop();
  if (m_thread.joinable()) m_thread.join();
  // A failed exchange overwrites its expected value, hence the copy; a job started later stays
  // registered.
  CLoadJob* pThis = this;
  s_pRunning.compare_exchange_strong(pThis, nullptr);
}

void CLoadJob::StopAtExit()
{
  CLoadJob* pJob = s_pRunning.exchange(nullptr);
  // A check that failed on the worker ends the program from it: nothing to wait for then.
  if (pJob == nullptr || !pJob->m_thread.joinable() || pJob->m_thread.get_id() == std::this_thread::get_id()) return;
  pJob->Stop();
  pJob->m_thread.join();
}

void CLoadJob::Work()
{
  std::string strReason;
  const bool bLoaded = m_pfnLoader != nullptr ? m_pfnLoader(*m_pWork, m_strName, strReason)
                                              : m_pWork->load(m_strName.c_str(), &strReason);
  // A written capture outlives the job, so it must not keep a pointer to the job's progress.
  m_pWork->m_pLoadProgress = nullptr;
  {
    // Without the lock, a waiter between its test and its sleep could miss the notification.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bLoaded = bLoaded;
    m_strReason = strReason;
    m_bDone.store(true, std::memory_order_release);
  }
  m_cvDone.notify_all();
}

bool CLoadJob::WaitFor(int nMs)
{
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_cvDone.wait_for(lock, std::chrono::milliseconds(nMs), [this] { return IsDone(); });
}

std::unique_ptr<CCaptureFile> CLoadJob::TakeCapture()
{
  SIG_ASSERT(IsDone(), "GRAPHIC");
  if (!m_bLoaded) return nullptr;
  return std::move(m_pFile);
}
