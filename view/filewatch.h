// The shown capture's file on disk, watched for a change: a simulation run
// again rewrites its dump while the viewer shows it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

class CFileWatch {
 public:
  // The steady clock's milliseconds, for Watch and HasChanged.
  static std::int64_t NowMs();

  // Watches strName from nNowMs (steady milliseconds) on, as it is on disk
  // now; empty: nothing.
  void Watch(const std::string& strName, std::int64_t nNowMs);
  const std::string& GetName() const { return m_strName; }
  // True once the file differs from what Watch saw (written, replaced or
  // gone); the disk is looked at once a second at most (nNowMs, steady
  // milliseconds). False again after, until the next Watch.
  bool HasChanged(std::int64_t nNowMs);

 private:
  // The file's identity and last change; false when it cannot be seen.
  bool Look(std::uint64_t& u64Stamp) const;

  std::string m_strName;          // the file watched, as opened; Watch
  std::uint64_t m_u64Stamp = 0;   // its identity, size and change time as Watch saw them, folded
  bool m_bTold = false;           // HasChanged said so since the last Watch
  std::int64_t m_nLastLookMs = 0; // when the disk was last looked at, steady ms
};

// A CFileWatch looked through on a thread of its own, once a second, so that
// a window waiting for a key hears of a change: pfnWake is called on that
// thread once per change (the window puts a key code that wakes its wait).
class CFileWatcher {
 public:
  typedef void (*PFN_WAKE)();
  explicit CFileWatcher(PFN_WAKE pfnWake) : m_pfnWake(pfnWake) {}
  // Stops the thread and waits for it.
  ~CFileWatcher();
  CFileWatcher(const CFileWatcher&) = delete;
  CFileWatcher& operator=(const CFileWatcher&) = delete;

  // Watches strName from now on (empty: nothing), the thread started at the first.
  void Watch(const std::string& strName);
  const std::string& GetName() const { return m_strName; }
  // True once after the file changed since Watch, then false until it changes again.
  bool TakeChange() { return m_bChanged.exchange(false); }

 private:
  void Run();

  PFN_WAKE m_pfnWake;                  // told of a change, on the thread
  std::string m_strName;               // the file, as the window's thread knows it; Watch
  std::mutex m_mutex;                  // guards m_watch and m_bStop
  std::condition_variable m_cvStop;    // told when m_bStop is set
  CFileWatch m_watch;                  // what the thread looks at; under m_mutex
  bool m_bStop = false;                // the thread is to end; under m_mutex
  std::atomic<bool> m_bChanged{false}; // a change not yet taken; set by the thread
  std::thread m_thread;                // started by the first Watch, joined by the destructor
};
