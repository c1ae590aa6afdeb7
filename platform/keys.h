// Key codes as GetKey returns them: the character code of an ordinary key,
// the PC scan code * 256 of an extended key.
#pragma once

#include "platform/types.h"

inline constexpr WORD KEY_BACKSPACE = 8;
inline constexpr WORD KEY_TAB = 9;
inline constexpr WORD KEY_ENTER = 13;
inline constexpr WORD KEY_ESC = 27;

inline constexpr WORD KEY_F2 = 0x3C00;
inline constexpr WORD KEY_F3 = 0x3D00;
inline constexpr WORD KEY_F6 = 0x4000;
inline constexpr WORD KEY_F7 = 0x4100;
inline constexpr WORD KEY_F8 = 0x4200;
inline constexpr WORD KEY_F9 = 0x4300;
inline constexpr WORD KEY_F10 = 0x4400;
inline constexpr WORD KEY_F12 = 0x8600;

inline constexpr WORD KEY_HOME = 0x4700;
inline constexpr WORD KEY_UP = 0x4800;
inline constexpr WORD KEY_PGUP = 0x4900;
inline constexpr WORD KEY_LEFT = 0x4B00;
inline constexpr WORD KEY_RIGHT = 0x4D00;
inline constexpr WORD KEY_END = 0x4F00;
inline constexpr WORD KEY_DOWN = 0x5000;
inline constexpr WORD KEY_PGDN = 0x5100;
inline constexpr WORD KEY_INSERT = 0x5200;
inline constexpr WORD KEY_DELETE = 0x5300;

inline constexpr WORD KEY_CTRL_LEFT = 0x7300;
inline constexpr WORD KEY_CTRL_RIGHT = 0x7400;
inline constexpr WORD KEY_ALT_LEFT = 0x9B00;
inline constexpr WORD KEY_ALT_RIGHT = 0x9D00;

// Alt with a letter: that letter key's scan code * 256.
inline constexpr WORD KEY_ALT_Q = 0x1000;
inline constexpr WORD KEY_ALT_F = 0x2100;
inline constexpr WORD KEY_ALT_X = 0x2D00;
inline constexpr WORD KEY_ALT_N = 0x3100;
// Alt+1 .. Alt+9 are 0x7800 .. 0x8000, Alt+0 0x8100.
inline constexpr WORD KEY_ALT_1 = 0x7800;
inline constexpr WORD KEY_ALT_2 = 0x7900;
inline constexpr WORD KEY_ALT_0 = 0x8100;

// Waits for a key: the character code, or the scan code * 256 for extended keys.
WORD GetKey();
