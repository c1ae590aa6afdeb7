// Keys of the host keyboard turned into the key codes of a PC keyboard: the
// BIOS puts (scan code, character) into its buffer; extended keys have
// character 0 and GetKey returns them as scan code * 256.
#pragma once

#include <iconv.h>

#include <string>

#include "platform/keys.h"
#include "platform/types.h"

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
