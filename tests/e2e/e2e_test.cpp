// End to end, as a user would: the real programs in a window under Xvfb, keys
// typed with xdotool, the screen captured with xwd. Only what the user sees and
// the files the program writes are checked.
//
// sigtrace itself is run on the demo capture only: it opens files and a
// window and never reaches a port unless asked to record. Recording is tried
// with sigtrace-sim, which never touches hardware.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "capture/capturefile.h"
#include "png.h"
#include "tests/decode/waves.h"
#include "tests/e2e/x11_idle.h"
#include "tests/support/child_process.h"
#include "tests/support/screen_text.h"

namespace {

namespace fs = std::filesystem;
using testsupport::CChildProcess;
using testsupport::CHILD_OPTIONS;
using testsupport::ReadWholeFile;

bool OnPath(const char* pszTool)
{
  const std::string strCmd = std::string("command -v ") + pszTool + " > /dev/null 2>&1";
  return std::system(strCmd.c_str()) == 0;
}

// An XWD dump of a true-colour screen or window (Xvfb at depth 24 stores 4
// bytes a pixel, whatever bits_per_pixel says), read pixel by pixel.
class CXwdImage {
 public:
  explicit CXwdImage(const std::string& xwd) : m_xwd(xwd)
  {
    if (xwd.size() < 100) return;
    const unsigned nHeaderSize = Be32(0), nBitsPerPixel = Be32(44), nColors = Be32(76);
    m_nWidth = Be32(16);
    m_nHeight = Be32(20);
    m_nByteOrder = Be32(28);
    m_nBytesPerLine = Be32(48);
    m_nRedMask = Be32(56);
    m_nGreenMask = Be32(60);
    m_nBlueMask = Be32(64);
    m_nData = nHeaderSize + static_cast<size_t>(nColors) * 12;
    m_bValid = m_nWidth != 0 && m_nBytesPerLine / m_nWidth == 4 && nBitsPerPixel >= 24 &&
               xwd.size() >= m_nData + static_cast<size_t>(m_nBytesPerLine) * m_nHeight;
  }
  bool IsValid() const { return m_bValid; }
  unsigned Width() const { return m_nWidth; }
  unsigned Height() const { return m_nHeight; }
  // The pixel as 0xRRGGBB; black outside the image.
  unsigned long Rgb(unsigned x, unsigned y) const
  {
    if (!m_bValid || x >= m_nWidth || y >= m_nHeight) return 0;
    const size_t i = m_nData + static_cast<size_t>(y) * m_nBytesPerLine + x * 4;
    unsigned px;
    if (m_nByteOrder == 0)  // LSBFirst
      px = Byte(i) | (Byte(i + 1) << 8) | (Byte(i + 2) << 16) | (static_cast<unsigned>(Byte(i + 3)) << 24);
    else
      px = Be32(i);
    return (static_cast<unsigned long>(Channel(px, m_nRedMask)) << 16) | (Channel(px, m_nGreenMask) << 8) |
           Channel(px, m_nBlueMask);
  }

 private:
  unsigned Byte(size_t i) const { return static_cast<unsigned char>(m_xwd[i]); }
  unsigned Be32(size_t i) const { return (Byte(i) << 24) | (Byte(i + 1) << 16) | (Byte(i + 2) << 8) | Byte(i + 3); }
  static unsigned Channel(unsigned px, unsigned mask)
  {
    while (mask && !(mask & 1)) {
      mask >>= 1;
      px >>= 1;
    }
    return px & mask & 0xFF;
  }

