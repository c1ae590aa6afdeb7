// The screen font: 8x14 cells, one glyph per code page 437 character. The table
// is made at build time from a console font (see tools/mkfont.cpp).
#pragma once

inline constexpr int FONT_WIDTH = 8;    // pixels per cell, across
inline constexpr int FONT_HEIGHT = 14;  // pixels per cell, down

// Row r of character c: bit 7 is the left-most pixel.
extern const unsigned char g_abFont[256][FONT_HEIGHT];
