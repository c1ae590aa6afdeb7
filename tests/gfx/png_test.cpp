// The screen written as a PNG: decoded again here with a small reader of its
// own (chunk CRCs, stored deflate blocks, Adler-32) and compared pixel by pixel.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/framebuffer.h"
#include "tests/gfx/gfx_fixture.h"

namespace {

unsigned long Big32(const std::vector<unsigned char>& ab, size_t i)
{
  return (static_cast<unsigned long>(ab[i]) << 24) | (ab[i + 1] << 16) | (ab[i + 2] << 8) | ab[i + 3];
}

unsigned long Crc32Bitwise(const unsigned char* p, size_t n)
{
  unsigned long crc = 0xFFFFFFFFul;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320ul & (0ul - (crc & 1)));
  }
  return crc ^ 0xFFFFFFFFul;
}

struct DECODED {
  std::string strError;  // empty when the file is sound
  unsigned long nWidth = 0, nHeight = 0;
  int nBitDepth = 0, nColorType = 0;
  std::vector<unsigned char> abPalette;  // RGB triples
  std::vector<unsigned char> abRows;     // filter byte + pixels, row after row
};

DECODED Decode(const std::vector<unsigned char>& ab)
{
  DECODED d;
  static const unsigned char s_abSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (ab.size() < 8 || !std::equal(s_abSig, s_abSig + 8, ab.begin())) return d.strError = "signature", d;
  std::vector<unsigned char> abZ;
  std::string strOrder;
  for (size_t i = 8; i < ab.size();) {
    if (i + 12 > ab.size()) return d.strError = "truncated chunk", d;
    const size_t nLen = Big32(ab, i);
    if (i + 12 + nLen > ab.size()) return d.strError = "chunk past the end", d;
    const std::string strType(ab.begin() + static_cast<long>(i + 4), ab.begin() + static_cast<long>(i + 8));
    if (Crc32Bitwise(&ab[i + 4], nLen + 4) != Big32(ab, i + 8 + nLen)) return d.strError = "CRC of " + strType, d;
    const unsigned char* p = &ab[i + 8];
    strOrder += strType + " ";
    if (strType == "IHDR") {
      std::vector<unsigned char> abH(p, p + nLen);
      d.nWidth = Big32(abH, 0);
      d.nHeight = Big32(abH, 4);
      d.nBitDepth = abH[8];
      d.nColorType = abH[9];
      if (abH[10] != 0 || abH[11] != 0 || abH[12] != 0) return d.strError = "IHDR methods", d;
    } else if (strType == "PLTE") {
      d.abPalette.assign(p, p + nLen);
    } else if (strType == "IDAT") {
      abZ.insert(abZ.end(), p, p + nLen);
    }
    i += 12 + nLen;
  }
  if (strOrder.rfind("IHDR ", 0) != 0 || strOrder.size() < 5 || strOrder.substr(strOrder.size() - 5) != "IEND ")
    return d.strError = "chunk order " + strOrder, d;
  // zlib: header, stored blocks, Adler-32.
  if (abZ.size() < 6 || (abZ[0] & 0x0F) != 8 || ((abZ[0] << 8) | abZ[1]) % 31 != 0) return d.strError = "zlib", d;
  size_t i = 2;
  for (bool bFinal = false; !bFinal;) {
    if (i + 5 > abZ.size()) return d.strError = "deflate truncated", d;
    bFinal = (abZ[i] & 1) != 0;
    if ((abZ[i] & 6) != 0) return d.strError = "not a stored block", d;
    const unsigned nLen = abZ[i + 1] | (abZ[i + 2] << 8);
    const unsigned nNot = abZ[i + 3] | (abZ[i + 4] << 8);
    if ((nLen ^ 0xFFFF) != nNot || i + 5 + nLen > abZ.size()) return d.strError = "stored block length", d;
    d.abRows.insert(d.abRows.end(), abZ.begin() + static_cast<long>(i + 5), abZ.begin() + static_cast<long>(i + 5 + nLen));
    i += 5 + nLen;
  }
  unsigned long a = 1, b = 0;
  for (unsigned char c : d.abRows) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  if (i + 4 != abZ.size() || Big32(abZ, i) != ((b << 16) | a)) return d.strError = "Adler-32", d;
  return d;
}

std::vector<unsigned char> ReadFile(const std::string& strPath)
{
  std::ifstream in(strPath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(GfxTest, SavedPngDecodesToTheScreen)
{
  FillPattern();
  setcolor(WHITE);
  outtextxy(10, 10, "SIGTRACE \xE6s");
  const std::string strPath = ::testing::TempDir() + "gfx_screen_" + std::to_string(getpid()) + ".png";
  std::string strReason;
  ASSERT_TRUE(GfxSavePng(strPath.c_str(), &strReason)) << strReason;
  const DECODED d = Decode(ReadFile(strPath));
  std::remove(strPath.c_str());

  ASSERT_EQ(d.strError, "");
  EXPECT_EQ(d.nWidth, 640u);
  EXPECT_EQ(d.nHeight, 480u);
  EXPECT_EQ(d.nBitDepth, 8);
  EXPECT_EQ(d.nColorType, 3);
  ASSERT_EQ(d.abPalette.size(), 48u);
  for (int c = 0; c < 16; ++c) {
    const DWORD dwRgb = (d.abPalette[3 * c] << 16) | (d.abPalette[3 * c + 1] << 8) | d.abPalette[3 * c + 2];
    EXPECT_EQ(dwRgb, g_adwVgaPalette[c]) << "colour " << c;
  }
  EXPECT_EQ(g_adwVgaPalette[YELLOW], 0xFFFF55u);
  ASSERT_EQ(d.abRows.size(), 480u * 641u);
  int nWrong = 0;
  for (int y = 0; y < 480; ++y) {
    nWrong += d.abRows[static_cast<size_t>(y) * 641] != 0;  // filter: none
    for (int x = 0; x < 640; ++x) nWrong += d.abRows[static_cast<size_t>(y) * 641 + 1 + x] != getpixel(x, y);
  }
  EXPECT_EQ(nWrong, 0);
}

TEST_F(GfxTest, PngToAnUnwritablePlaceFailsWithTheReason)
{
  std::string strReason;
  EXPECT_FALSE(GfxSavePng("/nonexistent-dir/screen.png", &strReason));
  EXPECT_NE(strReason.find("/nonexistent-dir/screen.png"), std::string::npos) << strReason;
  EXPECT_FALSE(GfxSavePng("/nonexistent-dir/screen.png"));  // the reason is optional
}

}  // namespace