  const std::string& m_xwd;  // the dump, kept by the caller
  bool m_bValid = false;
  unsigned m_nWidth = 0, m_nHeight = 0, m_nByteOrder = 0, m_nBytesPerLine = 0;
  unsigned m_nRedMask = 0, m_nGreenMask = 0, m_nBlueMask = 0;
  size_t m_nData = 0;  // offset of the first pixel
};

// Counts the pixels of one colour in an XWD screen dump; -1 for a dump it cannot read.
long CountPixels(const std::string& xwd, unsigned char r, unsigned char g, unsigned char b)
{
  const CXwdImage image(xwd);
  if (!image.IsValid()) return -1;
  const unsigned long ulRgb = (static_cast<unsigned long>(r) << 16) | (g << 8) | b;
  long nCount = 0;
  for (unsigned y = 0; y < image.Height(); ++y)
    for (unsigned x = 0; x < image.Width(); ++x) nCount += image.Rgb(x, y) == ulRgb;
  return nCount;
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override
  {
    for (const char* pszTool : {"Xvfb", "xdotool", "xwd"})
      if (!OnPath(pszTool)) GTEST_SKIP() << pszTool << " is not installed (tools/setup.sh installs it)";
    m_dir = fs::path(::testing::TempDir()) / ("sigtrace-e2e-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    // Xvfb picks a free display itself and tells its number on fd 3: tests
    // that run at the same time never share a screen.
    int anPipe[2];
    ASSERT_EQ(pipe2(anPipe, O_CLOEXEC), 0);
    CHILD_OPTIONS opt;
    opt.aArgv = {"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "1400x1100x24", "-nolisten", "tcp"};
    opt.pathWork = m_dir;
    opt.bInheritEnvironment = false;
    opt.bErrorsIntoOutput = true;
    opt.fdAs3 = anPipe[1];
    m_pXvfb = std::make_unique<CChildProcess>(opt);
    close(anPipe[1]);
    std::string strNumber;
    pollfd pfd{anPipe[0], POLLIN, 0};
    while (strNumber.find('\n') == std::string::npos && poll(&pfd, 1, 20000) == 1) {
      char ach[16];
      const ssize_t n = read(anPipe[0], ach, sizeof ach);
      if (n <= 0) break;
      strNumber.append(ach, static_cast<size_t>(n));
    }
    close(anPipe[0]);
    ASSERT_NE(strNumber.find('\n'), std::string::npos) << "Xvfb did not start: " << m_pXvfb->Out();
    m_strDisplay = std::string(":").append(strNumber, 0, strNumber.find('\n'));
  }

  void TearDown() override
  {
    m_pIdle.reset();
    m_pProgram.reset();
    m_pXvfb.reset();
    if (!HasFailure() && !m_dir.empty()) fs::remove_all(m_dir);
  }

  std::vector<std::string> Environment() const
  {
    // Leak reports of the window system's libraries would change the exit
    // code of a sanitizer build; the unit tests cover leaks of our own code.
    return {"DISPLAY=" + m_strDisplay, "PATH=/usr/bin:/bin", "HOME=" + m_dir.string(), "SDL_AUDIODRIVER=dummy",
            "ASAN_OPTIONS=detect_leaks=0"};
  }

  int Shell(const std::string& strCmd) const
  {
    const std::string strFull = "DISPLAY=" + m_strDisplay + " " + strCmd + " 2>> '" + (m_dir / "tools.log").string() + "'";
    return std::system(strFull.c_str());
  }
  std::string ToolsLog() const { return ReadWholeFile(m_dir / "tools.log"); }
  std::string ProgramLog() const { return m_pProgram != nullptr ? m_pProgram->Out() : std::string(); }

  // Starts the program with aEnv besides the window's environment and waits
  // until its window waits for keys, its first picture shown.
  void Start(const std::string& strProgram, const std::vector<std::string>& args,
             const std::vector<std::string>& aEnv = {})
  {
    m_pIdle.reset();
    CHILD_OPTIONS opt;
    opt.aArgv = {testsupport::BuiltProgram(strProgram.c_str())};
    opt.aArgv.insert(opt.aArgv.end(), args.begin(), args.end());
    opt.pathWork = m_dir;
    opt.bInheritEnvironment = false;
    opt.aEnv = Environment();
    opt.aEnv.insert(opt.aEnv.end(), aEnv.begin(), aEnv.end());
    opt.bErrorsIntoOutput = true;
    m_pProgram = std::make_unique<CChildProcess>(opt);
    ASSERT_TRUE(m_pProgram->Started());
    // The window appears and gets the keyboard focus.
    const fs::path pathId = m_dir / "window.id";
    ASSERT_EQ(Shell("timeout 20 xdotool search --sync --name '^SIGTRACE( - .*)?$' > '" + pathId.string() + "'"), 0)
        << ProgramLog() << ToolsLog();
    const unsigned long ulWindow = std::strtoul(ReadWholeFile(pathId).c_str(), nullptr, 10);
    ASSERT_NE(ulWindow, 0u);
    ASSERT_EQ(Shell("timeout 20 xdotool windowfocus --sync " + std::to_string(ulWindow)), 0) << ToolsLog();
    m_ulWindow = ulWindow;
    m_pIdle = std::make_unique<CX11Idle>(m_strDisplay, ulWindow);
    ASSERT_TRUE(m_pIdle->Connected());
    ASSERT_TRUE(m_pIdle->WaitUntilIdle(testsupport::SIGN_TIMEOUT)) << ProgramLog();
  }

  // Keys by their X names (F8, Right, alt+x, Return ...), as a user presses
  // them; with bWait returns once the program has handled them.
  void Keys(const std::string& strKeys, bool bWait = true)
  {
    ASSERT_EQ(Shell("xdotool key --delay 40 " + strKeys), 0) << ToolsLog();
    if (bWait) {
      ASSERT_TRUE(m_pIdle->WaitUntilIdle(testsupport::SIGN_TIMEOUT)) << strKeys << ": " << ProgramLog();
    }
  }
  void Type(const std::string& strText)
  {
    ASSERT_EQ(Shell("xdotool type --delay 40 '" + strText + "'"), 0) << ToolsLog();
    ASSERT_TRUE(m_pIdle->WaitUntilIdle(testsupport::SIGN_TIMEOUT)) << strText << ": " << ProgramLog();
  }
  std::string Screen()
  {
    const fs::path p = m_dir / "screen.xwd";
    EXPECT_EQ(Shell("xwd -root -silent -out '" + p.string() + "'"), 0);
    return ReadWholeFile(p);
  }
  // Alt+X; bDiscard: with the Y that lets unsaved changes go.
  int Finish(bool bDiscard = false)
  {
    Keys(bDiscard ? "alt+x y" : "alt+x", false);
    return m_pProgram->Wait();
  }

  fs::path m_dir;
  std::string m_strDisplay;
  std::unique_ptr<CChildProcess> m_pXvfb;
  std::unique_ptr<CChildProcess> m_pProgram;
  std::unique_ptr<CX11Idle> m_pIdle;  // the program's window's idle sign
  unsigned long m_ulWindow = 0;       // the program's window; set by Start
};

TEST_F(EndToEnd, DemoIsMeasuredZoomedRenamedSavedAndExported)
{
  if (fs::exists("/proc/sys/dev/parport/parport0"))
    GTEST_SKIP() << "this machine has a parallel port; sigtrace runs only where it cannot reach one";
  fs::copy_file(fs::path(SIGTRACE_BINARY_DIR) / "demo.dat", m_dir / "demo.dat");
  Start("sigtrace", {"demo.dat"});

  // The diagram is shown: yellow traces (palette 14) fill part of the window.
  const std::string strFirst = Screen();
  const long nYellow = CountPixels(strFirst, 0xFF, 0xFF, 0x55);
  EXPECT_GT(nYellow, 1000);

  // Measure: the ruler and its readout appear, Insert switches its format,
  // Esc ends it.
  Keys("F8 Right Right Right ctrl+Right alt+Right");
  const std::string strRuler = Screen();
  EXPECT_NE(strRuler, strFirst) << "the ruler is shown";
  Keys("Insert");
  const std::string strOtherFormat = Screen();
  EXPECT_NE(strOtherFormat, strRuler) << "Insert changes the readout";
  Keys("Escape");
  const std::string strBeforeZoom = Screen();
  // Zoom in between two edges: another part of the traces; zoom out: the
  // traces as before.
  Keys("F6 Return alt+Right alt+Right alt+Right Return");
  const std::string strZoomed = Screen();
  EXPECT_NE(CountPixels(strZoomed, 0xFF, 0xFF, 0x55), CountPixels(strBeforeZoom, 0xFF, 0xFF, 0x55)) << "zoomed in";
  Keys("F7");
  EXPECT_EQ(CountPixels(Screen(), 0xFF, 0xFF, 0x55), CountPixels(strBeforeZoom, 0xFF, 0xFF, 0x55)) << "zoomed out";
  // Rename line 1: clear the old name, type the new one.
  Keys("alt+1 End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace");
  Type("CLK");
  Keys("Return");
  // Save and export under a name without extension.
  Keys("F2");
  Type("saved");
  Keys("Return");
  Keys("alt+f p");
  Type("saved");
  Keys("Return");

  ASSERT_TRUE(fs::exists(m_dir / "saved.DAT")) << ProgramLog();
  ASSERT_TRUE(fs::exists(m_dir / "saved.ASC")) << ProgramLog();
  EXPECT_EQ(Finish(), 0) << ProgramLog();

  CCaptureFile cfSaved;
  ASSERT_TRUE(cfSaved.load((m_dir / "saved.DAT").c_str()));
  ASSERT_GT(cfSaved.getNoOfLines(), 0);
  EXPECT_STREQ(cfSaved.getLineName(0), "CLK");
  const std::string strAsc = ReadWholeFile(m_dir / "saved.ASC");
  EXPECT_EQ(strAsc.rfind("CLK\t", 0), 0u) << strAsc.substr(0, 80);
}

TEST_F(EndToEnd, SimulatorCollectsUntilAKeyIsPressed)
{
  // Lines 0-7 count up every 100 267 reads of the port: the 6000 samples
  // would take minutes. The simulator makes the file "recording" once the
  // recording has read the port 350 000 times, three counts in.
  const fs::path pathReady = m_dir / "recording";
  Start("sigtrace-sim", {}, {"SIGTRACE_SIM_SIGNALS=counter:1504000", "SIGTRACE_SIM_READY=350000:" + pathReady.string()});
  Keys("alt+f c", false);
  ASSERT_TRUE(testsupport::WaitForFile(pathReady)) << ProgramLog();
  Keys("space");
  ASSERT_TRUE(fs::exists(m_dir / "_tmp.dat")) << ProgramLog();
  // The recording is shown.
  EXPECT_GT(CountPixels(Screen(), 0xFF, 0xFF, 0x55), 1000);
  EXPECT_EQ(Finish(true), 0) << ProgramLog();  // kept only in _tmp.dat

  CCaptureFile cfRecorded;
  ASSERT_TRUE(cfRecorded.load((m_dir / "_tmp.dat").c_str()));
  EXPECT_GE(cfRecorded.getNoOfInfoLines(), 5);  // the start, three counts, the stop
  EXPECT_LT(cfRecorded.getNoOfInfoLines(), MAX_SAMPLES);
  EXPECT_GE(cfRecorded.getNoOfLines(), 2);
}

// F12 on the window's first screen and -p of the same file draw the same picture.
TEST_F(EndToEnd, F12InTheWindowWritesWhatMinusPDraws)
{
  fs::copy_file(fs::path(SIGTRACE_BINARY_DIR) / "demo.dat", m_dir / "demo.dat");
  std::ofstream(m_dir / "sigtrace-1.png") << "taken";
  Start("sigtrace-sim", {"demo.dat"});
  Keys("F12");
  ASSERT_TRUE(fs::exists(m_dir / "sigtrace-2.png")) << ProgramLog();
  EXPECT_EQ(Finish(), 0) << ProgramLog();
  EXPECT_EQ(ReadWholeFile(m_dir / "sigtrace-1.png"), "taken");

  const testsupport::RUN_RESULT r = testsupport::RunSigtraceSim({"-p", "demo.dat"}, m_dir);
  EXPECT_EQ(r.nExit, 0) << r.strOut << r.strErr;
  EXPECT_TRUE(ReadWholeFile(m_dir / "demo.PNG") == ReadWholeFile(m_dir / "sigtrace-2.png"));
  // A window never resized leaves no size behind for the next.
  EXPECT_FALSE(fs::exists(m_dir / ".local" / "state" / "sigtrace")) << "a run that never resized wrote its size";
}

// A PNG as RGB pixels, with its size.
struct RGB_PICTURE {
  png_uint_32 nWidth = 0, nHeight = 0;
  std::vector<unsigned char> abRgb;
};

RGB_PICTURE ReadRgbPicture(const fs::path& path)
{
  RGB_PICTURE pic;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return pic;
  image.format = PNG_FORMAT_RGB;
  pic.nWidth = image.width;
  pic.nHeight = image.height;
  pic.abRgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pic.abRgb.data(), 0, nullptr)) pic.abRgb.clear();
  return pic;
}

// The window resized at the window manager's request: its screen grows in
// whole cells and is drawn anew as -g of that size draws it, and the next
// window opens in the size the user gave this one.
TEST_F(EndToEnd, AResizedWindowGrowsItsScreenAndTheNextOpensInThatSize)
{
  fs::copy_file(fs::path(SIGTRACE_BINARY_DIR) / "demo.dat", m_dir / "demo.dat");
  Start("sigtrace-sim", {"demo.dat"});
  const std::string strId = std::to_string(m_ulWindow);
  ASSERT_EQ(Shell("xdotool windowsize --sync " + strId + " 1000 700"), 0) << ToolsLog();
  ASSERT_TRUE(m_pIdle->WaitUntilIdle(testsupport::SIGN_TIMEOUT)) << ProgramLog();
  Keys("F12");
  ASSERT_TRUE(fs::exists(m_dir / "sigtrace-1.png")) << ProgramLog();
  EXPECT_EQ(Finish(), 0) << ProgramLog();
  EXPECT_EQ(ReadWholeFile(m_dir / ".local" / "state" / "sigtrace" / "window-size"), "1000x700\n");

  // 1000 columns (45 cells more), 690 rows (15 cells more, 10 rows left black).
  const RGB_PICTURE picWindow = ReadRgbPicture(m_dir / "sigtrace-1.png");
  EXPECT_EQ(picWindow.nWidth, 1000u);
  EXPECT_EQ(picWindow.nHeight, 690u);
  const testsupport::RUN_RESULT r = testsupport::RunSigtraceSim({"-p", "-g1000x690", "demo.dat"}, m_dir);
  ASSERT_EQ(r.nExit, 0) << r.strOut << r.strErr;
  const RGB_PICTURE picDrawn = ReadRgbPicture(m_dir / "demo.PNG");
  ASSERT_EQ(picDrawn.nWidth, 1000u);
  ASSERT_EQ(picDrawn.nHeight, 690u);
  // The same above the message lines, where F12 tells of its picture.
  const size_t nAbove = static_cast<size_t>(689 - 34) * 1000 * 3;
  ASSERT_GE(picWindow.abRgb.size(), nAbove);
  EXPECT_TRUE(std::equal(picWindow.abRgb.begin(), picWindow.abRgb.begin() + static_cast<long>(nAbove), picDrawn.abRgb.begin()))
      << "the resized window does not show what -g1000x690 draws";

  Start("sigtrace-sim", {});
  const fs::path p = m_dir / "geometry";
  ASSERT_EQ(Shell("xdotool getwindowgeometry --shell " + std::to_string(m_ulWindow) + " > '" + p.string() + "'"), 0);
  const std::string strGeometry = ReadWholeFile(p);
  EXPECT_NE(strGeometry.find("WIDTH=1000\n"), std::string::npos) << strGeometry;
  EXPECT_NE(strGeometry.find("HEIGHT=700\n"), std::string::npos) << strGeometry;
  EXPECT_EQ(Finish(), 0) << ProgramLog();
}

// The picture of an F12 as RGB pixels, 640 x 480.
struct PICTURE {
  std::vector<unsigned char> abRgb;
  bool IsWhite(int x, int y) const
  {
    const size_t i = (static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 3;
    return abRgb.size() >= i + 3 && abRgb[i] == 0xFF && abRgb[i + 1] == 0xFF && abRgb[i + 2] == 0xFF;
  }
  // The same above the message lines, where F12 tells of each picture.
  bool operator==(const PICTURE& o) const
  {
    const size_t nAbove = static_cast<size_t>(479 - 34) * 640 * 3;
    return abRgb.size() >= nAbove && o.abRgb.size() >= nAbove &&
           std::equal(abRgb.begin(), abRgb.begin() + static_cast<long>(nAbove), o.abRgb.begin());
  }
};

PICTURE ReadPicture(const fs::path& path)
{
  PICTURE pic;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return pic;
  image.format = PNG_FORMAT_RGB;
  pic.abRgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pic.abRgb.data(), 0, nullptr)) pic.abRgb.clear();
  return pic;
}

