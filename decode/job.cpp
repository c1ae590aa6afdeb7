#include "decode/job.h"

#include "capture/capturefile.h"

bool CDecodeRun::Run(const CCaptureFile& cf, CLoadProgress& lpProgress)
{
  std::atomic<int>& nPerMille = lpProgress.PerMille();
  nPerMille.store(0, std::memory_order_relaxed);
  const CChangeList changes(cf);
  m_request.m_pnPerMille = &nPerMille;
  m_request.m_pbCancel = &lpProgress.StopAsked();
  const bool bDone = m_request.Run(changes, m_aAnnotations, m_strNote, m_strError);
  m_request.m_pnPerMille = nullptr;
  m_request.m_pbCancel = nullptr;
  if (!bDone && m_strError.empty()) m_strError = "decoding stopped";
  nPerMille.store(1000, std::memory_order_relaxed);
  return bDone;
}
