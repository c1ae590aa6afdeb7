// A long step of -e and -v (reading a large capture, writing its export)
// shown on a terminal's error stream: from half a second on, one line with
// what it does, how far it came where the step tells that (a load's or write's share
// in per cent) and how long it has taken so far, redrawn a few times a
// second and blanked when the step ends. Nothing when the error stream is not
// a terminal, and no thread then either.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class CLoadProgress;

// The line shown: "Reading big.vcd... 42% 1.2 s"; without the share while
// nPercent is below 0.
std::string PhaseProgressText(const std::string& strText, int nPercent, double dSeconds);

class CPhaseProgress {
 public:
  // strText e.g. "Reading big.vcd"; pProgress, when not null, tells the share done.
  explicit CPhaseProgress(std::string strText, const CLoadProgress* pProgress = nullptr);
  ~CPhaseProgress();
  CPhaseProgress(const CPhaseProgress&) = delete;
  CPhaseProgress& operator=(const CPhaseProgress&) = delete;

 private:
  std::string m_strText;     // what the step does
  const CLoadProgress* m_pProgress;  // how far it came, or null
  std::mutex m_mx;           // guards m_bDone
  std::condition_variable m_cv;
  bool m_bDone = false;      // set by the destructor
  std::thread m_thShow;      // the drawing, when the error stream is a terminal

  void Show();
};