// The window driven with the mouse and the keys that move it; the pictures
// the program writes (F12) show what it drew.
class EndToEndMouse : public EndToEnd {
 protected:
  // Where the picture lies in the window: the largest whole scale, centred.
  void FindPicture()
  {
    const fs::path p = m_dir / "geometry";
    ASSERT_EQ(Shell("xdotool getwindowgeometry --shell " + std::to_string(m_ulWindow) + " > '" + p.string() + "'"), 0);
    const std::string str = ReadWholeFile(p);
    auto Value = [&](const char* pszName) {
      const size_t n = str.find(pszName);
      return n == std::string::npos ? 0 : std::atoi(str.c_str() + n + std::strlen(pszName));
    };
    const int nWidth = Value("WIDTH="), nHeight = Value("HEIGHT=");
    m_nScale = std::max(1, std::min(nWidth / 640, nHeight / 480));
    m_xPicture = (nWidth - 640 * m_nScale) / 2;
    m_yPicture = (nHeight - 480 * m_nScale) / 2;
  }
  // xdotool mouse commands at the picture's pixel (x, y), e.g. "click 1".
  void Mouse(int x, int y, const std::string& strWhat)
  {
    const std::string strAt = std::to_string(m_xPicture + x * m_nScale + m_nScale / 2) + " " +
                              std::to_string(m_yPicture + y * m_nScale + m_nScale / 2);
    ASSERT_EQ(Shell("xdotool mousemove --window " + std::to_string(m_ulWindow) + " " + strAt + " " + strWhat), 0)
        << ToolsLog();
    ASSERT_TRUE(m_pIdle->WaitUntilIdle(testsupport::SIGN_TIMEOUT)) << strWhat << ": " << ProgramLog();
  }
  // The text in nCells cells from the picture's pixel (x, y), as the window
  // shows it now, read off its pixels; trailing blanks dropped.
  std::string WindowText(int x, int y, int nCells)
  {
    const fs::path p = m_dir / "window.xwd";
    if (Shell("xwd -id " + std::to_string(m_ulWindow) + " -silent -out '" + p.string() + "'") != 0) return "";
    const std::string xwd = ReadWholeFile(p);
    const CXwdImage image(xwd);
    std::string str;
    for (int k = 0; k < nCells; ++k) {
      unsigned char abRows[FONT_HEIGHT] = {};
      for (int r = 0; r < FONT_HEIGHT; ++r)
        for (int c = 0; c < FONT_WIDTH; ++c) {
          const int xAt = m_xPicture + (x + k * FONT_WIDTH + c) * m_nScale + m_nScale / 2;
          const int yAt = m_yPicture + (y + r) * m_nScale + m_nScale / 2;
          if (image.Rgb(static_cast<unsigned>(xAt), static_cast<unsigned>(yAt)) != 0) abRows[r] |= static_cast<unsigned char>(0x80 >> c);
        }
      str += CellText(abRows);
    }
    while (!str.empty() && str.back() == ' ') str.pop_back();
    return str;
  }
  // Reads the two message lines until fnShown finds what it waits for in
  // them (the sign), at most SIGN_TIMEOUT; false then.
  template <class TShown>
  bool WaitForMessages(std::string& strLine1, std::string& strLine2, TShown fnShown)
  {
    const auto tEnd = std::chrono::steady_clock::now() + testsupport::SIGN_TIMEOUT;
    while (std::chrono::steady_clock::now() < tEnd) {
      strLine1 = WindowText(10, MESSAGE_LINE1_Y, 78);
      strLine2 = WindowText(10, MESSAGE_LINE2_Y, 78);
      if (fnShown(strLine1, strLine2)) return true;
    }
    return false;
  }
  static constexpr int MESSAGE_LINE1_Y = 479 - 34 + 2;  // the message lines' text rows in the picture
  static constexpr int MESSAGE_LINE2_Y = 479 - 17 + 2;

