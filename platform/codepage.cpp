/*
 * Converts text between code page 437 bytes and UTF-8 through one table, indexed by byte in one
 * direction and searched in the other. Both readers of UTF-8 decode with NextCodePoint and differ
 * in what they do when it fails: the name conversion gives up and returns its whole input, while
 * the text conversion keeps the offending byte and goes on. No state is kept between calls.
 */
#include "platform/codepage.h"

#include <cstdint>

namespace {

// Unicode code points of the bytes 0x80..0xFF, sixteen to a row.
const std::uint16_t g_awUpperHalf[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Three bytes are the longest form needed, since the table's largest code point is 0x25A0. Byte
// 0x80, for instance, maps to 0x00C7 and comes out as C3 87.
void AppendUtf8(std::string& str, unsigned nCode)
{
  if (nCode < 0x80) {
    str += static_cast<char>(nCode);
  } else if (nCode < 0x800) {
    str += static_cast<char>(0xC0 | (nCode >> 6));
    str += static_cast<char>(0x80 | (nCode & 0x3F));
  } else {
    str += static_cast<char>(0xE0 | (nCode >> 12));
    str += static_cast<char>(0x80 | ((nCode >> 6) & 0x3F));
    str += static_cast<char>(0x80 | (nCode & 0x3F));
  }
}

// The code point of the UTF-8 sequence at p (advanced past it); false when
// the bytes there are no well-formed sequence (overlong, a surrogate, cut).
bool NextCodePoint(const unsigned char*& p, unsigned& nCode)
{
  const unsigned char ch = *p;
  int nMore = 0;
  // Smallest code point that needs a sequence of this length; C0 80 decodes to 0, below 0x80, and
  // so is refused as overlong.
  unsigned nMin = 0;
  if (ch < 0x80) {
    nCode = ch;
  } else if ((ch & 0xE0) == 0xC0) {
    nCode = ch & 0x1Fu, nMore = 1, nMin = 0x80;
  } else if ((ch & 0xF0) == 0xE0) {
    nCode = ch & 0x0Fu, nMore = 2, nMin = 0x800;
  } else if ((ch & 0xF8) == 0xF0) {
    nCode = ch & 0x07u, nMore = 3, nMin = 0x10000;
  } else {
    return false;
  }
  ++p;
  for (int i = 0; i < nMore; ++i, ++p) {
    // Tested before p advances, so p never passes the terminator, but on failure it may already
    // stand beyond the lead byte.
    if ((*p & 0xC0) != 0x80) return false;  // also the terminator
    nCode = (nCode << 6) | (*p & 0x3Fu);
  }
  return nCode >= nMin && nCode <= 0x10FFFF && (nCode < 0xD800 || nCode > 0xDFFF);
}

// The code page byte of a code point above 0x7F; '?' when it has none.
char Cp437Byte(unsigned nCode)
{
  if (nCode == 0x03BC) nCode = 0x00B5;  // Greek mu, typed for the micro sign
  // ASCII is not in the table and would end as '?', so callers handle codes below 0x80 themselves.
  for (unsigned i = 0; i < 128; ++i)
    if (g_awUpperHalf[i] == nCode) return static_cast<char>(0x80 + i);
  return '?';
}

}  // namespace

std::string Cp437NameFromUtf8(const char* pszUtf8)
{
  std::string strCp437;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(pszUtf8);
  while (*p != '\0') {
    unsigned nCode = 0;
    // Drops what was converted so far, so the result never mixes converted and raw bytes.
    if (!NextCodePoint(p, nCode)) return pszUtf8;
    strCp437 += nCode < 0x80 ? static_cast<char>(nCode) : Cp437Byte(nCode);
  }
  return strCp437;
}

std::string Utf8FromCp437(const char* pszCp437)
{
  std::string strUtf8;
  for (const char* p = pszCp437; *p != '\0'; ++p) {
    const unsigned char ch = static_cast<unsigned char>(*p);
    AppendUtf8(strUtf8, ch < 0x80 ? ch : g_awUpperHalf[ch - 0x80]);
  }
  return strUtf8;
}

std::string Cp437TextFromUtf8(std::string_view sv)
{
  std::string strCp437;
  // Enough for any input: a sequence of two to four bytes shrinks to one, and the three-byte
  // ellipsis becomes three dots.
  strCp437.reserve(sv.size());
  // NextCodePoint stops at a terminator: the text copied with one.
  const std::string strText(sv);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(strText.c_str());
  const unsigned char* pEnd = p + strText.size();
  // Bounded by the length, not by a zero byte, so zeros inside the text are copied too.
  while (p < pEnd) {
    const unsigned char* pAt = p;
    unsigned nCode = 0;
    if (*p < 0x80) {
      strCp437 += static_cast<char>(*p++);
    } else if (!NextCodePoint(p, nCode)) {
      // Resume right after the first byte, wherever the decoder stopped: in E2 82 41 it stops at
      // 41, and 82 would otherwise be lost.
      p = pAt + 1;
      strCp437 += static_cast<char>(*pAt);
    } else if (nCode == 0x2026) {
      strCp437 += "...";
    } else {
      strCp437 += Cp437Byte(nCode);
    }
  }
  return strCp437;
}
