// A long step of -e and -v (reading a large capture, writing its export)
// shown on a terminal's error stream: from half a second on, one line with
// what it does and how long it has taken so far, redrawn a few times a
// second and blanked when the step ends. Nothing when the error stream is not
// a terminal, and no thread then either.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class CPhaseProgress {
 public:
  explicit CPhaseProgress(std::string strText);  // e.g. "Reading big.vcd"
  ~CPhaseProgress();
  CPhaseProgress(const CPhaseProgress&) = delete;
  CPhaseProgress& operator=(const CPhaseProgress&) = delete;

 private:
  std::string m_strText;     // what the step does
  std::mutex m_mx;           // guards m_bDone
  std::condition_variable m_cv;
  bool m_bDone = false;      // set by the destructor
  std::thread m_thShow;      // the drawing, when the error stream is a terminal

  void Show();
};
