// The screen behind the graphics operations: palette indices, the colours
// they stand for, and the conversion a window uploads. The screen is
// 640x480 unless the window asks for more: a window that is not a whole
// multiple of 640x480 gets a screen as large as itself, in whole character
// cells beyond 640x480, drawn one pixel per window pixel.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/types.h"

inline constexpr int GFX_WIDTH = 640;   // pixels per row of the standard screen
inline constexpr int GFX_HEIGHT = 480;  // rows of the standard screen
inline constexpr int GFX_COLORS = 16;   // palette entries
inline constexpr int GFX_CELL_WIDTH = 8;    // the screen grows by whole character cells, pixels
inline constexpr int GFX_CELL_HEIGHT = 14;
inline constexpr int GFX_MAX_WIDTH = 7680;   // the largest screen, pixels (an 8K display)
inline constexpr int GFX_MAX_HEIGHT = 4320;

// The screen a window of nWindowWidth x nWindowHeight pixels shows, and how
// many window pixels one screen pixel takes.
struct GFX_LAYOUT {
  int nScale;   // window pixels per screen pixel, across and down
  int nWidth;   // screen columns
  int nHeight;  // screen rows
};

// A whole multiple k of 640x480 (the window the program opens by default)
// shows the standard screen k times enlarged, pixel for pixel as ever; any
// other size one pixel per pixel, the screen as large as whole cells allow
// (never smaller than 640x480, never larger than GFX_MAX_*). The rest of
// the window stays black.
constexpr GFX_LAYOUT GfxLayoutForWindow(int nWindowWidth, int nWindowHeight)
{
  if (nWindowWidth >= GFX_WIDTH && nWindowHeight >= GFX_HEIGHT && nWindowWidth % GFX_WIDTH == 0 &&
      nWindowHeight % GFX_HEIGHT == 0 && nWindowWidth / GFX_WIDTH == nWindowHeight / GFX_HEIGHT)
    return {nWindowWidth / GFX_WIDTH, GFX_WIDTH, GFX_HEIGHT};
  const int nWidth = std::clamp(nWindowWidth, GFX_WIDTH, GFX_MAX_WIDTH);
  const int nHeight = std::clamp(nWindowHeight, GFX_HEIGHT, GFX_MAX_HEIGHT);
  return {1, nWidth - (nWidth - GFX_WIDTH) % GFX_CELL_WIDTH, nHeight - (nHeight - GFX_HEIGHT) % GFX_CELL_HEIGHT};
}

// The screen's pixels, row after row. Every drawing operation writes here.
class CScreen {
 public:
  CScreen() : m_abPixels(static_cast<size_t>(GFX_WIDTH) * GFX_HEIGHT) {}
  int Width() const { return m_nWidth; }
  int Height() const { return m_nHeight; }
  BYTE* Row(int y) { return m_abPixels.data() + static_cast<size_t>(y) * m_nWidth; }
  const BYTE* Row(int y) const { return m_abPixels.data() + static_cast<size_t>(y) * m_nWidth; }
  BYTE* Pixels() { return m_abPixels.data(); }
  size_t Size() const { return m_abPixels.size(); }
  // A new size (clamped to 640x480 .. GFX_MAX_*): the pixels that lie in
  // both sizes stay, the new ones are black.
  void Resize(int nWidth, int nHeight);

 private:
  std::vector<BYTE> m_abPixels;  // m_nWidth * m_nHeight palette indices 0..15
  int m_nWidth = GFX_WIDTH;      // columns; Resize
  int m_nHeight = GFX_HEIGHT;    // rows; Resize
};

extern CScreen g_screen;

// The standard 16-colour VGA palette as 0x00RRGGBB.
extern const DWORD g_adwVgaPalette[GFX_COLORS];

// Turns the screen into its width * height pixels of 0xAARRGGBB (alpha
// opaque), row after row, as the window's texture takes them.
void GfxConvertFrame(DWORD* pdwPixels);

// Set by every operation that changes the screen; the window clears it when
// it has presented the picture.
extern bool g_bScreenChanged;
