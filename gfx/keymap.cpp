// The host keyboard as a PC keyboard: key codes and typed characters.
#include "gfx/keymap.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>

namespace {

struct KEY_CODES {
  PcScan scPlain;  // no modifier (or Shift alone, where the PC gives the same)
  BYTE bChar;      // character of the plain key; 0 for an extended key
  PcScan scShift;  // with Shift; None: as plain
  PcScan scCtrl;   // with Ctrl; None: no key
  PcScan scAlt;    // with Alt; None: no key
};

constexpr PcScan NONE = PcScan::None;

// The keys that bring a key code of their own, in HostKey order from F1.
const KEY_CODES g_akcKeys[] = {
    {PcScan::F1, 0, PcScan::ShiftF1, PcScan::CtrlF1, PcScan::AltF1},  // F1..F10: offsets added below
    {PcScan::F1, 0, PcScan::ShiftF1, PcScan::CtrlF1, PcScan::AltF1},
    {PcScan::F1, 0, PcScan::ShiftF1, PcScan::CtrlF1, PcScan::AltF1},
    {PcScan::F1, 0, PcScan::ShiftF1, PcScan::CtrlF1, PcScan::AltF1},
    {PcScan::F1, 0, PcScan::ShiftF1, PcScan::CtrlF1, PcScan::AltF1},
    {PcScan::F1, 0, PcScan::ShiftF1, PcScan::CtrlF1, PcScan::AltF1},
    {PcScan::F1, 0, PcScan::ShiftF1, PcScan::CtrlF1, PcScan::AltF1},
    {PcScan::F1, 0, PcScan::ShiftF1, PcScan::CtrlF1, PcScan::AltF1},
    {PcScan::F1, 0, PcScan::ShiftF1, PcScan::CtrlF1, PcScan::AltF1},
    {PcScan::F1, 0, PcScan::ShiftF1, PcScan::CtrlF1, PcScan::AltF1},
    {PcScan::F11, 0, NONE, NONE, NONE},
    {PcScan::F12, 0, NONE, NONE, NONE},
    {PcScan::Home, 0, NONE, PcScan::CtrlHome, PcScan::AltHome},
    {PcScan::End, 0, NONE, PcScan::CtrlEnd, PcScan::AltEnd},
    {PcScan::PgUp, 0, NONE, PcScan::CtrlPgUp, PcScan::AltPgUp},
    {PcScan::PgDn, 0, NONE, PcScan::CtrlPgDn, PcScan::AltPgDn},
    {PcScan::Up, 0, NONE, PcScan::CtrlUp, PcScan::AltUp},
    {PcScan::Down, 0, NONE, PcScan::CtrlDown, PcScan::AltDown},
    {PcScan::Left, 0, NONE, PcScan::CtrlLeft, PcScan::AltLeft},
    {PcScan::Right, 0, NONE, PcScan::CtrlRight, PcScan::AltRight},
    {PcScan::Insert, 0, NONE, PcScan::CtrlInsert, PcScan::AltInsert},
    {PcScan::Delete, 0, NONE, PcScan::CtrlDelete, PcScan::AltDelete},
    {PcScan::Enter, 13, NONE, NONE, NONE},
    {PcScan::Esc, 27, NONE, NONE, NONE},
    {PcScan::Backspace, 8, NONE, NONE, NONE},
    {PcScan::Tab, 9, NONE, NONE, NONE},
};

// PC scan codes of the letter keys A..Z.
const PcScan g_ascLetters[26] = {
    PcScan::A, PcScan::B, PcScan::C, PcScan::D, PcScan::E, PcScan::F, PcScan::G, PcScan::H, PcScan::I,
    PcScan::J, PcScan::K, PcScan::L, PcScan::M, PcScan::N, PcScan::O, PcScan::P, PcScan::Q, PcScan::R,
    PcScan::S, PcScan::T, PcScan::U, PcScan::V, PcScan::W, PcScan::X, PcScan::Y, PcScan::Z};

// The keypad without NumLock: the cursor keys printed on it.
HostKey KeypadAsCursor(HostKey key)
{
  switch (key) {
    case HostKey::Kp7: return HostKey::Home;
    case HostKey::Kp8: return HostKey::Up;
    case HostKey::Kp9: return HostKey::PgUp;
    case HostKey::Kp4: return HostKey::Left;
    case HostKey::Kp6: return HostKey::Right;
    case HostKey::Kp1: return HostKey::End;
    case HostKey::Kp2: return HostKey::Down;
    case HostKey::Kp3: return HostKey::PgDn;
    case HostKey::Kp0: return HostKey::Insert;
    case HostKey::KpPeriod: return HostKey::Delete;
    default: return HostKey::Other;  // Kp5
  }
}

bool Put(PcScan sc, BYTE bChar, BYTE* pbScan, BYTE* pbChar)
{
  *pbScan = static_cast<BYTE>(sc);
  *pbChar = bChar;
  return true;
}

}  // namespace

