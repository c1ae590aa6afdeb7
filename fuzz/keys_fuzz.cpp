// The two ways keys come in, on the same bytes: the terminal's byte stream
// decoded by ConsoleDecodeKey, and key events (a host key and its modifiers,
// two bytes each) turned into PC keys by the window's key map, with the bytes
// as typed text too. Promise: every key made is one of the key table's (a
// character, or an extended key whose scan code platform/keys.h names), and
// typed text brings no control character.
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "gfx/keymap.h"
#include "platform/console.h"
#include "platform/keys.h"

namespace {

bool InRange(BYTE bScan, PcScan scFirst, int nCount)
{
  return bScan >= static_cast<int>(scFirst) && bScan < static_cast<int>(scFirst) + nCount;
}

// Whether the key table names bScan: one of PcScan's names (the switch has no
// default, so the compiler's -Wswitch tells of a name missing here), or one
// of the Shift, Ctrl and Alt runs of F1..F10.
bool IsKeyTableScan(BYTE bScan)
{
  if (InRange(bScan, PcScan::ShiftF1, 10) || InRange(bScan, PcScan::CtrlF1, 10) || InRange(bScan, PcScan::AltF1, 10))
    return true;
  switch (static_cast<PcScan>(bScan)) {
    case PcScan::None:
    case PcScan::Mouse:  // no key: the window's sign of a mouse event, never typed
    case PcScan::Resize:  // no key: the window's sign of a new size, never typed
    case PcScan::FileChanged:  // no key: the watcher's wake, never typed
      return false;
    case PcScan::Esc: case PcScan::Backspace: case PcScan::Tab:
    case PcScan::Q: case PcScan::W: case PcScan::E: case PcScan::R: case PcScan::T: case PcScan::Y:
    case PcScan::U: case PcScan::I: case PcScan::O: case PcScan::P: case PcScan::Enter:
    case PcScan::A: case PcScan::S: case PcScan::D: case PcScan::F: case PcScan::G: case PcScan::H:
    case PcScan::J: case PcScan::K: case PcScan::L:
    case PcScan::Z: case PcScan::X: case PcScan::C: case PcScan::V: case PcScan::B: case PcScan::N: case PcScan::M:
    case PcScan::F1: case PcScan::F2: case PcScan::F3: case PcScan::F4: case PcScan::F5:
    case PcScan::F6: case PcScan::F7: case PcScan::F8: case PcScan::F9: case PcScan::F10:
    case PcScan::Home: case PcScan::Up: case PcScan::PgUp: case PcScan::Left: case PcScan::Right:
    case PcScan::End: case PcScan::Down: case PcScan::PgDn: case PcScan::Insert: case PcScan::Delete:
    case PcScan::ShiftF1: case PcScan::CtrlF1: case PcScan::AltF1:
    case PcScan::CtrlLeft: case PcScan::CtrlRight: case PcScan::CtrlEnd: case PcScan::CtrlPgDn: case PcScan::CtrlHome:
    case PcScan::Alt1: case PcScan::Alt2: case PcScan::Alt3: case PcScan::Alt4: case PcScan::Alt5:
    case PcScan::Alt6: case PcScan::Alt7: case PcScan::Alt8: case PcScan::Alt9: case PcScan::Alt0:
    case PcScan::CtrlPgUp: case PcScan::F11: case PcScan::F12:
    case PcScan::CtrlUp: case PcScan::CtrlDown: case PcScan::CtrlInsert: case PcScan::CtrlDelete:
    case PcScan::AltHome: case PcScan::AltUp: case PcScan::AltPgUp: case PcScan::AltLeft: case PcScan::AltRight:
    case PcScan::AltEnd: case PcScan::AltDown: case PcScan::AltPgDn: case PcScan::AltInsert: case PcScan::AltDelete:
    case PcScan::Ctrl1: case PcScan::Ctrl2: case PcScan::Ctrl3: case PcScan::Ctrl4:
      return true;
  }
  return false;
}

// A GetKey code of the key table: a character, or scan code * 256.
bool IsKeyTableCode(WORD wCode)
{
  return (wCode >> 8) == 0 ? wCode != 0 : (wCode & 0xFF) == 0 && IsKeyTableScan(static_cast<BYTE>(wCode >> 8));
}

void DecodeTerminalBytes(const BYTE* pb, std::size_t n)
{
  std::size_t i = 0;
  while (i < n) {
    std::size_t nUsed = 0;
    const WORD wCode = ConsoleDecodeKey(pb + i, n - i, &nUsed);
    FUZZ_REQUIRE(nUsed >= 1 && nUsed <= n - i, "a key takes bytes that are there");
    FUZZ_REQUIRE(nUsed == 1 || pb[i] == 27, "only an escape sequence takes more than one byte");
    FUZZ_REQUIRE(wCode != 0 || pb[i] == 0, "only a NUL byte makes no key");
    if (wCode != 0) FUZZ_REQUIRE(IsKeyTableCode(wCode), "a decoded key is one of the key table's");
    i += nUsed;
  }
}

void TranslateKeyEvents(const BYTE* pb, std::size_t n)
{
  constexpr int HOST_KEYS = static_cast<int>(HostKey::KpEnter) + 1;
  for (std::size_t i = 0; i + 1 < n; i += 2) {
    const HostKey key = static_cast<HostKey>(pb[i] % HOST_KEYS);
    const unsigned wMods = pb[i + 1] & (HOSTMOD_SHIFT | HOSTMOD_CTRL | HOSTMOD_ALT | HOSTMOD_NUMLOCK | HOSTMOD_CAPSLOCK);
    BYTE bScan = 0xEE, bChar = 0xEE;
    if (!TranslateHostKey(key, wMods, &bScan, &bChar)) continue;
    FUZZ_REQUIRE(IsKeyTableScan(bScan), "a key of the key map has a scan code of the key table");
    FUZZ_REQUIRE(bChar == 0 || bChar == KEY_ENTER || bChar == KEY_ESC || bChar == KEY_BACKSPACE || bChar == KEY_TAB ||
                     bChar == KEY_CTRL_R,
                 "a key of the key map is an extended key or Enter, Esc, Backspace, Tab, Ctrl+R");
  }
}

void ConvertTypedText(const BYTE* pb, std::size_t n)
{
  const std::string strUtf8(reinterpret_cast<const char*>(pb), n);  // up to its first NUL, as SDL hands text over
  const std::string strCp437 = Cp437FromUtf8(strUtf8.c_str());
  for (char c : strCp437) {
    const unsigned char b = static_cast<unsigned char>(c);
    FUZZ_REQUIRE(b >= 0x20 && b != 0x7F, "typed text brings no control character");
  }
  FUZZ_REQUIRE(strCp437.size() <= std::strlen(strUtf8.c_str()), "a character takes at least one byte");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pbData, std::size_t nBytes)
{
  DecodeTerminalBytes(pbData, nBytes);
  TranslateKeyEvents(pbData, nBytes);
  ConvertTypedText(pbData, nBytes);
  return 0;
}
