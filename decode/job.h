// One decoder's run over a capture, made to run on a worker (a CWorkerJob
// of the window) that shows its progress and takes keys meanwhile: the change
// list is made and fed to the decoder in chunks, and it can be told to stop
// between two.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

#include "capture/loadprogress.h"
#include "decode/annotext.h"
#include "decode/decoder.h"

class CCaptureFile;

class CDecodeRun {
 public:
  // The request's lines are resolved already.
  explicit CDecodeRun(const CDecoderRequest& request) : m_request(request) {}
  CDecodeRun(const CDecodeRun&) = delete;
  CDecodeRun& operator=(const CDecodeRun&) = delete;

  // Decodes cf (which must stay unchanged meanwhile), telling its progress in
  // per mille to lpProgress and stopping once it is asked to; true when it
  // finished, else Error says why.
  bool Run(const CCaptureFile& cf, CLoadProgress& lpProgress);
  // Where the run hands its annotations over as found (between two chunks
  // and at the end), in place of Annotations; before Run.
  void SetDrain(void (*pfnDrain)(void* pContext, DECODE_RUN& run), void* pContext)
  {
    m_request.m_pfnDrain = pfnDrain;
    m_request.m_pDrainContext = pContext;
  }
  // Once run: its annotations, note and error.
  const CDecoderRequest& Request() const { return m_request; }
  ANNOTATIONS& Annotations() { return m_aAnnotations; }
  const std::string& Note() const { return m_strNote; }
  const std::string& Error() const { return m_strError; }
  // What the run said it will take before it began (samples to send), for
  // its band while it runs; empty until then and for a short run. Any thread.
  std::string Plan() const;

 private:
  static void TakePlan(void* pContext, const std::string& strLine);

  CDecoderRequest m_request;        // its UART rate filled in when found
  ANNOTATIONS m_aAnnotations;       // the result
  std::string m_strNote;            // what the decoder found out (a rate)
  std::string m_strError;           // why it could not run
  mutable std::mutex m_mxPlan;      // guards m_strPlan: the worker writes it while the window reads
  std::string m_strPlan;            // Plan; TakePlan
};
