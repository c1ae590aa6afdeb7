// Work that runs on a worker thread while the window answers, shows how far
// it came and stops at Esc: the load of a capture file or value change dump
// (the start file, File, Open), the save or export of the shown capture, a
// decoder's run over it. Its progress and the stop asked are one
// CLoadProgress. A load fills a fresh capture of its own, names included
// (the working table of names stays the shown capture's), which nobody else
// sees until it is taken; a write or a decode reads the caller's, which then
// stays unchanged until the job is done.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "capture/capturefile.h"
#include "capture/loadprogress.h"

class CWorkerJob {
 public:
  // A load or write of a capture: cf.load of strName unless a test gives another.
  typedef bool (*PFN_LOADER)(CCaptureFile& cf, const std::string& strName, std::string& strReason);
  // Any other work: true when it finished, else strReason says why not.
  typedef std::function<bool(CLoadProgress& lpProgress, std::string& strReason)> WORK;

  // Starts loading pszFilename (taken exactly as given) into a fresh capture,
  // a dump's variables chosen by selection (-s).
  CWorkerJob(const char* pszFilename, const DUMP_SELECTION& selection, PFN_LOADER pfnLoader = nullptr);
  // Starts writing cf (the caller's, kept as it is until the job is done) to
  // pszFilename with pfnWriter (or the test's, SetTestWriter); pszDoing,
  // e.g. "Saving", names it on the message line.
  CWorkerJob(CCaptureFile& cf, const char* pszFilename, PFN_LOADER pfnWriter, const char* pszDoing);
  // Starts fnWork; pszDoing (e.g. "Decoding") and strName name it.
  CWorkerJob(const char* pszDoing, const std::string& strName, WORK fnWork);
  // For tests: the writer each write runs in place of its own; null: its own.
  static void SetTestWriter(PFN_LOADER pfnWriter);
  // Stops the work where it is and waits for the thread.
  ~CWorkerJob();
  CWorkerJob(const CWorkerJob&) = delete;
  CWorkerJob& operator=(const CWorkerJob&) = delete;

  bool IsDone() const { return m_bDone.load(std::memory_order_acquire); }
  // Waits up to nMs milliseconds for the work to end; true once it has.
  bool WaitFor(int nMs);
  // Whole per cent done so far, -1 before the worker told any.
  int Percent() const { return m_lpProgress.Percent(); }
  // Asks the worker to stop at its next step; the work then fails.
  void Stop() { m_lpProgress.Stop(); }
  bool IsStopped() const { return m_lpProgress.IsStopped(); }
  const std::string& GetName() const { return m_strName; }
  // "Loading", or what the work does.
  const char* Doing() const { return m_pszDoing; }
  // Once done: whether the work succeeded.
  bool Succeeded() const { return m_bSucceeded; }
  // Once done: the capture loaded, which the caller then owns, or null when
  // the load failed (Reason says why) or the job was no load; null again once
  // it has been taken.
  std::unique_ptr<CCaptureFile> TakeCapture();
  const std::string& Reason() const { return m_strReason; }

 private:
  void Start();  // the thread
  void Work();
  // Stops and waits for the jobs under way when the program ends by exit()
  // (the window closed, graphics that cannot start) before their statics go.
  static void StopAtExit();

  std::string m_strName;                 // what it works on, as given
  const char* m_pszDoing = "Loading";    // names the job on the message line
  CLoadProgress m_lpProgress;            // the worker's progress and the stop asked
  std::unique_ptr<CCaptureFile> m_pFile; // a load's capture, filled by the thread; null for other work
  WORK m_fnWork;                         // what the thread runs
  bool m_bSucceeded = false;             // set by the thread before m_bDone
  std::string m_strReason;               // why it failed; set by the thread before m_bDone
  std::atomic<bool> m_bDone{false};      // the thread has finished
  std::mutex m_mutex;                    // guards the change of m_bDone for m_cvDone
  std::condition_variable m_cvDone;      // told when m_bDone is set
  std::thread m_thread;                  // the worker; joined by the destructor
};
