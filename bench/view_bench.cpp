// The view at any size: Redraw of captures of 6000, 10^6 and 10^7 changes on
// 16 lines, zoomed out and zoomed in at the start, middle and end, one of
// them with unknown levels on every line, one with a uart band; a ruler
// step with its whole readout (two markers, the current line's cycle, the
// levels), Tab to the next change and the summary's change searches at the
// end of the capture.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "capture/capturefile.h"
#include "gfx/graphics.h"
#include "graph/graph.h"
#include "view/summary.h"
#include "view/unknownsummary.h"
#include "view/viewfile.h"
#include "decode/decoder.h"
#include "menu/ruler.h"
#include "platform/keys.h"

namespace {

constexpr std::uint64_t TICKS_PER_SAMPLE = 1504;  // 10 us at 150.4 MHz
constexpr std::int64_t RARE_PERIOD = std::int64_t{1} << 20;  // line 15 changes once in this many samples

// nSamples samples TICKS_PER_SAMPLE apart, the port word of sample i
// fnRaw(i, the word before).
template <class TRaw>
CCaptureFile* NewCaptureOfWords(std::int64_t nSamples, TRaw fnRaw)
{
  auto* pcf = new CCaptureFile;
  if (!pcf->m_aSamples.reserve(nSamples)) std::abort();
  WORD wRaw = 0;
  for (std::int64_t i = 0; i < nSamples; ++i) {
    wRaw = fnRaw(i, wRaw);
    SAMPLE& s = pcf->m_aSamples[i];
    s.m_wRaw = wRaw;
    s.m_ttTime = WORD48::FromNative(1000000 + static_cast<std::uint64_t>(i) * TICKS_PER_SAMPLE);
  }
  pcf->m_nSamples = nSamples;
  pcf->analyse();
  return pcf;
}

// nSamples samples, every one a change: lines 0..14 from a pseudo-random
// sequence, line 15 rarely, as a slow signal beside fast ones.
CCaptureFile* NewBenchCapture(std::int64_t nSamples)
{
  DWORD dwState = 12345;
  return NewCaptureOfWords(nSamples, [&dwState](std::int64_t i, WORD wRaw) {
    dwState = dwState * 1103515245u + 12345u;
    WORD wChange = static_cast<WORD>((dwState >> 16) & 0x7FFF);
    if (wChange == 0) wChange = 1;
    if (i % RARE_PERIOD == RARE_PERIOD / 2 || i == 1) wChange = static_cast<WORD>(wChange | 0x8000);
    return static_cast<WORD>(wRaw ^ wChange);
  });
}

// The unknown levels of a dump on every line of the bench capture: each
// line in turn unknown, in high impedance and known for runs of 16 to 2048
// samples, each line's runs of their own length and phase.
void AddUnknownLevels(CCaptureFile& cf)
{
  const std::size_t nSamples = static_cast<std::size_t>(cf.getNoOfInfoLines());
  cf.m_awUnknown.assign(nSamples, 0);
  cf.m_awHighZ.assign(nSamples, 0);
  for (std::size_t i = 0; i < nSamples; ++i) {
    WORD wUnknown = 0, wHighZ = 0;
    for (unsigned b = 0; b < LINE_COUNT; ++b) {
      const std::size_t nState = ((i >> (4 + b % 8)) + b) % 4;
      if (nState <= 1) wUnknown = static_cast<WORD>(wUnknown | 1u << b);
      if (nState == 1) wHighZ = static_cast<WORD>(wHighZ | 1u << b);
    }
    cf.m_awUnknown[i] = wUnknown;
    cf.m_awHighZ[i] = wHighZ;
  }
}

// One graph with a capture of the size asked for last, on a screen of the
// standard size or of a 1920x1080 window (1920x1068: whole cells), with or
// without unknown levels, kept from one benchmark to the next (a capture of
// 10^7 takes a while to make).
CGraph& GraphOf(std::int64_t nSamples, bool bFullHd = false, bool bUnknown = false)
{
  static std::unique_ptr<CGraph> s_pGraph;
  static std::int64_t s_nSamples = -1;
  static bool s_bFullHd = false;
  static bool s_bUnknown = false;
  if (s_nSamples != nSamples || s_bFullHd != bFullHd || s_bUnknown != bUnknown) {
    s_pGraph.reset();
    if (bFullHd) GfxAskWindowSize(1920, 1080);
    s_pGraph = std::make_unique<CGraph>();
    GfxAskWindowSize(0, 0);
    CCaptureFile* pcf = NewBenchCapture(nSamples);
    if (bUnknown) AddUnknownLevels(*pcf);
    s_pGraph->Attach(pcf);
    s_nSamples = nSamples;
    s_bFullHd = bFullHd;
    s_bUnknown = bUnknown;
  }
  while (s_pGraph->GetHistory().GetCount() > 0) s_pGraph->ZoomOut();
  return *s_pGraph;
}

// Zooms to a window of about nSamples samples, at the start (nWhere 0), in
// the middle (1) or at the end (2); the whole capture for 0 samples.
void ZoomTo(CGraph& g, std::int64_t nSamples, int nWhere)
{
  if (nSamples == 0) return;
  const std::uint64_t ttWidth = static_cast<std::uint64_t>(nSamples) * TICKS_PER_SAMPLE;
  const std::uint64_t ttFirst = g.GetCapture()->getFirstTime().AsNative();
  const std::uint64_t ttLast = g.GetCapture()->getLastTime().AsNative();
  const std::uint64_t ttCentre = nWhere == 0 ? ttFirst : nWhere == 1 ? (ttFirst + ttLast) / 2 : ttLast;
  while (g.Geometry().ttWindowWidth.AsNative() > ttWidth + ttWidth / 2) {
    const std::uint64_t ttMin = g.Geometry().ttWindowMin.AsNative();
    const std::uint64_t ttStep = std::max(ttWidth, 4 * g.Geometry().ttWindowWidth.AsNative() / 600);
    const std::uint64_t ttLo = std::max(ttMin, std::min(ttCentre - std::min(ttCentre, ttStep / 2), g.Geometry().ttWindowMax.AsNative() - ttStep));
    short x1 = g.TimeToColumn(WORD48::FromNative(ttLo));
    short x2 = g.TimeToColumn(WORD48::FromNative(std::min(ttLo + ttStep, g.Geometry().ttWindowMax.AsNative())));
    if (x2 - x1 < 2) x2 = static_cast<short>(x1 + 2);
    if (x2 > g.Geometry().nMaxX) {
      x1 = static_cast<short>(g.Geometry().nMaxX - (x2 - x1));
      x2 = g.Geometry().nMaxX;
    }
    if (!g.ZoomIn(x1, x2)) break;
  }
}

// Arguments: samples in the capture, samples in the window (0: all), where.
void BM_Redraw(benchmark::State& state)
{
  CGraph& g = GraphOf(state.range(0));
  ZoomTo(g, state.range(1), static_cast<int>(state.range(2)));
  for (auto _ : state) g.Redraw();
  state.counters["summary_bytes"] = static_cast<double>(g.m_columnPainter.GetSummary().GetBytes());
}
BENCHMARK(BM_Redraw)
    ->ArgNames({"samples", "window", "where"})
    ->Args({6000, 0, 0})
    ->Args({6000, 60, 0})
    ->Args({6000, 60, 1})
    ->Args({6000, 60, 2})
    ->Args({1000000, 0, 0})
    ->Args({1000000, 64000, 0})
    ->Args({1000000, 64000, 1})
    ->Args({1000000, 64000, 2})
    ->Args({1000000, 600, 0})
    ->Args({1000000, 600, 1})
    ->Args({1000000, 600, 2})
    ->Args({10000000, 0, 0})
    ->Args({10000000, 64000, 0})
    ->Args({10000000, 64000, 1})
    ->Args({10000000, 64000, 2})
    ->Args({10000000, 600, 0})
    ->Args({10000000, 600, 1})
    ->Args({10000000, 600, 2})
    ->Unit(benchmark::kMicrosecond);

// The same in a 1920x1080 window: three times the columns.
void BM_RedrawAt1920x1080(benchmark::State& state)
{
  CGraph& g = GraphOf(state.range(0), true);
  ZoomTo(g, state.range(1), static_cast<int>(state.range(2)));
  for (auto _ : state) g.Redraw();
  state.counters["columns"] = g.Geometry().nMaxX + 1;
}
BENCHMARK(BM_RedrawAt1920x1080)
    ->ArgNames({"samples", "window", "where"})
    ->Args({6000, 0, 0})
    ->Args({1000000, 0, 0})
    ->Args({10000000, 0, 0})
    ->Args({10000000, 64000, 0})
    ->Args({10000000, 64000, 1})
    ->Args({10000000, 64000, 2})
    ->Args({10000000, 600, 0})
    ->Args({10000000, 600, 1})
    ->Args({10000000, 600, 2})
    ->Unit(benchmark::kMicrosecond);

// The same, drawn sample by sample as before the summary (with the first
// sample found by binary search, not by the scan from sample 0 it replaced).
void BM_RedrawSampleBySample(benchmark::State& state)
{
  CGraph& g = GraphOf(state.range(0));
  ZoomTo(g, state.range(1), static_cast<int>(state.range(2)));
  g.m_columnPainter.SetColumnDrawingFrom(SIZE_MAX);
  for (auto _ : state) g.Redraw();
  g.m_columnPainter.SetColumnDrawingFrom(0);
}
BENCHMARK(BM_RedrawSampleBySample)
    ->ArgNames({"samples", "window", "where"})
    ->Args({6000, 0, 0})
    ->Args({1000000, 0, 0})
    ->Args({10000000, 0, 0})
    ->Args({10000000, 600, 2})
    ->Unit(benchmark::kMicrosecond);

// Redraw of the capture of 10^7 changes with unknown levels on every line,
// and the same drawn sample by sample (traces and unknown levels both):
// whole, zoomed to 64000 and to 600 samples in the middle.
void BM_RedrawUnknown(benchmark::State& state)
{
  CGraph& g = GraphOf(state.range(0), false, true);
  ZoomTo(g, state.range(1), static_cast<int>(state.range(2)));
  for (auto _ : state) g.Redraw();
}
BENCHMARK(BM_RedrawUnknown)
    ->ArgNames({"samples", "window", "where"})
    ->Args({10000000, 0, 0})
    ->Args({10000000, 64000, 1})
    ->Args({10000000, 600, 1})
    ->Unit(benchmark::kMicrosecond);

void BM_RedrawUnknownSampleBySample(benchmark::State& state)
{
  CGraph& g = GraphOf(state.range(0), false, true);
  ZoomTo(g, state.range(1), static_cast<int>(state.range(2)));
  g.m_columnPainter.SetColumnDrawingFrom(SIZE_MAX);
  for (auto _ : state) g.Redraw();
  g.m_columnPainter.SetColumnDrawingFrom(0);
}
BENCHMARK(BM_RedrawUnknownSampleBySample)
    ->ArgNames({"samples", "window", "where"})
    ->Args({10000000, 0, 0})
    ->Args({10000000, 64000, 1})
    ->Args({10000000, 600, 1})
    ->Unit(benchmark::kMicrosecond);

// The same at 1920x1080, by columns.
void BM_RedrawUnknownAt1920x1080(benchmark::State& state)
{
  CGraph& g = GraphOf(state.range(0), true, true);
  ZoomTo(g, state.range(1), static_cast<int>(state.range(2)));
  for (auto _ : state) g.Redraw();
}
BENCHMARK(BM_RedrawUnknownAt1920x1080)
    ->ArgNames({"samples", "window", "where"})
    ->Args({10000000, 0, 0})
    ->Args({10000000, 600, 1})
    ->Unit(benchmark::kMicrosecond);

// The unknown levels' summary that Attach builds for such a capture, against
// the capture's own summary of the same samples.
void BM_UnknownSummaryBuild(benchmark::State& state)
{
  const CCaptureFile& cf = *GraphOf(state.range(0), false, true).GetCapture();
  CUnknownSummary us;
  for (auto _ : state) us.Build(cf.m_awUnknown.data(), cf.m_awHighZ.data(), cf.m_awUnknown.size());
  state.counters["bytes"] = static_cast<double>(us.GetBytes());
}
BENCHMARK(BM_UnknownSummaryBuild)->ArgNames({"samples"})->Arg(10000000)->Unit(benchmark::kMillisecond);

void BM_TraceSummaryBuild(benchmark::State& state)
{
  const CCaptureFile& cf = *GraphOf(state.range(0), false, true).GetCapture();
  CTraceSummary ts;
  for (auto _ : state) ts.Build(&cf.getSample(0), static_cast<std::size_t>(cf.getNoOfInfoLines()));
}
BENCHMARK(BM_TraceSummaryBuild)->ArgNames({"samples"})->Arg(10000000)->Unit(benchmark::kMillisecond);

// nSamples samples 10 us apart, every one a change: line 0 a UART at 9600
// baud sending bytes back to back, lines 1 to 15 from a pseudo-random sequence.
CCaptureFile* NewUartBenchCapture(std::int64_t nSamples)
{
  DWORD dwState = 54321;
  return NewCaptureOfWords(nSamples, [&dwState](std::int64_t i, WORD wRaw) {
    dwState = dwState * 1103515245u + 12345u;
    const std::int64_t nBit = i * 96 / 1000;  // 9600 baud in 10 us samples
    const std::int64_t nFrameBit = nBit % 10;
    const DWORD dwByte = static_cast<DWORD>((nBit / 10) * 37) & 0xFF;
    const bool bHigh = nFrameBit == 9 || (nFrameBit >= 1 && ((dwByte >> (nFrameBit - 1)) & 1) != 0);
    WORD wLevels = static_cast<WORD>((wRaw ^ ((dwState >> 16) & 0x7FFE) ^ 0x8000) & 0xFFFE);
    if (wLevels == ((wRaw ^ 0x8000) & 0xFFFE)) wLevels = static_cast<WORD>(wLevels ^ 2);
    return static_cast<WORD>((wLevels | (bHigh ? 1 : 0)) ^ 0x8000);
  });
}

// Redraw with a uart band below the lines. Arguments: samples in the
// capture, samples in the window (0: all), a 1920x1080 window (1) or not,
// the window moved by its width at each redraw (1) or not.
void BM_RedrawDecoderBand(benchmark::State& state)
{
  static std::unique_ptr<CGraph> s_pGraph;
  static std::int64_t s_nSamples = -1;
  static bool s_bFullHd = false;
  const bool bFullHd = state.range(2) != 0;
  if (s_nSamples != state.range(0) || s_bFullHd != bFullHd) {
    s_pGraph.reset();
    if (bFullHd) GfxAskWindowSize(1920, 1080);
    s_pGraph = std::make_unique<CGraph>();
    GfxAskWindowSize(0, 0);
    s_pGraph->Attach(NewUartBenchCapture(state.range(0)));
    CDecoderRequest request;
    std::string strError;
    if (!request.Parse("uart:rx=0:baudrate=9600", strError) || !s_pGraph->m_bandCommands.AddDecoder(request)) std::abort();
    s_nSamples = state.range(0);
    s_bFullHd = bFullHd;
  }
  CGraph& g = *s_pGraph;
  while (g.GetHistory().GetCount() > 0) g.ZoomOut();
  ZoomTo(g, state.range(1), 1);
  if (state.range(3) == 0) {
    for (auto _ : state) g.Redraw();
  } else {
    // Moved by a window's width at each redraw, to and fro: each reads its annotations back.
    const std::uint64_t u64Min = g.Geometry().ttWindowMin.AsNative(), u64Width = g.Geometry().ttWindowWidth.AsNative();
    bool bAside = false;
    for (auto _ : state) {
      bAside = !bAside;
      g.m_moves.ShowSpan(u64Min + (bAside ? u64Width : 0), u64Width);
      g.Redraw();
    }
  }
  state.counters["columns"] = g.Geometry().nMaxX + 1;
  state.counters["band_bytes"] = static_cast<double>(g.m_bandCommands.GetBands().GetBytes());
  state.counters["annotations"] = static_cast<double>(g.m_bandCommands.GetBands().GetCount(0));
}
BENCHMARK(BM_RedrawDecoderBand)
    ->ArgNames({"samples", "window", "fullhd", "pan"})
    ->Args({10000000, 0, 0, 0})
    ->Args({10000000, 64000, 0, 0})
    ->Args({10000000, 600, 0, 0})
    ->Args({10000000, 0, 1, 0})
    ->Args({10000000, 640000, 1, 0})
    ->Args({10000000, 64000, 1, 0})
    ->Args({10000000, 2000, 1, 0})
    ->Args({10000000, 400000, 1, 0})
    ->Args({10000000, 400000, 1, 1})
    ->Args({10000000, 64000, 1, 1})
    ->Args({10000000, 2000, 1, 1})
    ->Unit(benchmark::kMicrosecond);

// The measuring ruler one column left and right at the end of the window,
// with two markers and the current line: the whole readout every step.
// Arguments: samples in the capture, samples in the window (0: all).
void BM_RulerStepAtEnd(benchmark::State& state)
{
  CGraph& g = GraphOf(state.range(0));
  ZoomTo(g, state.range(1), 2);
  g.Redraw();
  g.Execute(CMD_RULER);
  CRuler* pRuler = g.Geometry().pRuler;
  pRuler->MoveTo(static_cast<short>(g.Geometry().nMaxX - 40));
  g.m_measuring.SetMarker(0);
  g.Geometry().pRuler->MoveTo(static_cast<short>(g.Geometry().nMaxX - 1));
  g.m_measuring.SetMarker(1);
  g.m_measuring.ChooseLine(1);
  bool bRight = true;
  for (auto _ : state) {
    g.Geometry().pRuler->HandleKey(bRight ? KEY_RIGHT : KEY_LEFT);
    bRight = !bRight;
  }
  g.m_measuring.SetMarker(1);
  g.Geometry().pRuler->MoveTo(static_cast<short>(g.Geometry().nMaxX - 40));
  g.m_measuring.SetMarker(0);
  g.m_measuring.ChooseLine(-1);
  g.Execute(CMD_RULER_ESC);
}
BENCHMARK(BM_RulerStepAtEnd)
    ->ArgNames({"samples", "window"})
    ->Args({6000, 0})
    ->Args({10000000, 0})
    ->Args({10000000, 600})
    ->Unit(benchmark::kMicrosecond);

// Tab and Shift+Tab on the current line near the end, in a window of 600
// samples: the ruler moves to the change with its readout.
void BM_TabAtEnd(benchmark::State& state)
{
  CGraph& g = GraphOf(state.range(0));
  ZoomTo(g, 600, 2);
  g.Redraw();
  g.Execute(CMD_RULER);
  g.Geometry().pRuler->MoveTo(static_cast<short>((g.Geometry().nNamesWidth + g.Geometry().nMaxX) / 2));
  g.m_measuring.ChooseLine(1);
  bool bNext = true;
  for (auto _ : state) {
    g.m_measuring.MoveRulerToChange(bNext);
    bNext = !bNext;
  }
  g.m_measuring.ChooseLine(-1);
  g.Execute(CMD_RULER_ESC);
}
BENCHMARK(BM_TabAtEnd)->ArgNames({"samples"})->Arg(6000)->Arg(10000000)->Unit(benchmark::kMicrosecond);

// The summary's searches from the end: the previous change of every line,
// the rare line's among them, half a period of it away.
void BM_EdgeSearchAtEnd(benchmark::State& state)
{
  CGraph& g = GraphOf(state.range(0));
  const CTraceSummary& ts = g.m_columnPainter.GetSummary();
  const std::size_t nAt = ts.GetCount() - 3;
  for (auto _ : state) {
    for (int b = 0; b < 16; ++b) {
      benchmark::DoNotOptimize(ts.PreviousChange(nAt, static_cast<WORD>(1u << b)));
      benchmark::DoNotOptimize(ts.NextChange(nAt - RARE_PERIOD / 4, static_cast<WORD>(1u << b)));
    }
  }
  state.SetItemsProcessed(state.iterations() * 32);
}
BENCHMARK(BM_EdgeSearchAtEnd)->ArgNames({"samples"})->Arg(6000)->Arg(10000000)->Unit(benchmark::kMicrosecond);

// The view's file of a full view (16 names, 4 markers, two decoders, a bus,
// 16 lines ordered, the dump's selection and variables) read: the goal is well under 1 ms.
void BM_ViewFileRead(benchmark::State& state)
{
  VIEW_STATE vs;
  for (int b = 0; b < LINE_COUNT; ++b) {
    vs.astrNames[b] = "top.core.signal_" + std::to_string(b);
    vs.abNamed[b] = true;
  }
  vs.bWindow = true;
  vs.u64Min = 123456789;
  vs.u64Max = 987654321;
  vs.bZero = true;
  vs.u64Zero = 555555555;
  for (int k = 0; k < MARKER_COUNT; ++k) {
    vs.abMarker[k] = true;
    vs.au64Marker[k] = 200000000u + 1000u * static_cast<unsigned>(k);
  }
  vs.astrDecoders = {"uart:rx=TXD:baudrate=9600", "spi:clk=0:mosi=1:miso=2:cs=3:mode=0"};
  vs.astrBuses = {"DATA=0,1,2,3,4,5,6,7"};
  // Sixteen lines in an order of their own, of a dump's sixteen picks.
  for (short b = LINE_COUNT; b-- > 0;) {
    vs.anLines.push_back(b);
    vs.strSelect += (vs.strSelect.empty() ? "" : ",") + std::string("top.core.bus[") + std::to_string(b) + "]";
    vs.astrVariables[b] = "top.core.bus[" + std::to_string(b) + "]";
  }
  const std::string strText = ViewText(vs);
  for (auto _ : state) {
    std::vector<std::string> astrNotes;
    benchmark::DoNotOptimize(ParseView(strText, astrNotes));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(strText.size()));
}
BENCHMARK(BM_ViewFileRead)->Unit(benchmark::kMicrosecond);

}  // namespace
