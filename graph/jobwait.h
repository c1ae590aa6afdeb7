// The one wait for a job on a worker (a load, a write, a decoder's run),
// and what is shown once a load or a write of the shown capture is done.
#pragma once

#include <string>

#include "capture/workerjob.h"

class CCaptureFile;
class CGraph;

// Why a capture that loaded or recorded cannot be shown; null when it can.
const char* Unshowable(const CCaptureFile& cf);

class CJobWait {
 public:
  // graph: the graph that answers the window while a job runs.
  explicit CJobWait(CGraph& graph) : m_graph(graph) {}
  CJobWait(const CJobWait&) = delete;
  CJobWait& operator=(const CJobWait&) = delete;

  // Waits for the job (a load, a write, a decoder's run), answering the
  // window: from LOAD_SHOWN_AFTER_MS on its progress on the first message
  // line, Esc stops it, other keys are kept for later. True when its
  // progress was shown, for the caller to clear the message line.
  bool AwaitJob(CWorkerJob& job);
  // Shows the capture the job loads once it is done, its progress told
  // meanwhile (AwaitJob); else the reason, as OpenFile does.
  bool OpenLoaded(CWorkerJob& job);
  // Writes the shown capture with pfnWriter on a worker, waited for as
  // AwaitJob waits (pszDoing names it there); false with the reason.
  bool WriteShown(const char* pFilename, const char* pszDoing, CWorkerJob::PFN_LOADER pfnWriter, std::string& strReason);

 private:
  CGraph& m_graph;
};
