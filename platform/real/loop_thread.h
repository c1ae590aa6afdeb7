// The real PC's recording thread: made while the privileges allow SCHED_FIFO,
// it runs the masked recording pinned to a CPU off the main thread's core,
// with the memory it touches locked, while the main thread keeps moving key
// events into the BIOS buffer.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

#include "platform/pc.h"

// Raises the soft limit of locked memory to the hard one, for the recording's
// locks; called before the privileges go.
void RaiseLockedMemoryLimit();

class CLoopThread {
 public:
  CLoopThread() = default;
  ~CLoopThread();  // ends the thread
  CLoopThread(const CLoopThread&) = delete;
  CLoopThread& operator=(const CLoopThread&) = delete;

  // Makes the thread (once) and asks real-time priority for it.
  void Start();
  // PcRunMasked on this machine: runs pfnRun(pContext) on the thread.
  WORD Run(PFN_MASKED_RUN pfnRun, void* pContext, std::size_t nContextBytes);
  // What stands in the way of a faithful recording, joined with "; "; empty
  // when nothing new. Each notice is given once.
  std::string TakeNotice();

 private:
  // m_mx guards the job fields and m_strNotice.
  std::thread m_th;
  std::mutex m_mx;
  std::condition_variable m_cv;
  PFN_MASKED_RUN m_pfnJob = nullptr;   // job to run; null: none
  void* m_pJobContext = nullptr;
  std::size_t m_nJobContextBytes = 0;  // bytes at m_pJobContext that the job writes
  bool m_bLockNoticeGiven = false;     // the recording memory could not be locked, and the user was told
  int m_nJobCpu = -1;                  // CPU the job runs on, -1: any
  bool m_bQuit = false;                // set by the destructor
  std::atomic<bool> m_bJobDone{false};
  WORD m_nJobResult = 0;
  std::string m_strNotice;             // notices not yet given; TakeNotice

  void Main();
  void RunJob();
  void AddNotice(const std::string& strNotice);  // with m_mx held
};
