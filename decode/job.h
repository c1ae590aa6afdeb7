// One decoder run on a worker thread, so that the window can show its
// progress and take keys meanwhile: the change list is made and fed to the
// decoder in chunks, and the job can be told to stop between two.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

#include "decode/annotext.h"
#include "decode/decoder.h"

class CCaptureFile;

class CDecodeJob {
 public:
  // Starts decoding cf (which must stay unchanged until the job ended) with
  // the request, whose lines are resolved already.
  CDecodeJob(const CCaptureFile& cf, const CDecoderRequest& request);
  // Stops the work where it is and waits for the thread.
  ~CDecodeJob();
  CDecodeJob(const CDecodeJob&) = delete;
  CDecodeJob& operator=(const CDecodeJob&) = delete;

  bool IsDone() const { return m_bDone.load(std::memory_order_acquire); }
  // Per mille of the changes decoded so far.
  int Progress() const { return m_nPerMille.load(std::memory_order_relaxed); }
  // Asks the thread to stop; IsDone follows soon after.
  void Cancel() { m_bCancel.store(true, std::memory_order_relaxed); }
  bool WasCancelled() const { return m_bCancel.load(std::memory_order_relaxed); }
  // Waits up to nMs milliseconds for the work to end; true once it has.
  bool WaitFor(int nMs);
  // Once done: whether it finished, its annotations, note and error.
  bool Succeeded() const { return m_bSucceeded; }
  const CDecoderRequest& Request() const { return m_request; }
  ANNOTATIONS& Annotations() { return m_aAnnotations; }
  const std::string& Note() const { return m_strNote; }
  const std::string& Error() const { return m_strError; }

 private:
  void Work(const CCaptureFile& cf);

  CDecoderRequest m_request;        // its UART rate filled in when found
  ANNOTATIONS m_aAnnotations;       // the result; read once IsDone
  std::string m_strNote;            // what the decoder found out (a rate)
  std::string m_strError;           // why it could not run
  bool m_bSucceeded = false;        // set by the thread before m_bDone
  std::atomic<bool> m_bDone{false};     // the thread has finished its work
  std::atomic<bool> m_bCancel{false};   // set by Cancel, read by the thread between chunks
  std::atomic<int> m_nPerMille{0};      // progress, set by the thread
  std::mutex m_mutex;               // guards the change of m_bDone for m_cvDone
  std::condition_variable m_cvDone;  // told when m_bDone is set
  std::thread m_thread;             // the worker; joined by the destructor
};