bool TranslateHostKey(HostKey key, unsigned wMods, BYTE* pbScan, BYTE* pbChar)
{
  const bool bAlt = (wMods & HOSTMOD_ALT) != 0;
  const bool bCtrl = (wMods & HOSTMOD_CTRL) != 0;
  const bool bShift = (wMods & HOSTMOD_SHIFT) != 0;

  if (key == HostKey::KpEnter) key = HostKey::Enter;
  if (key >= HostKey::Kp0 && key <= HostKey::KpPeriod) {
    if ((wMods & HOSTMOD_NUMLOCK) != 0 && !bAlt && !bCtrl) return false;  // a digit, as text
    key = KeypadAsCursor(key);
  }

  if (key >= HostKey::A && key <= HostKey::Z) {
    if (!bAlt) return false;  // typed text
    return Put(g_ascLetters[static_cast<int>(key) - static_cast<int>(HostKey::A)], 0, pbScan, pbChar);
  }
  if (key >= HostKey::Digit0 && key <= HostKey::Digit9) {
    if (!bAlt) return false;
    const int nDigit = static_cast<int>(key) - static_cast<int>(HostKey::Digit0);
    const int nScan = nDigit == 0 ? static_cast<int>(PcScan::Alt0) : static_cast<int>(PcScan::Alt1) + nDigit - 1;
    return Put(static_cast<PcScan>(nScan), 0, pbScan, pbChar);
  }
  if (key < HostKey::F1 || key > HostKey::Tab) return false;

  const int nIndex = static_cast<int>(key) - static_cast<int>(HostKey::F1);
  const KEY_CODES& kc = g_akcKeys[nIndex];
  const int nFOffset = key <= HostKey::F10 ? nIndex : 0;  // F1..F10 run in steps of one
  auto Shifted = [nFOffset](PcScan sc) { return static_cast<PcScan>(static_cast<int>(sc) + nFOffset); };

  if (bAlt) return kc.scAlt != NONE && Put(Shifted(kc.scAlt), 0, pbScan, pbChar);
  if (bCtrl) return kc.scCtrl != NONE && Put(Shifted(kc.scCtrl), 0, pbScan, pbChar);
  if (bShift && kc.scShift != NONE) return Put(Shifted(kc.scShift), 0, pbScan, pbChar);
  return Put(Shifted(kc.scPlain), kc.bChar, pbScan, pbChar);
}

std::string Cp437FromUtf8(const char* pszUtf8)
{
  std::string strOut;
  if (pszUtf8 == nullptr) return strOut;
  static iconv_t s_cd = iconv_open("CP437", "UTF-8");
  if (s_cd == reinterpret_cast<iconv_t>(-1)) return strOut;

  char* pIn = const_cast<char*>(pszUtf8);
  size_t nIn = std::strlen(pszUtf8);
  iconv(s_cd, nullptr, nullptr, nullptr, nullptr);
  while (nIn > 0) {
    char acOut[64];
    char* pOut = acOut;
    size_t nOut = sizeof acOut;
    const size_t nDone = iconv(s_cd, &pIn, &nIn, &pOut, &nOut);
    strOut.append(acOut, static_cast<size_t>(pOut - acOut));
    if (nDone != static_cast<size_t>(-1) || errno == E2BIG) continue;
    if (errno != EILSEQ) break;  // cut off in the middle of a character
    // No code page 437 form (or not UTF-8): skip this one character.
    ++pIn;
    --nIn;
    while (nIn > 0 && (static_cast<unsigned char>(*pIn) & 0xC0) == 0x80) {
      ++pIn;
      --nIn;
    }
  }
  std::string strKept;
  for (char c : strOut)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) strKept += c;
  return strKept;
}
