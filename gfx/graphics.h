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
inline constexpr int YELLOW = 14;
inline constexpr int WHITE = 15;

void initgraph(int* pnDriver, int* pnMode, const char* pszPath);
int graphresult();
const char* grapherrormsg(int nError);
void closegraph();

int getmaxx();
int getmaxy();

void setusercharsize(int nMultX, int nDivX, int nMultY, int nDivY);
void settextstyle(int nFont, int nDirection, int nCharSize);
int textwidth(const char* pszText);
int textheight(const char* pszText);
void outtextxy(int x, int y, const char* pszText);  // top-left at (x, y), code page 437

void setcolor(int nColor);
int getcolor();
void setfillstyle(int nPattern, int nColor);
void setlinestyle(int nStyle, unsigned wPattern, int nThickness);

void bar(int nLeft, int nTop, int nRight, int nBottom);
void bar3d(int nLeft, int nTop, int nRight, int nBottom, int nDepth, int nTopFlag);
void line(int x1, int y1, int x2, int y2);
void putpixel(int x, int y, int nColor);
int getpixel(int x, int y);

unsigned imagesize(int nLeft, int nTop, int nRight, int nBottom);
void getimage(int nLeft, int nTop, int nRight, int nBottom, void* pBuffer);
void putimage(int nLeft, int nTop, const void* pBuffer, int nOp);

// --- Backend choice and debugging aids (not graphics-library operations) ---
// The window backend (SDL) for the programs; tests keep the headless default.
void GfxUseWindow();
void GfxUseHeadless();
// Writes the framebuffer as a PNG in the 16-colour VGA palette.
bool GfxSavePng(const char* pszPath, std::string* pstrReason = nullptr);
