// The screen a window's size gives, on the headless screen: its layout, the
// pixels a resize keeps, the sign it gives the command loop, -g's picture.
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "gfx/framebuffer.h"
#include "gfx/mouse.h"
#include "platform/keys.h"
#include "platform/pc.h"
#include "tests/gfx/gfx_fixture.h"

namespace {

TEST(GfxLayoutTest, MultiplesOf640x480EnlargeOtherSizesGrowInWholeCells)
{
  // The layout is scale, width, height. 1920x1080 is no common multiple of both sides, so the
  // scale stays 1 and the screen grows from 640x480 in cells of 8 by 14: 600 spare rows hold 42
  // cells, 480 + 588 = 1068. 1280x480 doubles only one side and grows too. 600x400 still gets the
  // full 640x480, and 10000x9000 stops at 7680x4316.
  const struct {
    int nWindowWidth, nWindowHeight;
    GFX_LAYOUT layout;
  } aCases[] = {
      {640, 480, {1, 640, 480}},      {1280, 960, {2, 640, 480}},     {1920, 1440, {3, 640, 480}},
      {1920, 1080, {1, 1920, 1068}},  {700, 500, {1, 696, 494}},      {1281, 960, {1, 1280, 956}},
      {1280, 961, {1, 1280, 956}},    {1280, 480, {1, 1280, 480}},    {1919, 1439, {1, 1912, 1432}},
      {600, 400, {1, 640, 480}},      {10000, 9000, {1, 7680, 4316}},
  };
  for (const auto& c : aCases) {
    const GFX_LAYOUT layout = GfxLayoutForWindow(c.nWindowWidth, c.nWindowHeight);
    EXPECT_EQ(layout.nScale, c.layout.nScale) << c.nWindowWidth << "x" << c.nWindowHeight;
    EXPECT_EQ(layout.nWidth, c.layout.nWidth) << c.nWindowWidth << "x" << c.nWindowHeight;
    EXPECT_EQ(layout.nHeight, c.layout.nHeight) << c.nWindowWidth << "x" << c.nWindowHeight;
  }
}

using ScreenSizeTest = GfxTest;

TEST_F(ScreenSizeTest, AResizeKeepsThePixelsBothSizesHaveAndDrawsToTheNewEdges)
{
  FillPattern();
  // The old screen's last 40 rows and columns, taken before the resize: they would come out
  // shifted if the pixels were copied with the wrong row width.
  const std::string strCorner = Picture(600, 440, 639, 479);
  // Listening must be on while the sizes arrive, since that is what puts KEY_RESIZE in the
  // keyboard buffer; the last resize below, with it off, brings no key.
  MouseListen(true);
  GfxWindowSized(1000, 700, true);
  GfxWindowSized(1004, 710, true);  // a drag: one sign for both
  MouseListen(false);
  EXPECT_EQ(getmaxx(), 999);
  EXPECT_EQ(getmaxy(), 479 + 16 * 14);  // 230 rows more: 16 whole cells
  EXPECT_EQ(Picture(600, 440, 639, 479), strCorner);
  EXPECT_EQ(getpixel(640, 100), BLACK);
  setcolor(WHITE);
  // The end point lies far beyond the edge, so the line must be clipped at column 999, not at the
  // old 639.
  line(0, getmaxy(), 5000, getmaxy());
  EXPECT_EQ(getpixel(999, getmaxy()), WHITE);
  ASSERT_TRUE(KeyboardHit());
  EXPECT_EQ(GetKey(), KEY_RESIZE);
  EXPECT_FALSE(KeyboardHit()) << "one KEY_RESIZE until the loop takes the change";
  // Taking the change also clears it, so the second call answers false.
  EXPECT_TRUE(GfxTakeResize());
  EXPECT_FALSE(GfxTakeResize());
  // Back to a multiple: the standard screen again.
  GfxWindowSized(1280, 960, true);
  EXPECT_EQ(getmaxx(), 639);
  EXPECT_EQ(getmaxy(), 479);
  EXPECT_TRUE(GfxTakeResize());
  // Without a loop listening the change is only flagged.
  GfxWindowSized(800, 600, true);
  EXPECT_FALSE(KeyboardHit());
  EXPECT_TRUE(GfxTakeResize());
}

struct PNG_READ {
  png_uint_32 nWidth = 0, nHeight = 0;
  std::vector<BYTE> abPixels;
};

// A file that cannot be opened as a PNG leaves both sizes 0, and one that fails later leaves no
// pixels; the callers assert sizes and pixel count before they index.
PNG_READ ReadPng(const std::string& strPath)
{
  PNG_READ r;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, strPath.c_str())) return r;
  image.format = PNG_FORMAT_GRAY;  // the palette's colours are told apart by their grey
  r.nWidth = image.width;
  r.nHeight = image.height;
  r.abPixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, r.abPixels.data(), 0, nullptr)) r.abPixels.clear();
  return r;
}

