// Reading texts off a screen: the character whose glyph of the screen font
// a cell shows, for the graph tests (the headless screen) and the
// end-to-end tests (the window's pixels).
#pragma once

#include <string>

#include "gfx/font.h"
#include "gfx/graphics.h"

// The character of the font whose glyph is abRows (bit 7 the left-most
// pixel), printable ASCII first so that a blank cell reads as a space; '?'
// for a cell that shows no glyph in full.
inline char FontCharacterOf(const unsigned char abRows[FONT_HEIGHT])
{
  for (int pass = 0; pass < 2; ++pass) {
    for (int ch = 0; ch < 256; ++ch) {
      const bool bAscii = ch >= 32 && ch < 127;
      if (bAscii != (pass == 0)) continue;
      bool bSame = true;
      for (int r = 0; r < FONT_HEIGHT && bSame; ++r) bSame = g_abFont[ch][r] == abRows[r];
      if (bSame) return static_cast<char>(ch);
    }
  }
  return '?';
}

// The glyphs in the cells of the current screen from (x, y): each cell is
// matched against the font. '?' for a cell that shows no glyph in full;
// trailing blanks are dropped.
inline std::string ReadScreenText(int x, int y, int nCells)
{
  std::string str;
  for (int k = 0; k < nCells; ++k) {
    unsigned char abRows[FONT_HEIGHT];
    for (int r = 0; r < FONT_HEIGHT; ++r) {
      abRows[r] = 0;
      for (int c = 0; c < FONT_WIDTH; ++c)
        if (getpixel(x + k * FONT_WIDTH + c, y + r) != BLACK) abRows[r] |= static_cast<unsigned char>(0x80 >> c);
    }
    str.push_back(FontCharacterOf(abRows));
  }
  while (!str.empty() && str.back() == ' ') str.pop_back();
  return str;
}
