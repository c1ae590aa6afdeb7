// The window backend on SDL: the screen shown in an SDL window, its keys
// handed to the program, the beep through SDL audio. Built as the module
// sigtrace-sdl.so; the program reaches it only through the table of
// gfx/window_backend.h, which SigtraceWindowBackend returns.
#pragma once

#include "gfx/window_backend.h"
#include "platform/types.h"

extern "C" const GFX_WINDOW_BACKEND* SigtraceWindowBackend();

// The key code an SDL key-down event brings: nScancode (SDL_Scancode),
// nKeycode (SDL_Keycode) and nMod (SDL_Keymod) as SDL reports them. false
// when the key brings none (its character comes as text input).
bool SdlTranslateKey(int nScancode, int nKeycode, unsigned nMod, BYTE* pbScan, BYTE* pbChar);
