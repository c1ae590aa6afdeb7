// The screen behind the graphics operations: 640x480 palette indices, the
// colours they stand for, and the conversion a window uploads.
#pragma once

#include "platform/types.h"

inline constexpr int GFX_WIDTH = 640;   // pixels per row
inline constexpr int GFX_HEIGHT = 480;  // rows
inline constexpr int GFX_COLORS = 16;   // palette entries

// Row y, column x: palette index 0..15. Every drawing operation writes here.
extern BYTE g_abScreen[GFX_HEIGHT][GFX_WIDTH];

// The standard 16-colour VGA palette as 0x00RRGGBB.
extern const DWORD g_adwVgaPalette[GFX_COLORS];

// Turns the screen into 640 * 480 pixels of 0xAARRGGBB (alpha opaque), row
// after row, as the window's texture takes them.
void GfxConvertFrame(DWORD* pdwPixels);

// Set by every operation that changes the screen; the window clears it when
// it has presented the picture.
extern bool g_bScreenChanged;