  PICTURE Picture()
  {
    Keys("F12");
    const fs::path p = m_dir / ("sigtrace-" + std::to_string(++m_nPictures) + ".png");
    EXPECT_TRUE(fs::exists(p)) << ProgramLog();
    return ReadPicture(p);
  }
  std::string Title()
  {
    const fs::path p = m_dir / "title";
    EXPECT_EQ(Shell("xdotool getwindowname " + std::to_string(m_ulWindow) + " > '" + p.string() + "'"), 0);
    return ReadWholeFile(p);
  }
  // Pixels of the colour 0xRRGGBB above the message lines.
  static int ColourCount(const PICTURE& pic, unsigned long ulRgb)
  {
    int n = 0;
    for (size_t i = 0; i + 3 <= pic.abRgb.size() && i < static_cast<size_t>(479 - 34) * 640 * 3; i += 3)
      n += pic.abRgb[i] == (ulRgb >> 16 & 0xFF) && pic.abRgb[i + 1] == (ulRgb >> 8 & 0xFF) && pic.abRgb[i + 2] == (ulRgb & 0xFF);
    return n;
  }
  static int WhiteInColumn(const PICTURE& pic, int x, int yFrom, int yTo)
  {
    int n = 0;
    for (int y = yFrom; y <= yTo; ++y) n += pic.IsWhite(x, y);
    return n;
  }
  static int WhiteInRow(const PICTURE& pic, int y, int xFrom, int xTo)
  {
    int n = 0;
    for (int x = xFrom; x <= xTo; ++x) n += pic.IsWhite(x, y);
    return n;
  }

  // The names column as the window shows it, top band first: nLines bands
  // between the menu bar and the message lines, nCells of each name (the
  // levels' bars follow the longest).
  std::vector<std::string> Names(int nLines, int nCells = 8)
  {
    const int nPitch = (479 - 19 - 34) / nLines;
    std::vector<std::string> astr;
    for (int k = 0; k < nLines; ++k) astr.push_back(WindowText(0, 19 + k * nPitch + nPitch / 2, nCells));
    return astr;
  }
  // The row of band k's name of nLines bands.
  static int NameRow(int k, int nLines)
  {
    const int nPitch = (479 - 19 - 34) / nLines;
    return 19 + k * nPitch + nPitch / 2 + 5;
  }

  int m_nScale = 1;                   // window pixels per picture pixel; FindPicture
  int m_xPicture = 0, m_yPicture = 0; // the picture's top left in the window
  int m_nPictures = 0;                // F12 pictures written
};

TEST_F(EndToEndMouse, MenusTheRulerTheWheelADragAndADoubleClickAsAUserUsesThem)
{
  fs::copy_file(fs::path(SIGTRACE_BINARY_DIR) / "demo.dat", m_dir / "demo.dat");
  Start("sigtrace-sim", {"demo.dat"});
  EXPECT_EQ(Title(), "SIGTRACE - demo.dat\n");
  FindPicture();
  const PICTURE picFirst = Picture();

  // View opens by a click on its title: its box hangs below it.
  Mouse(95, 5, "click 1");
  const PICTURE picMenu = Picture();
  EXPECT_GT(WhiteInColumn(picMenu, 89, 20, 130), 100) << "the box's left frame";
  EXPECT_EQ(WhiteInColumn(picFirst, 89, 20, 130), 0);
  // Its entry Time axis, chosen by a click: the axis line above the messages.
  Mouse(120, 105, "click 1");
  const PICTURE picAxis = Picture();
  const int yAxis = 479 - 34 - 20;
  EXPECT_GT(WhiteInRow(picAxis, yAxis, 50, 639), 580);
  EXPECT_EQ(WhiteInRow(picFirst, yAxis, 50, 639), 0);
  EXPECT_EQ(WhiteInColumn(picAxis, 89, 20, 130), 0) << "the menu closed";

  // The wheel zooms in around the pointer; Alt+Z shows the whole capture
  // again, as it was.
  Mouse(300, 200, "click 4");
  const PICTURE picWheel = Picture();
  EXPECT_FALSE(picWheel == picAxis);
  Keys("alt+z");
  EXPECT_TRUE(Picture() == picAxis);
  // The keypad's + zooms as + does.
  Keys("KP_Add");
  const PICTURE picKeypad = Picture();
  EXPECT_FALSE(picKeypad == picAxis);
  Keys("F7 plus");
  EXPECT_TRUE(Picture() == picKeypad);
  Keys("alt+z");
  // So do the zoom and scroll keys, walked back with F7.
  Keys("plus Right Right Home Next");
  EXPECT_FALSE(Picture() == picAxis);
  Keys("F7 F7 F7 F7 F7");
  EXPECT_TRUE(Picture() == picAxis) << "F7 walks back through the keys' steps";

  // A click in the traces places the ruler there: a dotted line in that column.
  Mouse(301, 200, "click 1");
  const PICTURE picRuler = Picture();
  EXPECT_GT(WhiteInColumn(picRuler, 301, 20, yAxis - 1), 150);
  EXPECT_LT(WhiteInColumn(picAxis, 301, 20, yAxis - 1), 60);
  Keys("Escape");

  // A drag pans the window; F7 takes it back at once.
  Keys("plus");
  const PICTURE picBeforeDrag = Picture();
  Mouse(300, 200, "mousedown 1");
  Mouse(350, 200, "");
  Mouse(400, 200, "mouseup 1");
  const PICTURE picDragged = Picture();
  EXPECT_FALSE(picDragged == picBeforeDrag);
  EXPECT_EQ(WhiteInColumn(picDragged, 400, 20, yAxis - 1), WhiteInColumn(picBeforeDrag, 400, 20, yAxis - 1))
      << "a drag places no ruler";
  Keys("F7");
  EXPECT_TRUE(Picture() == picBeforeDrag);

  // A double click on the first line's name renames it.
  Mouse(10, 60, "click --repeat 2 --delay 60 1");
  Keys("End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace");
  Type("TICK");
  Keys("Return F2");
  Type("moved");
  Keys("Return");
  EXPECT_EQ(Title(), "SIGTRACE - moved.DAT\n");
  EXPECT_EQ(Finish(), 0) << ProgramLog();
  CCaptureFile cfSaved;
  ASSERT_TRUE(cfSaved.load((m_dir / "moved.DAT").c_str()));
  EXPECT_STREQ(cfSaved.getLineName(0), "TICK");
}

