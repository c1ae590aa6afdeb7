#include "app/phaseprogress.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

namespace {

constexpr std::chrono::milliseconds SHOW_AFTER(500);
constexpr std::chrono::milliseconds REDRAW_EVERY(250);

}  // namespace

CPhaseProgress::CPhaseProgress(std::string strText) : m_strText(std::move(strText))
{
  if (isatty(STDERR_FILENO)) m_thShow = std::thread([this] { Show(); });
}

CPhaseProgress::~CPhaseProgress()
{
  if (!m_thShow.joinable()) return;
  {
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
  while (!m_cv.wait_until(lock, tpNext, [this] { return m_bDone; })) {
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tpStart).count();
    char achLine[256];
    const int nLen = std::snprintf(achLine, sizeof achLine, "\r%s... %.1f s", m_strText.c_str(), dSeconds);
    std::fputs(achLine, stderr);
    std::fflush(stderr);
    if (nLen > 0) nShown = static_cast<std::size_t>(nLen);
    tpNext += REDRAW_EVERY;
  }
  if (nShown > 0) {
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(nShown), "");
    std::fflush(stderr);
  }
}