// Not built on GfxTest, whose SetUp starts graphics at once: here each test names its size first,
// and the size has to be asked before initgraph.
class AskedSizeTest : public ::testing::Test {
 protected:
  void Start(int nWidth, int nHeight)
  {
    GfxUseHeadless();
    GfxAskWindowSize(nWidth, nHeight);
    int nDriver = DETECT, nMode = 0;
    initgraph(&nDriver, &nMode, "C:\\BGI");
    ASSERT_EQ(graphresult(), grOk);
  }
  void TearDown() override
  {
    closegraph();
    // Withdraws the size asked for, so that it does not carry over to later tests in this process.
    GfxAskWindowSize(0, 0);
    std::remove(m_strPath.c_str());
  }
  PNG_READ Saved()
  {
    std::string strReason;
    EXPECT_TRUE(GfxSavePng(m_strPath.c_str(), &strReason)) << strReason;
    return ReadPng(m_strPath);
  }
  const std::string m_strPath = ::testing::TempDir() + "gfx_asked_" + std::to_string(getpid()) + ".png";
};

TEST_F(AskedSizeTest, AMultipleOf640x480IsTheStandardScreenEnlargedPixelForPixel)
{
  Start(1280, 960);
  EXPECT_EQ(getmaxx(), 639);
  EXPECT_EQ(getmaxy(), 479);
  putpixel(0, 0, WHITE);
  putpixel(639, 479, WHITE);
  putpixel(300, 200, LIGHTRED);
  const PNG_READ r = Saved();
  ASSERT_EQ(r.nWidth, 1280u);
  ASSERT_EQ(r.nHeight, 960u);
  ASSERT_EQ(r.abPixels.size(), 1280u * 960u);
  auto At = [&](int x, int y) { return r.abPixels[static_cast<size_t>(y) * 1280 + x]; };
  // k walks the 2x2 block of one enlarged pixel, k % 2 its column and k / 2 its row: screen pixel
  // (639, 479) covers 1278..1279 by 958..959.
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(At(k % 2, k / 2), 255) << k;
    EXPECT_EQ(At(1278 + k % 2, 958 + k / 2), 255) << k;
    EXPECT_EQ(At(600 + k % 2, 400 + k / 2), At(600, 400)) << k;
  }
  EXPECT_NE(At(600, 400), 0);
  // Column 2 belongs to screen pixel (1, 0), never drawn: the white of (0, 0) must end after two
  // columns.
  EXPECT_EQ(At(2, 0), 0);
}

TEST_F(AskedSizeTest, AnotherSizeIsAScreenOfWholeCellsWithBlackBarsToTheSizeAsked)
{
  Start(1920, 1080);
  EXPECT_EQ(getmaxx(), 1919);
  EXPECT_EQ(getmaxy(), 1067);  // 480 + 42 cells of 14
  setfillstyle(SOLID_FILL, WHITE);
  bar(0, 0, getmaxx(), getmaxy());
  const PNG_READ r = Saved();
  ASSERT_EQ(r.nWidth, 1920u);
  ASSERT_EQ(r.nHeight, 1080u);
  ASSERT_EQ(r.abPixels.size(), 1920u * 1080u);
  // 12 rows left over: 6 black above the screen, 6 below.
  for (int y : {0, 5, 1074, 1079}) EXPECT_EQ(r.abPixels[static_cast<size_t>(y) * 1920 + 960], 0) << y;
  // The first and last screen rows, 6 and 6 + 1068 - 1 = 1073, are white up to the last column, so
  // there is no bar at the right.
  for (int y : {6, 1073}) EXPECT_EQ(r.abPixels[static_cast<size_t>(y) * 1920 + 1919], 255) << y;
}

}  // namespace
