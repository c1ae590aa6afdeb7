/*
 * Draws a step's progress from a second thread, so the working thread never stops to write. The
 * constructor starts that thread and the destructor stops and joins it, so the progress object
 * passed in must outlive this one.
 */
#include "app/phaseprogress.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "capture/loadprogress.h"
#include "platform/textescape.h"

namespace {

constexpr std::chrono::milliseconds SHOW_AFTER(500);
constexpr std::chrono::milliseconds REDRAW_EVERY(250);

}  // namespace

std::string PhaseProgressText(const std::string& strText, int nPercent, double dSeconds)
{
  char achSeconds[32];
  std::snprintf(achSeconds, sizeof achSeconds, " %.1f s", dSeconds);
  return strText + "..." + LoadPercentText(nPercent) + achSeconds;
}

CPhaseProgress::CPhaseProgress(std::string strText, const CLoadProgress* pProgress)
    : m_strText(std::move(strText)), m_pProgress(pProgress)
{
  if (isatty(STDERR_FILENO)) m_thShow = std::thread([this] { Show(); });
}

CPhaseProgress::~CPhaseProgress()
{
  if (!m_thShow.joinable()) return;
  {
    // Set under the mutex, the flag cannot slip in between Show's test of it and its sleep, which
    // would lose the wake-up.
    std::lock_guard<std::mutex> lock(m_mx);
    m_bDone = true;
  }
  m_cv.notify_all();
  m_thShow.join();
}

void CPhaseProgress::Show()
{
  const auto tpStart = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> lock(m_mx);
  std::size_t nShown = 0;
  auto tpNext = tpStart + SHOW_AFTER;
  // False means the time ran out: draw. A step done within 500 ms leaves without drawing.
  while (!m_cv.wait_until(lock, tpNext, [this] { return m_bDone; })) {
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tpStart).count();
    const std::string strLine =
        TerminalText(PhaseProgressText(m_strText, m_pProgress != nullptr ? m_pProgress->Percent() : -1, dSeconds));
    // Blanks over what a longer line before left (a share may fall when a second pass begins).
    std::fprintf(stderr, "\r%-*s", static_cast<int>(nShown), strLine.c_str());
    std::fflush(stderr);
    if (strLine.size() > nShown) nShown = strLine.size();
    // Counted from the planned time, not from now, so drawing time adds no drift: 500, 750, 1000
    // ms.
    tpNext += REDRAW_EVERY;
  }
  if (nShown > 0) {
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(nShown), "");
    std::fflush(stderr);
  }
}
