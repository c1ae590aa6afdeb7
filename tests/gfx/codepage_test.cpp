// Code page 437 to UTF-8, judged byte by byte against the C library's own
// converter where it has one.
#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

#include "gfx/codepage.h"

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
  // Each byte is converted on its own, as a one-character string, so a failure names exactly one
  // code.
  for (int n = 0x80; n <= 0xFF; ++n) {
    char achIn[2] = {static_cast<char>(n), '\0'};
    char achOut[8] = {};
    char* pIn = achIn;
    char* pOut = achOut;
    size_t nIn = 1;
    // One byte of the zeroed buffer is held back from iconv, so the result stays NUL-terminated
    // for std::string(achOut). 9Eh, for instance, gives the three bytes E2 82 A7.
    size_t nOut = sizeof achOut - 1;
    // The null call returns the descriptor to its initial state. The conversion below moves both
    // pointers and counts down both sizes, hence fresh ones for each byte.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(iconv(cd, &pIn, &nIn, &pOut, &nOut), static_cast<size_t>(-1)) << n;
    EXPECT_EQ(Utf8FromCp437(achIn), std::string(achOut)) << "byte 0x" << std::hex << n;
  }
  iconv_close(cd);
}

}  // namespace
