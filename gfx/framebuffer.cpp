// The screen memory and its colours.
#include "gfx/framebuffer.h"

#include <cstring>

// Holds the one screen of palette indices, resizes it with its picture kept, and turns the indices
// into opaque colours for the window.
CScreen g_screen;
bool g_bScreenChanged = true;

const DWORD g_adwVgaPalette[GFX_COLORS] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

void CScreen::Resize(int nWidth, int nHeight)
{
  nWidth = std::clamp(nWidth, GFX_WIDTH, GFX_MAX_WIDTH);
  nHeight = std::clamp(nHeight, GFX_HEIGHT, GFX_MAX_HEIGHT);
  // Compared after clamping: asking for 100x100 on a 640x480 screen changes nothing.
  if (nWidth == m_nWidth && nHeight == m_nHeight) return;
  std::vector<BYTE> abNew(static_cast<size_t>(nWidth) * nHeight);
  const int nKeepWidth = std::min(nWidth, m_nWidth);
  // Copied row by row, as a new width moves each row's start: from 640 to 648 columns, row 1 moves
  // from index 640 to 648. Row(y) still needs the old m_nWidth here.
  for (int y = 0; y < std::min(nHeight, m_nHeight); ++y)
    std::memcpy(abNew.data() + static_cast<size_t>(y) * nWidth, Row(y), static_cast<size_t>(nKeepWidth));
  // Pointers got earlier from Row or Pixels end here.
  m_abPixels.swap(abNew);
  m_nWidth = nWidth;
  m_nHeight = nHeight;
  g_bScreenChanged = true;
}

void GfxConvertFrame(DWORD* pdwPixels)
{
  DWORD adwOpaque[GFX_COLORS];
  for (int i = 0; i < GFX_COLORS; ++i) adwOpaque[i] = 0xFF000000u | g_adwVgaPalette[i];
  const BYTE* pbPixel = g_screen.Pixels();
  const size_t nPixels = g_screen.Size();
  // The mask keeps the index within the 16 entries; pdwPixels needs room for Size() pixels.
  for (size_t i = 0; i < nPixels; ++i) pdwPixels[i] = adwOpaque[pbPixel[i] & 0x0F];
}
