// Host keys to PC key codes: SDL key-down events as SDL reports them, and
// typed text from UTF-8 to code page 437.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "gfx/keymap.h"
#include "gfx/sdl_window.h"

namespace {

// One key-down event and what SdlTranslateKey must make of it. Scancode and keycode are separate
// because some rows need them to disagree: keycode a on the Q position must give 0x1E, the code of
// A, while keycode 0x0430 on the F position falls back to the position and gives 0x21, as Alt+F
// does.
struct SDL_KEY_CASE {
  const char* pszName;
  int nScancode;   // SDL_Scancode: where the key sits
  int nKeycode;    // SDL_Keycode: what the layout calls it
  unsigned nMod;   // SDL_Keymod
  // When false, the call must return false and the two bytes below are not compared; such rows
  // just hold 0 there.
  bool bKey;       // a key code goes to the keyboard buffer
  // Modifiers can change the scan code itself: F1 is 0x3B alone and 0x54 with Shift.
  BYTE bScan;
  // 0 for a key without a character. Tab and Shift+Tab share scan code 0x0F and differ only here,
  // 9 against 0.
  BYTE bChar;
};

// SDL reports lock states in the same mask as held keys, so a translation that tests the mask for
// being zero would fail the F2 row.
constexpr unsigned NUM_CAPS = KMOD_NUM | KMOD_CAPS;

// Rows that "type" expect no code from the key-down: SDL delivers such characters in a separate
// text event, and a code here as well could enter them twice. The keypad is where NumLock matters:
// keypad 8 is 0x48 without it and text with it. Alt with the digit row runs from 0x78 for 1 to
// 0x80 for 9, then 0x81 for 0.
const SDL_KEY_CASE g_aSdlCases[] = {
    {"F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_NONE, true, 0x3B, 0},
    {"F2 with NumLock and CapsLock", SDL_SCANCODE_F2, SDLK_F2, NUM_CAPS, true, 0x3C, 0},
    {"F10", SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE, true, 0x44, 0},
    {"Shift+F1", SDL_SCANCODE_F1, SDLK_F1, KMOD_LSHIFT, true, 0x54, 0},
    {"Alt+F4", SDL_SCANCODE_F4, SDLK_F4, KMOD_LALT, true, 0x6B, 0},
    {"Home", SDL_SCANCODE_HOME, SDLK_HOME, KMOD_NONE, true, 0x47, 0},
    {"End", SDL_SCANCODE_END, SDLK_END, KMOD_NONE, true, 0x4F, 0},
    {"PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, KMOD_NONE, true, 0x49, 0},
    {"PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, KMOD_NONE, true, 0x51, 0},
    {"Up", SDL_SCANCODE_UP, SDLK_UP, KMOD_NONE, true, 0x48, 0},
    {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_NONE, true, 0x4B, 0},
    {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_NONE, true, 0x4D, 0},
    {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_NONE, true, 0x50, 0},
    {"Shift+Down is Down", SDL_SCANCODE_DOWN, SDLK_DOWN, KMOD_RSHIFT, true, 0x50, 0},
    {"Insert", SDL_SCANCODE_INSERT, SDLK_INSERT, KMOD_NONE, true, 0x52, 0},
    {"Delete", SDL_SCANCODE_DELETE, SDLK_DELETE, KMOD_NONE, true, 0x53, 0},
    {"Ctrl+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL, true, 0x73, 0},
    {"Ctrl+Right with CapsLock", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_RCTRL | KMOD_CAPS, true, 0x74, 0},
    {"Alt+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LALT, true, 0x9B, 0},
    {"Alt+Right with NumLock", SDL_SCANCODE_RIGHT, SDLK_RIGHT, KMOD_RALT | KMOD_NUM, true, 0x9D, 0},
    {"Alt+F", SDL_SCANCODE_F, SDLK_f, KMOD_LALT, true, 0x21, 0},
    {"Alt+X with CapsLock", SDL_SCANCODE_X, SDLK_x, KMOD_LALT | KMOD_CAPS, true, 0x2D, 0},
    {"Alt+Q", SDL_SCANCODE_Q, SDLK_q, KMOD_LALT, true, 0x10, 0},
    {"Alt+M", SDL_SCANCODE_M, SDLK_m, KMOD_LALT, true, 0x32, 0},
    {"Alt+Shift+E", SDL_SCANCODE_E, SDLK_e, KMOD_LALT | KMOD_LSHIFT, true, 0x12, 0},
    {"Alt+A where the layout puts A", SDL_SCANCODE_Q, SDLK_a, KMOD_LALT, true, 0x1E, 0},
    {"Alt+letter of another script, by position", SDL_SCANCODE_F, 0x0430, KMOD_LALT, true, 0x21, 0},
    {"Alt+1", SDL_SCANCODE_1, SDLK_1, KMOD_LALT, true, 0x78, 0},
    {"Alt+9", SDL_SCANCODE_9, SDLK_9, KMOD_LALT, true, 0x80, 0},
    {"Alt+0", SDL_SCANCODE_0, SDLK_0, KMOD_LALT, true, 0x81, 0},
    {"Alt+2 where the row needs Shift", SDL_SCANCODE_2, 0xE9, KMOD_LALT, true, 0x79, 0},
    {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, true, 0x1C, 13},
    {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, KMOD_NUM, true, 0x1C, 13},
    {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, KMOD_NONE, true, 0x01, 27},
    {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, KMOD_NONE, true, 0x0E, 8},
    {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_NONE, true, 0x0F, 9},
    {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT, true, 0x0F, 0},
    {"Ctrl+1", SDL_SCANCODE_1, SDLK_1, KMOD_LCTRL, true, 0xB1, 0},
    {"Ctrl+4", SDL_SCANCODE_4, SDLK_4, KMOD_RCTRL, true, 0xB4, 0},
    {"Ctrl+5 brings nothing", SDL_SCANCODE_5, SDLK_5, KMOD_LCTRL, false, 0, 0},
    {"keypad 8 without NumLock", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NONE, true, 0x48, 0},
    {"keypad 0 without NumLock", SDL_SCANCODE_KP_0, SDLK_KP_0, KMOD_NONE, true, 0x52, 0},
    {"keypad 8 with NumLock types", SDL_SCANCODE_KP_8, SDLK_KP_8, KMOD_NUM, false, 0, 0},
    {"letter types", SDL_SCANCODE_A, SDLK_a, KMOD_NONE, false, 0, 0},
    {"Shift+letter types", SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT | KMOD_CAPS, false, 0, 0},
    {"AltGr+letter types", SDL_SCANCODE_Q, SDLK_q, KMOD_MODE, false, 0, 0},
    {"Ctrl+letter brings nothing", SDL_SCANCODE_A, SDLK_a, KMOD_LCTRL, false, 0, 0},
    {"digit types", SDL_SCANCODE_5, SDLK_5, KMOD_NONE, false, 0, 0},
    {"space types", SDL_SCANCODE_SPACE, SDLK_SPACE, KMOD_NONE, false, 0, 0},
    {"Shift alone", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, false, 0, 0},
    {"Alt+Enter has no code", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT, false, 0, 0},
};

TEST(KeyTranslation, SdlKeyDownEventsBecomePcKeyCodes)
{
  for (const SDL_KEY_CASE& c : g_aSdlCases) {
    SCOPED_TRACE(c.pszName);
    // No row expects 0xEE, so an output left unwritten by a successful call shows up as a
    // mismatch.
    BYTE bScan = 0xEE, bChar = 0xEE;
    // A wrong return value ends the whole test, leaving later rows unrun; a wrong byte below is
    // reported and the loop goes on.
    ASSERT_EQ(SdlTranslateKey(c.nScancode, c.nKeycode, c.nMod, &bScan, &bChar), c.bKey);
    if (!c.bKey) continue;
    EXPECT_EQ(bScan, c.bScan);
    EXPECT_EQ(bChar, c.bChar);
  }
}

struct TEXT_CASE {
  const char* pszUtf8;
  const char* pszCp437;
};

// What has no code page 437 form vanishes without a substitute: the euro sign gives an empty
// string here, where Cp437NameFromUtf8 gives '?'. An invalid byte costs only itself, so the text
// on both sides of it stays.
TEST(KeyTranslation, TypedTextBecomesCodePage437)
{
  // A literal is split where a hex digit follows an escape: "\xAC" directly followed by b would be
  // read as one longer escape.
  const TEXT_CASE aCases[] = {
      {"A", "A"},
      {"\xC2\xB5", "\xE6"},                // µ
      {"\xC3\xA9", "\x82"},                // é
      {"\xC3\x9F", "\xE1"},                // ß
      {"\xC2\xBD", "\xAB"},                // ½
      {"\xE2\x82\xAC", ""},                // € has no code page 437 form
      {"a\xE2\x82\xAC" "b", "ab"},         // and only it is dropped
      {"\xE6\x97\xA5\xE6\x9C\xAC!", "!"},  // nor have these
      {"\xF0\x9F\x98\x80z", "z"},          // nor four-byte characters
      {"x\xFFy", "xy"},                    // not UTF-8 at all
      {"\t", ""},                          // control characters are not text
      {"", ""},
  };
  for (const TEXT_CASE& c : aCases) {
    SCOPED_TRACE(c.pszUtf8);
    EXPECT_EQ(Cp437FromUtf8(c.pszUtf8), c.pszCp437);
  }
}

}  // namespace

namespace {

// Without the C library's code page 437 converter (a system without gconv
// modules) printable ASCII still passes; only what needs the converter is
// dropped.
TEST(Cp437Converter, WithoutTheConverterAsciiStillPasses)
{
  // A charset name that cannot be opened brings about the missing converter even on a system that
  // has the real one.
  CCp437Converter cvMissing("NO-SUCH-CHARSET");
  EXPECT_EQ(cvMissing.Convert("Alt x1 ~"), "Alt x1 ~");
  // Both bytes of each two-byte character must go, with no stray half left between the letters.
  EXPECT_EQ(cvMissing.Convert("a\xC3\xA9" "b\xC2\xB5" "c"), "abc");
  // Being below 0x80 is not enough to pass: tab and 0x7F are dropped, and the d after them stays.
  EXPECT_EQ(cvMissing.Convert("\t\x7F" "d"), "d");  // control characters are no text, as always

  // The default converter needs code page 437 support from the system. With it é becomes 0x82 and
  // µ becomes 0xE6, while the euro sign is still dropped because the code page lacks it.
  CCp437Converter cv;
  EXPECT_EQ(cv.Convert("a\xC3\xA9" "b\xC2\xB5" "c\xE2\x82\xAC"), "a\x82" "b\xE6" "c");
}

}  // namespace

#include <cstring>

#include "platform/console.h"

namespace {

// Holds no expected code: the two translations are compared with each other, so the test checks
// that they agree and not which value they agree on.
struct SAME_KEY_CASE {
  const char* pszTerminal;  // what a terminal sends for the key
  HostKey key;              // the window's key
  // Modifiers for the window's side only; the terminal carries them inside its bytes, such as an
  // ESC before the letter for Alt.
  unsigned wMods;
};

// The terminal and the window bring one key code for one key: both are made
// from the one list of scan codes, so that a key works alike with and without
// the window.
TEST(KeyVocabulary, TheTerminalAndTheWindowGiveOneKeyTheSameCode)
{
  // A lone ESC must decode as the Esc key although it also begins the longer sequences, so the
  // length passed to the decoder matters.
  const SAME_KEY_CASE aCases[] = {
      {"\x1b[A", HostKey::Up, 0},       {"\x1b[B", HostKey::Down, 0},   {"\x1b[C", HostKey::Right, 0},
      {"\x1b[D", HostKey::Left, 0},     {"\x1b[H", HostKey::Home, 0},   {"\x1b[F", HostKey::End, 0},
      {"\x1b[5~", HostKey::PgUp, 0},    {"\x1b[6~", HostKey::PgDn, 0},  {"\x1b[2~", HostKey::Insert, 0},
      {"\x1b[3~", HostKey::Delete, 0},  {"\x1bOP", HostKey::F1, 0},     {"\x1b[12~", HostKey::F2, 0},
      {"\x1b[13~", HostKey::F3, 0},     {"\x1b[17~", HostKey::F6, 0},   {"\x1b[18~", HostKey::F7, 0},
      {"\x1b[19~", HostKey::F8, 0},     {"\x1b[20~", HostKey::F9, 0},   {"\x1b[21~", HostKey::F10, 0},
      {"\x1bx", HostKey::X, HOSTMOD_ALT}, {"\x1bl", HostKey::L, HOSTMOD_ALT}, {"\x1bq", HostKey::Q, HOSTMOD_ALT},
      {"\x1b" "1", HostKey::Digit1, HOSTMOD_ALT}, {"\x1b" "9", HostKey::Digit9, HOSTMOD_ALT},
      {"\x1b" "0", HostKey::Digit0, HOSTMOD_ALT}, {"\r", HostKey::Enter, 0}, {"\x1b", HostKey::Esc, 0},
      {"\x7f", HostKey::Backspace, 0}, {"\x1b[Z", HostKey::Tab, HOSTMOD_SHIFT},
  };
  for (const SAME_KEY_CASE& c : aCases) {
    // Skips the first byte, mostly an unprintable ESC, so that Up is traced as "[A". A one-byte
    // row leaves an empty trace, and an empty row would point past its end.
    SCOPED_TRACE(c.pszTerminal + 1);
    std::size_t nUsed = 0;
    const WORD wTerminal =
        ConsoleDecodeKey(reinterpret_cast<const BYTE*>(c.pszTerminal), std::strlen(c.pszTerminal), &nUsed);
    BYTE bScan = 0, bChar = 0;
    // A row has to name a key that has a code; otherwise there is nothing to compare and the test
    // stops.
    ASSERT_TRUE(TranslateHostKey(c.key, c.wMods, &bScan, &bChar));
    // Packs the window's two bytes into the form the terminal side returns: the character alone if
    // there is one, else the scan code in the high byte. Scan code 0x48 with character 0 becomes
    // 0x4800, while character 13 stays 13 whatever its scan code.
    const WORD wWindow = bChar != 0 ? bChar : static_cast<WORD>(bScan << 8);
    EXPECT_EQ(wTerminal, wWindow);
  }
}

}  // namespace
