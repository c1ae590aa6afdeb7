// The screen as a PNG file: 8-bit palette image, zlib stream of stored
// (uncompressed) deflate blocks. Small and dependency-free; the files are for
// debugging and for tests, not for keeping.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/framebuffer.h"
#include "gfx/graphics.h"

namespace {

DWORD Crc32(const BYTE* pbData, size_t nBytes, DWORD dwCrc = 0)
{
  static DWORD s_adwTable[256];
  static bool s_bTable = false;
  if (!s_bTable) {
    for (DWORD n = 0; n < 256; ++n) {
      DWORD c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      s_adwTable[n] = c;
    }
    s_bTable = true;
  }
  dwCrc = ~dwCrc;
  for (size_t i = 0; i < nBytes; ++i) dwCrc = s_adwTable[(dwCrc ^ pbData[i]) & 0xFF] ^ (dwCrc >> 8);
  return ~dwCrc;
}

void PutBig32(std::vector<BYTE>& ab, DWORD dw)
{
  for (int nShift = 24; nShift >= 0; nShift -= 8) ab.push_back(static_cast<BYTE>(dw >> nShift));
}

void PutChunk(std::vector<BYTE>& abPng, const char* pszType, const std::vector<BYTE>& abData)
{
  PutBig32(abPng, static_cast<DWORD>(abData.size()));
  const size_t nTypeAt = abPng.size();
  abPng.insert(abPng.end(), pszType, pszType + 4);
  abPng.insert(abPng.end(), abData.begin(), abData.end());
  PutBig32(abPng, Crc32(abPng.data() + nTypeAt, abPng.size() - nTypeAt));
}

// Rows of the screen, each after filter byte 0, wrapped as a zlib stream.
std::vector<BYTE> ZlibStored()
{
  std::vector<BYTE> abRaw;
  abRaw.reserve(static_cast<size_t>(GFX_HEIGHT) * (GFX_WIDTH + 1));
  for (int y = 0; y < GFX_HEIGHT; ++y) {
    abRaw.push_back(0);
    for (int x = 0; x < GFX_WIDTH; ++x) abRaw.push_back(g_abScreen[y][x] & 0x0F);
  }
  std::vector<BYTE> abZ = {0x78, 0x01};
  constexpr size_t BLOCK_MAX = 65535;  // bytes per stored block
  for (size_t nAt = 0; nAt < abRaw.size(); nAt += BLOCK_MAX) {
    const size_t nLen = std::min(BLOCK_MAX, abRaw.size() - nAt);
    abZ.push_back(nAt + nLen == abRaw.size() ? 1 : 0);  // BFINAL on the last, BTYPE 00
    abZ.push_back(static_cast<BYTE>(nLen));
    abZ.push_back(static_cast<BYTE>(nLen >> 8));
    abZ.push_back(static_cast<BYTE>(~nLen));
    abZ.push_back(static_cast<BYTE>(~nLen >> 8));
    abZ.insert(abZ.end(), abRaw.begin() + static_cast<long>(nAt), abRaw.begin() + static_cast<long>(nAt + nLen));
  }
  DWORD dwA = 1, dwB = 0;
  for (BYTE b : abRaw) {
    dwA = (dwA + b) % 65521;
    dwB = (dwB + dwA) % 65521;
  }
  PutBig32(abZ, (dwB << 16) | dwA);
  return abZ;
}

}  // namespace

bool GfxSavePng(const char* pszPath, std::string* pstrReason)
{
  static const BYTE s_abSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<BYTE> abPng(s_abSignature, s_abSignature + 8);

  std::vector<BYTE> abHeader;
  PutBig32(abHeader, GFX_WIDTH);
  PutBig32(abHeader, GFX_HEIGHT);
  abHeader.insert(abHeader.end(), {8, 3, 0, 0, 0});  // 8 bits, palette, deflate, filter 0, no interlace
  PutChunk(abPng, "IHDR", abHeader);

  std::vector<BYTE> abPalette;
  for (DWORD dwRgb : g_adwVgaPalette) {
    abPalette.push_back(static_cast<BYTE>(dwRgb >> 16));
    abPalette.push_back(static_cast<BYTE>(dwRgb >> 8));
    abPalette.push_back(static_cast<BYTE>(dwRgb));
  }
  PutChunk(abPng, "PLTE", abPalette);
  PutChunk(abPng, "IDAT", ZlibStored());
  PutChunk(abPng, "IEND", {});

  if (pszPath == nullptr || *pszPath == '\0') {
    if (pstrReason != nullptr) *pstrReason = "no file name";
    return false;
  }
  std::FILE* pFile = std::fopen(pszPath, "wb");
  if (pFile == nullptr) {
    if (pstrReason != nullptr) *pstrReason = std::string(pszPath) + ": " + std::strerror(errno);
    return false;
  }
  const bool bWritten = std::fwrite(abPng.data(), 1, abPng.size(), pFile) == abPng.size();
  const int nWriteErrno = errno;
  const bool bClosed = std::fclose(pFile) == 0;
  if (!bWritten || !bClosed) {
    if (pstrReason != nullptr)
      *pstrReason = std::string(pszPath) + ": " + std::strerror(bWritten ? errno : nWriteErrno);
    std::remove(pszPath);  // no half-written picture left behind
    return false;
  }
  return true;
}
