// The graphics operations the system draws with: a 640x480 screen of 16-colour
// palette indices, with the effects the system relies on (corners and ends
// included, clipping to the screen, the user line pattern, exact save/restore).
// The picture lives in a framebuffer; a backend shows it in a window (SDL) or
// nowhere (headless, the default for tests).
#pragma once

#include <string>

// Driver selection for initgraph.
inline constexpr int DETECT = 0;
// Results of graphresult.
inline constexpr int grOk = 0;
inline constexpr int grNotDetected = -2;
inline constexpr int grNoInitGraph = -1;
// The window backend found no display (none named, or it refused): a run
// without a window (-p, -c) is what the user can do instead.
inline constexpr int grNoDisplay = -100;
// Fill patterns.
inline constexpr int EMPTY_FILL = 0;
inline constexpr int SOLID_FILL = 1;
// Line styles and widths.
inline constexpr int SOLID_LINE = 0;
inline constexpr int USERBIT_LINE = 4;
inline constexpr int NORM_WIDTH = 1;
// putimage operations.
inline constexpr int COPY_PUT = 0;
// Text.
inline constexpr int SMALL_FONT = 2;
inline constexpr int HORIZ_DIR = 0;
inline constexpr int USER_CHAR_SIZE = 0;
// Palette numbers the system uses.
inline constexpr int BLACK = 0;
inline constexpr int GREEN = 2;
inline constexpr int LIGHTGRAY = 7;
inline constexpr int DARKGRAY = 8;
inline constexpr int LIGHTBLUE = 9;
inline constexpr int LIGHTCYAN = 11;
inline constexpr int LIGHTRED = 12;
inline constexpr int LIGHTMAGENTA = 13;
inline constexpr int YELLOW = 14;
inline constexpr int WHITE = 15;

// Starts graphics on the chosen backend: a black screen, drawing and fill
// colour 15, solid fill and line. The path is accepted and not needed. With
// the window backend it fails when no real display can be opened.
void initgraph(int* pnDriver, int* pnMode, const char* pszPath);
int graphresult();  // result of the last initgraph: grOk, or why it failed
// The text for a result; for the failure of the last initgraph its reason,
// e.g. "cannot open a window: ...".
const char* grapherrormsg(int nError);
// Ends graphics: closes the window (keys come from the console again). The
// headless screen keeps its pixels for inspection.
void closegraph();

int getmaxx();
int getmaxy();

void setusercharsize(int nMultX, int nDivX, int nMultY, int nDivY);
void settextstyle(int nFont, int nDirection, int nCharSize);
// One 8x14 font whatever the style: the styles are recorded only.
int textwidth(const char* pszText);   // 8 pixels per character
int textheight(const char* pszText);  // 14 for every text
// Top-left at (x, y), code page 437 bytes; the glyph's pixels in the drawing
// colour, the others left as they are.
void outtextxy(int x, int y, const char* pszText);

void setcolor(int nColor);
int getcolor();
// EMPTY_FILL fills with the background colour 0 whatever nColor says; every
// other pattern fills solid in nColor.
void setfillstyle(int nPattern, int nColor);
// USERBIT_LINE: bit i of wPattern (bit 0 first) decides pixel i, i mod 16,
// counted from the line's first end, so 0x00FF draws 8 pixels and leaves 8
// out. Every other style is solid. The thickness is recorded only.
void setlinestyle(int nStyle, unsigned wPattern, int nThickness);

// Everything is clipped to the screen; corners may come in either order.
// bar: the rectangle, corners included, in the fill; no outline.
void bar(int nLeft, int nTop, int nRight, int nBottom);
// bar3d: bar, then its outline as lines in the drawing colour and line style.
void bar3d(int nLeft, int nTop, int nRight, int nBottom, int nDepth, int nTopFlag);
// Both ends included, in the drawing colour and line style.
void line(int x1, int y1, int x2, int y2);
void putpixel(int x, int y, int nColor);
int getpixel(int x, int y);

// A saved rectangle: a small header, then the pixels of the part that lies
// on the screen (so never more than the screen). imagesize gives the bytes
// getimage writes for the same rectangle; putimage with the same corner puts
// back exactly those pixels (COPY_PUT), clipped again.
unsigned imagesize(int nLeft, int nTop, int nRight, int nBottom);
void getimage(int nLeft, int nTop, int nRight, int nBottom, void* pBuffer);
void putimage(int nLeft, int nTop, const void* pBuffer, int nOp);

// --- Backend choice and debugging aids (not graphics-library operations) ---
// The window backend (SDL) for the programs; tests keep the headless default.
// From initgraph to closegraph the window is the key source: each time the
// program waits for a key (or starts a recording) it shows the picture and
// moves the window's keys into the BIOS keyboard buffer. Closing the window
// ends the program as File, Exit does: closegraph, exit code 0.
void GfxUseWindow();
void GfxUseHeadless();
// The window's title (UTF-8), "SIGTRACE" from initgraph on; kept, and read
// back, on the headless screen too.
void GfxSetTitle(const char* pszTitle);
const char* GfxTitle();
// The window's size in pixels for the next initgraph (-g): the window opens
// that large, the screen as GfxLayoutForWindow (gfx/framebuffer.h) says; the
// headless screen takes that layout too, and its PNG that size. 0, 0: the
// window the user last chose, else the largest multiple of 640x480 that fits
// the display; the headless screen 640x480.
void GfxAskWindowSize(int nWidth, int nHeight);
// The window is nWindowWidth x nWindowHeight pixels now (the backend tells;
// a test on the headless screen may too): the screen takes the layout of
// GfxLayoutForWindow, keeping the pixels both sizes have. bByUser: the user
// (or the window manager) resized it; that size is kept for the next run.
void GfxWindowSized(int nWindowWidth, int nWindowHeight, bool bByUser);
// The screen changed its size since the last call (the user resized the
// window); getmaxx and getmaxy tell the new one. Each change that comes while
// the program listens for the mouse (gfx/mouse.h) also puts KEY_RESIZE into
// the keyboard buffer, once until taken here.
bool GfxTakeResize();
// The size of GfxSavePng's picture, pixels: -g's on the headless screen
// (the screen enlarged by a whole number, black bars around it, as a window
// of that size shows it), else the screen's own.
void GfxPictureSize(int* pnWidth, int* pnHeight);
// The window size the user last chose (GfxKeepWindowSize), from the user's
// state directory; false when there is none or it cannot be read.
bool GfxReadLastWindowSize(int* pnWidth, int* pnHeight);
// Keeps the size for the next run, in $XDG_STATE_HOME/sigtrace/window-size
// (~/.local/state/...): written only after the user resized a window. A
// failure is told on standard error.
void GfxKeepWindowSize(int nWidth, int nHeight);
// Writes the framebuffer as a PNG in the 16-colour VGA palette. false, with
// the reason if asked for, when the file cannot be written.
bool GfxSavePng(const char* pszPath, std::string* pstrReason = nullptr);
