// The window backend: the screen shown in an SDL window, its keys fed into the
// BIOS keyboard buffer, the beep through SDL audio. SDL itself stays inside
// gfx/sdl_window.cpp.
#pragma once

#include <string>

#include "platform/types.h"

// Opens the window (and audio, if there is a device) and becomes the key
// event source and the speaker. false, with the reason, when no real display
// can be opened.
bool SdlWindowOpen(std::string& strReason);
// Closes what SdlWindowOpen opened; the console is the key source again.
void SdlWindowClose();

// The key code an SDL key-down event brings: nScancode (SDL_Scancode),
// nKeycode (SDL_Keycode) and nMod (SDL_Keymod) as SDL reports them. false
// when the key brings none (its character comes as text input).
bool SdlTranslateKey(int nScancode, int nKeycode, unsigned nMod, BYTE* pbScan, BYTE* pbChar);
