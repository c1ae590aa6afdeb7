// A uinput keyboard. It must exist before the program starts: without udev,
// SDL finds input devices only when it starts. Each line read from stdin is a
// list of keys in the style "alt+f c", or "type TEXT"; after each line the
// number of lines done is written to /tmp/keys.ack.
#include <fcntl.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <thread>

#include "tests/vm/guest/vmtool.h"

namespace {

// Turns lines of text from stdin into key presses on a virtual keyboard made through /dev/uinput.
// VmKeys opens the device, reports that it is ready and hands each line to TypeLine, which
// translates characters and key names into key codes and sends them as chords through Tap, Press
// and Emit. The device exists as long as the keyboard object, so it goes away when stdin ends. A
// line that cannot be typed is reported on stderr and still counted as done.
struct KEYNAME {
  const char* pszName;
  int nCode;
};

// Names match exactly, case included; Prior and Next are Page Up and Page Down.
const KEYNAME g_aNamed[] = {
    {"Return", KEY_ENTER}, {"Escape", KEY_ESC},     {"space", KEY_SPACE},    {"Tab", KEY_TAB},
    {"BackSpace", KEY_BACKSPACE}, {"Left", KEY_LEFT}, {"Right", KEY_RIGHT}, {"Up", KEY_UP},
    {"Down", KEY_DOWN},     {"Home", KEY_HOME},     {"End", KEY_END},        {"Insert", KEY_INSERT},
    {"Delete", KEY_DELETE}, {"Prior", KEY_PAGEUP},  {"Next", KEY_PAGEDOWN},  {"period", KEY_DOT},
    {"F1", KEY_F1}, {"F2", KEY_F2}, {"F3", KEY_F3}, {"F4", KEY_F4}, {"F5", KEY_F5}, {"F6", KEY_F6},
    {"F7", KEY_F7}, {"F8", KEY_F8}, {"F9", KEY_F9}, {"F10", KEY_F10},
};

const char g_szLetters[] = "abcdefghijklmnopqrstuvwxyz";
// Same order as g_szLetters, since the position found there is the index here: "c" is at 2 and
// gives KEY_C. The kernel numbers keys by keyboard row, so the codes cannot be computed from the
// letter.
const int g_anLetters[] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M,
                           KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
// Indexed by c - '0'; the kernel puts KEY_0 after KEY_9, hence a table here too.
const int g_anDigits[] = {KEY_0, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9};

// Key code of a character typed without Shift (0: none); *pbShift for capitals.
int CodeOfChar(char c, bool* pbShift)
{
  *pbShift = std::isupper(static_cast<unsigned char>(c)) != 0;
  const char cLower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // strchr also finds the terminating zero, which would index one past the end of g_anLetters, so
  // '\0' is excluded.
  if (const char* p = std::strchr(g_szLetters, cLower); p != nullptr && cLower != '\0') {
    return g_anLetters[p - g_szLetters];
  }
  if (c >= '0' && c <= '9') return g_anDigits[c - '0'];
  if (c == '.') return KEY_DOT;
  if (c == '_') {
    *pbShift = true;
    return KEY_MINUS;
  }
  if (c == '-') return KEY_MINUS;
  if (c == '/') return KEY_SLASH;
  if (c == ' ') return KEY_SPACE;
  return 0;
}

int CodeOfName(const std::string& str)
{
  for (const KEYNAME& kn : g_aNamed) {
    if (str == kn.pszName) return kn.nCode;
  }
  bool bShift = false;
  // The Shift flag is dropped here, so "A" names the same key as "a"; a chord asks for Shift with
  // "shift+a". An empty name gives 0.
  return str.size() == 1 ? CodeOfChar(str[0], &bShift) : 0;
}

class CUinputKeyboard {
 public:
  bool Open(std::string& strReason);
  ~CUinputKeyboard();
  void Press(int nCode, bool bDown);
  void Tap(const int* anCodes, int nCount);  // modifiers first, the key last