// Markers, the current line by key and by click, and Tab, in the window as a
// user presses them; the pictures F12 writes show their colours.
TEST_F(EndToEndMouse, MarkersTheCurrentLineAndTabAsAUserUsesThem)
{
  constexpr unsigned long LIGHT_RED = 0xFF5555, LIGHT_CYAN = 0x55FFFF, GREEN = 0x00AA00;
  fs::copy_file(fs::path(SIGTRACE_BINARY_DIR) / "demo.dat", m_dir / "demo.dat");
  Start("sigtrace-sim", {"demo.dat"});
  FindPicture();
  const PICTURE picFirst = Picture();
  EXPECT_EQ(ColourCount(picFirst, LIGHT_RED), 0);
  EXPECT_EQ(ColourCount(picFirst, GREEN), 0);

  // Marker 1 at the ruler, marker 2 further right: lines across the traces.
  Keys("F8 alt+Right alt+Right alt+Right alt+Right ctrl+1 alt+Right alt+Right ctrl+2");
  const PICTURE picMarkers = Picture();
  EXPECT_GT(ColourCount(picMarkers, LIGHT_RED), 300);
  EXPECT_GT(ColourCount(picMarkers, LIGHT_CYAN), 300);
  // Down: the first line is the current one, its name green.
  Keys("Down");
  const PICTURE picCurrent = Picture();
  EXPECT_GT(ColourCount(picCurrent, GREEN), 10);
  // Tab moves the ruler to that line's next change: another picture.
  Keys("Tab");
  EXPECT_FALSE(Picture() == picCurrent);
  // A click on the last band's traces: the ruler there, the current line another.
  Mouse(500, 479 - 34 - 30, "click 1");
  const PICTURE picClicked = Picture();
  EXPECT_GT(ColourCount(picClicked, GREEN), 10);
  EXPECT_FALSE(picClicked == picCurrent);
  // Esc: the ruler goes, the names are grey again; the markers stay.
  Keys("Escape");
  const PICTURE picAfter = Picture();
  EXPECT_EQ(ColourCount(picAfter, GREEN), 0);
  EXPECT_GT(ColourCount(picAfter, LIGHT_RED), 300);
  EXPECT_EQ(Finish(), 0) << ProgramLog();
}

// View, Decode: a decoder band under the lines, as -p draws it with the same
// -P; Tab on the band moves the ruler from frame to frame; File, Export to a
// name ending in .ANN writes what -a writes.
TEST_F(EndToEnd, DecoderBandIsAddedWalkedAndExported)
{
  fs::copy_file(fs::path(SIGTRACE_BINARY_DIR) / "demo.dat", m_dir / "demo.dat");
  Start("sigtrace-sim", {"demo.dat"});
  const std::string strBefore = Screen();
  Keys("alt+d");
  Type("uart:rx=TXD:baudrate=9600");
  Keys("Return");
  EXPECT_NE(Screen(), strBefore);
  Keys("F12");
  ASSERT_TRUE(fs::exists(m_dir / "sigtrace-1.png")) << ProgramLog();
  // The ruler on the band (five lines, then the band): each Tab a new place.
  Keys("F8 Down Down Down Down Down Down");
  const std::string strOnBand = Screen();
  Keys("Tab");
  const std::string strFirstFrame = Screen();
  EXPECT_NE(strFirstFrame, strOnBand);
  Keys("Tab");
  EXPECT_NE(Screen(), strFirstFrame);
  Keys("Escape alt+f p");
  Type("bands.ANN");
  Keys("Return");
  ASSERT_TRUE(fs::exists(m_dir / "bands.ANN")) << ProgramLog();
  EXPECT_EQ(Finish(true), 0) << ProgramLog();  // the band is in no capture file

  const testsupport::RUN_RESULT r = testsupport::RunSigtraceSim({"-a", "-Puart:rx=TXD:baudrate=9600", "demo.dat"}, m_dir);
  ASSERT_EQ(r.nExit, 0) << r.strErr;
  EXPECT_EQ(ReadWholeFile(m_dir / "bands.ANN"), r.strOut);
  EXPECT_NE(r.strOut.find("\tuart\tdata\t53\tS\n"), std::string::npos);
  const testsupport::RUN_RESULT rPicture =
      testsupport::RunSigtraceSim({"-p", "-Puart:rx=TXD:baudrate=9600", "demo.dat"}, m_dir);
  ASSERT_EQ(rPicture.nExit, 0) << rPicture.strErr;
  EXPECT_TRUE(ReadWholeFile(m_dir / "demo.PNG") == ReadWholeFile(m_dir / "sigtrace-1.png"));
}

// View, Decode with a stack of sigrok-cli's, as a user types it: the band
// holds the top decoder's annotations, and File, Export writes what -a
// writes of the same stack.
TEST_F(EndToEnd, StackedDecoderBandIsAddedAndExported)
{
  if (!fs::exists(fs::path(SIGTRACE_BINARY_DIR) / "sigtrace-srd.so"))
    GTEST_SKIP() << "sigtrace-srd.so was not built (libsigrokdecode-dev missing)";
  dectest::CWaves waves(150400000, 0x3);
  const std::uint64_t q = 200;
  std::uint64_t t = 1000;
  t = waves.I2cStart(0, 1, t, q);
  for (const DWORD dw : {0x50u << 1, 0x10u, 0xA5u, 0x5Au}) t = waves.I2cByte(0, 1, t, q, dw, false);
  t = waves.I2cStop(0, 1, t, q);
  const auto pcf = dectest::CaptureOf(waves.Changes(t + 2000), {"SCL", "SDA"});
  ASSERT_TRUE(pcf->save((m_dir / "eeprom.dat").c_str()));
  Start("sigtrace-sim", {"eeprom.dat"});
  const std::string strBefore = Screen();
  Keys("alt+d");
  Type("i2c:scl=SCL:sda=SDA,eeprom24xx");
  Keys("Return");
  EXPECT_NE(Screen(), strBefore);
  Keys("alt+f p");
  Type("stack.ANN");
  Keys("Return");
  ASSERT_TRUE(fs::exists(m_dir / "stack.ANN")) << ProgramLog();
  EXPECT_EQ(Finish(true), 0) << ProgramLog();

  const testsupport::RUN_RESULT r = testsupport::RunSigtraceSim({"-a", "-Pi2c:scl=SCL:sda=SDA,eeprom24xx", "eeprom.dat"}, m_dir);
  ASSERT_EQ(r.nExit, 0) << r.strErr;
  EXPECT_NE(r.strOut.find("\teeprom24xx\t"), std::string::npos) << r.strOut;
  EXPECT_EQ(ReadWholeFile(m_dir / "stack.ANN"), r.strOut);
}

// -P on the start file: the window answers at once and the band fills in;
// once it has (the window idle), the screen above the message lines is the
// picture -p draws with the same -P.
TEST_F(EndToEndMouse, DecoderBandOfTheStartFileFillsInAsMinusPDrawsIt)
{
  fs::copy_file(fs::path(SIGTRACE_BINARY_DIR) / "demo.dat", m_dir / "demo.dat");
  Start("sigtrace-sim", {"-Puart:rx=TXD:baudrate=9600", "-Puart:rx=NOSUCH", "demo.dat"});
  FindPicture();
  EXPECT_EQ(WindowText(10, MESSAGE_LINE1_Y, 78).rfind("decoder uart: no line NOSUCH for rx", 0), 0u)
      << "the -P that cannot start is told";
  const PICTURE picWindow = Picture();
  EXPECT_EQ(Finish(), 0) << ProgramLog();
  const testsupport::RUN_RESULT r = testsupport::RunSigtraceSim({"-p", "-Puart:rx=TXD:baudrate=9600", "demo.dat"}, m_dir);
  ASSERT_EQ(r.nExit, 0) << r.strErr;
  EXPECT_TRUE(ReadPicture(m_dir / "demo.PNG") == picWindow);
}

// Collect of a long recording (-n above 6000, or a trigger armed) shows how
// far it got on message line 2 while it records, redrawn as it goes; the
// simulator's sign says the recording runs, the window's pixels show the rest.
TEST_F(EndToEndMouse, CollectShowsItsProgressOnTheSecondMessageLineWhileItRecords)
{
  struct CASE {
    std::vector<std::string> aArgs;
    const char* pszLine1;
    const char* pszLine2;  // a regular expression
  };
  const CASE aCases[] = {
      {{"-n10K"}, "Collecting new information... Press any key to continue...", "[0-9]+ samples, .+ reads/s"},
      // Line 15 never rises: it waits for the trigger until the key.
      {{"-n10K", "-t15=r"}, "waiting for trigger 15=r... Press any key to stop...",
       "[0-9]+ samples, .+ reads/s, waiting for trigger 15=r"},
  };
  for (const CASE& c : aCases) {
    SCOPED_TRACE(c.pszLine1);
    // Lines 0-7 count up every 100 267 reads of the port.
    const fs::path pathReady = m_dir / "recording";
    fs::remove(pathReady);
    Start("sigtrace-sim", c.aArgs, {"SIGTRACE_SIM_SIGNALS=counter:1504000", "SIGTRACE_SIM_READY=350000:" + pathReady.string()});
    FindPicture();
    Keys("alt+f c", false);
    ASSERT_TRUE(testsupport::WaitForFile(pathReady)) << ProgramLog();
    const std::regex reLine2(c.pszLine2);
    std::string strLine1, strLine2;
    EXPECT_TRUE(WaitForMessages(strLine1, strLine2, [&](const std::string& str1, const std::string& str2) {
      return str1 == c.pszLine1 && std::regex_match(str2, reLine2);
    })) << strLine1 << " / " << strLine2;
    // Alive: the figures move on while it records.
    const std::string strFirst = strLine2;
    EXPECT_TRUE(WaitForMessages(strLine1, strLine2, [&](const std::string&, const std::string& str2) {
      return str2 != strFirst && std::regex_match(str2, reLine2);
    })) << strFirst << " / " << strLine2;
    Keys("space");
    ASSERT_TRUE(fs::exists(m_dir / "_tmp.dat")) << ProgramLog();
    EXPECT_EQ(Finish(true), 0) << ProgramLog();
  }
}

