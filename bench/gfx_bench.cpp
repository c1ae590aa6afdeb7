// Cost of the graphics layer: presenting one frame (the screen converted to
// the ARGB pixels the window uploads), and text, lines and saved rectangles
// per call.
#include <benchmark/benchmark.h>

#include <vector>

#include "gfx/framebuffer.h"
#include "gfx/graphics.h"

namespace {

// Each benchmark calls this before its timed loop and closegraph after it, so opening the screen
// and filling it stay out of the measured time.
void StartHeadless()
{
  GfxUseHeadless();
  int nDriver = DETECT, nMode = 0;
  initgraph(&nDriver, &nMode, "C:\\BGI");
  // Neighbouring pixels differ and all 16 colours occur: x = 5, y = 3 gives colour 6.
  for (int y = 0; y <= getmaxy(); ++y)
    for (int x = 0; x <= getmaxx(); ++x) putpixel(x, y, (x ^ y) & 15);
}

void BM_ConvertFrame(benchmark::State& state)
{
  StartHeadless();
  std::vector<DWORD> adwPixels(static_cast<size_t>(GFX_WIDTH) * GFX_HEIGHT);
  for (auto _ : state) {
    GfxConvertFrame(adwPixels.data());
    benchmark::DoNotOptimize(adwPixels.data());
    benchmark::ClobberMemory();
  }
  // Counts one byte per screen pixel, not the four of each ARGB pixel written.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * GFX_WIDTH * GFX_HEIGHT);
  closegraph();
}
BENCHMARK(BM_ConvertFrame)->Unit(benchmark::kMicrosecond);

// A menu entry's length of text.
void BM_OutTextXY(benchmark::State& state)
{
  StartHeadless();
  setcolor(WHITE);
  int y = 0;
  for (auto _ : state) {
    outtextxy(8, y, "Collect  F2");
    // Keeps y below 466: after 462 comes 476 % 466 = 10, so later passes use other rows.
    y = (y + 14) % 466;
  }
  closegraph();
}
BENCHMARK(BM_OutTextXY);

struct LINE_STROKE {
  int x1, y1, x2, y2;
  bool bDotted;
};

void BM_Line(benchmark::State& state, LINE_STROKE ls)
{
  StartHeadless();
  setcolor(YELLOW);
  // The pattern 0x00FF, eight pixels on and eight off, counts only for USERBIT_LINE; SOLID_LINE
  // ignores it.
  setlinestyle(ls.bDotted ? USERBIT_LINE : SOLID_LINE, 0x00FF, NORM_WIDTH);
  for (auto _ : state) line(ls.x1, ls.y1, ls.x2, ls.y2);
  setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
  closegraph();
}
BENCHMARK_CAPTURE(BM_Line, trace_step_short, LINE_STROKE{100, 200, 103, 200, false});
BENCHMARK_CAPTURE(BM_Line, horizontal_full_width, LINE_STROKE{0, 200, 639, 200, false});
BENCHMARK_CAPTURE(BM_Line, vertical_trace_edge, LINE_STROKE{300, 40, 300, 60, false});
BENCHMARK_CAPTURE(BM_Line, diagonal, LINE_STROKE{0, 0, 639, 479, false});
BENCHMARK_CAPTURE(BM_Line, dotted_ruler, LINE_STROKE{320, 19, 320, 451, true});
// The x distance, 4000000000, does not fit a signed 32-bit int; the part on the screen lies at row
// 200.
BENCHMARK_CAPTURE(BM_Line, far_off_screen, LINE_STROKE{-2000000000, 100, 2000000000, 300, false});

// The screen under a pull-down box, saved and put back.
void BM_SaveAndRestoreBox(benchmark::State& state)
{
  StartHeadless();
  // Corners are inclusive, 136 by 132 pixels; getimage must get the same ones or the buffer size
  // is wrong.
  std::vector<unsigned char> abSaved(imagesize(0, 19, 135, 150));
  for (auto _ : state) {
    getimage(0, 19, 135, 150, abSaved.data());
    putimage(0, 19, abSaved.data(), COPY_PUT);
  }
  closegraph();
}
BENCHMARK(BM_SaveAndRestoreBox);

}  // namespace
