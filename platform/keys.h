// The keyboard's one vocabulary: the PC scan codes, and the key codes GetKey
// returns, made from them: the character code of an ordinary key, the scan
// code * 256 of an extended key.
#pragma once

#include "platform/types.h"

// PC keyboard scan codes, as the BIOS reports them.
enum class PcScan : BYTE {
  None = 0x00,
  Esc = 0x01,
  Backspace = 0x0E,
  Tab = 0x0F,
  Q = 0x10, W = 0x11, E = 0x12, R = 0x13, T = 0x14, Y = 0x15, U = 0x16, I = 0x17, O = 0x18, P = 0x19,
  Enter = 0x1C,
  A = 0x1E, S = 0x1F, D = 0x20, F = 0x21, G = 0x22, H = 0x23, J = 0x24, K = 0x25, L = 0x26,
  Z = 0x2C, X = 0x2D, C = 0x2E, V = 0x2F, B = 0x30, N = 0x31, M = 0x32,
  F1 = 0x3B, F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F, F6 = 0x40, F7 = 0x41, F8 = 0x42, F9 = 0x43, F10 = 0x44,
  Home = 0x47, Up = 0x48, PgUp = 0x49, Left = 0x4B, Right = 0x4D, End = 0x4F, Down = 0x50, PgDn = 0x51,
  Insert = 0x52, Delete = 0x53,
  ShiftF1 = 0x54,  // Shift+F1..F10 are 0x54..0x5D
  CtrlF1 = 0x5E,   // Ctrl+F1..F10 are 0x5E..0x67
  AltF1 = 0x68,    // Alt+F1..F10 are 0x68..0x71
  CtrlLeft = 0x73, CtrlRight = 0x74, CtrlEnd = 0x75, CtrlPgDn = 0x76, CtrlHome = 0x77,
  Alt1 = 0x78, Alt2 = 0x79, Alt3 = 0x7A, Alt4 = 0x7B, Alt5 = 0x7C, Alt6 = 0x7D, Alt7 = 0x7E, Alt8 = 0x7F,
  Alt9 = 0x80, Alt0 = 0x81,
  CtrlPgUp = 0x84,
  F11 = 0x85, F12 = 0x86,
  CtrlUp = 0x8D, CtrlDown = 0x91, CtrlInsert = 0x92, CtrlDelete = 0x93,
  AltHome = 0x97, AltUp = 0x98, AltPgUp = 0x99, AltLeft = 0x9B, AltRight = 0x9D, AltEnd = 0x9F,
  AltDown = 0xA0, AltPgDn = 0xA1, AltInsert = 0xA2, AltDelete = 0xA3,
  // Ctrl with the digits 1..4 (the markers); the PC keyboard has no codes
  // for them, so these lie above its own.
  Ctrl1 = 0xB1, Ctrl2 = 0xB2, Ctrl3 = 0xB3, Ctrl4 = 0xB4,
  Resize = 0xFD,  // no key: the window's screen changed its size (GfxTakeResize)
  FileChanged = 0xFE,  // no key: the shown capture's file changed on disk (view/filewatch.h)
  Mouse = 0xFF,  // no key: a mouse event of the window waits (gfx/mouse.h)
};

// The scan code of the function key F1..F10 (nNumber 1..10), of Alt with the
// digit nDigit (0..9), and of the letter key chLetter ('a'..'z'), which is
// also the scan code of Alt with that letter (None for any other character).
constexpr PcScan FunctionKeyScan(int nNumber) { return static_cast<PcScan>(static_cast<int>(PcScan::F1) + nNumber - 1); }
constexpr PcScan AltDigitScan(int nDigit)
{
  return nDigit == 0 ? PcScan::Alt0 : static_cast<PcScan>(static_cast<int>(PcScan::Alt1) + nDigit - 1);
}
constexpr PcScan LetterScan(char chLetter)
{
  constexpr PcScan LETTER_SCANS[26] = {
      PcScan::A, PcScan::B, PcScan::C, PcScan::D, PcScan::E, PcScan::F, PcScan::G, PcScan::H, PcScan::I,
      PcScan::J, PcScan::K, PcScan::L, PcScan::M, PcScan::N, PcScan::O, PcScan::P, PcScan::Q, PcScan::R,
      PcScan::S, PcScan::T, PcScan::U, PcScan::V, PcScan::W, PcScan::X, PcScan::Y, PcScan::Z};
  return chLetter >= 'a' && chLetter <= 'z' ? LETTER_SCANS[chLetter - 'a'] : PcScan::None;
}

// The key code GetKey returns for the extended key sc.
constexpr WORD KeyCode(PcScan sc) { return static_cast<WORD>(static_cast<int>(sc) << 8); }

// No key of a keyboard: wakes the command loop for a mouse event.
inline constexpr WORD KEY_MOUSE = KeyCode(PcScan::Mouse);
inline constexpr WORD KEY_FILE_CHANGED = KeyCode(PcScan::FileChanged);
// No key of a keyboard: wakes the command loop to lay out a resized screen.
inline constexpr WORD KEY_RESIZE = KeyCode(PcScan::Resize);

