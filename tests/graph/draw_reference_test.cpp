// The trace drawing against the plain drawing it replaced: one horizontal
// line per band and sample, one vertical line per change. Random captures
// (times out of order and wrapping past 2^48 included), random zooms, names
// shown and hidden: the framebuffers must be the same pixel for pixel.
#include <algorithm>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gfx/framebuffer.h"
#include "graph_test_util.h"

using namespace graphtest;

namespace {

// The drawing as it was: every sample draws every band's segment from the
// column before, and an edge for each changed line.
void ReferenceDrawTraces(const CGraph& g)
{
  const CCaptureFile& cf = *g.GetCapture();
  const int nBands = cf.getNoOfLines();
  setcolor(LIGHTGRAY);
  for (int r = 0; r < nBands; ++r) {
    const int y = g.Geometry().nMenuHeight + r * g.Geometry().nTracePitch;
    line(0, y, g.Geometry().nMaxX, y);
    if (g.Geometry().nNamesWidth != 0) outtextxy(0, y + g.Geometry().nTracePitch / 2, cf.getLineName(r));
  }
  int i = g.FirstVisibleSample();
  setcolor(YELLOW);
  int xPrev = g.Geometry().nNamesWidth;
  WORD wPrev = CCaptureFile::getLines(cf.getSample(i > 0 ? i - 1 : 0));
  while (i < cf.getNoOfInfoLines()) {
    const SAMPLE& sample = cf.getSample(i);
    WORD wCur = CCaptureFile::getLines(sample);
    int x = g.TimeToColumn(CCaptureFile::getTime(sample));
    if (x < 0) {
      x = g.Geometry().nMaxX;
      wCur = wPrev;
    }
    for (int r = 0; r < nBands; ++r) {
      const WORD wMask = cf.getLineMask(r);
      const int y = g.Geometry().nMenuHeight + r * g.Geometry().nTracePitch;
      const int yLevel = y + ((wPrev & wMask) ? g.Geometry().nHighOffset : g.Geometry().nLowOffset);
      line(xPrev, yLevel, x, yLevel);
      if ((wCur ^ wPrev) & wMask) line(x, y + g.Geometry().nHighOffset, x, y + g.Geometry().nLowOffset);
    }
    xPrev = x;
    wPrev = CCaptureFile::getLines(sample);
    if (CCaptureFile::getTime(sample) > g.Geometry().ttWindowMax) break;
    ++i;
  }
}

void ReferenceRedraw(const CGraph& g)
{
  setfillstyle(EMPTY_FILL, WHITE);
  bar(0, g.Geometry().nMenuHeight + 1, g.Geometry().nMaxX, g.Geometry().nMaxY - g.Geometry().nBottomMargin - 1);
  setcolor(WHITE);
  line(0, g.Geometry().nMenuHeight, g.Geometry().nMaxX, g.Geometry().nMenuHeight);
  line(0, g.Geometry().nMaxY - g.Geometry().nMessageHeight, g.Geometry().nMaxX, g.Geometry().nMaxY - g.Geometry().nMessageHeight);
  ReferenceDrawTraces(g);
  setcolor(WHITE);
  line(0, g.Geometry().nMenuHeight, g.Geometry().nMaxX, g.Geometry().nMenuHeight);
  line(0, g.Geometry().nMaxY - g.Geometry().nMessageHeight, g.Geometry().nMaxX, g.Geometry().nMaxY - g.Geometry().nMessageHeight);
}

constexpr std::uint64_t TICK_RANGE = 1ull << 48;

// A capture of random length whose levels change on a random set of lines,
// with the times going forward in random steps, now and then back, now and
// then far; some start just above zero and step back past it, so their
// times wrap to just below 2^48. The first and last times are those of an
// ordinary recording: the last lies after the first.
std::vector<RAW_SAMPLE> RandomSamples(std::mt19937_64& rng)
{
  const int nLength = rng() % 10 == 0 ? 6000 : 2 + static_cast<int>(rng() % 400);
  const WORD wMovingLines = static_cast<WORD>(rng() | 1);
  const int nStepKind = static_cast<int>(rng() % 3);  // dense, sparse, or a mix with jumps
  const bool bWrapping = rng() % 3 == 0;
  const std::uint64_t first = bWrapping ? 1 + rng() % 3000 : rng() % (TICK_RANGE / 2);
  std::uint64_t ticks = first;
  std::vector<RAW_SAMPLE> a;
  WORD wRaw = static_cast<WORD>(rng());
  for (int i = 0; i < nLength; ++i) {
    a.push_back({wRaw, ticks % TICK_RANGE});
    wRaw = static_cast<WORD>(wRaw ^ (rng() & wMovingLines & (rng() | rng())));
    const std::uint64_t r = rng() % 100;
    if (nStepKind == 0) ticks += rng() % 40;
    else if (nStepKind == 1) ticks += 1 + rng() % 100000;
    else if (r < 3) ticks += rng() % (1ull << 40);
    else if (r < 8) ticks -= rng() % 5000;  // out of order, past zero when near it
    else ticks += rng() % 2000;
  }
  a.back().ticks = first + 1 + (ticks - first) % (TICK_RANGE / 4);
  a.back().wRaw = static_cast<WORD>(a.front().wRaw ^ 1);  // at least one line changes
  return a;
}

// What lies on the screen before a redraw: a colour for every pixel, so
// that a pixel a drawing fails to clear or to draw shows.
void FillScreenWithPattern()
{
  for (int y = 0; y < GFX_HEIGHT; ++y)
    for (int x = 0; x < GFX_WIDTH; ++x) g_screen.Row(y)[x] = static_cast<BYTE>((x * 7 + y * 3) % 16);
}

std::vector<BYTE> Screen()
{
  return std::vector<BYTE>(g_screen.Pixels(), g_screen.Pixels() + g_screen.Size());
}

using DrawReferenceTest = GraphTest;

TEST_F(DrawReferenceTest, RandomCapturesZoomsAndNamesDrawTheSamePixels)
{
  std::mt19937_64 rng(20261222);
  for (int nCase = 0; nCase < 120; ++nCase) {
    CCaptureFile* pcf = NewCapture(RandomSamples(rng), DEFAULT_FREQUENCY);
    for (int r = 0; r < pcf->getNoOfLines(); ++r)
      pcf->setLineName(r, std::string(static_cast<size_t>(rng() % 12), static_cast<char>('A' + r)).c_str());
    ASSERT_TRUE(Graph().Attach(pcf));
    for (int nView = 0; nView < 4; ++nView) {
      if (nView == 2) Graph().Execute(CMD_NAMES);
      if (nView > 0) {
        const short x1 = static_cast<short>(Graph().Geometry().nNamesWidth + rng() % 640);
        const short x2 = static_cast<short>(Graph().Geometry().nNamesWidth + rng() % 640);
        Graph().ZoomIn(std::min<short>(x1, MAX_X), std::min<short>(x2, MAX_X));
      }
      FillScreenWithPattern();
      ReferenceRedraw(Graph());
      const std::vector<BYTE> abExpected = Screen();
      FillScreenWithPattern();
      Graph().Redraw();
      ASSERT_EQ(Screen(), abExpected) << "case " << nCase << ", view " << nView << ", "
                                      << pcf->getNoOfInfoLines() << " samples, names width "
                                      << Graph().Geometry().nNamesWidth;
    }
  }
}

// A capture whose times never go back, as recordings and dumps are: dense
// (many samples and edges to a column, times repeated), sparse, or bursts
// with long pauses between them.
std::vector<RAW_SAMPLE> OrderedRandomSamples(std::mt19937_64& rng)
{
  const int nLength = rng() % 4 == 0 ? 6000 : 2 + static_cast<int>(rng() % 3000);
  const WORD wMovingLines = static_cast<WORD>(rng() | 1);
  const int nStepKind = static_cast<int>(rng() % 3);
  std::uint64_t ticks = rng() % (TICK_RANGE / 2);
  std::vector<RAW_SAMPLE> a;
  WORD wRaw = static_cast<WORD>(rng());
  for (int i = 0; i < nLength; ++i) {
    a.push_back({wRaw, ticks});
    wRaw = static_cast<WORD>(wRaw ^ (rng() & wMovingLines & (rng() | rng())));
    if (nStepKind == 0) ticks += rng() % 3;
    else if (nStepKind == 1) ticks += 1 + rng() % 100000;
    else ticks += rng() % 50 == 0 ? rng() % (1ull << 30) : rng() % 20;
  }
  a.back().ticks = std::max(a.back().ticks, a.front().ticks + 1);
  a.back().wRaw = static_cast<WORD>(a.front().wRaw ^ 1);
  return a;
}

// The column drawing, the drawing sample by sample, and a choice between
// them by the window's samples, against the reference; zooms down to a few
// ticks a column.
TEST_F(DrawReferenceTest, ColumnDrawingOfOrderedCapturesDrawsTheSamePixels)
{
  std::mt19937_64 rng(20261225);
  for (int nCase = 0; nCase < 150; ++nCase) {
    CCaptureFile* pcf = NewCapture(OrderedRandomSamples(rng), DEFAULT_FREQUENCY);
    ASSERT_TRUE(Graph().Attach(pcf));
    ASSERT_TRUE(Graph().m_columnPainter.GetSummary().IsOrdered());
    for (int nView = 0; nView < 6; ++nView) {
      if (nView == 3) Graph().Execute(CMD_NAMES);
      if (nView > 0) {
        const short x1 = static_cast<short>(Graph().Geometry().nNamesWidth + rng() % 640);
        const short x2 = static_cast<short>(Graph().Geometry().nNamesWidth + rng() % (nView % 2 == 0 ? 640 : 40));
        Graph().ZoomIn(std::min<short>(x1, MAX_X), std::min<short>(x2, MAX_X));
      }
      FillScreenWithPattern();
      ReferenceRedraw(Graph());
      const std::vector<BYTE> abExpected = Screen();
      for (const std::size_t nFrom : {std::size_t{0}, std::size_t{2 * 640}, SIZE_MAX}) {
        Graph().m_columnPainter.SetColumnDrawingFrom(nFrom);
        FillScreenWithPattern();
        Graph().Redraw();
        ASSERT_EQ(Screen(), abExpected) << "case " << nCase << ", view " << nView << ", column drawing from " << nFrom
                                        << ", " << pcf->getNoOfInfoLines() << " samples";
      }
    }
  }
}

// Unknown levels over the traces, in runs on random lines, some in high
// impedance: drawn column by column from the summaries, they leave the
// pixels of the drawing sample by sample, zoomed out and down to a few
// ticks a column, with the names shown and hidden.
TEST_F(DrawReferenceTest, UnknownLevelsByColumnDrawTheSamePixelsAsSampleBySample)
{
  std::mt19937_64 rng(20270104);
  for (int nCase = 0; nCase < 80; ++nCase) {
    const std::vector<RAW_SAMPLE> aRaw = OrderedRandomSamples(rng);
    CCaptureFile* pcf = NewCapture(aRaw, DEFAULT_FREQUENCY);
    WORD wUnknown = 0, wHighZ = 0;
    const bool bHighZ = nCase % 4 != 0;
    for (std::size_t i = 0; i < aRaw.size(); ++i) {
      if (rng() % 3 == 0) wUnknown = static_cast<WORD>(wUnknown ^ (rng() & rng()));
      if (rng() % 3 == 0) wHighZ = static_cast<WORD>(wHighZ ^ (rng() & rng()));
      pcf->m_awUnknown.push_back(wUnknown);
      if (bHighZ) pcf->m_awHighZ.push_back(static_cast<WORD>(wHighZ & wUnknown));
    }
    ASSERT_TRUE(Graph().Attach(pcf));
    ASSERT_TRUE(Graph().m_columnPainter.GetSummary().IsOrdered());
    for (int nView = 0; nView < 6; ++nView) {
      if (nView == 3) Graph().Execute(CMD_NAMES);
      if (nView > 0) {
        const short x1 = static_cast<short>(Graph().Geometry().nNamesWidth + rng() % 640);
        const short x2 = static_cast<short>(Graph().Geometry().nNamesWidth + rng() % (nView % 2 == 0 ? 640 : 40));
        Graph().ZoomIn(std::min<short>(x1, MAX_X), std::min<short>(x2, MAX_X));
      }
      Graph().m_columnPainter.SetColumnDrawingFrom(SIZE_MAX);
      FillScreenWithPattern();
      Graph().Redraw();
      const std::vector<BYTE> abExpected = Screen();
      Graph().m_columnPainter.SetColumnDrawingFrom(0);
      FillScreenWithPattern();
      Graph().Redraw();
      const std::vector<BYTE> abScreen = Screen();
      const auto itDiffer = std::mismatch(abScreen.begin(), abScreen.end(), abExpected.begin()).first;
      ASSERT_TRUE(itDiffer == abScreen.end())
          << "case " << nCase << ", view " << nView << ", " << pcf->getNoOfInfoLines() << " samples: pixel ("
          << (itDiffer - abScreen.begin()) % GFX_WIDTH << ", " << (itDiffer - abScreen.begin()) / GFX_WIDTH << ") is "
          << int{*itDiffer} << ", not " << int{abExpected[static_cast<std::size_t>(itDiffer - abScreen.begin())]};
    }
  }
}

}  // namespace
