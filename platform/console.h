// The console as a source of key events, for when no window is open: one key
// at a time, raw and without echo when standard input is a terminal.
//
// End of input (standard input not a terminal and exhausted, e.g. /dev/null):
// a waiting read gets Esc (27), so that "press any key" continues and prompts
// are cancelled instead of blocking for ever. A program that keeps asking after
// that many Esc keys in a row is ended with "console: no more input" (exit
// code 1) rather than spinning.
#pragma once

#include <termios.h>

#include <cstddef>

#include "platform/types.h"

inline constexpr unsigned CONSOLE_EOF_KEYS_MAX = 256;  // Esc keys handed out at end of input

// Moves the keys the console has into the BIOS buffer; with bWait blocks until
// at least one arrived.
void ConsolePumpKeys(bool bWait);

// Decodes the key at the start of the n bytes at pb (a character, or an
// escape sequence of an arrow, Home, End, PgUp, PgDn, Ins, Del, F1-F10 or Alt
// with a letter or digit) into a GetKey code: the character, or scan code * 256.
// *pnUsed gets the bytes taken (at least 1 when n > 0). Enter arrives as 13,
// Backspace as 8.
WORD ConsoleDecodeKey(const BYTE* pb, std::size_t n, std::size_t* pnUsed);

// Puts a GetKey code into the BIOS keyboard buffer as the keyboard would.
void KeyboardPutCode(WORD wCode);

// Standard input, when it is a terminal, in raw mode while the object lives:
// every key arrives at once, without echo. The settings to put back are kept
// for the program's shutdown meanwhile, so that no way out, a signal included,
// leaves the terminal raw. With bSignalsAsKeys, Ctrl+C and the like are keys
// like any other instead of signals.
class CRawTerminal {
 public:
  explicit CRawTerminal(bool bSignalsAsKeys);
  ~CRawTerminal();
  CRawTerminal(const CRawTerminal&) = delete;
  CRawTerminal& operator=(const CRawTerminal&) = delete;

  // Tells the program's shutdown again what to put back, after a raw mode of
  // its own within this one (each console read has one) forgot it.
  void KeepForShutdown() const;

 private:
  termios m_tSaved{};  // the settings before; declared first, as m_bActive's initializer fills it
  bool m_bActive;      // standard input is a terminal we switched
};