// Ordinary keys: their character code.
inline constexpr WORD KEY_BACKSPACE = 8;
inline constexpr WORD KEY_TAB = 9;
inline constexpr WORD KEY_ENTER = 13;
inline constexpr WORD KEY_ESC = 27;

inline constexpr WORD KEY_F1 = KeyCode(PcScan::F1);
inline constexpr WORD KEY_F2 = KeyCode(PcScan::F2);
inline constexpr WORD KEY_F3 = KeyCode(PcScan::F3);
inline constexpr WORD KEY_F6 = KeyCode(PcScan::F6);
inline constexpr WORD KEY_F7 = KeyCode(PcScan::F7);
inline constexpr WORD KEY_F8 = KeyCode(PcScan::F8);
inline constexpr WORD KEY_F9 = KeyCode(PcScan::F9);
inline constexpr WORD KEY_F10 = KeyCode(PcScan::F10);
inline constexpr WORD KEY_F12 = KeyCode(PcScan::F12);

inline constexpr WORD KEY_HOME = KeyCode(PcScan::Home);
inline constexpr WORD KEY_UP = KeyCode(PcScan::Up);
inline constexpr WORD KEY_PGUP = KeyCode(PcScan::PgUp);
inline constexpr WORD KEY_LEFT = KeyCode(PcScan::Left);
inline constexpr WORD KEY_RIGHT = KeyCode(PcScan::Right);
inline constexpr WORD KEY_END = KeyCode(PcScan::End);
inline constexpr WORD KEY_DOWN = KeyCode(PcScan::Down);
inline constexpr WORD KEY_PGDN = KeyCode(PcScan::PgDn);
inline constexpr WORD KEY_INSERT = KeyCode(PcScan::Insert);
inline constexpr WORD KEY_DELETE = KeyCode(PcScan::Delete);

// Shift+Tab: the Tab key's scan code with no character, as on the PC.
inline constexpr WORD KEY_SHIFT_TAB = KeyCode(PcScan::Tab);
inline constexpr WORD KEY_CTRL_1 = KeyCode(PcScan::Ctrl1);  // .. KEY_CTRL_1 + 3 * 256 for Ctrl+4
inline constexpr WORD KEY_CTRL_4 = KeyCode(PcScan::Ctrl4);

inline constexpr WORD KEY_CTRL_R = 0x12;  // Ctrl+R: its control character, as DOS types it
inline constexpr WORD KEY_CTRL_LEFT = KeyCode(PcScan::CtrlLeft);
inline constexpr WORD KEY_CTRL_RIGHT = KeyCode(PcScan::CtrlRight);
inline constexpr WORD KEY_ALT_LEFT = KeyCode(PcScan::AltLeft);
inline constexpr WORD KEY_ALT_RIGHT = KeyCode(PcScan::AltRight);

// Alt with a letter: that letter key's scan code * 256.
inline constexpr WORD KEY_ALT_Q = KeyCode(PcScan::Q);
inline constexpr WORD KEY_ALT_D = KeyCode(PcScan::D);
inline constexpr WORD KEY_ALT_E = KeyCode(PcScan::E);
inline constexpr WORD KEY_ALT_F = KeyCode(PcScan::F);
inline constexpr WORD KEY_ALT_G = KeyCode(PcScan::G);
inline constexpr WORD KEY_ALT_I = KeyCode(PcScan::I);
inline constexpr WORD KEY_ALT_L = KeyCode(PcScan::L);
inline constexpr WORD KEY_ALT_T = KeyCode(PcScan::T);
inline constexpr WORD KEY_ALT_X = KeyCode(PcScan::X);
inline constexpr WORD KEY_ALT_Z = KeyCode(PcScan::Z);
inline constexpr WORD KEY_ALT_N = KeyCode(PcScan::N);
inline constexpr WORD KEY_ALT_1 = KeyCode(PcScan::Alt1);
inline constexpr WORD KEY_ALT_2 = KeyCode(PcScan::Alt2);
inline constexpr WORD KEY_ALT_3 = KeyCode(PcScan::Alt3);
inline constexpr WORD KEY_ALT_4 = KeyCode(PcScan::Alt4);
inline constexpr WORD KEY_ALT_5 = KeyCode(PcScan::Alt5);
inline constexpr WORD KEY_ALT_6 = KeyCode(PcScan::Alt6);
inline constexpr WORD KEY_ALT_7 = KeyCode(PcScan::Alt7);
inline constexpr WORD KEY_ALT_8 = KeyCode(PcScan::Alt8);
inline constexpr WORD KEY_ALT_9 = KeyCode(PcScan::Alt9);
inline constexpr WORD KEY_ALT_0 = KeyCode(PcScan::Alt0);

// Waits for a key: the character code, or the scan code * 256 for extended keys.
WORD GetKey();
