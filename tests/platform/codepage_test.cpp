// Code page 437 to UTF-8, judged byte by byte against the C library's own
// converter where it has one.
#include <gtest/gtest.h>

#include <iconv.h>

#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace {

TEST(CodePageTest, TypedNamesBecomeTheirUtf8Form)
{
  struct CASE {
    const char* pszCp437;
    const char* pszUtf8;
  };
  static const CASE s_aCases[] = {
      {"demo.DAT", "demo.DAT"},
      {"\x82", "\xC3\xA9"},                    // é
      {"caf\x82.dat", "caf\xC3\xA9.dat"},
      {"\xE6s", "\xC2\xB5s"},                  // µs
      {"\x9E\xFF", "\xE2\x82\xA7\xC2\xA0"},    // peseta sign, no-break space
      {"", ""},
  };
  for (const CASE& c : s_aCases) EXPECT_EQ(Utf8FromCp437(c.pszCp437), c.pszUtf8) << c.pszUtf8;
}

TEST(CodePageTest, EveryUpperByteAgreesWithTheSystemConverter)
{
  iconv_t cd = iconv_open("UTF-8", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP437 converter on this system";
  for (int n = 0x80; n <= 0xFF; ++n) {
    char achIn[2] = {static_cast<char>(n), '\0'};
    char achOut[8] = {};
    char* pIn = achIn;
    char* pOut = achOut;
    size_t nIn = 1;
    size_t nOut = sizeof achOut - 1;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(iconv(cd, &pIn, &nIn, &pOut, &nOut), static_cast<size_t>(-1)) << n;
    EXPECT_EQ(Utf8FromCp437(achIn), std::string(achOut)) << "byte 0x" << std::hex << n;
  }
  iconv_close(cd);
}

// A shell's UTF-8 (a -d name) back to the window's code page: the round trip
// of every byte, characters it lacks as '?', and a text that is no UTF-8 taken
// as code page 437 already.
TEST(CodePageTest, Utf8TextsBecomeTheirCodePageBytes)
{
  struct CASE {
    const char* pszUtf8;
    const char* pszCp437;
  };
  static const CASE s_aCases[] = {
      {"RESET", "RESET"},
      {"Gr\xC3\xB6\xC3\x9F" "e\xC2\xB0\xC2\xB5", "Gr\x94\xE1" "e\xF8\xE6"},  // Größe°µ
      {"\xCE\xBCs", "\xE6s"},                                   // Greek mu for the micro sign
      {"\xE2\x82\xAC 5", "? 5"},                                 // the euro sign is not in it
      {"\xE6\x97\xA5\xE6\x9C\xAC", "??"},                      // two characters, two '?'
      {"\xF0\x9F\x98\x80!", "?!"},                               // four bytes, one character
      {"\x94\xE1", "\x94\xE1"},                                   // no UTF-8: code page bytes already
      {"ok\xC3", "ok\xC3"},                                       // a sequence cut short
      {"\xC0\xAF", "\xC0\xAF"},                                   // overlong
      {"\xED\xA0\x80", "\xED\xA0\x80"},                          // a surrogate
      {"", ""},
  };
  for (const CASE& c : s_aCases) EXPECT_EQ(Cp437NameFromUtf8(c.pszUtf8), c.pszCp437) << c.pszUtf8;
  for (int n = 0x80; n <= 0xFF; ++n) {
    const char achByte[2] = {static_cast<char>(n), '\0'};
    EXPECT_EQ(Cp437NameFromUtf8(Utf8FromCp437(achByte).c_str()), std::string(achByte)) << "byte 0x" << std::hex << n;
  }
}

// A decoder's UTF-8 for the window: the code page's characters as its bytes,
// the ellipsis as three stops, others as '?', and bytes of no UTF-8 (a name
// in code page 437 already) kept as they are.
TEST(CodePageTest, DecoderTextsBecomeTheWindowsCodePage)
{
  struct CASE {
    std::string_view svUtf8;
    std::string_view svCp437;
  };
  static const CASE s_aCases[] = {
      {"stack it as -Pi2c:\u2026,eeprom24xx", "stack it as -Pi2c:...,eeprom24xx"},
      {"caf\u00E9 \u00FC \u00B5s 25\u00B0 \u00B1", "caf\x82 \x81 \xE6s 25\xF8 \xF1"},
      {"\u250C\u2500\u2510\u2551", "\xDA\xC4\xBF\xBA"},        // box lines
      {"\u03BCs", "\xE6s"},                                     // Greek mu for the micro sign
      {"\u20AC \u4E2D \U0001F600 x", "? ? ? x"},                // none in the code page
      {"\u0085", "?"},                                          // a C1 control
      {"caf\x82 \xE6s", "caf\x82 \xE6s"},                       // code page 437 already
      {"\x82\u00E9", "\x82\x82"},                               // both in one text
      {"\xE2\x80", "\xE2\x80"},                                 // a sequence cut short
      {"\xC0\xAF", "\xC0\xAF"},                                 // overlong
      {std::string_view("a\0\u00E9", 4), std::string_view("a\0\x82", 3)},
      {"", ""},
  };
  for (const CASE& c : s_aCases) EXPECT_EQ(Cp437TextFromUtf8(c.svUtf8), c.svCp437) << c.svUtf8;
}

}  // namespace
