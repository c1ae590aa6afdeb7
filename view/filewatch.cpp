// A look at the watched file now and then.
#include "view/filewatch.h"

#include <sys/stat.h>

#include <chrono>

namespace {

constexpr std::int64_t LOOK_EVERY_MS = 1000;  // the disk is looked at once a second at most

}  // namespace

std::int64_t CFileWatch::NowMs()
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool CFileWatch::Look(std::uint64_t& u64Stamp) const
{
  struct stat st;
  if (m_strName.empty() || stat(m_strName.c_str(), &st) != 0) return false;
  // A rewrite changes the time or the size, a replacement the inode.
  u64Stamp = static_cast<std::uint64_t>(st.st_mtim.tv_sec) * 1000000000u + static_cast<std::uint64_t>(st.st_mtim.tv_nsec);
  u64Stamp = u64Stamp * 31 + static_cast<std::uint64_t>(st.st_size);
  u64Stamp = u64Stamp * 31 + static_cast<std::uint64_t>(st.st_ino);
  return true;
}

void CFileWatch::Watch(const std::string& strName, std::int64_t nNowMs)
{
  m_strName = strName;
  m_bTold = false;
  m_u64Stamp = 0;
  m_nLastLookMs = nNowMs;
  if (!Look(m_u64Stamp)) m_u64Stamp = 0;
}

bool CFileWatch::HasChanged(std::int64_t nNowMs)
{
  if (m_strName.empty() || m_bTold) return false;
  if (nNowMs - m_nLastLookMs < LOOK_EVERY_MS) return false;
  m_nLastLookMs = nNowMs;
  std::uint64_t u64Stamp = 0;
  const bool bSeen = Look(u64Stamp);
  if (bSeen && u64Stamp == m_u64Stamp) return false;
  m_bTold = true;
  return true;
}

CFileWatcher::~CFileWatcher()
{
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_bStop = true;
  }
  m_cvStop.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

void CFileWatcher::Watch(const std::string& strName)
{
  m_strName = strName;
  m_bChanged = false;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_watch.Watch(strName, CFileWatch::NowMs());
  }
  if (!m_thread.joinable() && !strName.empty()) m_thread = std::thread([this] { Run(); });
}

void CFileWatcher::Run()
{
  std::unique_lock<std::mutex> lock(m_mutex);
  // Woken more often than the watch looks at the disk, which keeps its own pace.
  while (!m_cvStop.wait_for(lock, std::chrono::milliseconds(LOOK_EVERY_MS / 4), [this] { return m_bStop; })) {
    if (!m_watch.HasChanged(CFileWatch::NowMs())) continue;
    m_bChanged = true;
    if (m_pfnWake != nullptr) m_pfnWake();
  }
}
