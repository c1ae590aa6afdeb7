// The one interface between the graphics operations and a window backend.
// The backend is a module of its own (sigtrace-sdl.so, built against SDL),
// loaded only when a window opens, so that a run without a window (the
// export, the tests' headless screen) loads no window library at all. The
// module knows nothing of the rest of the program: what it needs from it
// comes in the host's table, and it hands back a table of its operations.
#pragma once

#include <cstddef>

#include "platform/types.h"

// One mouse event of the window, in the picture's pixels.
inline constexpr BYTE MOUSE_PRESS = 1;    // a button went down
inline constexpr BYTE MOUSE_RELEASE = 2;  // a button went up
inline constexpr BYTE MOUSE_MOVE = 3;     // the pointer moved with a button held
inline constexpr BYTE MOUSE_WHEEL = 4;    // the wheel turned over the picture
inline constexpr BYTE MOUSE_LEFT = 1;     // bButton: the left button
inline constexpr BYTE MOUSE_RIGHT = 3;    // bButton: the right button
inline constexpr BYTE MOUSE_MOD_SHIFT = 1;  // bMods: a Shift key is held
inline constexpr BYTE MOUSE_MOD_CTRL = 2;   // bMods: a Ctrl key is held
struct GFX_MOUSE_EVENT {
  BYTE bAction;        // MOUSE_PRESS ...
  BYTE bButton;        // press and release: 1 left, 2 middle, 3 right; move: 0
  BYTE bClicks;        // press: 1, 2 for the second press of a double click
  signed char nWheel;  // wheel: + away from the user, - towards
  short x, y;          // the pointer, screen pixels (0..getmaxx, 0..getmaxy)
  BYTE bMods = 0;      // the modifier keys held, MOUSE_MOD_SHIFT | MOUSE_MOD_CTRL
};

// The program's side, filled in by gfx/graphics.cpp.
struct GFX_WINDOW_HOST {
  void (*pfnPutKey)(BYTE bScan, BYTE bChar);  // into the BIOS keyboard buffer
  bool (*pfnKeyHit)();                        // a key waits in that buffer
  // The screen: width * height palette indices 0..15, row after row (the
  // pixels move when the size changes), and the 16 colours as 0x00RRGGBB.
  const BYTE* (*pfnScreen)(int* pnWidth, int* pnHeight);
  const DWORD* pdwPalette;
  bool (*pfnTakeChange)();  // the screen changed since the last call

  void (*pfnWindowClosed)();  // the user closed the window; does not return
  void (*pfnPutMouse)(const GFX_MOUSE_EVENT* pEvent);  // taken while the program asks for them
  // The window size to open with, pixels: GFX_SIZE_ASKED (-g, taken as it
  // is), GFX_SIZE_LAST (the user's last, taken when it fits the display) or
  // GFX_SIZE_NONE (the backend chooses).
  int (*pfnWantedSize)(int* pnWidth, int* pnHeight);
  // The window is nWidth x nHeight pixels now: the screen takes the layout
  // of GfxLayoutForWindow. bByUser: a change after the window opened.
  void (*pfnWindowSized)(int nWidth, int nHeight, bool bByUser);
};
inline constexpr int GFX_SIZE_NONE = 0;
inline constexpr int GFX_SIZE_ASKED = 1;
inline constexpr int GFX_SIZE_LAST = 2;

// The backend's side.
struct GFX_WINDOW_BACKEND {
  // Opens the window; false, with the reason in pszReason (nReasonSize bytes
  // with the terminator), when no real display can be opened.
  bool (*pfnOpen)(const GFX_WINDOW_HOST* pHost, char* pszReason, std::size_t nReasonSize);
  void (*pfnClose)();
  // Shows the picture and moves the window's keys to the host; with bWait
  // until a key is there.
  void (*pfnPump)(bool bWait);
  // Sounds nHz for nMs and returns after that time; silent without a sound
  // device. Sound opens on the first beep, never before.
  void (*pfnBeep)(unsigned nHz, unsigned nMs);
  // Sets the window's title (UTF-8).
  void (*pfnSetTitle)(const char* pszTitle);
};

// How a reason of pfnOpen begins when there is no display to open a window on
// (none named, or the one named refused): the program then says so in one
// line and ends, instead of asking for a key.
#define GFX_NO_DISPLAY "no display"

// The module's one entry point, looked up by this name.
#define GFX_WINDOW_BACKEND_ENTRY "SigtraceWindowBackend"
typedef const GFX_WINDOW_BACKEND* (*PFN_WINDOW_BACKEND_ENTRY)();
// The module's file name; it is looked for in the directory of the running
// program, then in ../lib/sigtrace/ from there (an installed program).
#define GFX_WINDOW_MODULE "sigtrace-sdl.so"
