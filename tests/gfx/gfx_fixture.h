// Headless graphics, freshly started for every test, and pixel helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx/graphics.h"

class GfxTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    GfxUseHeadless();
    int nDriver = DETECT, nMode = 0;
    initgraph(&nDriver, &nMode, "C:\\BGI");
    ASSERT_EQ(graphresult(), grOk);
  }
  void TearDown() override { closegraph(); }

  // The pixels of rows y1..y2, columns x1..x2 as text, one row per line:
  // '.' for colour 0, else the colour as a hex digit.
  static std::string Picture(int x1, int y1, int x2, int y2)
  {
    std::string str;
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) {
        const int c = getpixel(x, y);
        str += c == 0 ? '.' : "0123456789ABCDEF"[c];
      }
      str += '\n';
    }
    return str;
  }

  // Every pixel of the screen, row after row.
  static std::vector<int> Snapshot()
  {
    std::vector<int> an;
    for (int y = 0; y <= getmaxy(); ++y)
      for (int x = 0; x <= getmaxx(); ++x) an.push_back(getpixel(x, y));
    return an;
  }

  static int CountColor(int nColor)
  {
    int n = 0;
    for (int y = 0; y <= getmaxy(); ++y)
      for (int x = 0; x <= getmaxx(); ++x) n += getpixel(x, y) == nColor;
    return n;
  }

  // A colour for every pixel that differs from its neighbours.
  static void FillPattern()
  {
    for (int y = 0; y <= getmaxy(); ++y)
      for (int x = 0; x <= getmaxx(); ++x) putpixel(x, y, (x * 7 + y * 3 + (x / 16) * 5) % 16);
  }
};
