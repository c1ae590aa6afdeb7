// Waiting for a window's events on its X server connection itself, for the
// SDL window backend (see CSdlWindow::WaitForEvents). Kept apart because
// Xlib's macros (None, Bool, ...) would collide with the program's names.
#pragma once

struct SDL_Window;

// The X display connection behind pWindow, or null when it is not an X11
// window; *pulXWindow gets the X window's id.
void* X11DisplayOfWindow(SDL_Window* pWindow, unsigned long* pulXWindow);
// Flushes pDisplay and returns when events may be waiting on it: at once
// when Xlib has some queued, else when the connection becomes readable
// (or after a quarter second, so a missed wake costs no more than that).
// Called only while the program waits for a key with nothing left to
// handle; before it blocks it answers the idle question on ulXWindow.
//
// The idle question, for programs that drive the window (the end-to-end
// tests): whoever sets the window's property SIGTRACE_IDLE_ASKED (CARDINAL,
// 32 bits) to a new number finds it copied into SIGTRACE_IDLE once the
// program has handled every event that came before, shown the picture, and
// waits for a key.
void X11WaitForEvents(void* pDisplay, unsigned long ulXWindow);
