// Part of the window module sigtrace-sdl.so, beside gfx/sdl_window.cpp.
#include "gfx/x11_wait.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <poll.h>

void* X11DisplayOfWindow(SDL_Window* pWindow)
{
  SDL_SysWMinfo wmi;
  SDL_VERSION(&wmi.version);
  if (!SDL_GetWindowWMInfo(pWindow, &wmi) || wmi.subsystem != SDL_SYSWM_X11) return nullptr;
  return wmi.info.x11.display;
}

void X11WaitForEvents(void* pDisplay)
{
  Display* pX = static_cast<Display*>(pDisplay);
  if (XPending(pX) > 0) return;  // XPending flushed our requests and read what had come
  pollfd pfd{ConnectionNumber(pX), POLLIN, 0};
  poll(&pfd, 1, 250);
}