// What a new user met: File, Export onto the shown capture file, F2 under a
// dump's name, Alt+X after a rename. Each asks or does what the name says,
// and tells what it did.
TEST_F(EndToEndMouse, NothingIsLostWithoutAskingAndSuccessIsTold)
{
  fs::copy_file(fs::path(SIGTRACE_BINARY_DIR) / "demo.dat", m_dir / "victim.dat");
  const std::string strCapture = ReadWholeFile(m_dir / "victim.dat");
  CCaptureFile cfDemo;
  ASSERT_TRUE(cfDemo.load((m_dir / "victim.dat").c_str()));
  Start("sigtrace-sim", {"victim.dat"});
  FindPicture();
  Keys("alt+f p");
  Type("victim.dat");
  Keys("Return");
  EXPECT_EQ(WindowText(10, MESSAGE_LINE1_Y, 78), "victim.dat is a capture file: replace it with a table? (Y/N)");
  Keys("n");
  EXPECT_EQ(ReadWholeFile(m_dir / "victim.dat"), strCapture) << "N keeps the capture file";
  Keys("alt+f p");
  Type("victim");
  Keys("Return");
  EXPECT_EQ(WindowText(10, MESSAGE_LINE1_Y, 78), "Exported victim.ASC");
  Keys("F2");
  Type("demo.VCD");
  Keys("Return");
  EXPECT_EQ(WindowText(10, MESSAGE_LINE1_Y, 78), "Saved demo.VCD (" + std::to_string(cfDemo.getNoOfInfoLines()) + " samples)");
  EXPECT_EQ(ReadWholeFile(m_dir / "demo.VCD").rfind("$date ", 0), 0u) << "a dump, not a capture file";
  // A rename no file holds: Alt+X asks, N stays in the window.
  Keys("alt+1 End BackSpace BackSpace BackSpace BackSpace BackSpace");
  Type("CLK");
  Keys("Return alt+x");
  EXPECT_EQ(WindowText(10, MESSAGE_LINE1_Y, 78), "Discard the unsaved changes? (Y/N)");
  Keys("n");
  EXPECT_EQ(WindowText(10, MESSAGE_LINE1_Y, 78), "");
  EXPECT_EQ(Finish(true), 0) << ProgramLog();
}

// On the simulated PC the 6000 samples fill in a moment: Collect ends by
// itself and shows the capture, saying it is full, with no key pressed.
TEST_F(EndToEndMouse, CollectThatFillsItsCaptureEndsByItself)
{
  Start("sigtrace-sim", {}, {"SIGTRACE_SIM_SIGNALS=clock:30"});
  FindPicture();
  Keys("alt+f c");
  EXPECT_EQ(WindowText(10, MESSAGE_LINE1_Y, 78), "capture full: 6000 samples");
  EXPECT_GT(ColourCount(Picture(), 0xFFFF55), 100) << "the recording is shown";
  EXPECT_EQ(Finish(true), 0) << ProgramLog();
}

// The demo's CLOCK rises at exactly 1000 us (-e says so): F8, Down, Tab puts
// the ruler on that change and the readout says so, on the whole view and
// after zooming in around it.
TEST_F(EndToEndMouse, TheRulerOnAChangeReadsItsExactTimeAsAUserMeetsIt)
{
  fs::copy_file(fs::path(SIGTRACE_BINARY_DIR) / "demo.dat", m_dir / "demo.dat");
  Start("sigtrace-sim", {"demo.dat"});
  FindPicture();
  Keys("F8 Down Tab");
  EXPECT_EQ(WindowText(10, MESSAGE_LINE1_Y, 78), "Ruler: Choose position... 1ms");
  Keys("plus plus plus plus plus plus plus plus plus plus plus plus");
  EXPECT_EQ(WindowText(10, MESSAGE_LINE1_Y, 78), "Ruler: Choose position... 1ms");
  EXPECT_EQ(Finish(), 0) << ProgramLog();
}

}  // namespace

// 0 on the measuring ruler: the readout counts from the zero put there,
// signed and named t0, the time axis with it; 0 again: from the first sample.
TEST_F(EndToEndMouse, TheTimesZeroIsPutAtTheRulerAndClearedAgain)
{
  fs::copy_file(fs::path(SIGTRACE_BINARY_DIR) / "demo.dat", m_dir / "demo.dat");
  Start("sigtrace-sim", {"demo.dat"});
  FindPicture();
  Keys("alt+t F8 alt+Right alt+Right alt+Right");
  std::string strLine1, strLine2;
  ASSERT_TRUE(WaitForMessages(strLine1, strLine2, [](const std::string& s1, const std::string&) {
    return s1.rfind("Ruler: Choose position... ", 0) == 0;
  })) << strLine1;
  const std::string strAbsolute = strLine1;
  const PICTURE picAbsolute = Picture();
  Keys("0");
  EXPECT_EQ(WindowText(10, MESSAGE_LINE1_Y, 78), "Ruler: Choose position...t0");
  Keys("alt+Right");
  EXPECT_EQ(WindowText(10, MESSAGE_LINE1_Y, 78).rfind("Ruler: Choose position...t0+", 0), 0u)
      << WindowText(10, MESSAGE_LINE1_Y, 78);
  Keys("alt+Left alt+Left");
  EXPECT_EQ(WindowText(10, MESSAGE_LINE1_Y, 78).rfind("Ruler: Choose position...t0-", 0), 0u)
      << WindowText(10, MESSAGE_LINE1_Y, 78);
  EXPECT_FALSE(Picture() == picAbsolute) << "the time axis counts from the zero";
  Keys("alt+Right 0");
  EXPECT_EQ(WindowText(10, MESSAGE_LINE1_Y, 78), strAbsolute) << "cleared: since the first sample";
  EXPECT_TRUE(Picture() == picAbsolute);
  Keys("Escape");
  EXPECT_EQ(Finish(), 0) << ProgramLog();
}

// A drag with the right button, and one with Ctrl and the left, across the
// traces zoom to that region; Shift and the wheel scroll in time; F7 walks
// each back.
TEST_F(EndToEndMouse, ARegionDraggedIsZoomedToAndShiftAndTheWheelScroll)
{
  fs::copy_file(fs::path(SIGTRACE_BINARY_DIR) / "demo.dat", m_dir / "demo.dat");
  Start("sigtrace-sim", {"demo.dat"});
  FindPicture();
  const PICTURE picFirst = Picture();
  Mouse(200, 200, "mousedown 3");
  Mouse(260, 210, "");
  Mouse(320, 210, "mouseup 3");
  const PICTURE picRegion = Picture();
  EXPECT_FALSE(picRegion == picFirst) << "zoomed to the region";
  Keys("F7");
  EXPECT_TRUE(Picture() == picFirst);
  Mouse(200, 200, "keydown ctrl mousedown 1");
  Mouse(260, 210, "");
  Mouse(320, 210, "mouseup 1 keyup ctrl");
  EXPECT_TRUE(Picture() == picRegion) << "Ctrl and the left button: the same region";
  Mouse(300, 200, "keydown shift click 5 keyup shift");
  const PICTURE picScrolled = Picture();
  EXPECT_FALSE(picScrolled == picRegion) << "scrolled in time";
  Keys("F7");
  EXPECT_TRUE(Picture() == picRegion);
  Keys("F7");
  EXPECT_TRUE(Picture() == picFirst);
  EXPECT_EQ(Finish(), 0) << ProgramLog();
}

