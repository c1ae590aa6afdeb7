// The screen as a PNG file: an 8-bit palette image in the 16 VGA colours,
// compressed and checked by libpng.
#include <png.h>

#include <csetjmp>
#include <string>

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

// Writes the screen to file; false with libpng's reason.
bool WritePng(CReplaceFile& file, std::string& strReason)
{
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
  png_set_IHDR(pPng, pInfo, GFX_WIDTH, GFX_HEIGHT, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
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
  for (int y = 0; y < GFX_HEIGHT; ++y) png_write_row(pPng, g_abScreen[y]);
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
  bool bWritten = file.IsOpen() && WritePng(file, strReason);
  if (bWritten) {
    bWritten = file.Commit(false);
    if (!bWritten) strReason = file.Reason();
  } else if (!file.IsOpen()) {
    strReason = file.Reason();
  }
  if (!bWritten && pstrReason != nullptr) *pstrReason = std::string(pszPath) + ": " + strReason;
  return bWritten;
}
