// Reads text off a frame that SDL's dummy video driver saved as BMP: finds
// the given prefix drawn in the screen font (in any one colour, at any pixel
// position) and decodes the following character cells to the end of the text.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/font.h"
#include "tests/vm/guest/vmtool.h"

namespace {

class CFrame {
 public:
  bool Load(const std::string& strPath, std::string& strReason);
  int Width() const { return m_nWidth; }
  int Height() const { return m_nHeight; }
  std::uint32_t Pixel(int x, int y) const { return m_adwPixels[static_cast<size_t>(y) * m_nWidth + x]; }

 private:
  int m_nWidth = 0;   // pixels
  int m_nHeight = 0;  // pixels
  std::vector<std::uint32_t> m_adwPixels;  // RGB, rows from the top
};

std::uint32_t Le(const std::string& s, size_t n, int nBytes)
{
  std::uint32_t dw = 0;
  for (int i = nBytes - 1; i >= 0; --i) dw = (dw << 8) | static_cast<unsigned char>(s[n + i]);
  return dw;
}

bool CFrame::Load(const std::string& strPath, std::string& strReason)
{
  std::ifstream is(strPath, std::ios::binary);
  const std::string s((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
  if (s.size() < 54 || s[0] != 'B' || s[1] != 'M') {
    strReason = "not a BMP file";
    return false;
  }
  const std::uint32_t dwOffset = Le(s, 10, 4);
  m_nWidth = static_cast<int>(Le(s, 18, 4));
  const int nHeight = static_cast<std::int32_t>(Le(s, 22, 4));
  const int nBits = static_cast<int>(Le(s, 28, 2));
  m_nHeight = nHeight < 0 ? -nHeight : nHeight;
  const int nBytes = nBits / 8;
  const size_t nRow = (static_cast<size_t>(m_nWidth) * nBytes + 3) & ~size_t{3};
  if ((nBits != 24 && nBits != 32) || m_nWidth <= 0 || dwOffset + nRow * m_nHeight > s.size()) {
    strReason = "unsupported BMP layout";
    return false;
  }
  m_adwPixels.resize(static_cast<size_t>(m_nWidth) * m_nHeight);
  for (int y = 0; y < m_nHeight; ++y) {
    const size_t nLine = dwOffset + nRow * static_cast<size_t>(nHeight < 0 ? y : m_nHeight - 1 - y);
    for (int x = 0; x < m_nWidth; ++x) m_adwPixels[static_cast<size_t>(y) * m_nWidth + x] = Le(s, nLine + x * nBytes, 3);
  }
  return true;
}

// Whether the cell at (x, y) shows character c in colour dwInk.
bool CellIs(const CFrame& fr, int x, int y, unsigned char c, std::uint32_t dwInk)
{
  for (int r = 0; r < FONT_HEIGHT; ++r) {
    for (int b = 0; b < FONT_WIDTH; ++b) {
      const bool bSet = (g_abFont[c][r] & (0x80 >> b)) != 0;
      if (bSet != (fr.Pixel(x + b, y + r) == dwInk)) return false;
    }
  }
  return true;
}

// The colour of the first set pixel of c drawn at (x, y).
std::uint32_t InkAt(const CFrame& fr, int x, int y, unsigned char c)
{
  for (int r = 0; r < FONT_HEIGHT; ++r) {
    for (int b = 0; b < FONT_WIDTH; ++b) {
      if (g_abFont[c][r] & (0x80 >> b)) return fr.Pixel(x + b, y + r);
    }
  }
  return 0;
}

std::string Utf8Of(unsigned char c)
{
  if (c == 0xE6) return "\xC2\xB5";  // µ
  return std::string(1, static_cast<char>(c));
}

}  // namespace

int VmScreen(const ARGS& aArgs)
{
  if (aArgs.size() != 2) return 2;
  CFrame fr;
  std::string strReason;
  if (!fr.Load(aArgs[0], strReason)) {
    std::printf("screen: %s: %s\n", aArgs[0].c_str(), strReason.c_str());
    return 1;
  }
  const std::string& strPrefix = aArgs[1];
  const int nPrefix = static_cast<int>(strPrefix.size());
  const unsigned char c0 = static_cast<unsigned char>(strPrefix[0]);
  for (int y = 0; y + FONT_HEIGHT <= fr.Height(); ++y) {
    for (int x = 0; x + FONT_WIDTH * nPrefix <= fr.Width(); ++x) {
      const std::uint32_t dwInk = InkAt(fr, x, y, c0);
      int i = 0;
      while (i < nPrefix && CellIs(fr, x + FONT_WIDTH * i, y, static_cast<unsigned char>(strPrefix[i]), dwInk)) ++i;
      if (i < nPrefix) continue;
      // Found: decode on until no character fits or two blanks end the text.
      std::string strText = strPrefix;
      int nBlanks = 0;
      for (int xc = x + FONT_WIDTH * nPrefix; xc + FONT_WIDTH <= fr.Width() && nBlanks < 2; xc += FONT_WIDTH) {
        int c = 0x20;
        for (; c < 0x100; ++c) {
          if (c != 0x7F && (c < 0x80 || c == 0xE6) && CellIs(fr, xc, y, static_cast<unsigned char>(c), dwInk)) break;
        }
        if (c == 0x100) break;
        nBlanks = c == ' ' ? nBlanks + 1 : 0;
        strText += Utf8Of(static_cast<unsigned char>(c));
      }
      while (!strText.empty() && strText.back() == ' ') strText.pop_back();
      std::printf("%s\n", strText.c_str());
      return 0;
    }
  }
  return 1;
}