// The shown file written again while the window shows it: the first message
// line says so; Ctrl+R opens it again, the zoom kept.
TEST_F(EndToEndMouse, AFileWrittenAgainIsToldAndReloadedWithTheViewKept)
{
  fs::copy_file(fs::path(SIGTRACE_BINARY_DIR) / "demo.dat", m_dir / "demo.dat");
  Start("sigtrace-sim", {"demo.dat"});
  FindPicture();
  Keys("plus plus");
  const PICTURE picZoomed = Picture();
  // Written again, as a simulation run again writes its dump.
  const std::string strBytes = ReadWholeFile(m_dir / "demo.dat");
  std::ofstream(m_dir / "demo.dat", std::ios::binary | std::ios::trunc) << strBytes;
  std::string strLine1, strLine2;
  EXPECT_TRUE(WaitForMessages(strLine1, strLine2, [](const std::string& s1, const std::string&) {
    return s1 == "demo.dat changed on disk: Ctrl+R reloads it";
  })) << strLine1;
  Keys("ctrl+r");
  EXPECT_EQ(WindowText(10, MESSAGE_LINE1_Y, 78), "Reloaded demo.dat");
  EXPECT_EQ(ColourCount(Picture(), 0xFFFF55), ColourCount(picZoomed, 0xFFFF55)) << "the zoom kept";
  Keys("F7 F7");
  EXPECT_EQ(Finish(), 0) << ProgramLog();
}

// View, Save view, then the program started again on the file: the view is
// opened with it, the zoom, the time axis and the marker as they were.
TEST_F(EndToEndMouse, AViewSavedIsOpenedAgainWithItsCapture)
{
  fs::copy_file(fs::path(SIGTRACE_BINARY_DIR) / "demo.dat", m_dir / "demo.dat");
  Start("sigtrace-sim", {"demo.dat"});
  FindPicture();
  Keys("plus plus alt+t F8 alt+Right alt+Right ctrl+1 Escape");
  const PICTURE picSaved = Picture();
  Keys("alt+v s");
  EXPECT_EQ(WindowText(10, MESSAGE_LINE1_Y, 78), "View saved to demo.view");
  ASSERT_TRUE(fs::exists(m_dir / "demo.view")) << ProgramLog();
  EXPECT_EQ(Finish(), 0) << ProgramLog();

  Start("sigtrace-sim", {"demo.dat"});
  FindPicture();
  EXPECT_EQ(WindowText(10, MESSAGE_LINE1_Y, 78), "View demo.view opened");
  const PICTURE picOpened = Picture();
  EXPECT_EQ(ColourCount(picOpened, 0xFFFF55), ColourCount(picSaved, 0xFFFF55)) << "the zoom as it was";
  EXPECT_EQ(ColourCount(picOpened, 0xFF5555), ColourCount(picSaved, 0xFF5555)) << "the marker as it was";
  EXPECT_EQ(Finish(), 0) << ProgramLog();
}

