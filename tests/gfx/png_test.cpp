// The screen written as a PNG: read back with libpng (chunk CRCs, the
// compressed stream and its checksum) and compared pixel by pixel.
#include <png.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/framebuffer.h"
#include "tests/gfx/gfx_fixture.h"

namespace {

struct DECODED {
  std::string strError;  // empty when libpng read the file without complaint
  unsigned long nWidth = 0, nHeight = 0;
  int nBitDepth = 0, nColorType = 0;
  std::vector<unsigned char> abPalette;  // RGB triples
  std::vector<unsigned char> abPixels;   // palette indices, row after row
};

// The file as libpng reads it back, every chunk's CRC and the zlib stream's
// checksum checked.
DECODED Decode(const std::string& strPath)
{
  DECODED d;
  std::FILE* pFile = std::fopen(strPath.c_str(), "rb");
  if (pFile == nullptr) return d.strError = "cannot open", d;
  png_structp pPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop pInfo = png_create_info_struct(pPng);
  if (setjmp(png_jmpbuf(pPng)) != 0) {
    png_destroy_read_struct(&pPng, &pInfo, nullptr);
    std::fclose(pFile);
    d.strError = "libpng refused the file";
    return d;
  }
  png_init_io(pPng, pFile);
  png_read_png(pPng, pInfo, PNG_TRANSFORM_IDENTITY, nullptr);
  d.nWidth = png_get_image_width(pPng, pInfo);
  d.nHeight = png_get_image_height(pPng, pInfo);
  d.nBitDepth = png_get_bit_depth(pPng, pInfo);
  d.nColorType = png_get_color_type(pPng, pInfo);
  png_colorp pPalette = nullptr;
  int nColors = 0;
  if (png_get_PLTE(pPng, pInfo, &pPalette, &nColors) != 0)
    for (int i = 0; i < nColors; ++i) d.abPalette.insert(d.abPalette.end(), {pPalette[i].red, pPalette[i].green, pPalette[i].blue});
  png_bytepp ppRows = png_get_rows(pPng, pInfo);
  for (unsigned long y = 0; y < d.nHeight && d.nBitDepth == 8; ++y) d.abPixels.insert(d.abPixels.end(), ppRows[y], ppRows[y] + d.nWidth);
  png_destroy_read_struct(&pPng, &pInfo, nullptr);
  std::fclose(pFile);
  return d;
}

std::vector<unsigned char> ReadFile(const std::string& strPath)
{
  std::ifstream in(strPath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(GfxTest, SavedPngDecodesToTheScreen)
{
  FillPattern();
  setcolor(WHITE);
  outtextxy(10, 10, "SIGTRACE \xE6s");
  const std::string strPath = ::testing::TempDir() + "gfx_screen_" + std::to_string(getpid()) + ".png";
  std::string strReason;
  ASSERT_TRUE(GfxSavePng(strPath.c_str(), &strReason)) << strReason;
  const DECODED d = Decode(strPath);
  const size_t nFileBytes = ReadFile(strPath).size();
  std::remove(strPath.c_str());

  ASSERT_EQ(d.strError, "");
  EXPECT_EQ(d.nWidth, 640u);
  EXPECT_EQ(d.nHeight, 480u);
  EXPECT_EQ(d.nBitDepth, 8);
  EXPECT_EQ(d.nColorType, 3);
  ASSERT_EQ(d.abPalette.size(), 48u);
  for (int c = 0; c < 16; ++c) {
    const DWORD dwRgb = (d.abPalette[3 * c] << 16) | (d.abPalette[3 * c + 1] << 8) | d.abPalette[3 * c + 2];
    EXPECT_EQ(dwRgb, g_adwVgaPalette[c]) << "colour " << c;
  }
  EXPECT_EQ(g_adwVgaPalette[YELLOW], 0xFFFF55u);
  ASSERT_EQ(d.abPixels.size(), 480u * 640u);
  int nWrong = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) nWrong += d.abPixels[static_cast<size_t>(y) * 640 + x] != getpixel(x, y);
  EXPECT_EQ(nWrong, 0);
  // Compressed: the pattern's rows repeat every 16 columns.
  EXPECT_LT(nFileBytes, 640u * 480u / 4) << "the picture is not compressed";
}

TEST_F(GfxTest, PngToAnUnwritablePlaceFailsWithTheReason)
{
  std::string strReason;
  EXPECT_FALSE(GfxSavePng("/nonexistent-dir/screen.png", &strReason));
  EXPECT_NE(strReason.find("/nonexistent-dir/screen.png"), std::string::npos) << strReason;
  EXPECT_FALSE(GfxSavePng("/nonexistent-dir/screen.png"));  // the reason is optional
}

// A failed write (here beyond the file-size limit, as on a full disk) keeps
// the older picture of that name as it was and leaves no temporary file.
TEST_F(GfxTest, FailedPngWriteKeepsTheOlderPicture)
{
  std::string strDir = ::testing::TempDir() + "gfx_png_XXXXXX";
  ASSERT_NE(mkdtemp(strDir.data()), nullptr);
  const std::string strPath = strDir + "/sigtrace-1.png";
  FillPattern();
  ASSERT_TRUE(GfxSavePng(strPath.c_str()));
  const std::vector<unsigned char> abOld = ReadFile(strPath);
  setfillstyle(SOLID_FILL, WHITE);
  bar(0, 0, 639, 479);
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = 100;
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string strReason;
        const bool bRefused = !GfxSavePng(strPath.c_str(), &strReason) &&
                              strReason == strPath + ": " + std::strerror(EFBIG);
        std::_Exit(bRefused ? 7 : 1);
      },
      ::testing::ExitedWithCode(7), "");
  std::vector<std::string> astrEntries;
  for (const auto& entry : std::filesystem::directory_iterator(strDir)) astrEntries.push_back(entry.path().filename());
  EXPECT_EQ(astrEntries, std::vector<std::string>{"sigtrace-1.png"});
  EXPECT_EQ(ReadFile(strPath), abOld);
  std::filesystem::remove_all(strDir);
}

}  // namespace
