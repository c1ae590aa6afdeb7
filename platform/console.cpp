#include "platform/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/pc.h"
#include "platform/shutdown.h"

namespace {

struct ESCAPE_KEY {
  const char* pszSequence;  // bytes after ESC
  BYTE bScan;               // PC scan code
};

// xterm, VT220 and Linux console forms.
const ESCAPE_KEY g_aEscapeKeys[] = {
    {"[A", 0x48},   {"[B", 0x50},   {"[C", 0x4D},   {"[D", 0x4B},   {"OA", 0x48},   {"OB", 0x50},
    {"OC", 0x4D},   {"OD", 0x4B},   {"[H", 0x47},   {"[F", 0x4F},   {"OH", 0x47},   {"OF", 0x4F},
    {"[1~", 0x47},  {"[7~", 0x47},  {"[4~", 0x4F},  {"[8~", 0x4F},  {"[2~", 0x52},  {"[3~", 0x53},
    {"[5~", 0x49},  {"[6~", 0x51},  {"OP", 0x3B},   {"OQ", 0x3C},   {"OR", 0x3D},   {"OS", 0x3E},
    {"[11~", 0x3B}, {"[12~", 0x3C}, {"[13~", 0x3D}, {"[14~", 0x3E}, {"[15~", 0x3F}, {"[17~", 0x40},
    {"[18~", 0x41}, {"[19~", 0x42}, {"[20~", 0x43}, {"[21~", 0x44}, {"[[A", 0x3B},  {"[[B", 0x3C},
    {"[[C", 0x3D},  {"[[D", 0x3E},  {"[[E", 0x3F},
};

// Scan codes of the letter keys a..z, for Alt with a letter.
const BYTE g_abLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
                                 0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

WORD PlainKey(BYTE b)
{
  if (b == '\n') {
    return 13;  // Enter, whatever the line discipline made of it
  }
  if (b == 0x7F) {
    return 8;  // the terminal's Backspace
  }
  return b;
}

unsigned g_nEofKeys = 0;  // Esc keys handed out since input ended

// Raw mode for the span of one read, so that no exit path leaves the terminal
// raw; a signal meanwhile finds the settings to put back kept for it.
class CRawTerminal {
 public:
  CRawTerminal() : m_bActive(isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &m_tSaved) == 0)
  {
    if (m_bActive) {
      ShutdownKeepTerminal(m_tSaved);
      termios tRaw = m_tSaved;
      tRaw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
      tRaw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
      tRaw.c_cc[VMIN] = 1;
      tRaw.c_cc[VTIME] = 0;
      tcsetattr(STDIN_FILENO, TCSANOW, &tRaw);
    }
  }
  ~CRawTerminal()
  {
    if (m_bActive) {
      tcsetattr(STDIN_FILENO, TCSANOW, &m_tSaved);
      ShutdownForgetTerminal();
    }
  }
  CRawTerminal(const CRawTerminal&) = delete;
  CRawTerminal& operator=(const CRawTerminal&) = delete;

 private:
  termios m_tSaved{};  // the terminal's settings before
  bool m_bActive;      // standard input is a terminal we switched
};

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
      return static_cast<WORD>(ek.bScan << 8);
    }
  }
  const BYTE b = pb[1];
  if (b >= 'a' && b <= 'z') {  // the terminal's Meta prefix: Alt with a letter
    *pnUsed = 2;
    return static_cast<WORD>(g_abLetterScan[b - 'a'] << 8);
  }
  if (b >= '1' && b <= '9') {
    *pnUsed = 2;
    return static_cast<WORD>((0x78 + (b - '1')) << 8);
  }
  if (b == '0') {
    *pnUsed = 2;
    return 0x8100;
  }
  return 27;  // Esc on its own, the rest are keys of their own
}

namespace {

// Reads what the terminal has in raw mode into abIn (nSize bytes): the count,
// 0 at end of input, -1 when nothing arrived.
ssize_t ReadRaw(bool bWait, BYTE* abIn, std::size_t nSize)
{
  CRawTerminal rt;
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
    KeyboardPutCode(27);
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
