/*
 * Runs one decoder request over a capture and keeps its annotations, note and error. Run builds
 * the change list, lends the request its progress counter, stop flag and TakePlan callback, and
 * takes them back afterwards. TakePlan and Plan share one mutex, so another thread can read the
 * plan during the run.
 */
#include "decode/job.h"

#include "capture/capturefile.h"

bool CDecodeRun::Run(const CCaptureFile& cf, CLoadProgress& lpProgress)
{
  std::atomic<int>& nPerMille = lpProgress.PerMille();
  nPerMille.store(0, std::memory_order_relaxed);
  // Only the decoder's own lines: the capture stays shown beside the list.
  WORD wWatched = 0;
  for (const DECODER_LINE& line : m_request.m_aLines)
    if (line.nBit >= 0) wWatched = static_cast<WORD>(wWatched | 1u << line.nBit);
  const CChangeList changes = wWatched == 0                      ? CChangeList(cf)
                              : m_request.m_pDescriptor->bStreams ? CChangeList::Streamed(cf, wWatched)
                                                                  : CChangeList(cf, wWatched);
  m_request.m_pnPerMille = &nPerMille;
  m_request.m_pbCancel = &lpProgress.StopAsked();
  m_request.m_pfnTell = TakePlan;
  m_request.m_pTellContext = this;
  const bool bDone = m_request.Run(changes, m_aAnnotations, m_strNote, m_strError);
  // These point into lpProgress, which belongs to the caller, while m_request lives on and is
  // handed out by Request; left set, they could dangle.
  m_request.m_pnPerMille = nullptr;
  m_request.m_pbCancel = nullptr;
  m_request.m_pfnTell = nullptr;
  m_request.m_pTellContext = nullptr;
  if (!bDone && m_strError.empty()) m_strError = "decoding stopped";
  nPerMille.store(1000, std::memory_order_relaxed);
  return bDone;
}

std::string CDecodeRun::Plan() const
{
  const std::lock_guard<std::mutex> lock(m_mxPlan);
  return m_strPlan;
}

void CDecodeRun::TakePlan(void* pContext, const std::string& strLine)
{
  auto& run = *static_cast<CDecodeRun*>(pContext);
  const std::lock_guard<std::mutex> lock(run.m_mxPlan);
  // The band has room for the figures, not the decoder's name again.
  const std::size_t nColon = strLine.find(": ");
  // "spi: 500 samples" is kept as "500 samples"; a line without the separator is kept whole.
  run.m_strPlan = nColon == std::string::npos ? strLine : strLine.substr(nColon + 2);
}
