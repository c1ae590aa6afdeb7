// Helpers for pixel tests: graphics on the headless screen, a telling pattern
// under everything, and whole-screen snapshots to compare.
#pragma once

#include <vector>

#include "gfx/graphics.h"

namespace testscreen {

inline void StartGraphics()
{
  int nDriver = DETECT, nMode = 0;
  initgraph(&nDriver, &nMode, "C:\\BGI");
  setusercharsize(1, 1, 1, 1);
  settextstyle(SMALL_FONT, HORIZ_DIR, USER_CHAR_SIZE);
  setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
}

// A colour for every pixel that differs from its neighbours, so that a pixel
// put back one place off is seen. Avoids 0 (the background) nowhere on purpose.
inline int PatternColor(int x, int y)
{
  return (x * 7 + y * 3 + (x / 16) * 5) % 16;
}

inline void FillPattern()
{
  for (int y = 0; y <= getmaxy(); ++y)
    for (int x = 0; x <= getmaxx(); ++x) putpixel(x, y, PatternColor(x, y));
}

inline std::vector<int> Snapshot()
{
  std::vector<int> anPixels;
  anPixels.reserve(static_cast<size_t>((getmaxx() + 1) * (getmaxy() + 1)));
  for (int y = 0; y <= getmaxy(); ++y)
    for (int x = 0; x <= getmaxx(); ++x) anPixels.push_back(getpixel(x, y));
  return anPixels;
}

// Number of pixels that differ between two snapshots.
inline int CountDifferences(const std::vector<int>& anA, const std::vector<int>& anB)
{
  int nDiff = 0;
  for (size_t i = 0; i < anA.size() && i < anB.size(); ++i) nDiff += anA[i] != anB[i];
  return nDiff;
}

}  // namespace testscreen
