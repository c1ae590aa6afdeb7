// The screen memory and its colours.
#include "gfx/framebuffer.h"

// Keeps one palette index per byte, expanded to 32-bit pixels only on conversion.
BYTE g_abScreen[GFX_HEIGHT][GFX_WIDTH];
bool g_bScreenChanged = true;

const DWORD g_adwVgaPalette[GFX_COLORS] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

void GfxConvertFrame(DWORD* pdwPixels)
{
  // Alpha is merged once per colour, not per pixel: entry 4 becomes 0xFFAA0000.
  DWORD adwOpaque[GFX_COLORS];
  for (int i = 0; i < GFX_COLORS; ++i) adwOpaque[i] = 0xFF000000u | g_adwVgaPalette[i];
  const BYTE* pbPixel = &g_abScreen[0][0];
  // The mask keeps the lookup within 16 entries: 0x1F reads entry 15.
  for (int i = 0; i < GFX_WIDTH * GFX_HEIGHT; ++i) pdwPixels[i] = adwOpaque[pbPixel[i] & 0x0F];
}
