/*
 * Copies text into a new string and replaces the bytes a display could act on with \xNN. The
 * terminal path steps through the text by whole UTF-8 sequences, which TextSequenceAt measures and
 * checks, and escapes a byte that starts none. The window path judges single bytes and keeps those
 * from 0x80 up. Both share IsControl and PutEscaped, and no state lasts between calls.
 */
#include "platform/textescape.h"

#include <cstddef>

namespace {

void PutEscaped(std::string& str, unsigned char b)
{
  static const char s_szHex[] = "0123456789abcdef";
  str += "\\x";
  str += s_szHex[b >> 4];
  str += s_szHex[b & 0xF];
}

bool IsControl(unsigned char b) { return b < 0x20 || b == 0x7F; }

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at sv[i] of a character that
// is no control; 0 when there is none.
std::size_t TextSequenceAt(std::string_view sv, std::size_t i)
{
  const auto b = static_cast<unsigned char>(sv[i]);
  std::size_t n = 0;
  char32_t c = 0;
  // Leads 0xC0 and 0xC1 could start nothing but overlong forms, so the range begins at 0xC2 and
  // bOverlong needs no two-byte case.
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    c = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    c = b & 0x0F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    c = b & 0x07;
  } else {
    return 0;
  }
  // Must precede the loop, which would otherwise read past a sequence cut off by the end of the
  // text.
  if (i + n > sv.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const auto bNext = static_cast<unsigned char>(sv[i + k]);
    if (!IsContinuation(bNext)) return 0;
    c = (c << 6) | (bNext & 0x3F);
  }
  // Overlong forms, surrogates, beyond U+10FFFF, and the C1 controls.
  const bool bOverlong = (n == 3 && c < 0x800) || (n == 4 && c < 0x10000);
  if (bOverlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF || c < 0xA0) return 0;
  return n;
}

}  // namespace

std::string TerminalText(std::string_view sv)
{
  std::string str;
  str.reserve(sv.size());
  for (std::size_t i = 0; i < sv.size();) {
    const auto b = static_cast<unsigned char>(sv[i]);
    if (b < 0x80) {
      if (IsControl(b))
        PutEscaped(str, b);
      else
        str += static_cast<char>(b);
      ++i;
      continue;
    }
    const std::size_t n = TextSequenceAt(sv, i);
    if (n == 0) {
      PutEscaped(str, b);
      // Steps over one byte, so the followers are judged afresh: E2 82 at the end becomes
      // \xe2\x82.
      ++i;
      continue;
    }
    str.append(sv.substr(i, n));
    i += n;
  }
  return str;
}

std::string WindowText(std::string_view sv)
{
  std::string str;
  str.reserve(sv.size());
  for (const char ch : sv) {
    if (IsControl(static_cast<unsigned char>(ch)))
      PutEscaped(str, static_cast<unsigned char>(ch));
    else
      str += ch;
  }
  return str;
}
