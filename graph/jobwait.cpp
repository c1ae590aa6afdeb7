// The one wait for a job on a worker (a load, a write, a decoder's run):
// the window answered, the progress shown, Esc stopping it, other keys kept.
#include <chrono>
#include <vector>

#include "capture/capturefile.h"
#include "capture/workerjob.h"
#include "graph/graph.h"
#include "graph/jobwait.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/pc.h"
#include "view/linelist.h"

const char* Unshowable(const CCaptureFile& cf)
{
  if (cf.getNoOfLines() <= 0) return "no line changes in it";
  // Every time would map to one column: there is no window to draw.
  if (cf.getFirstTime() == cf.getLastTime()) return "all samples have the same time";
  // The window runs from the first time to the last: a last time before the
  // first (stamps wrapped past 48 bits, or a damaged file) gives no window.
  if (cf.getLastTime() < cf.getFirstTime()) return "the last sample's time is before the first one's";
  return nullptr;
}

bool CJobWait::AwaitJob(CWorkerJob& job)
{
  using std::chrono::steady_clock;
  const steady_clock::time_point tpStart = steady_clock::now();
  steady_clock::time_point tpShow = tpStart + std::chrono::milliseconds(LOAD_SHOWN_AFTER_MS);
  // Only the window's events: where there is none (-p) the terminal's input
  // is no key for the job.
  const PFN_EVENT_PUMP pfnPump = KeyboardEventSource();
  int nShown = -2;            // the share on the message line; -2: none shown yet
  std::vector<WORD> awKeys;   // keys other than Esc typed while it works
  while (!job.WaitFor(LOAD_POLL_MS)) {
    if (steady_clock::now() >= tpShow) {
      tpShow += std::chrono::milliseconds(LOAD_REDRAW_MS);
      const int nPercent = job.Percent();
      if (nPercent != nShown) {
        // The start file's window has nothing drawn yet: its frame first.
        if (nShown == -2 && m_graph.m_pcfFile == nullptr) m_graph.Redraw();
        nShown = nPercent;
        m_graph.ShowMessage(JobText(job.Doing(), job.GetName(), nPercent).c_str(), nullptr);
      }
    }
    if (pfnPump != nullptr) pfnPump(false);
    if (TakeTypedKeys(awKeys)) job.Stop();
  }
  // The other keys typed meanwhile are carried out once the job is done.
  for (const WORD wKey : awKeys) KeyboardPutCode(wKey);
  return nShown != -2;
}

bool TakeTypedKeys(std::vector<WORD>& awKeys)
{
  bool bEsc = false;
  while (KeyboardHit()) {
    const WORD wKey = GetKey();
    if (wKey == KEY_ESC) {
      bEsc = true;
    } else {
      awKeys.push_back(wKey);
    }
  }
  return bEsc;
}

bool CJobWait::OpenLoaded(CWorkerJob& job)
{
  m_graph.m_strFailure.clear();
  const bool bProgressShown = AwaitJob(job);
  std::unique_ptr<CCaptureFile> pFile = job.TakeCapture();
  const char* pszUnshowable = pFile != nullptr ? Unshowable(*pFile) : nullptr;
  if (pFile != nullptr && pszUnshowable == nullptr) {
    CCaptureFile* pShown = pFile.release();
    m_graph.Attach(pShown);
    // A dump's lines in the order of the -s terms that chose them.
    const std::string& strTerms = pShown->m_selection.strTerms;
    if (!strTerms.empty()) m_graph.m_bandLayout.ShowLinesInOrder(OrderedByTerms(strTerms, ShownLineSources(*pShown)));
    ShowTitle(job.GetName());
    m_graph.m_shownFile.ShowFile(job.GetName());
    m_graph.Redraw();
    // What a value change dump left out or changed: the first note on line 1,
    // the others on line 2.
    const std::vector<std::string>& astrNotes = pShown->m_astrNotes;
    if (!astrNotes.empty()) {
      std::string strLine2;
      for (std::size_t n = 1; n < astrNotes.size(); ++n) strLine2 += (n > 1 ? "; " : "") + astrNotes[n];
      m_graph.ShowMessage(astrNotes[0].c_str(), strLine2.empty() ? nullptr : strLine2.c_str());
    } else if (bProgressShown) {
      m_graph.ShowMessage(nullptr, nullptr);
    }
    return true;
  }
  m_graph.m_strFailure = "Cannot open " + job.GetName() + ": " + (pFile != nullptr ? pszUnshowable : job.Reason().c_str());
  m_graph.ShowMessage(m_graph.m_strFailure.c_str(), nullptr);
  return false;
}

bool CJobWait::WriteShown(const char* pFilename, const char* pszDoing, CWorkerJob::PFN_LOADER pfnWriter,
                        std::string& strReason)
{
  bool bWritten;
  bool bProgressShown;
  {
    CWorkerJob job(*m_graph.m_pcfFile, pFilename, pfnWriter, pszDoing);
    bProgressShown = AwaitJob(job);
    bWritten = job.Succeeded();
    strReason = job.Reason();
  }
  if (bProgressShown) m_graph.ShowMessage(nullptr, nullptr);
  return bWritten;
}
