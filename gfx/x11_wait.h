// Waiting for a window's events on its X server connection itself, for the
// SDL window backend (see CSdlWindow::WaitForEvents). Kept apart because
// Xlib's macros (None, Bool, ...) would collide with the program's names.
#pragma once

struct SDL_Window;

// The X display connection behind pWindow, or null when it is not an X11 window.
void* X11DisplayOfWindow(SDL_Window* pWindow);
// Flushes pDisplay and returns when events may be waiting on it: at once
// when Xlib has some queued, else when the connection becomes readable
// (or after a quarter second, so a missed wake costs no more than that).
void X11WaitForEvents(void* pDisplay);
