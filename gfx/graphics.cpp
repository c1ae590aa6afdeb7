// The graphics operations on the framebuffer, and the choice of backend.
#include "gfx/graphics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

#include "gfx/font.h"
#include "gfx/framebuffer.h"
#include "gfx/mouse.h"
#include "gfx/window_backend.h"
#include "platform/keys.h"
#include "platform/pc.h"

namespace {

__extension__ typedef __int128 INT128;

bool g_bUseWindow = false;      // set by GfxUseWindow / GfxUseHeadless
bool g_bWindowOpen = false;     // the window backend is open (initgraph .. closegraph)
int g_nResult = grOk;           // result of the last initgraph
std::string g_strFailure;       // why the last initgraph failed, for grapherrormsg
std::string g_strTitle = "SIGTRACE";  // the window's title; GfxSetTitle
int g_nColor = WHITE;           // drawing colour of lines, outlines and text
int g_nFillPattern = SOLID_FILL;
int g_nFillColor = WHITE;
int g_nLineStyle = SOLID_LINE;
unsigned g_wLinePattern = 0xFFFF;  // bit i: pixel i (mod 16) from a line's first end
int g_nLineThickness = NORM_WIDTH;
int g_nFont = 0, g_nTextDirection = HORIZ_DIR, g_nCharSize = 1;
int g_anCharScale[4] = {1, 1, 1, 1};  // multX, divX, multY, divY as last set

// The header in front of the pixels of a saved rectangle. The pixels kept are
// the part of the rectangle that lies on the screen: the rest cannot be put
// back anyway. dx and dy place that part relative to the rectangle's corner.
struct IMAGE_HEADER {
  int nWidth;   // columns kept
  int nHeight;  // rows kept
  int dx;       // first column kept, from the rectangle's left edge
  int dy;       // first row kept, from the rectangle's top edge
};

// The on-screen part of a rectangle with corners in any order.
struct CLIP {
  int x1, y1, x2, y2;  // inclusive; empty when x1 > x2 or y1 > y2
  bool IsEmpty() const { return x1 > x2 || y1 > y2; }
};

CLIP ClipRect(int nLeft, int nTop, int nRight, int nBottom)
{
  if (nLeft > nRight) std::swap(nLeft, nRight);
  if (nTop > nBottom) std::swap(nTop, nBottom);
  return {std::max(nLeft, 0), std::max(nTop, 0), std::min(nRight, g_screen.Width() - 1),
          std::min(nBottom, g_screen.Height() - 1)};
}

inline bool OnScreen(long long x, long long y) { return x >= 0 && y >= 0 && x < g_screen.Width() && y < g_screen.Height(); }

// --- The window backend, loaded when the first window opens -----------------

// The variable is set to something.
bool HasEnvironmentValue(const char* pszName)
{
  const char* pszValue = std::getenv(pszName);
  return pszValue != nullptr && *pszValue != '\0';
}

const GFX_WINDOW_BACKEND* g_pBackend = nullptr;  // set by LoadBackend, kept to the end

// The directory of the running program, with a trailing '/'.
std::string ProgramDirectory()
{
  char acPath[4096];
  const ssize_t n = readlink("/proc/self/exe", acPath, sizeof acPath - 1);
  if (n <= 0) return "./";
  const std::string strPath(acPath, static_cast<size_t>(n));
  return strPath.substr(0, strPath.rfind('/') + 1);
}

// false, with the reason, when the module or the window library it needs
// cannot be loaded.
bool LoadBackend(std::string& strReason)
{
  if (g_pBackend != nullptr) return true;
  const std::string strDir = ProgramDirectory();
  const std::string astrPaths[] = {strDir + GFX_WINDOW_MODULE, strDir + "../lib/sigtrace/" GFX_WINDOW_MODULE};
  std::string strFailures;
  for (const std::string& strPath : astrPaths) {
    if (access(strPath.c_str(), F_OK) != 0) continue;
    // Lazy binding: of the many functions of SDL and its libraries the
    // window calls few, so most are never looked up.
    void* pModule = dlopen(strPath.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (pModule == nullptr) {
      // Most likely SDL itself or a library it needs is missing.
      strFailures += std::string(strFailures.empty() ? "" : "; ") + dlerror() +
                     " (the window needs SDL 2: Debian's libsdl2-2.0-0)";
      continue;
    }
    auto pfnEntry = reinterpret_cast<PFN_WINDOW_BACKEND_ENTRY>(dlsym(pModule, GFX_WINDOW_BACKEND_ENTRY));
    if (pfnEntry != nullptr) g_pBackend = pfnEntry();
    if (g_pBackend != nullptr) return true;
    strFailures += std::string(strFailures.empty() ? "" : "; ") + strPath + " is not a window module";
  }
  if (strFailures.empty())
    strFailures = GFX_WINDOW_MODULE " is missing beside the program (" + strDir + ") and in " + strDir +
                  "../lib/sigtrace/";
  strReason = "cannot open a window: " + strFailures;
  return false;
}

bool TakeChange()
{
  const bool bChanged = g_bScreenChanged;
  g_bScreenChanged = false;
  return bChanged;
}

void WindowClosed()
{
  closegraph();
  std::exit(0);
}

const BYTE* ScreenPixels(int* pnWidth, int* pnHeight)
{
  *pnWidth = g_screen.Width();
  *pnHeight = g_screen.Height();
  return g_screen.Pixels();
}

int g_nAskedWidth = 0, g_nAskedHeight = 0;    // GfxAskWindowSize; 0: none asked
int g_nChosenWidth = 0, g_nChosenHeight = 0;  // the window's size after the user resized it; 0: never
int g_nPictureWidth = 0, g_nPictureHeight = 0;  // GfxSavePng's picture, pixels; 0: the screen's
bool g_bResized = false;                      // the screen changed its size; GfxTakeResize

int WantedWindowSize(int* pnWidth, int* pnHeight)
{
  if (g_nAskedWidth > 0) {
    *pnWidth = g_nAskedWidth;
    *pnHeight = g_nAskedHeight;
    return GFX_SIZE_ASKED;
  }
  return GfxReadLastWindowSize(pnWidth, pnHeight) ? GFX_SIZE_LAST : GFX_SIZE_NONE;
}

const GFX_WINDOW_HOST g_whHost = {KeyboardPutKey,  KeyboardHit,      ScreenPixels,    g_adwVgaPalette,
                                  TakeChange,      WindowClosed,     MouseFromWindow, WantedWindowSize,
                                  GfxWindowSized};

void PumpWindow(bool bWait) { g_pBackend->pfnPump(bWait); }
void BeepWindow(unsigned nHz, unsigned nMs) { g_pBackend->pfnBeep(nHz, nMs); }

void FillRect(const CLIP& clip, int nColor)
{
  if (clip.IsEmpty()) return;
  for (int y = clip.y1; y <= clip.y2; ++y)
    std::memset(g_screen.Row(y) + clip.x1, nColor & 0x0F, static_cast<size_t>(clip.x2 - clip.x1 + 1));
  g_bScreenChanged = true;
}

}  // namespace

// --- Start and end ---------------------------------------------------------

void GfxUseWindow() { g_bUseWindow = true; }
void GfxUseHeadless() { g_bUseWindow = false; }

void GfxSetTitle(const char* pszTitle)
{
  g_strTitle = pszTitle;
  if (g_bWindowOpen) g_pBackend->pfnSetTitle(pszTitle);
}

const char* GfxTitle() { return g_strTitle.c_str(); }

void initgraph(int* pnDriver, int* pnMode, const char* /*pszPath*/)
{
  if (g_bWindowOpen) closegraph();
  g_strFailure.clear();
  g_strTitle = "SIGTRACE";  // the window opens with it
  g_nChosenWidth = g_nChosenHeight = 0;  // no window of this start resized yet
  if (g_bUseWindow) {
    std::string strReason;
    // With nothing named to show a window on and no console display
    // (/dev/dri) either, SDL would try each of its drivers and print their
    // complaints: say it at once, SDL not loaded.
    if (!HasEnvironmentValue("SDL_VIDEODRIVER") && !HasEnvironmentValue("DISPLAY") &&
        !HasEnvironmentValue("WAYLAND_DISPLAY") && access("/dev/dri", F_OK) != 0) {
      g_nResult = grNoDisplay;
      g_strFailure = GFX_NO_DISPLAY " (DISPLAY is not set)";
      if (pnDriver != nullptr) *pnDriver = grNotDetected;
      return;
    }
    bool bOpen = LoadBackend(strReason);
    if (bOpen) {
      char acReason[512] = "";
      bOpen = g_pBackend->pfnOpen(&g_whHost, acReason, sizeof acReason);
      strReason = acReason;
    }
    if (!bOpen) {
      g_nResult = strReason.rfind(GFX_NO_DISPLAY, 0) == 0 ? grNoDisplay : grNotDetected;
      g_strFailure = strReason;
      if (pnDriver != nullptr) *pnDriver = grNotDetected;
      return;
    }
    g_bWindowOpen = true;
    KeyboardSetEventSource(PumpWindow);
    SpeakerSetOutput(BeepWindow);
  }
  if (!g_bWindowOpen) {
    // The headless screen: -g's size for -p's picture, else the standard one.
    const GFX_LAYOUT layout = g_nAskedWidth > 0 ? GfxLayoutForWindow(g_nAskedWidth, g_nAskedHeight)
                                                : GFX_LAYOUT{1, GFX_WIDTH, GFX_HEIGHT};
    g_screen.Resize(layout.nWidth, layout.nHeight);
    g_nPictureWidth = g_nAskedWidth;
    g_nPictureHeight = g_nAskedHeight;
  } else {
    g_nPictureWidth = g_nPictureHeight = 0;  // F12 writes the screen as drawn
  }
  g_bResized = false;
  g_nResult = grOk;
  if (pnDriver != nullptr) *pnDriver = 9;  // VGA
  if (pnMode != nullptr) *pnMode = 2;      // 640x480, 16 colours
  std::memset(g_screen.Pixels(), 0, g_screen.Size());
  g_bScreenChanged = true;
  g_nColor = WHITE;
  g_nFillPattern = SOLID_FILL;
  g_nFillColor = WHITE;
  g_nLineStyle = SOLID_LINE;
  g_wLinePattern = 0xFFFF;
  g_nLineThickness = NORM_WIDTH;
  g_nFont = 0;
  g_nTextDirection = HORIZ_DIR;
  g_nCharSize = 1;
}

int graphresult() { return g_nResult; }

const char* grapherrormsg(int nError)
{
  switch (nError) {
    case grOk:
      return "No error";
    case grNoInitGraph:
      return "Graphics not initialized";
    case grNotDetected:
    case grNoDisplay:
      if (!g_strFailure.empty() && nError == g_nResult) return g_strFailure.c_str();
      return "Graphics hardware not detected";
    default:
      return "Unknown graphics error";
  }
}

void closegraph()
{
  if (g_bWindowOpen) {
    g_bWindowOpen = false;
    if (KeyboardEventSource() == PumpWindow) KeyboardSetEventSource(nullptr);
    SpeakerSetOutput(nullptr);
    g_pBackend->pfnClose();
    // The size the user gave the window is the next window's.
    if (g_nChosenWidth > 0) GfxKeepWindowSize(g_nChosenWidth, g_nChosenHeight);
    g_nChosenWidth = g_nChosenHeight = 0;
  }
}

void GfxAskWindowSize(int nWidth, int nHeight)
{
  g_nAskedWidth = nWidth;
  g_nAskedHeight = nHeight;
}

bool GfxTakeResize()
{
  const bool bResized = g_bResized;
  g_bResized = false;
  return bResized;
}

void GfxPictureSize(int* pnWidth, int* pnHeight)
{
  *pnWidth = g_nPictureWidth > 0 ? g_nPictureWidth : g_screen.Width();
  *pnHeight = g_nPictureHeight > 0 ? g_nPictureHeight : g_screen.Height();
}

void GfxWindowSized(int nWindowWidth, int nWindowHeight, bool bByUser)
{
  const GFX_LAYOUT layout = GfxLayoutForWindow(nWindowWidth, nWindowHeight);
  if (bByUser) {
    g_nChosenWidth = nWindowWidth;
    g_nChosenHeight = nWindowHeight;
  }
  if (layout.nWidth == g_screen.Width() && layout.nHeight == g_screen.Height()) return;
  g_screen.Resize(layout.nWidth, layout.nHeight);
  // A command loop waiting for a key wakes to lay itself out again; one key
  // for any number of changes until it has taken them.
  if (!g_bResized && MouseIsListening()) KeyboardPutKey(static_cast<BYTE>(PcScan::Resize), 0);
  g_bResized = true;
}

int getmaxx() { return g_screen.Width() - 1; }
int getmaxy() { return g_screen.Height() - 1; }

// --- Text ------------------------------------------------------------------

void setusercharsize(int nMultX, int nDivX, int nMultY, int nDivY)
{
  g_anCharScale[0] = nMultX;
  g_anCharScale[1] = nDivX;
  g_anCharScale[2] = nMultY;
  g_anCharScale[3] = nDivY;
}

void settextstyle(int nFont, int nDirection, int nCharSize)
{
  g_nFont = nFont;
  g_nTextDirection = nDirection;
  g_nCharSize = nCharSize;
}

int textwidth(const char* pszText)
{
  return pszText == nullptr ? 0 : FONT_WIDTH * static_cast<int>(std::strlen(pszText));
}

int textheight(const char* /*pszText*/) { return FONT_HEIGHT; }

void outtextxy(int x, int y, const char* pszText)
{
  if (pszText == nullptr || y >= g_screen.Height() || y + FONT_HEIGHT <= 0) return;
  const BYTE bColor = static_cast<BYTE>(g_nColor & 0x0F);
  long long xCell = x;
  for (const char* p = pszText; *p != '\0' && xCell < g_screen.Width(); ++p, xCell += FONT_WIDTH) {
    if (xCell + FONT_WIDTH <= 0) continue;
    const unsigned char* pbGlyph = g_abFont[static_cast<unsigned char>(*p)];
    for (int r = 0; r < FONT_HEIGHT; ++r) {
      const long long yPixel = static_cast<long long>(y) + r;
      if (yPixel < 0 || yPixel >= g_screen.Height() || pbGlyph[r] == 0) continue;
      for (int c = 0; c < FONT_WIDTH; ++c) {
        const long long xPixel = xCell + c;
        if ((pbGlyph[r] & (0x80 >> c)) != 0 && xPixel >= 0 && xPixel < g_screen.Width())
          g_screen.Row(yPixel)[xPixel] = bColor;
      }
    }
  }
  g_bScreenChanged = true;
}

// --- Colours and styles ----------------------------------------------------

void setcolor(int nColor) { g_nColor = nColor & 0x0F; }
int getcolor() { return g_nColor; }

void setfillstyle(int nPattern, int nColor)
{
  g_nFillPattern = nPattern;
  g_nFillColor = nColor & 0x0F;
}

void setlinestyle(int nStyle, unsigned wPattern, int nThickness)
{
  g_nLineStyle = nStyle;
  g_wLinePattern = nStyle == USERBIT_LINE ? (wPattern & 0xFFFF) : 0xFFFF;
  g_nLineThickness = nThickness;
}

// --- Drawing -----------------------------------------------------------------

void bar(int nLeft, int nTop, int nRight, int nBottom)
{
  FillRect(ClipRect(nLeft, nTop, nRight, nBottom), g_nFillPattern == EMPTY_FILL ? BLACK : g_nFillColor);
}

void bar3d(int nLeft, int nTop, int nRight, int nBottom, int nDepth, int nTopFlag)
{
  if (nLeft > nRight) std::swap(nLeft, nRight);
  if (nTop > nBottom) std::swap(nTop, nBottom);
  bar(nLeft, nTop, nRight, nBottom);
  line(nLeft, nTop, nRight, nTop);
  line(nRight, nTop, nRight, nBottom);
  line(nRight, nBottom, nLeft, nBottom);
  line(nLeft, nBottom, nLeft, nTop);
  if (nDepth > 0) {
    if (nTopFlag != 0) {
      line(nLeft, nTop, nLeft + nDepth, nTop - nDepth);
      line(nLeft + nDepth, nTop - nDepth, nRight + nDepth, nTop - nDepth);
    }
    line(nRight, nTop, nRight + nDepth, nTop - nDepth);
    line(nRight + nDepth, nTop - nDepth, nRight + nDepth, nBottom - nDepth);
    line(nRight, nBottom, nRight + nDepth, nBottom - nDepth);
  }
}

namespace {

// A line along a row (bRow, at row nAt from column n1 to n2) or a column (at
// column nAt from row n1 to n2): pixel i from the first end takes bit i mod
// 16 of the pattern, as in the general case below.
void AxisLine(bool bRow, int nAt, int n1, int n2)
{
  if (nAt < 0 || nAt >= (bRow ? g_screen.Height() : g_screen.Width())) return;
  const int nFrom = std::max(std::min(n1, n2), 0);
  const int nTo = std::min(std::max(n1, n2), (bRow ? g_screen.Width() : g_screen.Height()) - 1);
  if (nFrom > nTo) return;
  const BYTE bColor = static_cast<BYTE>(g_nColor & 0x0F);
  BYTE* pbFirst = bRow ? g_screen.Row(nAt) : g_screen.Pixels() + nAt;
  const size_t nStride = bRow ? 1 : static_cast<size_t>(g_screen.Width());
  if (bRow && g_wLinePattern == 0xFFFF) {
    std::memset(pbFirst + nFrom, bColor, static_cast<size_t>(nTo - nFrom + 1));
  } else {
    for (int n = nFrom; n <= nTo; ++n)
      if ((g_wLinePattern & (1u << (std::llabs(static_cast<long long>(n) - n1) & 15))) != 0)
        pbFirst[static_cast<size_t>(n) * nStride] = bColor;
  }
  g_bScreenChanged = true;
}

}  // namespace

// Pixel i from the first end (i = 0 .. n along the longer axis) sits at
// major = first + i * step, minor = first + round(i * dMinor / n), halves
// rounded away from the first end. Only the steps whose major coordinate is on
// the screen are walked, so a line reaching far off the screen costs no more
// than one across it, and clipping keeps the pattern's phase.
void line(int x1, int y1, int x2, int y2)
{
  if (y1 == y2 || x1 == x2) {
    AxisLine(y1 == y2, y1 == y2 ? y1 : x1, y1 == y2 ? x1 : y1, y1 == y2 ? x2 : y2);
    return;
  }
  const long long dx = static_cast<long long>(x2) - x1;
  const long long dy = static_cast<long long>(y2) - y1;
  const long long adx = dx < 0 ? -dx : dx;
  const long long ady = dy < 0 ? -dy : dy;
  const bool bXMajor = adx >= ady;
  const long long n = bXMajor ? adx : ady;                 // steps; n + 1 pixels
  const long long nMajor0 = bXMajor ? x1 : y1;
  const long long nMinor0 = bXMajor ? y1 : x1;
  const int nMajorStep = (bXMajor ? dx : dy) < 0 ? -1 : 1;
  const long long dMinor = bXMajor ? dy : dx;
  const long long nMajorLimit = bXMajor ? g_screen.Width() : g_screen.Height();

  // Steps with 0 <= nMajor0 + i * step < limit.
  long long iFirst = 0, iLast = n;
  if (nMajorStep > 0) {
    iFirst = std::max(iFirst, -nMajor0);
    iLast = std::min(iLast, nMajorLimit - 1 - nMajor0);
  } else {
    iFirst = std::max(iFirst, nMajor0 - (nMajorLimit - 1));
    iLast = std::min(iLast, nMajor0);
  }
  if (iFirst > iLast) return;
  // Minor offset of step i: k = num / (2n) with num = 2 * i * |dMinor| + n;
  // worked out once for the first step on the screen, then carried along.
  const long long nAbsMinor = dMinor < 0 ? -dMinor : dMinor;
  const long long nTwoN = 2 * n;
  long long k = 0, r = 0;  // quotient and remainder of num
  if (n != 0) {
    const INT128 num = static_cast<INT128>(2) * iFirst * nAbsMinor + n;
    k = static_cast<long long>(num / nTwoN);
    r = static_cast<long long>(num % nTwoN);
  }
  const int nMinorStep = dMinor < 0 ? -1 : 1;
  const BYTE bColor = static_cast<BYTE>(g_nColor & 0x0F);
  const unsigned wPattern = g_wLinePattern;
  for (long long i = iFirst; i <= iLast; ++i) {
    if ((wPattern & (1u << (i & 15))) != 0) {
      const long long nMajor = nMajor0 + i * nMajorStep;
      const long long nMinor = nMinor0 + k * nMinorStep;
      const long long x = bXMajor ? nMajor : nMinor;
      const long long y = bXMajor ? nMinor : nMajor;
      if (OnScreen(x, y)) g_screen.Row(static_cast<int>(y))[x] = bColor;
    }
    r += 2 * nAbsMinor;  // |dMinor| <= n: at most one carry per step
    if (r >= nTwoN && nTwoN != 0) {
      r -= nTwoN;
      ++k;
    }
  }
  g_bScreenChanged = true;
}

void putpixel(int x, int y, int nColor)
{
  if (!OnScreen(x, y)) return;
  g_screen.Row(y)[x] = static_cast<BYTE>(nColor & 0x0F);
  g_bScreenChanged = true;
}

int getpixel(int x, int y) { return OnScreen(x, y) ? g_screen.Row(y)[x] : BLACK; }

// --- Saving and restoring rectangles ------------------------------------------

unsigned imagesize(int nLeft, int nTop, int nRight, int nBottom)
{
  const CLIP clip = ClipRect(nLeft, nTop, nRight, nBottom);
  const unsigned nPixels =
      clip.IsEmpty() ? 0u : static_cast<unsigned>((clip.x2 - clip.x1 + 1) * (clip.y2 - clip.y1 + 1));
  return static_cast<unsigned>(sizeof(IMAGE_HEADER)) + nPixels;
}

void getimage(int nLeft, int nTop, int nRight, int nBottom, void* pBuffer)
{
  if (pBuffer == nullptr) return;
  const CLIP clip = ClipRect(nLeft, nTop, nRight, nBottom);
  IMAGE_HEADER header = {0, 0, 0, 0};
  if (!clip.IsEmpty()) {
    header.nWidth = clip.x2 - clip.x1 + 1;
    header.nHeight = clip.y2 - clip.y1 + 1;
    header.dx = clip.x1 - std::min(nLeft, nRight);
    header.dy = clip.y1 - std::min(nTop, nBottom);
  }
  BYTE* pbOut = static_cast<BYTE*>(pBuffer);
  std::memcpy(pbOut, &header, sizeof header);
  pbOut += sizeof header;
  for (int r = 0; r < header.nHeight; ++r, pbOut += header.nWidth)
    std::memcpy(pbOut, g_screen.Row(clip.y1 + r) + clip.x1, static_cast<size_t>(header.nWidth));
}

void putimage(int nLeft, int nTop, const void* pBuffer, int /*nOp: only COPY_PUT is used*/)
{
  if (pBuffer == nullptr) return;
  const BYTE* pbIn = static_cast<const BYTE*>(pBuffer);
  IMAGE_HEADER header;
  std::memcpy(&header, pbIn, sizeof header);
  pbIn += sizeof header;
  const long long x0 = static_cast<long long>(nLeft) + header.dx;
  const long long y0 = static_cast<long long>(nTop) + header.dy;
  for (int r = 0; r < header.nHeight; ++r) {
    const long long y = y0 + r;
    if (y < 0 || y >= g_screen.Height()) continue;
    const long long xFrom = std::max(x0, 0LL);
    const long long xTo = std::min(x0 + header.nWidth - 1, static_cast<long long>(g_screen.Width() - 1));
    if (xFrom <= xTo)
      std::memcpy(g_screen.Row(static_cast<int>(y)) + xFrom, pbIn + static_cast<size_t>(r) * header.nWidth + (xFrom - x0),
                  static_cast<size_t>(xTo - xFrom + 1));
  }
  g_bScreenChanged = true;
}
