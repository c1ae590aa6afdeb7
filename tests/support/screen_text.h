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

// The text a cell shows: its character, or "\u2026" for the ellipsis that
// ends a message cut on its line (three of the font's full stops in one cell).
inline std::string CellText(const unsigned char abRows[FONT_HEIGHT])
{
  bool bEllipsis = false;
  for (int r = 0; r < FONT_HEIGHT; ++r) {
    const unsigned char bExpected = g_abFont[static_cast<unsigned char>('.')][r] != 0 ? 0x49 : 0x00;
    if (abRows[r] != bExpected) return std::string(1, FontCharacterOf(abRows));
    bEllipsis = bEllipsis || bExpected != 0;
  }
  return bEllipsis ? "\u2026" : std::string(1, FontCharacterOf(abRows));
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
    str += CellText(abRows);
  }
  while (!str.empty() && str.back() == ' ') str.pop_back();
  return str;
}
