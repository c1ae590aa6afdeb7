#include "platform/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/keys.h"
#include "platform/pc.h"
#include "platform/shutdown.h"

namespace {

struct ESCAPE_KEY {
  const char* pszSequence;  // bytes after ESC
  PcScan scKey;             // the key it stands for
};

// xterm, VT220 and Linux console forms.
const ESCAPE_KEY g_aEscapeKeys[] = {
    {"[A", PcScan::Up},    {"[B", PcScan::Down},  {"[C", PcScan::Right}, {"[D", PcScan::Left},
    {"OA", PcScan::Up},    {"OB", PcScan::Down},  {"OC", PcScan::Right}, {"OD", PcScan::Left},
    {"[H", PcScan::Home},  {"[F", PcScan::End},   {"OH", PcScan::Home},  {"OF", PcScan::End},
    {"[1~", PcScan::Home}, {"[7~", PcScan::Home}, {"[4~", PcScan::End},  {"[8~", PcScan::End},
    {"[2~", PcScan::Insert}, {"[3~", PcScan::Delete}, {"[5~", PcScan::PgUp}, {"[6~", PcScan::PgDn},
    {"OP", PcScan::F1},    {"OQ", PcScan::F2},    {"OR", PcScan::F3},    {"OS", PcScan::F4},
    {"[11~", PcScan::F1},  {"[12~", PcScan::F2},  {"[13~", PcScan::F3},  {"[14~", PcScan::F4},
    {"[15~", PcScan::F5},  {"[17~", PcScan::F6},  {"[18~", PcScan::F7},  {"[19~", PcScan::F8},
    {"[20~", PcScan::F9},  {"[21~", PcScan::F10}, {"[[A", PcScan::F1},   {"[[B", PcScan::F2},
    {"[[C", PcScan::F3},   {"[[D", PcScan::F4},   {"[[E", PcScan::F5},   {"[Z", PcScan::Tab},
};

WORD PlainKey(BYTE b)
{
  if (b == '\n') {
    return KEY_ENTER;  // whatever the line discipline made of it
  }
  if (b == 0x7F) {
    return KEY_BACKSPACE;  // the terminal's
  }
  return b;
}

unsigned g_nEofKeys = 0;  // Esc keys handed out since input ended

bool WaitReadable(int nTimeoutMs)
{
  pollfd pfd{STDIN_FILENO, POLLIN, 0};
  int nReady;
  do {
    nReady = poll(&pfd, 1, nTimeoutMs);
  } while (nReady < 0 && errno == EINTR);
  return nReady > 0;
}

}  // namespace

CRawTerminal::CRawTerminal(bool bSignalsAsKeys)
    : m_bActive(isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &m_tSaved) == 0)
{
  if (!m_bActive) return;
  ShutdownKeepTerminal(m_tSaved);
  termios tRaw = m_tSaved;
  tRaw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | (bSignalsAsKeys ? ISIG | IEXTEN : 0));
  tRaw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
  tRaw.c_cc[VMIN] = 1;
  tRaw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSANOW, &tRaw);
}

CRawTerminal::~CRawTerminal()
{
  if (!m_bActive) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &m_tSaved);
  ShutdownForgetTerminal();
}

void CRawTerminal::KeepForShutdown() const
{
  if (m_bActive) ShutdownKeepTerminal(m_tSaved);
}

void KeyboardPutCode(WORD wCode)
{
  if (wCode & 0xFF) {
    KeyboardPutKey(0, static_cast<BYTE>(wCode));
  } else {
    KeyboardPutKey(static_cast<BYTE>(wCode >> 8), 0);
  }
}

WORD ConsoleDecodeKey(const BYTE* pb, std::size_t n, std::size_t* pnUsed)
{
  *pnUsed = n > 0 ? 1 : 0;
  if (n == 0) {
    return 0;
  }
  if (pb[0] != 27 || n == 1) {
    return PlainKey(pb[0]);
  }
  for (const ESCAPE_KEY& ek : g_aEscapeKeys) {
    const std::size_t nLen = std::strlen(ek.pszSequence);
    if (n - 1 >= nLen && std::memcmp(pb + 1, ek.pszSequence, nLen) == 0) {
      *pnUsed = 1 + nLen;
      return KeyCode(ek.scKey);
    }
  }
  const BYTE b = pb[1];
  if (b >= 'a' && b <= 'z') {  // the terminal's Meta prefix: Alt with a letter
    *pnUsed = 2;
    return KeyCode(LetterScan(static_cast<char>(b)));
  }
  if (b >= '0' && b <= '9') {
    *pnUsed = 2;
    return KeyCode(AltDigitScan(b - '0'));
  }
  return KEY_ESC;  // Esc on its own, the rest are keys of their own
}

namespace {

// Reads what the terminal has in raw mode into abIn (nSize bytes): the count,
// 0 at end of input, -1 when nothing arrived.
ssize_t ReadRaw(bool bWait, BYTE* abIn, std::size_t nSize)
{
  const CRawTerminal rt(false);
  if (!WaitReadable(bWait ? -1 : 0)) {
    return -1;
  }
  ssize_t nRead;
  do {
    nRead = read(STDIN_FILENO, abIn, nSize);
  } while (nRead < 0 && errno == EINTR);
  if (nRead <= 0) {
    return 0;
  }
  std::size_t nHave = static_cast<std::size_t>(nRead);
  // An escape sequence arrives in one burst; give its rest a moment.
  if (abIn[nHave - 1] == 27 || (nHave < 6 && abIn[0] == 27)) {
    while (nHave < nSize && WaitReadable(25)) {
      const ssize_t nMore = read(STDIN_FILENO, abIn + nHave, nSize - nHave);
      if (nMore <= 0) {
        break;
      }
      nHave += static_cast<std::size_t>(nMore);
    }
  }
  return static_cast<ssize_t>(nHave);
}

}  // namespace

void ConsolePumpKeys(bool bWait)
{
  BYTE abIn[64];
  // The terminal is back in its own mode before anything below can end the program.
  const ssize_t nRead = ReadRaw(bWait, abIn, sizeof abIn);
  if (nRead < 0) {
    return;
  }
  if (nRead == 0) {
    // End of input: a waiting caller gets Esc. Only into an empty buffer, so
    // that a recording stopped by it leaves one key, not a buffer full.
    if (KeyboardHit()) {
      return;
    }
    if (++g_nEofKeys > CONSOLE_EOF_KEYS_MAX) {
      std::fflush(stdout);
      std::fputs("console: no more input\n", stderr);
      std::exit(1);
    }
    KeyboardPutCode(KEY_ESC);
    return;
  }
  const std::size_t nHave = static_cast<std::size_t>(nRead);
  g_nEofKeys = 0;
  std::size_t i = 0;
  while (i < nHave) {
    std::size_t nUsed = 0;
    const WORD wCode = ConsoleDecodeKey(abIn + i, nHave - i, &nUsed);
    if (wCode != 0) {
      KeyboardPutCode(wCode);
    }
    i += nUsed;
  }
}
