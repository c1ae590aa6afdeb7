// A capture file or value change dump loaded on a worker thread, so that the
// window can start meanwhile (the start file), show how far the load came
// and take Esc, which stops it. The worker touches the working table of
// names (every new capture resets it): the window's thread draws no names
// while a load runs. A save or an export of the shown capture runs so too:
// the window's thread then changes nothing of it until the job is done.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "capture/capturefile.h"
#include "capture/loadprogress.h"

class CLoadJob {
 public:
  // What the worker runs: cf.load of strName unless a test gives another.
  typedef bool (*PFN_LOADER)(CCaptureFile& cf, const std::string& strName, std::string& strReason);

  // Starts loading pszFilename (taken exactly as given) into a fresh capture.
  explicit CLoadJob(const char* pszFilename, PFN_LOADER pfnLoader = nullptr);
  // Starts writing cf (the caller's, kept as it is until the job is done) to
  // pszFilename with pfnWriter (or the test's, SetTestWriter); pszDoing,
  // e.g. "Saving", names it on the message line.
  CLoadJob(CCaptureFile& cf, const char* pszFilename, PFN_LOADER pfnWriter, const char* pszDoing);
  // For tests: the writer each write runs in place of its own; null: its own.
  static void SetTestWriter(PFN_LOADER pfnWriter);
  // Stops the load where it is and waits for the thread.
  ~CLoadJob();
  CLoadJob(const CLoadJob&) = delete;
  CLoadJob& operator=(const CLoadJob&) = delete;

  bool IsDone() const { return m_bDone.load(std::memory_order_acquire); }
  // Waits up to nMs milliseconds for the load to end; true once it has.
  bool WaitFor(int nMs);
  // Whole per cent read so far, -1 before the loader told any.
  int Percent() const { return m_lpProgress.Percent(); }
  // Asks the loader to stop at its next step; the load then fails.
  void Stop() { m_lpProgress.Stop(); }
  const std::string& GetName() const { return m_strName; }
  // "Loading", or what the write does.
  const char* Doing() const { return m_pszDoing; }
  // Once done: whether the load or the write succeeded.
  bool Succeeded() const { return m_bLoaded; }
  // Once done: the capture loaded, which the caller then owns, or null when
  // the load failed (Reason says why); null again once it has been taken.
  std::unique_ptr<CCaptureFile> TakeCapture();
  const std::string& Reason() const { return m_strReason; }

 private:
  void Start();  // the thread, on m_pWork
  void Work();
  // Stops and waits for the load under way when the program ends by exit()
  // (the window closed, graphics that cannot start) before its statics go.
  static void StopAtExit();

  std::string m_strName;                 // the file, as given
  PFN_LOADER m_pfnLoader;                // the load; null: the file's
  CLoadProgress m_lpProgress;            // the loader's progress and the stop asked
  const char* m_pszDoing = "Loading";    // names the job on the message line
  std::unique_ptr<CCaptureFile> m_pFile; // the capture; its samples filled by the thread; null for a write
  CCaptureFile* m_pWork;                 // what the thread works on: m_pFile's, or the capture written
  bool m_bLoaded = false;                // the load or write succeeded; set by the thread before m_bDone
  std::string m_strReason;               // why it failed; set by the thread before m_bDone
  std::atomic<bool> m_bDone{false};      // the thread has finished
  std::mutex m_mutex;                    // guards the change of m_bDone for m_cvDone
  std::condition_variable m_cvDone;      // told when m_bDone is set
  std::thread m_thread;                  // the worker; joined by the destructor
};
