// The host keyboard as a PC keyboard: key codes and typed characters.
#include "gfx/keymap.h"

#include <iconv.h>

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
    {PcScan::Tab, 9, PcScan::Tab, NONE, NONE},  // Shift+Tab: the scan code alone
};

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
    const char chLetter = static_cast<char>('a' + (static_cast<int>(key) - static_cast<int>(HostKey::A)));
    // Ctrl with a letter the program uses, as DOS types it: the letter's
    // scan code and its control character (Ctrl+R: 0x12).
    if (bCtrl && !bAlt && chLetter == 'r') return Put(LetterScan(chLetter), static_cast<BYTE>(chLetter - 'a' + 1), pbScan, pbChar);
    if (!bAlt) return false;  // typed text
    return Put(LetterScan(chLetter), 0, pbScan, pbChar);
  }
  if (key >= HostKey::Digit0 && key <= HostKey::Digit9) {
    const int nDigit = static_cast<int>(key) - static_cast<int>(HostKey::Digit0);
    if (bCtrl && !bAlt && nDigit >= 1 && nDigit <= 4)
      return Put(static_cast<PcScan>(static_cast<int>(PcScan::Ctrl1) + nDigit - 1), 0, pbScan, pbChar);
    if (!bAlt) return false;
    return Put(AltDigitScan(nDigit), 0, pbScan, pbChar);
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

CCp437Converter::CCp437Converter(const char* pszCharset) : m_cd(iconv_open(pszCharset, "UTF-8")) {}

CCp437Converter::~CCp437Converter()
{
  if (m_cd != reinterpret_cast<iconv_t>(-1)) iconv_close(m_cd);
}

std::string CCp437Converter::Convert(const char* pszUtf8)
{
  std::string strOut;
  if (pszUtf8 == nullptr) return strOut;
  const bool bConverter = m_cd != reinterpret_cast<iconv_t>(-1);
  const char* p = pszUtf8;
  while (*p != '\0') {
    const unsigned char b = static_cast<unsigned char>(*p);
    if (b < 0x80) {
      if (b >= 0x20 && b != 0x7F) strOut += static_cast<char>(b);  // control characters are no text
      ++p;
      continue;
    }
    // One character beyond ASCII: its lead byte and continuation bytes.
    const char* pEnd = p + 1;
    while ((static_cast<unsigned char>(*pEnd) & 0xC0) == 0x80) ++pEnd;
    if (bConverter) {
      char* pIn = const_cast<char*>(p);
      size_t nIn = static_cast<size_t>(pEnd - p);
      char acOut[8];
      char* pOut = acOut;
      size_t nOut = sizeof acOut;
      iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
      // Without a code page 437 form (or not UTF-8) the character is dropped.
      if (iconv(m_cd, &pIn, &nIn, &pOut, &nOut) != static_cast<size_t>(-1) && nIn == 0)
        for (const char* q = acOut; q < pOut; ++q)
          if (static_cast<unsigned char>(*q) >= 0x20 && *q != 0x7F) strOut += *q;
    }
    p = pEnd;
  }
  return strOut;
}

std::string Cp437FromUtf8(const char* pszUtf8)
{
  static CCp437Converter s_cvConverter;
  return s_cvConverter.Convert(pszUtf8);
}
