// The drawing operations, pixel by pixel: corners and ends included, the user
// line pattern, clipping at every edge, text, and saved rectangles put back.
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/font.h"
#include "tests/gfx/gfx_fixture.h"

namespace {

TEST_F(GfxTest, ScreenIs640By480AndStartsBlack)
{
  EXPECT_EQ(getmaxx(), 639);
  EXPECT_EQ(getmaxy(), 479);
  // A pixel is set before initgraph runs again, so the full count of 640 * 480 black pixels shows
  // that initgraph clears the screen and not merely that nothing had been drawn yet.
  putpixel(5, 5, WHITE);
  int nDriver = DETECT, nMode = 0;
  initgraph(&nDriver, &nMode, "C:\\BGI");
  EXPECT_EQ(CountColor(BLACK), 640 * 480);
  EXPECT_STREQ(grapherrormsg(grOk), "No error");
}

TEST_F(GfxTest, BarFillsCornersIncludedWithoutOutline)
{
  setcolor(WHITE);  // bar draws no outline, so the drawing colour must not show
  setfillstyle(SOLID_FILL, YELLOW);
  bar(2, 1, 5, 3);
  EXPECT_EQ(Picture(0, 0, 7, 4),
            "........\n"
            "..EEEE..\n"
            "..EEEE..\n"
            "..EEEE..\n"
            "........\n");
  setfillstyle(SOLID_FILL, GREEN);
  // The swapped corners name the same rectangle, so the green covers the yellow exactly: columns 2
  // to 5 by rows 1 to 3 are 4 * 3 = 12 pixels.
  bar(5, 3, 2, 1);  // corners given the other way round
  EXPECT_EQ(CountColor(GREEN), 12);
}

// The bar covers columns 1 to 4 of rows 1 and 2 and must leave colour 0 there, although the fill
// style names WHITE. Later tests rely on this rule to wipe the screen with EMPTY_FILL.
TEST_F(GfxTest, EmptyFillPaintsTheBackgroundWhateverTheColour)
{
  setfillstyle(SOLID_FILL, LIGHTGRAY);
  bar(0, 0, 5, 3);
  setfillstyle(EMPTY_FILL, WHITE);
  bar(1, 1, 4, 2);
  EXPECT_EQ(Picture(0, 0, 5, 3),
            "777777\n"
            "7....7\n"
            "7....7\n"
            "777777\n");
}

// With depth 0 the outline lies on the rectangle's own edge, columns 1 and 7 and rows 1 and 5. The
// empty fill replaces the blue only inside it, and the surrounding ring of colour 1 shows that
// nothing spills out.
TEST_F(GfxTest, Bar3dFillsAndOutlinesInTheDrawingColour)
{
  setfillstyle(SOLID_FILL, 1);
  bar(0, 0, 8, 6);
  setcolor(WHITE);
  setfillstyle(EMPTY_FILL, WHITE);
  bar3d(1, 1, 7, 5, 0, 0);
  EXPECT_EQ(Picture(0, 0, 8, 6),
            "111111111\n"
            "1FFFFFFF1\n"
            "1F.....F1\n"
            "1F.....F1\n"
            "1F.....F1\n"
            "1FFFFFFF1\n"
            "111111111\n");
}

// The picture has the form that Picture returns, seven characters and a newline for each row, with
// F for WHITE, so the two strings can be compared whole.
struct LINE_CASE {
  const char* pszName;
  int x1, y1, x2, y2;
  const char* pszPicture;  // columns 0..6, rows 0..2
};

TEST_F(GfxTest, LinesIncludeBothEnds)
{
  // The shallow line rises 2 over 6 columns, so y is x / 3 rounded: columns 0 and 1 fall on row 0,
  // columns 2 to 4 on row 1, columns 5 and 6 on row 2. Drawn from the other end it must give the
  // same pixels.
  const LINE_CASE aCases[] = {
      {"horizontal", 1, 1, 5, 1, ".......\n.FFFFF.\n.......\n"},
      {"horizontal backwards", 5, 1, 1, 1, ".......\n.FFFFF.\n.......\n"},
      {"vertical", 3, 0, 3, 2, "...F...\n...F...\n...F...\n"},
      {"single point", 4, 2, 4, 2, ".......\n.......\n....F..\n"},
      {"diagonal", 0, 0, 2, 2, "F......\n.F.....\n..F....\n"},
      {"diagonal up", 4, 2, 6, 0, "......F\n.....F.\n....F..\n"},
      {"shallow", 0, 0, 6, 2, "FF.....\n..FFF..\n.....FF\n"},
      {"shallow backwards", 6, 2, 0, 0, "FF.....\n..FFF..\n.....FF\n"},
  };
  for (const LINE_CASE& c : aCases) {
    SCOPED_TRACE(c.pszName);
    setfillstyle(EMPTY_FILL, 0);
    bar(0, 0, 20, 20);
    setcolor(WHITE);
    line(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(Picture(0, 0, 6, 2), c.pszPicture);
    // Picture sees only the 7 by 3 corner. Comparing the number of F in the expected picture with
    // the white pixels of the whole screen also catches strays elsewhere.
    int nDrawn = 0;
    for (const char* p = c.pszPicture; *p != '\0'; ++p) nDrawn += *p == 'F';
    EXPECT_EQ(CountColor(WHITE), nDrawn);  // nothing outside the picture
  }
}

TEST_F(GfxTest, ClippedLinesKeepTheirPixels)
{
  // Each line, once reaching off the screen and once moved wholly onto it:
  // the part on the screen must be the same pixels, moved.
  struct {
    int x1, y1, x2, y2;
  } const aCases[] = {{-50, 10, 150, 63}, {30, -70, 41, 90}, {150, 63, -50, 10}, {-37, 100, 20, -13}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << " - " << c.x2 << "," << c.y2);
    // The shift puts the second line wholly on the screen and keeps it clear of the white one. The
    // part of the first line that is on the screen lies within 0 to 199 both ways, so its
    // counterpart lies within 200 to 399.
    const int dx = 200, dy = 200;
    setfillstyle(EMPTY_FILL, 0);
    bar(0, 0, getmaxx(), getmaxy());
    setcolor(WHITE);
    line(c.x1, c.y1, c.x2, c.y2);
    setcolor(YELLOW);
    line(c.x1 + dx, c.y1 + dy, c.x2 + dx, c.y2 + dy);
    int nWhite = 0;
    for (int y = 0; y < dy; ++y) {
      for (int x = 0; x < dx; ++x) {
        if (getpixel(x, y) != WHITE) continue;
        ++nWhite;
        ASSERT_EQ(getpixel(x + dx, y + dy), YELLOW) << x << "," << y;
      }
    }
    // The loop above proves that each white pixel has a yellow partner. Equal counts prove the
    // reverse, that clipping dropped no pixel of the visible part. Yellow pixels left of column
    // 200 or above row 200 match places off the screen and are not counted.
    int nYellowOnScreenPart = 0;
    for (int y = dy; y < 2 * dy; ++y)
      for (int x = dx; x < 2 * dx; ++x) nYellowOnScreenPart += getpixel(x, y) == YELLOW;
    EXPECT_EQ(nWhite, nYellowOnScreenPart);
    // Two empty halves would also agree, so the line must really have left pixels on the screen.
    EXPECT_GT(nWhite, 10);
  }
}

// Pixels along a line as '#' (drawn) and '.' (left out).
std::string Dashes(int x1, int y1, int x2, int y2)
{
  std::string str;
  // The string has one character per step along the longer axis, both ends included, so n + 1 in
  // all. Each step moves one pixel on every axis whose ends differ, which follows rows, columns
  // and 45 degree diagonals but no other slopes.
  const int n = std::abs(x2 - x1) > std::abs(y2 - y1) ? std::abs(x2 - x1) : std::abs(y2 - y1);
  for (int i = 0; i <= n; ++i) {
    const int x = x1 + (x2 > x1 ? i : x2 < x1 ? -i : 0);
    const int y = y1 + (y2 > y1 ? i : y2 < y1 ? -i : 0);
    // Positions off the screen read as BLACK and so come out as '.', which lets callers pass ends
    // that lie outside it.
    str += getpixel(x, y) == WHITE ? '#' : '.';
  }
  return str;
}

TEST_F(GfxTest, UserPattern00FFDrawsEightThenLeavesEightOutFromTheFirstEnd)
{
  setcolor(WHITE);
  // The lowest bit of the pattern belongs to the first pixel. In 0x00FF bits 0 to 7 are set, so
  // steps 0 to 7 are drawn, 8 to 15 are left out, and step 16 starts again at bit 0.
  setlinestyle(USERBIT_LINE, 0x00FF, NORM_WIDTH);
  line(100, 20, 100, 59);  // down, as the ruler draws it
  line(300, 10, 261, 10);  // leftwards
  line(-4, 5, 20, 5);      // starting off the screen: the phase counts from the first end
  setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
  line(0, 100, 19, 100);

  const std::string strDashes = "########........########........########";
  EXPECT_EQ(Dashes(100, 20, 100, 59), strDashes);
  EXPECT_EQ(Dashes(300, 10, 261, 10), strDashes);
  EXPECT_EQ(getpixel(100, 19), BLACK);
  EXPECT_EQ(getpixel(100, 60), BLACK);
  // Steps 0 to 3 fall on columns -4 to -1, so column 0 is step 4 and only four of the first eight
  // pixels show. Eight are then left out, eight drawn, and column 20 is step 24, bit 8, which is
  // clear.
  EXPECT_EQ(Dashes(0, 5, 20, 5), "####........########.");
  EXPECT_EQ(Dashes(0, 100, 19, 100), std::string(20, '#'));
}

// Rows and columns have a path of their own: the pattern still counts from
// the first end, in either direction, on and off the screen.
TEST_F(GfxTest, PatternOfRowsAndColumnsCountsFromTheFirstEnd)
{
  struct AXIS_CASE {
    const char* pszName;
    int x1, y1, x2, y2;
  };
  const AXIS_CASE aCases[] = {
      {"up", 30, 400, 30, 341},
      {"down from above the screen", 40, -21, 40, 50},
      {"left from beyond the right edge", 700, 200, 590, 200},
      {"right from far off the left edge", -100003, 300, 60, 300},
      {"up from below the screen", 50, 600, 50, 420},
  };
  // Read from bit 0 the pattern is "#.####..####....". The line that starts at column -100003
  // reaches column 0 at step 100003, which is 3 modulo 16, so that pixel takes bit 3 and is drawn.
  const unsigned wPattern = 0x0F3D;  // no symmetry that hides a wrong phase
  for (const AXIS_CASE& c : aCases) {
    // A fresh screen for each case, since the count of white pixels below covers the whole screen.
    // The driver and mode pointers may be null.
    initgraph(nullptr, nullptr, "");
    setcolor(WHITE);
    setlinestyle(USERBIT_LINE, wPattern, NORM_WIDTH);
    line(c.x1, c.y1, c.x2, c.y2);
    setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
    const int n = std::max(std::abs(c.x2 - c.x1), std::abs(c.y2 - c.y1));
    std::string strExpected;
    for (int i = 0; i <= n; ++i) {
      const int x = c.x1 + (c.x2 > c.x1 ? i : c.x2 < c.x1 ? -i : 0);
      const int y = c.y1 + (c.y2 > c.y1 ? i : c.y2 < c.y1 ? -i : 0);
      const bool bOnScreen = x >= 0 && x <= 639 && y >= 0 && y <= 479;
      strExpected += bOnScreen && (wPattern >> (i % 16) & 1) ? '#' : '.';
    }
    EXPECT_EQ(Dashes(c.x1, c.y1, c.x2, c.y2), strExpected) << c.pszName;
    // Dashes looks only along the line itself; the count over the whole screen shows that nothing
    // was drawn beside it.
    EXPECT_EQ(CountColor(WHITE), static_cast<int>(std::count(strExpected.begin(), strExpected.end(), '#')))
        << c.pszName;
  }
}

// Counts the set pixels in part of a glyph, with both bounds included. A glyph row is one byte
// whose highest bit is column 0, hence the shift by 7 - b: columns 6 and 7 are bits 1 and 0.
int GlyphPixels(unsigned char c, int nFirstColumn, int nLastColumn, int nFirstRow, int nLastRow)
{
  int n = 0;
  for (int r = nFirstRow; r <= nLastRow; ++r)
    for (int b = nFirstColumn; b <= nLastColumn; ++b) n += (g_abFont[c][r] >> (7 - b)) & 1;
  return n;
}

struct CLIP_CASE {
  const char* pszName;
  void (*pfnDraw)();
  int nExpected;  // white pixels on the screen afterwards
};

TEST_F(GfxTest, EverythingIsClippedAtEveryEdge)
{
  // The counts follow from the part left on the screen: a bar from -5 to 3 keeps 4 * 4 = 16
  // pixels, and text at column 636 keeps glyph columns 0 to 3. The extreme coordinates also test
  // the arithmetic, because the width from INT_MIN to INT_MAX does not fit in an int.
  const CLIP_CASE aCases[] = {
      {"bar over the top left", [] { bar(-5, -5, 3, 3); }, 16},
      {"bar over the bottom right", [] { bar(636, 476, 700, 500); }, 16},
      {"bar over everything", [] { bar(INT_MIN, INT_MIN, INT_MAX, INT_MAX); }, 640 * 480},
      {"bar wholly off", [] { bar(640, 0, 700, 10); }, 0},
      {"bar3d over the left edge", [] { bar3d(-10, 10, 5, 20, 0, 0); }, 6 * 11},
      {"line across the screen", [] { line(-100, -100, 600, 600); }, 480},
      {"line over the right edge", [] { line(630, 10, 700, 10); }, 10},
      {"line over the top and bottom", [] { line(10, -50, 10, 2000); }, 480},
      {"line from far away", [] { line(INT_MIN / 2, 5, INT_MAX / 2, 5); }, 640},
      {"line wholly off", [] { line(-10, -1, 700, -1); }, 0},
      {"pixels off every edge", [] { putpixel(-1, 0, WHITE);
                                   putpixel(640, 0, WHITE);
                                   putpixel(0, -1, WHITE);
                                   putpixel(0, 480, WHITE);
                                 }, 0},
      {"text over the right edge", [] { outtextxy(636, 0, "WW"); }, GlyphPixels('W', 0, 3, 0, 13)},
      {"text over the left edge", [] { outtextxy(-6, 100, "WW"); }, GlyphPixels('W', 6, 7, 0, 13) +
                                                                          GlyphPixels('W', 0, 7, 0, 13)},
      {"text over the bottom edge", [] { outtextxy(0, 470, "W"); }, GlyphPixels('W', 0, 7, 0, 9)},
      {"text over the top edge", [] { outtextxy(0, -10, "W"); }, GlyphPixels('W', 0, 7, 10, 13)},
      {"text wholly off", [] { outtextxy(0, 480, "W"); outtextxy(640, 0, "W"); outtextxy(0, -14, "W"); }, 0},
  };
  for (const CLIP_CASE& c : aCases) {
    SCOPED_TRACE(c.pszName);
    setfillstyle(EMPTY_FILL, 0);
    bar(0, 0, getmaxx(), getmaxy());
    // Both colours are white because lines and text use the drawing colour and bars the fill
    // colour; bar3d uses both, so its outline and inside are counted together.
    setcolor(WHITE);
    setfillstyle(SOLID_FILL, WHITE);
    c.pfnDraw();
    EXPECT_EQ(CountColor(WHITE), c.nExpected);
  }
}

TEST_F(GfxTest, PixelsOffTheScreenReadAsBackground)
{
  // On a white screen a BLACK result can only come from the rule for positions outside it. The
  // corner at (639, 479) shows that the rule does not begin one pixel too early.
  setfillstyle(SOLID_FILL, WHITE);
  bar(0, 0, getmaxx(), getmaxy());
  EXPECT_EQ(getpixel(-1, 0), BLACK);
  EXPECT_EQ(getpixel(640, 0), BLACK);
  EXPECT_EQ(getpixel(0, 480), BLACK);
  EXPECT_EQ(getpixel(639, 479), WHITE);
}

TEST_F(GfxTest, TextIsTransparentInTheDrawingColour)
{
  setfillstyle(SOLID_FILL, 1);
  bar(0, 0, 40, 30);
  setcolor(YELLOW);
  outtextxy(3, 5, "\xE6s");  // µs
  for (int r = 0; r < FONT_HEIGHT; ++r) {
    for (int b = 0; b < 2 * FONT_WIDTH; ++b) {
      // The two glyphs stand side by side without a gap: b from 0 to 7 lies in the first, 8 to 15
      // in the second. Where a glyph bit is clear, the blue of the bar must still be there.
      const unsigned char c = b < FONT_WIDTH ? 0xE6 : 's';
      const bool bSet = (g_abFont[c][r] & (0x80 >> (b % FONT_WIDTH))) != 0;
      ASSERT_EQ(getpixel(3 + b, 5 + r), bSet ? YELLOW : 1) << "column " << b << " row " << r;
    }
  }
  // The text covers columns 3 to 18 and rows 5 to 18, so these four pixels lie just outside its
  // left, top, right and bottom edges.
  EXPECT_EQ(getpixel(2, 5), 1);
  EXPECT_EQ(getpixel(3, 4), 1);
  EXPECT_EQ(getpixel(19, 5), 1);
  EXPECT_EQ(getpixel(3, 19), 1);
}

TEST_F(GfxTest, TextMeasuresEightByFourteenPerCharacter)
{
  // Scale factors of 1/1 in both directions keep the font at its own size. Height is the same
  // whatever the characters are, even with tails as in "gy".
  setusercharsize(1, 1, 1, 1);
  settextstyle(SMALL_FONT, HORIZ_DIR, USER_CHAR_SIZE);
  EXPECT_EQ(textwidth("W"), 8);
  EXPECT_EQ(textwidth("Hello"), 40);
  EXPECT_EQ(textwidth(""), 0);
  EXPECT_EQ(textwidth("\xE6s"), 16);
  EXPECT_EQ(textheight("W"), 14);
  EXPECT_EQ(textheight("gy"), 14);
}

TEST(Font, MicroSignHasAGlyphOfItsOwn)
{
  // µ: a u with a tail below the line, not a blank or a stand-in box.
  EXPECT_GT(GlyphPixels(0xE6, 0, 7, 0, 13), 8);
  EXPECT_NE(std::memcmp(g_abFont[0xE6], g_abFont['u'], FONT_HEIGHT), 0);
  EXPECT_NE(std::memcmp(g_abFont[0xE6], g_abFont['?'], FONT_HEIGHT), 0);
  // Rows 10 to 13 hold the tail, so the micro sign must have more pixels there than the plain u.
  EXPECT_GT(GlyphPixels(0xE6, 0, 7, 10, 13), GlyphPixels('u', 0, 7, 10, 13));
  EXPECT_EQ(GlyphPixels(' ', 0, 7, 0, 13), 0);
}

// --- Saved rectangles --------------------------------------------------------

struct IMAGE_CASE {
  const char* pszName;
  int nLeft, nTop, nRight, nBottom;
};

TEST_F(GfxTest, PutimagePutsBackExactlyWhatGetimageSaved)
{
  const IMAGE_CASE aCases[] = {
      {"inside", 10, 20, 49, 35},
      {"one column", 100, 19, 100, 460},
      {"one pixel", 639, 479, 639, 479},
      {"whole screen", 0, 0, 639, 479},
      {"over the top left", -5, -7, 10, 10},
      {"over the bottom right", 630, 470, 650, 490},
      {"wholly off", 700, 10, 720, 20},
  };
  for (const IMAGE_CASE& c : aCases) {
    SCOPED_TRACE(c.pszName);
    FillPattern();
    const std::vector<int> anBefore = Snapshot();
    const unsigned nBytes = imagesize(c.nLeft, c.nTop, c.nRight, c.nBottom);
    void* pBuffer = std::malloc(nBytes);  // exactly that much: ASan sees any write past it
    ASSERT_NE(pBuffer, nullptr);
    getimage(c.nLeft, c.nTop, c.nRight, c.nBottom, pBuffer);
    // The rectangle is painted over so that putimage has something to restore; without this a
    // putimage that did nothing would pass.
    setfillstyle(SOLID_FILL, WHITE);
    bar(c.nLeft, c.nTop, c.nRight, c.nBottom);
    // The corner may be negative, and the picture must still line up: for the rectangle starting
    // at (-5, -7), screen pixel (0, 0) lies 5 columns and 7 rows into it.
    putimage(c.nLeft, c.nTop, pBuffer, COPY_PUT);
    std::free(pBuffer);
    EXPECT_TRUE(Snapshot() == anBefore);
  }
}

TEST_F(GfxTest, ImageSizeCoversTheRectangle)
{
  EXPECT_GE(imagesize(0, 0, 39, 9), 400u);
  EXPECT_EQ(imagesize(0, 0, 39, 9), imagesize(39, 9, 0, 0));
  // One column less over 10 rows saves 10 bytes, so a pixel takes one byte and rows are not
  // padded.
  EXPECT_EQ(imagesize(0, 0, 39, 9) - imagesize(0, 0, 38, 9), 10u);
  // A rectangle reaching far off the screen needs no more than the screen.
  EXPECT_EQ(imagesize(INT_MIN, INT_MIN, INT_MAX, INT_MAX), imagesize(0, 0, 639, 479));
}

TEST_F(GfxTest, PutimageElsewhereCopiesAndClips)
{
  FillPattern();
  std::vector<unsigned char> abSaved(imagesize(0, 0, 39, 9));
  getimage(0, 0, 39, 9, abSaved.data());
  // Taken before the copy, this snapshot serves twice: its top left corner is the source expected
  // at the new place, and the rest is what must stay unchanged.
  const std::vector<int> anBefore = Snapshot();

  putimage(620, 475, abSaved.data(), COPY_PUT);  // 20 x 5 of it lands on the screen
  const std::vector<int> anAfter = Snapshot();
  int nChanged = 0;
  for (int y = 0; y <= getmaxy(); ++y) {
    for (int x = 0; x <= getmaxx(); ++x) {
      const size_t i = static_cast<size_t>(y) * 640 + x;
      if (x >= 620 && y >= 475) {
        ASSERT_EQ(anAfter[i], anBefore[static_cast<size_t>(y - 475) * 640 + (x - 620)]) << x << "," << y;
      } else {
        // Catches columns past the right edge that wrap round: in a buffer of 640 per row, column
        // 640 of row 475 is column 0 of row 476.
        nChanged += anAfter[i] != anBefore[i];
      }
    }
  }
  EXPECT_EQ(nChanged, 0);
}

}  // namespace
