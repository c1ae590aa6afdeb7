// Keys of the host keyboard turned into the key codes of a PC keyboard: the
// BIOS puts (scan code, character) into its buffer; extended keys have
// character 0 and GetKey returns them as scan code * 256.
#pragma once

#include <iconv.h>

#include <string>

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
  F1 = 0x3B,  // F1..F10 are 0x3B..0x44
  Home = 0x47, Up = 0x48, PgUp = 0x49, Left = 0x4B, Right = 0x4D, End = 0x4F, Down = 0x50, PgDn = 0x51,
  Insert = 0x52, Delete = 0x53,
  ShiftF1 = 0x54,  // Shift+F1..F10 are 0x54..0x5D
  CtrlF1 = 0x5E,   // Ctrl+F1..F10 are 0x5E..0x67
  AltF1 = 0x68,    // Alt+F1..F10 are 0x68..0x71
  CtrlLeft = 0x73, CtrlRight = 0x74, CtrlEnd = 0x75, CtrlPgDn = 0x76, CtrlHome = 0x77,
  Alt1 = 0x78,  // Alt+1..Alt+9 are 0x78..0x80
  Alt0 = 0x81,
  CtrlPgUp = 0x84,
  F11 = 0x85, F12 = 0x86,
  CtrlUp = 0x8D, CtrlDown = 0x91, CtrlInsert = 0x92, CtrlDelete = 0x93,
  AltHome = 0x97, AltUp = 0x98, AltPgUp = 0x99, AltLeft = 0x9B, AltRight = 0x9D, AltEnd = 0x9F,
  AltDown = 0xA0, AltPgDn = 0xA1, AltInsert = 0xA2, AltDelete = 0xA3,
};

// The host's keys that matter here, by what they are, not where they sit.
enum class HostKey : BYTE {
  Other,
  F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  Home, End, PgUp, PgDn, Up, Down, Left, Right, Insert, Delete,
  Enter, Esc, Backspace, Tab,
  A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  Kp0, Kp1, Kp2, Kp3, Kp4, Kp5, Kp6, Kp7, Kp8, Kp9, KpPeriod, KpEnter,
};

// Modifier bits for TranslateHostKey.
inline constexpr unsigned HOSTMOD_SHIFT = 0x01;
inline constexpr unsigned HOSTMOD_CTRL = 0x02;
inline constexpr unsigned HOSTMOD_ALT = 0x04;
inline constexpr unsigned HOSTMOD_NUMLOCK = 0x08;
inline constexpr unsigned HOSTMOD_CAPSLOCK = 0x10;

// The PC key for a key going down with the modifiers wMods. false when the
// key brings no key code of its own: ordinary characters arrive as text input
// (Cp437FromUtf8), and keys the PC has no code for are dropped. NumLock only
// decides whether the keypad moves the cursor; CapsLock changes nothing.
bool TranslateHostKey(HostKey key, unsigned wMods, BYTE* pbScan, BYTE* pbChar);

// Typed text (UTF-8) as code page 437 bytes; characters with no code page 437
// form, and control characters, are dropped.
std::string Cp437FromUtf8(const char* pszUtf8);

// The conversion behind Cp437FromUtf8, with the C library's converter for
// the characters beyond ASCII. A system may lack that converter (no gconv
// modules): printable ASCII, the same in code page 437, needs none and
// passes all the same; only the rest is dropped then.
class CCp437Converter {
 public:
  // pszCharset: the converter's name for code page 437.
  explicit CCp437Converter(const char* pszCharset = "CP437");
  ~CCp437Converter();
  CCp437Converter(const CCp437Converter&) = delete;
  CCp437Converter& operator=(const CCp437Converter&) = delete;

  std::string Convert(const char* pszUtf8);

 private:
  iconv_t m_cd;  // (iconv_t)-1 when the converter is missing
};
