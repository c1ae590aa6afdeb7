// The end-to-end tests' sign that the program has handled their keys: the
// idle question on its window (see gfx/x11_wait.h). Kept apart from the
// tests because Xlib's macros (None, Bool, ...) would collide with theirs.
#pragma once

#include <chrono>
#include <string>

class CX11Idle {
 public:
  // Connects to strDisplay (":N") and watches the window ulWindow.
  CX11Idle(const std::string& strDisplay, unsigned long ulWindow);
  ~CX11Idle();
  CX11Idle(const CX11Idle&) = delete;
  CX11Idle& operator=(const CX11Idle&) = delete;

  bool Connected() const { return m_pDisplay != nullptr; }
  // Asks and waits for the answer: true once the program has handled all
  // that reached its window before and waits for a key, the picture shown;
  // false after timeout.
  bool WaitUntilIdle(std::chrono::milliseconds timeout);

 private:
  void* m_pDisplay = nullptr;    // our own connection to the X server
  unsigned long m_ulWindow = 0;  // the program's window
  long m_nAsked = 0;             // the number last asked
};
