/*
 * Asks the program behind a window, over a separate X connection, whether it is idle.
 * WaitUntilIdle writes a rising number into one property and waits for the same number in another.
 * The constructor must have set the event mask first, because the answer is noticed through
 * PropertyNotify; without a connection the wait returns false at once.
 */
#include "tests/e2e/x11_idle.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

CX11Idle::CX11Idle(const std::string& strDisplay, unsigned long ulWindow) : m_ulWindow(ulWindow)
{
  Display* pX = XOpenDisplay(strDisplay.c_str());
  if (pX == nullptr) return;
  XSelectInput(pX, ulWindow, PropertyChangeMask);  // our own mask: the program's stays as it is
  m_pDisplay = pX;
}

CX11Idle::~CX11Idle()
{
  if (m_pDisplay != nullptr) XCloseDisplay(static_cast<Display*>(m_pDisplay));
}

bool CX11Idle::WaitUntilIdle(std::chrono::milliseconds timeout)
{
  Display* pX = static_cast<Display*>(m_pDisplay);
  if (pX == nullptr) return false;
  const Atom atomAsked = XInternAtom(pX, "SIGTRACE_IDLE_ASKED", False);
  const Atom atomIdle = XInternAtom(pX, "SIGTRACE_IDLE", False);
  long nAsked = ++m_nAsked;
  XChangeProperty(pX, m_ulWindow, atomAsked, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&nAsked),
                  1);
  XFlush(pX);
  const auto tEnd = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Queued events are drained before polling: Xlib may already have read them off the socket,
    // and poll would not wake for those.
    while (XPending(pX) > 0) {
      XEvent e;
      XNextEvent(pX, &e);
      if (e.type != PropertyNotify || e.xproperty.atom != atomIdle || e.xproperty.state != PropertyNewValue) continue;
      Atom atomType = 0;
      int nFormat = 0;
      unsigned long nItems = 0, nAfter = 0;
      unsigned char* pbData = nullptr;
      long nIdle = 0;
      if (XGetWindowProperty(pX, m_ulWindow, atomIdle, 0, 1, False, XA_CARDINAL, &atomType, &nFormat, &nItems,
                             &nAfter, &pbData) == Success &&
          pbData != nullptr && nFormat == 32 && nItems == 1)
        nIdle = *reinterpret_cast<long*>(pbData);
      if (pbData != nullptr) XFree(pbData);
      // A late answer to an earlier question has a smaller number, and a failed read leaves 0,
      // while the first question is already 1.
      if (nIdle == m_nAsked) return true;
    }
    const auto tNow = std::chrono::steady_clock::now();
    if (tNow >= tEnd) return false;
    pollfd pfd{ConnectionNumber(pX), POLLIN, 0};
    // The cast rounds down, so 0.4 ms left would poll for 0 and spin; adding 1 prevents that.
    poll(&pfd, 1, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(tEnd - tNow).count()) + 1);
  }
}
