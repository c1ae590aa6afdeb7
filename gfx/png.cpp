// The screen as a PNG file: an 8-bit palette image in the 16 VGA colours,
// compressed and checked by libpng.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <string>
#include <vector>

#include "gfx/framebuffer.h"
#include "gfx/graphics.h"
#include "platform/replacefile.h"

namespace {

// What libpng reported last; its error handler jumps back to GfxSavePng.
struct PNG_FAILURE {
  std::string strMessage;
};

[[noreturn]] void OnPngError(png_structp pPng, png_const_charp pszMessage)
{
  auto* pFailure = static_cast<PNG_FAILURE*>(png_get_error_ptr(pPng));
  pFailure->strMessage = pszMessage != nullptr ? pszMessage : "libpng failed";
  png_longjmp(pPng, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}  // nothing the user can act on

// libpng's output goes through the replacing file, which keeps the first
// failed write for Commit.
void OnPngWrite(png_structp pPng, png_bytep pData, png_size_t nBytes)
{
  static_cast<CReplaceFile*>(png_get_io_ptr(pPng))->Write(pData, nBytes);
}

void OnPngFlush(png_structp) {}  // Commit flushes

// Where the screen lies in the picture. -g's size: its multiple of 640x480
// enlarges the screen pixel for pixel, any other leaves black bars beside
// the whole cells, as the window does.
struct PICTURE_PLACE {
  int nWidth = 0, nHeight = 0;  // the picture, pixels
  int nScale = 1;               // picture pixels per screen pixel
  int xScreen = 0, yScreen = 0; // the screen's top left in the picture
  bool bAsDrawn = true;         // the picture is the screen itself
};

PICTURE_PLACE PlacePicture()
{
  PICTURE_PLACE place;
  GfxPictureSize(&place.nWidth, &place.nHeight);
  place.nScale = std::max(1, std::min(place.nWidth / g_screen.Width(), place.nHeight / g_screen.Height()));
  place.xScreen = (place.nWidth - g_screen.Width() * place.nScale) / 2;
  place.yScreen = (place.nHeight - g_screen.Height() * place.nScale) / 2;
  place.bAsDrawn = place.nScale == 1 && place.nWidth == g_screen.Width() && place.nHeight == g_screen.Height();
  return place;
}

// Writes the screen to file; false with libpng's reason. abRow: room for one
// row of the picture unless it is the screen as drawn, made by the caller,
// out of reach of libpng's jump back.
bool WritePng(CReplaceFile& file, std::string& strReason, const PICTURE_PLACE& place, std::vector<png_byte>& abRow)
{
  const int nWidth = place.nWidth, nHeight = place.nHeight, nScale = place.nScale;
  const int xScreen = place.xScreen, yScreen = place.yScreen;
  const bool bAsDrawn = place.bAsDrawn;
  PNG_FAILURE failure;
  png_structp pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
  if (pPng == nullptr) {
    strReason = "out of memory";
    return false;
  }
  png_infop pInfo = png_create_info_struct(pPng);
  // Everything libpng touches after setjmp is its own or static, so the jump
  // back leaves nothing half made on this frame.
  if (pInfo == nullptr || setjmp(png_jmpbuf(pPng)) != 0) {
    strReason = pInfo == nullptr ? "out of memory" : failure.strMessage;
    png_destroy_write_struct(&pPng, &pInfo);
    return false;
  }
  png_set_write_fn(pPng, &file, OnPngWrite, OnPngFlush);
  png_set_IHDR(pPng, pInfo, static_cast<png_uint_32>(nWidth), static_cast<png_uint_32>(nHeight), 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_color acolPalette[GFX_COLORS];
  for (int i = 0; i < GFX_COLORS; ++i) {
    acolPalette[i].red = static_cast<png_byte>(g_adwVgaPalette[i] >> 16);
    acolPalette[i].green = static_cast<png_byte>(g_adwVgaPalette[i] >> 8);
    acolPalette[i].blue = static_cast<png_byte>(g_adwVgaPalette[i]);
  }
  png_set_PLTE(pPng, pInfo, acolPalette, GFX_COLORS);
  // Palette pictures compress best unfiltered.
  png_set_filter(pPng, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(pPng, 9);
  png_write_info(pPng, pInfo);
  if (bAsDrawn) {
    for (int y = 0; y < g_screen.Height(); ++y) png_write_row(pPng, g_screen.Row(y));
  } else {
    for (int y = 0; y < nHeight; ++y) {
      const int yFrom = y - yScreen;
      std::fill(abRow.begin(), abRow.end(), png_byte{0});
      if (yFrom >= 0 && yFrom < g_screen.Height() * nScale) {
        const BYTE* pbRow = g_screen.Row(yFrom / nScale);
        for (int x = 0; x < g_screen.Width() * nScale; ++x) abRow[static_cast<size_t>(xScreen + x)] = pbRow[x / nScale];
      }
      png_write_row(pPng, abRow.data());
    }
  }
  png_write_end(pPng, pInfo);
  png_destroy_write_struct(&pPng, &pInfo);
  return true;
}

}  // namespace

bool GfxSavePng(const char* pszPath, std::string* pstrReason)
{
  if (pszPath == nullptr || *pszPath == '\0') {
    if (pstrReason != nullptr) *pstrReason = "no file name";
    return false;
  }
  // Complete or not at all: an older picture of that name stays until the
  // new one is written.
  CReplaceFile file(pszPath);
  std::string strReason;
  const PICTURE_PLACE place = PlacePicture();
  std::vector<png_byte> abRow(place.bAsDrawn ? 0 : static_cast<size_t>(place.nWidth));
  bool bWritten = file.IsOpen() && WritePng(file, strReason, place, abRow);
  if (bWritten) {
    bWritten = file.Commit(false);
    if (!bWritten) strReason = file.Reason();
  } else if (!file.IsOpen()) {
    strReason = file.Reason();
  }
  if (!bWritten && pstrReason != nullptr) *pstrReason = std::string(pszPath) + ": " + strReason;
  return bWritten;
}