// F1 shows the keys until any key; the demo's five lines: the Edit menu's
// Line 6 to Line 13 greyed, Alt+9 says why it does nothing.
TEST_F(EndToEndMouse, F1ShowsTheKeysAndLinesTheCaptureDoesNotShowSayWhy)
{
  fs::copy_file(fs::path(SIGTRACE_BINARY_DIR) / "demo.dat", m_dir / "demo.dat");
  Start("sigtrace-sim", {"demo.dat"});
  FindPicture();
  const PICTURE picFirst = Picture();
  Keys("F1");
  EXPECT_EQ(WindowText(8, 4, 13), "SIGTRACE keys");
  EXPECT_EQ(WindowText(8, 4 + 14 * 5, 5), "Alt+X");
  Keys("space");
  EXPECT_TRUE(Picture() == picFirst) << "the screen as it was";
  Keys("alt+9");
  EXPECT_EQ(WindowText(10, MESSAGE_LINE1_Y, 78), "Line 9: the capture shows 5 lines (Alt+1 to Alt+5)");
  // Edit: Line k's text from row 23 + 19 k; white for 1 to 5, dark grey after.
  Keys("alt+e");
  const PICTURE picEdit = Picture();
  auto Count = [&](int k, unsigned long ulRgb) {
    int n = 0;
    for (int y = 23 + 19 * k; y < 37 + 19 * k; ++y)
      for (int x = 54; x < 62; ++x) {
        const size_t i = (static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 3;
        n += i + 3 <= picEdit.abRgb.size() && picEdit.abRgb[i] == (ulRgb >> 16 & 0xFF) &&
             picEdit.abRgb[i + 1] == (ulRgb >> 8 & 0xFF) && picEdit.abRgb[i + 2] == (ulRgb & 0xFF);
      }
    return n;
  };
  EXPECT_GT(Count(5, 0xFFFFFF), 5);
  EXPECT_EQ(Count(5, 0x555555), 0);
  EXPECT_EQ(Count(6, 0xFFFFFF), 0);
  EXPECT_GT(Count(6, 0x555555), 5);
  Keys("Escape");
  EXPECT_EQ(Finish(), 0) << ProgramLog();
}

// Alt+X ends the program from the ruler, a zoom edge chosen and a menu open.
TEST_F(EndToEnd, AltXEndsTheProgramFromTheRulerAZoomEdgeAndAnOpenMenu)
{
  fs::copy_file(fs::path(SIGTRACE_BINARY_DIR) / "demo.dat", m_dir / "demo.dat");
  for (const char* pszKeys : {"F8 Right", "F6 Return Right", "alt+f", "alt+e Down Down"}) {
    SCOPED_TRACE(pszKeys);
    Start("sigtrace-sim", {"demo.dat"});
    Keys(pszKeys);
    EXPECT_EQ(Finish(), 0) << ProgramLog();
  }
}

// -B groups lines into a bus: its band below the lines, and the ruler's
// readout names the bus's value under it.
TEST_F(EndToEndMouse, ABusIsReadUnderTheRuler)
{
  fs::copy_file(fs::path(SIGTRACE_BINARY_DIR) / "demo.dat", m_dir / "demo.dat");
  Start("sigtrace-sim", {"-BPAIR=TXD,RXD", "demo.dat"});
  FindPicture();
  std::string strLine1, strLine2;
  Keys("F8");
  ASSERT_TRUE(WaitForMessages(strLine1, strLine2, [](const std::string& s1, const std::string&) {
    return s1.find(" PAIR: ") != std::string::npos;
  })) << strLine1;
  // Line 1 high at the start (the UART's idle), line 2 too: the value 3.
  EXPECT_NE(strLine1.find(" PAIR: 3"), std::string::npos) << strLine1;
  Keys("Escape");
  EXPECT_EQ(Finish(), 0) << ProgramLog();
}

// A dump's note longer than its message line ends in an ellipsis instead of
// being cut off unseen.
TEST_F(EndToEndMouse, AMessageLongerThanItsLineEndsInAnEllipsis)
{
  std::string strVcd = "$var wire 8 ~ bus $end\n";
  for (int k = 0; k < 18; ++k) strVcd += "$var wire 1 " + std::string(1, static_cast<char>('A' + k)) + " s" + std::to_string(k) + " $end\n";
  strVcd += "$enddefinitions $end\n#0\n";
  for (int k = 0; k < 18; ++k) strVcd.append(1, '0').append(1, static_cast<char>('A' + k)).append(1, '\n');
  strVcd += "#5 $dumpoff\n";
  for (int k = 0; k < 18; ++k) strVcd.append(1, '1').append(1, static_cast<char>('A' + k)).append(1, '\n');
  strVcd += "$end #9 $dumpon $end\n";
  std::ofstream(m_dir / "WIDE.VCD", std::ios::binary) << strVcd;
  Start("sigtrace-sim", {});
  FindPicture();
  Keys("F3");
  Type("WIDE.VCD");
  Keys("Return");
  EXPECT_EQ(WindowText(10, MESSAGE_LINE1_Y, 78), "skipped 1 vector");
  EXPECT_EQ(WindowText(10, MESSAGE_LINE2_Y, 78),
            "18 one-bit variables change; at most 16 can be shown: choose with -s; 2 left\u2026");
  EXPECT_EQ(Finish(), 0) << ProgramLog();
}

// The prompts: Save offers the shown file, Tab completes a name and a second
// Tab lists the choices; the decoder prompt shows an example.
TEST_F(EndToEndMouse, SaveOffersTheShownFileTabCompletesAndTheDecoderPromptShowsAnExample)
{
  fs::copy_file(fs::path(SIGTRACE_BINARY_DIR) / "demo.dat", m_dir / "demo.dat");
  fs::copy_file(fs::path(SIGTRACE_BINARY_DIR) / "demo.dat", m_dir / "demo2.dat");
  Start("sigtrace-sim", {"demo.dat"});
  FindPicture();
  // The edit field follows the prompt's 30 characters, a row lower.
  auto Field = [&]() { return WindowText(10 + 30 * 8, MESSAGE_LINE1_Y + 1, 40); };
  Keys("F2");
  EXPECT_EQ(WindowText(10, MESSAGE_LINE1_Y, 29), "Enter a filename for writing:");
  EXPECT_EQ(Field(), "demo.dat");
  Keys("Escape F3");
  Type("de");
  Keys("Tab");
  EXPECT_EQ(Field(), "demo");
  Keys("Tab Tab");
  EXPECT_EQ(WindowText(10, MESSAGE_LINE2_Y, 78), "demo.dat  demo2.dat");
  Type("2");
  Keys("Tab");
  EXPECT_EQ(Field(), "demo2.dat");
  Keys("Return");
  EXPECT_EQ(Title(), "SIGTRACE - demo2.dat\n");
  Keys("alt+d");
  EXPECT_EQ(WindowText(10, MESSAGE_LINE1_Y, 78), "Decoder, as -P takes it:");
  EXPECT_EQ(WindowText(10, MESSAGE_LINE2_Y, 78).rfind("e.g. uart:rx=", 0), 0u) << WindowText(10, MESSAGE_LINE2_Y, 78);
  Keys("Escape");
  EXPECT_EQ(Finish(), 0) << ProgramLog();
}

// View, Lines... on a dump, typed into: a filter, a pick, a line moved up
// and one hidden, Enter reading the dump again with the lines in the list's
// order; then a name dragged down the names column takes its line there;
// the view saved and the program started again shows them so.
TEST_F(EndToEndMouse, ADumpsLineListIsTypedIntoAndANameDragged)
{
  std::ofstream(m_dir / "TOP.vcd") << "$timescale 1ns $end\n$scope module top $end\n$var wire 1 ! clk $end\n"
                                      "$scope module cpu $end\n$var wire 1 \" rst $end\n$var wire 4 # data [3:0] $end\n"
                                      "$upscope $end\n$scope module io $end\n$var wire 1 $ rst $end\n$upscope $end\n"
                                      "$upscope $end\n$enddefinitions $end\n"
                                      "#0\n0!\n0\"\nb0000 #\n0$\n#10\n1!\n1\"\nb1010 #\n1$\n#20\n0!\nb0101 #\n";
  Start("sigtrace-sim", {"TOP.vcd"});
  FindPicture();
  ASSERT_EQ(Names(3), (std::vector<std::string>{"clk", "cpu.rst", "io.rst"}));
  Keys("alt+v l");
  EXPECT_EQ(WindowText(8, 4, 6), "Lines:");
  EXPECT_EQ(WindowText(8, 4 + 14 * 2, 14), "> [x] top.clk");
  Type("data[3");
  EXPECT_EQ(WindowText(8, 4 + 14, 14), "Filter: data[3");
  // Space picks data[3]; Up to it among the picked lines, - moves it above
  // io.rst; Up Up to clk, Space hides it.
  Keys("space Up minus Up Up space Return");
  EXPECT_EQ(Names(3), (std::vector<std::string>{"cpu.rst", "data[3]", "io.rst"}));
  Mouse(4, NameRow(0, 3), "mousedown 1");
  Mouse(4, NameRow(2, 3), "mouseup 1");
  EXPECT_EQ(Names(3), (std::vector<std::string>{"data[3]", "io.rst", "cpu.rst"}));
  // The view keeps the variables picked: the dump opened again reads them.
  Keys("alt+v s");
  EXPECT_EQ(WindowText(10, MESSAGE_LINE1_Y, 78), "View saved to TOP.view");
  EXPECT_EQ(Finish(), 0) << ProgramLog();
  Start("sigtrace-sim", {"TOP.vcd"});
  FindPicture();
  EXPECT_EQ(WindowText(10, MESSAGE_LINE1_Y, 78), "View TOP.view opened");
  EXPECT_EQ(Names(3), (std::vector<std::string>{"data[3]", "io.rst", "cpu.rst"}));
  EXPECT_EQ(Finish(), 0) << ProgramLog();
}

// View, Group typed: the bus of two lines is read under the ruler.
TEST_F(EndToEndMouse, ABusGroupedInTheWindowIsReadUnderTheRuler)
{
  fs::copy_file(fs::path(SIGTRACE_BINARY_DIR) / "demo.dat", m_dir / "demo.dat");
  Start("sigtrace-sim", {"demo.dat"});
  FindPicture();
  Keys("alt+g");
  Type("PAIR=TXD,RXD");
  Keys("Return F8");
  std::string strLine1, strLine2;
  ASSERT_TRUE(WaitForMessages(strLine1, strLine2, [](const std::string& s1, const std::string&) {
    return s1.find(" PAIR: ") != std::string::npos;
  })) << strLine1;
  EXPECT_NE(strLine1.find(" PAIR: 3"), std::string::npos) << strLine1;
  Keys("Escape");
  EXPECT_EQ(Finish(true), 0) << ProgramLog();
}

// The lines' order chosen in View, Lines... and by a drag, saved with View,
// Save view: the program started again on the file shows them so.
TEST_F(EndToEndMouse, TheLinesOrderIsSavedInTheViewAndOpenedAgain)
{
  fs::copy_file(fs::path(SIGTRACE_BINARY_DIR) / "demo.dat", m_dir / "demo.dat");
  Start("sigtrace-sim", {"demo.dat"});
  FindPicture();
  ASSERT_EQ(Names(5, 5), (std::vector<std::string>{"CLOCK", "TXD", "RXD", "BURST", "CS"}));
  // CLOCK two down, CS hidden; then RXD dragged to the top.
  Keys("alt+v l plus plus Down Down space Return");
  ASSERT_EQ(Names(4, 5), (std::vector<std::string>{"TXD", "RXD", "CLOCK", "BURST"}));
  Mouse(4, NameRow(1, 4), "mousedown 1");
  Mouse(4, NameRow(0, 4), "mouseup 1");
  ASSERT_EQ(Names(4, 5), (std::vector<std::string>{"RXD", "TXD", "CLOCK", "BURST"}));
  Keys("alt+v s");
  EXPECT_EQ(WindowText(10, MESSAGE_LINE1_Y, 78), "View saved to demo.view");
  EXPECT_EQ(Finish(), 0) << ProgramLog();

  Start("sigtrace-sim", {"demo.dat"});
  FindPicture();
  EXPECT_EQ(WindowText(10, MESSAGE_LINE1_Y, 78), "View demo.view opened");
  EXPECT_EQ(Names(4, 5), (std::vector<std::string>{"RXD", "TXD", "CLOCK", "BURST"}));
  EXPECT_EQ(Finish(), 0) << ProgramLog();
}
