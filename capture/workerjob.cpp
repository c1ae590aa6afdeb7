/*
 * Runs one piece of capture work on its own thread and keeps the outcome for the owner. The
 * constructors turn a load, a write or a given function into m_fnWork, then Start lists the job
 * and begins the thread. Work stores the result and wakes WaitFor, after which the owner may read
 * the result or take the capture. Start, the destructor and StopAtExit share the list of running
 * jobs under s_mutexRunning.
 */
#include "capture/workerjob.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "platform/sysassert.h"

namespace {

std::mutex s_mutexRunning;               // guards s_apRunning
std::vector<CWorkerJob*> s_apRunning;    // the jobs whose threads run, for StopAtExit
std::once_flag s_onceAtExit;             // StopAtExit is registered once
CWorkerJob::PFN_LOADER s_pfnTestWriter = nullptr;  // SetTestWriter

// The load or write of cf by pfnWork (cf.load when null), told its progress.
CWorkerJob::WORK CaptureWork(CCaptureFile& cf, const std::string& strName, CWorkerJob::PFN_LOADER pfnWork)
{
  return [&cf, strName, pfnWork](CLoadProgress& lpProgress, std::string& strReason) {
    cf.m_pLoadProgress = &lpProgress;
    const bool bDone = pfnWork != nullptr ? pfnWork(cf, strName, strReason) : cf.load(strName.c_str(), &strReason);
    // The progress belongs to the job, and a written capture may outlive it, so the pointer must
    // not stay behind.
    cf.m_pLoadProgress = nullptr;
    return bDone;
  };
}

}  // namespace

CWorkerJob::CWorkerJob(const char* pszFilename, const DUMP_SELECTION& selection, PFN_LOADER pfnLoader)
    : m_strName(pszFilename != nullptr ? pszFilename : ""), m_pFile(new CCaptureFile(true)),
      m_fnWork(CaptureWork(*m_pFile, m_strName, pfnLoader))
{
  // This must precede Start, as the thread may begin to load at once.
  m_pFile->m_selection = selection;
  Start();
}

CWorkerJob::CWorkerJob(CCaptureFile& cf, const char* pszFilename, PFN_LOADER pfnWriter, const char* pszDoing)
    : m_strName(pszFilename != nullptr ? pszFilename : ""), m_pszDoing(pszDoing),
      m_fnWork(CaptureWork(cf, m_strName, s_pfnTestWriter != nullptr ? s_pfnTestWriter : pfnWriter))
{
  SIG_ASSERT(s_pfnTestWriter != nullptr || pfnWriter != nullptr, "FILE");
  Start();
}

CWorkerJob::CWorkerJob(const char* pszDoing, const std::string& strName, WORK fnWork)
    : m_strName(strName), m_pszDoing(pszDoing), m_fnWork(std::move(fnWork))
{
  Start();
}

void CWorkerJob::SetTestWriter(PFN_LOADER pfnWriter) { s_pfnTestWriter = pfnWriter; }

void CWorkerJob::Start()
{
  std::call_once(s_onceAtExit, [] { std::atexit(StopAtExit); });
  {
    const std::lock_guard<std::mutex> lock(s_mutexRunning);
    s_apRunning.push_back(this);
  }
  m_thread = std::thread([this] { Work(); });
}

CWorkerJob::~CWorkerJob()
{
  Stop();
  {
    // StopAtExit joins the jobs it took off the list itself.
    const std::lock_guard<std::mutex> lock(s_mutexRunning);
    s_apRunning.erase(std::remove(s_apRunning.begin(), s_apRunning.end(), this), s_apRunning.end());
  }
  if (m_thread.joinable()) m_thread.join();
}

void CWorkerJob::StopAtExit()
{
  std::vector<CWorkerJob*> apJobs;
  {
    const std::lock_guard<std::mutex> lock(s_mutexRunning);
    apJobs.swap(s_apRunning);
  }
  // All jobs are asked to stop before the first join, so they wind down side by side instead of
  // one after another.
  for (CWorkerJob* pJob : apJobs) pJob->Stop();
  for (CWorkerJob* pJob : apJobs) {
    // A check that failed on a worker ends the program from it: that one is not waited for.
    if (!pJob->m_thread.joinable() || pJob->m_thread.get_id() == std::this_thread::get_id()) continue;
    pJob->m_thread.join();
  }
}

void CWorkerJob::Work()
{
  std::string strReason;
  const bool bSucceeded = m_fnWork(m_lpProgress, strReason);
  {
    // The lock keeps the change from falling between WaitFor's test and its sleep, where the
    // notification would be lost. The release store comes last, so whoever sees IsDone return true
    // also sees the result and the reason.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bSucceeded = bSucceeded;
    m_strReason = strReason;
    m_bDone.store(true, std::memory_order_release);
  }
  m_cvDone.notify_all();
}

bool CWorkerJob::WaitFor(int nMs)
{
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_cvDone.wait_for(lock, std::chrono::milliseconds(nMs), [this] { return IsDone(); });
}

std::unique_ptr<CCaptureFile> CWorkerJob::TakeCapture()
{
  SIG_ASSERT(IsDone(), "FILE");
  if (!m_bSucceeded) return nullptr;
  return std::move(m_pFile);
}
