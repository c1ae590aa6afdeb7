// What the program changes outside itself, kept so that it can be put back
// however the program ends: the terminal's mode while a key is read, the
// parallel port's control register during a recording, and the temporary file
// a complete-or-nothing write has open.
//
// ShutdownInstall makes SIGINT, SIGTERM and SIGHUP put all of it back and then
// end the program with the signal's usual status, and makes every exit() do
// the same putting back; assertion exits call ShutdownRestore themselves.
// SIGXFSZ is ignored: a write beyond the file-size limit fails with EFBIG and
// is reported like a full disk.
//
// Everything ShutdownRestore touches is kept in fixed storage and put back
// with async-signal-safe calls only (tcsetattr, unlink, the port write).
#pragma once

#include <signal.h>
#include <termios.h>

#include <csignal>

#include "platform/types.h"

// Installs the signal handlers and the exit hook; once, at program start.
void ShutdownInstall();

// Puts back what is kept: the terminal's mode, the port's control register,
// and removes the kept temporary files. Async-signal-safe; may run again.
void ShutdownRestore();

// The terminal settings of standard input to put back (the caller is about to
// change them); ShutdownForgetTerminal once the caller restored them itself.
void ShutdownKeepTerminal(const termios& tSaved);
void ShutdownForgetTerminal();

// The byte to write back to wPort (the caller is about to change the port).
void ShutdownKeepPortByte(WORD wPort, BYTE bValue);
void ShutdownForgetPortByte();

// A temporary file to remove; returns its slot for ShutdownForgetTempFile, or
// -1 when no slot is free or the name does not fit (the file is then not
// removed should the program be killed).
int ShutdownKeepTempFile(const char* pszPath);
void ShutdownForgetTempFile(int nSlot);

// True while ShutdownRestore runs from a signal: code it calls must not
// allocate or use stdio then.
bool ShutdownFromSignal();

// While it lives, SIGINT, SIGTERM and SIGHUP run pfnHandler instead of
// ending the program, so that a recording or a decoding is stopped and kept;
// the handlers before are put back after. A signal ignored by whoever started
// us stays ignored. SA_RESTART: a file being written is not disturbed.
class CStopSignals {
 public:
  explicit CStopSignals(void (*pfnHandler)(int));
  ~CStopSignals();
  CStopSignals(const CStopSignals&) = delete;
  CStopSignals& operator=(const CStopSignals&) = delete;

 private:
  static constexpr int SIGNAL_COUNT = 3;
  struct sigaction m_asaBefore[SIGNAL_COUNT] {};  // the handlers before
  bool m_abCaught[SIGNAL_COUNT] = {};             // replaced, to be put back
};

// Holds SIGINT, SIGTERM and SIGHUP back for its lifetime, so that creating a
// file and keeping its name is one step to them.
class CSignalsHeld {
 public:
  CSignalsHeld();
  ~CSignalsHeld();
  CSignalsHeld(const CSignalsHeld&) = delete;
  CSignalsHeld& operator=(const CSignalsHeld&) = delete;

 private:
  sigset_t m_ssSaved;  // the thread's signal mask before
};
