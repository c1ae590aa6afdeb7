// Part of the window module sigtrace-sdl.so, beside gfx/sdl_window.cpp.
#include "gfx/x11_wait.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <poll.h>

namespace {

Display* g_pIdleDisplay = nullptr;  // the connection the atoms below belong to
Atom g_atomAsked = 0;               // SIGTRACE_IDLE_ASKED
Atom g_atomIdle = 0;                // SIGTRACE_IDLE
long g_nAnswered = 0;               // the last number copied

// Copies a new SIGTRACE_IDLE_ASKED into SIGTRACE_IDLE, unless events came in
// while the property was read (then the program is not idle yet).
void AnswerIdleQuestion(Display* pX, Window xWindow)
{
  if (g_pIdleDisplay != pX) {
    g_pIdleDisplay = pX;
    g_atomAsked = XInternAtom(pX, "SIGTRACE_IDLE_ASKED", False);
    g_atomIdle = XInternAtom(pX, "SIGTRACE_IDLE", False);
    g_nAnswered = 0;
  }
  Atom atomType = 0;
  int nFormat = 0;
  unsigned long nItems = 0, nAfter = 0;
  unsigned char* pbData = nullptr;
  long nAsked = 0;
  if (XGetWindowProperty(pX, xWindow, g_atomAsked, 0, 1, False, XA_CARDINAL, &atomType, &nFormat, &nItems, &nAfter,
                         &pbData) == Success &&
      pbData != nullptr && nFormat == 32 && nItems == 1)
    nAsked = *reinterpret_cast<long*>(pbData);  // format 32 comes as longs
  if (pbData != nullptr) XFree(pbData);
  if (nAsked == g_nAnswered || XEventsQueued(pX, QueuedAlready) > 0) return;
  XChangeProperty(pX, xWindow, g_atomIdle, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&nAsked),
                  1);
  XFlush(pX);
  g_nAnswered = nAsked;
}

}  // namespace

void* X11DisplayOfWindow(SDL_Window* pWindow, unsigned long* pulXWindow)
{
  SDL_SysWMinfo wmi;
  SDL_VERSION(&wmi.version);
  if (!SDL_GetWindowWMInfo(pWindow, &wmi) || wmi.subsystem != SDL_SYSWM_X11) return nullptr;
  *pulXWindow = wmi.info.x11.window;
  return wmi.info.x11.display;
}

void X11WaitForEvents(void* pDisplay, unsigned long ulXWindow)
{
  Display* pX = static_cast<Display*>(pDisplay);
  if (XPending(pX) > 0) return;  // XPending flushed our requests and read what had come
  AnswerIdleQuestion(pX, ulXWindow);
  if (XEventsQueued(pX, QueuedAlready) > 0) return;
  pollfd pfd{ConnectionNumber(pX), POLLIN, 0};
  poll(&pfd, 1, 250);
}
