// The one wait for a job on a worker (a load, a write, a decoder's run):
// the window answered, the progress shown, Esc stopping it, other keys kept.
#include <chrono>
#include <vector>

#include "capture/workerjob.h"
#include "graph/graph.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/pc.h"

bool CGraph::AwaitJob(CWorkerJob& job)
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
        if (nShown == -2 && m_pcfFile == nullptr) Redraw();
        nShown = nPercent;
        ShowMessage(JobText(job.Doing(), job.GetName(), nPercent).c_str(), nullptr);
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

