#include "decode/job.h"

#include <chrono>

#include "capture/capturefile.h"

CDecodeJob::CDecodeJob(const CCaptureFile& cf, const CDecoderRequest& request) : m_request(request)
{
  m_thread = std::thread([this, &cf] { Work(cf); });
}

bool CDecodeJob::WaitFor(int nMs)
{
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_cvDone.wait_for(lock, std::chrono::milliseconds(nMs), [this] { return IsDone(); });
}

CDecodeJob::~CDecodeJob()
{
  Cancel();
  if (m_thread.joinable()) m_thread.join();
}

void CDecodeJob::Work(const CCaptureFile& cf)
{
  const CChangeList changes(cf);
  m_request.m_pnPerMille = &m_nPerMille;
  m_request.m_pbCancel = &m_bCancel;
  const bool bDone = m_request.Run(changes, m_aAnnotations, m_strNote, m_strError);
  m_request.m_pnPerMille = nullptr;
  m_request.m_pbCancel = nullptr;
  if (!bDone && m_strError.empty()) m_strError = "decoding stopped";
  m_bSucceeded = bDone;
  m_nPerMille.store(1000, std::memory_order_relaxed);
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_bDone.store(true, std::memory_order_release);
  }
  m_cvDone.notify_all();
}