 private:
  int m_fd = -1;  // /dev/uinput, the created device
  void Emit(int nType, int nCode, int nValue);
};

bool CUinputKeyboard::Open(std::string& strReason)
{
  m_fd = open("/dev/uinput", O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (m_fd < 0) {
    strReason = std::string("/dev/uinput: ") + std::strerror(errno);
    return false;
  }
  ioctl(m_fd, UI_SET_EVBIT, EV_KEY);
  ioctl(m_fd, UI_SET_EVBIT, EV_SYN);
  // Event types and keys must be announced before UI_DEV_CREATE; the kernel discards events for
  // keys the device did not declare.
  for (int n = KEY_ESC; n <= KEY_MICMUTE; ++n) ioctl(m_fd, UI_SET_KEYBIT, n);
  uinput_setup us{};
  us.id.bustype = BUS_USB;
  us.id.vendor = 0x1234;
  us.id.product = 0x5678;
  std::snprintf(us.name, sizeof us.name, "sigtrace-vm keyboard");
  if (ioctl(m_fd, UI_DEV_SETUP, &us) != 0 || ioctl(m_fd, UI_DEV_CREATE) != 0) {
    strReason = std::string("uinput device: ") + std::strerror(errno);
    // m_fd stays open on this path and the destructor closes it.
    return false;
  }
  return true;
}

CUinputKeyboard::~CUinputKeyboard()
{
  if (m_fd >= 0) {
    ioctl(m_fd, UI_DEV_DESTROY);
    close(m_fd);
  }
}

void CUinputKeyboard::Emit(int nType, int nCode, int nValue)
{
  input_event ev{};
  ev.type = static_cast<unsigned short>(nType);
  ev.code = static_cast<unsigned short>(nCode);
  ev.value = nValue;
  if (write(m_fd, &ev, sizeof ev) != static_cast<ssize_t>(sizeof ev)) std::perror("uinput write");
}

void CUinputKeyboard::Press(int nCode, bool bDown)
{
  Emit(EV_KEY, nCode, bDown ? 1 : 0);
  // The report ends the packet; readers get the key change only once it arrives.
  Emit(EV_SYN, SYN_REPORT, 0);
  // The program polls its events between frames; give each edge time to arrive alone.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
}

void CUinputKeyboard::Tap(const int* anCodes, int nCount)
{
  for (int i = 0; i < nCount; ++i) Press(anCodes[i], true);
  // Released in reverse, so the key goes up while its modifiers are still held.
  for (int i = nCount - 1; i >= 0; --i) Press(anCodes[i], false);
}

// One line: "type TEXT" or keys separated by blanks, each "mod+mod+key".
bool TypeLine(CUinputKeyboard& kb, const std::string& strLine)
{
  if (strLine.rfind("type ", 0) == 0) {
    for (char c : strLine.substr(5)) {
      bool bShift = false;
      const int nCode = CodeOfChar(c, &bShift);
      // Characters before the unknown one have already been typed.
      if (nCode == 0) return false;
      const int anCodes[] = {KEY_LEFTSHIFT, nCode};
      // Without Shift the pointer skips the first entry and only the key itself is sent.
      kb.Tap(bShift ? anCodes : anCodes + 1, bShift ? 2 : 1);
    }
    return true;
  }
  std::istringstream is(strLine);
  std::string strKey;
  while (is >> strKey) {
    int anCodes[4];
    int nCount = 0;
    std::size_t nStart = 0;
    for (;;) {
      const std::size_t nPlus = strKey.find('+', nStart);
      // For "alt+f" the first pass takes "alt" and moves nStart to 4, the second takes "f" up to
      // the end.
      const std::string strPart = strKey.substr(nStart, nPlus == std::string::npos ? std::string::npos : nPlus - nStart);
      int nCode = strPart == "alt" ? KEY_LEFTALT : strPart == "ctrl" ? KEY_LEFTCTRL
                  : strPart == "shift" ? KEY_LEFTSHIFT : CodeOfName(strPart);
      // Tested before the store, so a fifth part cannot overrun anCodes. A trailing "+" leaves an
      // empty part, whose code is 0, and the chord is refused before any of its keys goes down.
      if (nCode == 0 || nCount == 4) return false;
      anCodes[nCount++] = nCode;
      if (nPlus == std::string::npos) break;
      nStart = nPlus + 1;
    }
    kb.Tap(anCodes, nCount);
  }
  return true;
}

}  // namespace

int VmKeys(const ARGS&)
{
  CUinputKeyboard kb;
  std::string strReason;
  if (!kb.Open(strReason)) {
    std::fprintf(stderr, "keys: %s\n", strReason.c_str());
    return 1;
  }
  std::printf("keys: ready\n");
  // stdout is buffered in blocks when it is not a terminal, so a waiting reader would not see the
  // line without this.
  std::fflush(stdout);
  std::string strLine;
  long lDone = 0;
  while (std::getline(std::cin, strLine)) {
    if (!TypeLine(kb, strLine)) std::fprintf(stderr, "keys: cannot type \"%s\"\n", strLine.c_str());
    ++lDone;
    if (std::FILE* pf = std::fopen("/tmp/keys.ack.new", "w")) {
      std::fprintf(pf, "%ld\n", lDone);
      std::fclose(pf);
      // The rename replaces the old file in one step, so a reader polling it finds a complete
      // number, old or new.
      std::rename("/tmp/keys.ack.new", "/tmp/keys.ack");
    }
  }
  return 0;
}
