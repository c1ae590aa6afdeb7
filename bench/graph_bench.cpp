// Redraw of a full capture (6000 samples, 16 lines) over the whole window (at
// 640x480 and at 1920x1080) and over a narrow one, and one step of the measuring ruler with its readout.
#include <benchmark/benchmark.h>

#include "platform/keys.h"
#include "capture/capturefile.h"
#include "gfx/graphics.h"
#include "graph/graph.h"
#include "menu/ruler.h"

namespace {

// Every line changes often: the words of a 16-bit pseudo-random sequence.
CCaptureFile* NewFullCapture()
{
  auto* pcf = new CCaptureFile;
  DWORD dwState = 12345;
  for (int i = 0; i < MAX_SAMPLES; ++i) {
    dwState = dwState * 1103515245u + 12345u;
    SAMPLE& s = pcf->m_aSamples[i];
    s.m_wRaw = static_cast<WORD>(dwState >> 16);
    s.m_ttTime = WORD48::FromNative(1000000 + static_cast<std::uint64_t>(i) * 1504);
  }
  pcf->m_nSamples = MAX_SAMPLES;
  pcf->analyse();
  return pcf;
}

void BM_RedrawWholeWindow(benchmark::State& state)
{
  CGraph g;
  g.Attach(NewFullCapture());
  for (auto _ : state) g.Redraw();
  state.SetItemsProcessed(state.iterations() * MAX_SAMPLES);
}
BENCHMARK(BM_RedrawWholeWindow)->Unit(benchmark::kMicrosecond);

// The same in a 1920x1080 window (its screen 1920x1068, whole cells).
void BM_RedrawWholeWindowAt1920x1080(benchmark::State& state)
{
  GfxAskWindowSize(1920, 1080);
  CGraph g;
  GfxAskWindowSize(0, 0);
  g.Attach(NewFullCapture());
  for (auto _ : state) g.Redraw();
  state.SetItemsProcessed(state.iterations() * MAX_SAMPLES);
  state.counters["columns"] = g.Geometry().nMaxX + 1;
}
BENCHMARK(BM_RedrawWholeWindowAt1920x1080)->Unit(benchmark::kMicrosecond);

void BM_RedrawNarrowWindow(benchmark::State& state)
{
  CGraph g;
  g.Attach(NewFullCapture());
  // About 30 samples in the middle of the capture.
  const short xMid = static_cast<short>((g.Geometry().nNamesWidth + g.Geometry().nMaxX) / 2);
  g.ZoomIn(xMid, static_cast<short>(xMid + 3));
  for (auto _ : state) g.Redraw();
}
BENCHMARK(BM_RedrawNarrowWindow)->Unit(benchmark::kMicrosecond);

void BM_RulerStep(benchmark::State& state)
{
  CGraph g;
  g.Attach(NewFullCapture());
  g.Redraw();
  CRuler ruler(g.Geometry().nNamesWidth, static_cast<short>(g.Geometry().nMenuHeight + 1), g.Geometry().nMaxX,
               static_cast<short>(g.Geometry().nMaxY - g.Geometry().nBottomMargin - 1), 300, &g, RulerCallback, 0);
  bool bRight = true;
  for (auto _ : state) {
    ruler.HandleKey(bRight ? KEY_RIGHT : KEY_LEFT);
    bRight = !bRight;
  }
}
BENCHMARK(BM_RulerStep)->Unit(benchmark::kMicrosecond);

}  // namespace
