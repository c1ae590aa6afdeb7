// The time axis below the bands: ticks at round steps over the window, with
// their times since the capture's first sample; and the window's title.
#include "graph/timeaxis.h"

#include <filesystem>

#include "capture/capturefile.h"
#include "gfx/graphics.h"
#include "graph/graph.h"
#include "timearith/duration.h"
#include "timearith/nanos.h"
#include "platform/textescape.h"

namespace {

constexpr int TICK_SPACING_MIN = 80;  // pixels between ticks at least, room for a label
constexpr int TICK_LENGTH = 4;        // pixels below the axis line
constexpr int LABEL_GAP = 5;          // from the axis line to the labels' top

// The axis's height below the bands: its line, ticks and labels.
int TimeAxisHeight() { return textheight("W") + 6; }

}  // namespace

UINT128 TimeAxisStep(UINT128 uSpanNanos, int nPixels, int nMinSpacing)
{
  if (nPixels <= 0) nPixels = 1;
  // The step must cover nMinSpacing columns' worth of the span.
  const UINT128 uNeeded = (uSpanNanos * static_cast<unsigned>(nMinSpacing) + static_cast<unsigned>(nPixels) - 1) /
                          static_cast<unsigned>(nPixels);
  static const unsigned s_anMantissas[] = {1, 2, 5};
  for (UINT128 uDecade = 1;; uDecade *= 10)
    for (unsigned nMantissa : s_anMantissas)
      if (uDecade * nMantissa >= uNeeded) return uDecade * nMantissa;
}

std::string TimeAxisLabel(UINT128 uNanos, UINT128 uStepNanos, bool bPicos)
{
  struct UNIT {
    const char* pszName;
    std::uint64_t u64Picos;
  };
  static const UNIT s_aUnits[] = {{"s", 1000000000000u}, {"ms", 1000000000u}, {MICROSECOND_UNIT, 1000000u},
                                  {"ns", 1000u},         {"ps", 1u}};
  // The times count nanoseconds, or picoseconds with ps the last unit.
  const std::uint64_t u64PerUnit = bPicos ? 1 : 1000;
  for (const UNIT& u : s_aUnits) {
    const UINT128 uUnit = u.u64Picos / u64PerUnit;
    if (uStepNanos >= uUnit || uUnit == 1)
      return std::to_string(static_cast<std::uint64_t>(uNanos / uUnit)) + u.pszName;
  }
  return std::string();
}

void CGraph::SetTimeAxis(bool bShown)
{
  m_bTimeAxis = bShown;
  UpdateBottomMargin();
}

void CGraph::UpdateBottomMargin()
{
  // The bands make room for the decoder bands and the axis, in this order,
  // between them and the message lines.
  m_nBottomMargin = static_cast<short>(m_nMessageHeight + (m_bTimeAxis ? TimeAxisHeight() : 0) +
                                       (GetDecoderCount() + GetDecodingCount()) * DECODER_BAND_HEIGHT);
  if (m_pcfFile != nullptr) FitBands();
}

void CGraph::DrawTimeAxis()
{
  const int yAxis = m_nMaxY - m_nMessageHeight - TimeAxisHeight();
  setfillstyle(EMPTY_FILL, WHITE);
  bar(0, yAxis, m_nMaxX, m_nMaxY - m_nMessageHeight - 1);
  setcolor(WHITE);
  line(m_nNamesWidth, yAxis, m_nMaxX, yAxis);
  if (m_pcfFile == nullptr) return;
  const std::uint64_t w64Frequency = m_pcfFile->getFrequency();
  // Ticks shorter than 1 ns (a picosecond dump, a GHz counter): the axis
  // counts picoseconds, else nanoseconds.
  const bool bPicos = TicksFinerThanNanos(w64Frequency);
  const auto Time = [&](WORD48 ttTicks) {
    return bPicos ? PicosFromTicks(ttTicks, w64Frequency) : NanosFromTicks(ttTicks, w64Frequency);
  };
  const UINT128 uMin = Time(ttWindowMin - m_ttOrigin);
  const UINT128 uMax = Time(ttWindowMax - m_ttOrigin);
  const int nPixels = m_nMaxX - m_nNamesWidth;
  if (uMax <= uMin || nPixels <= 0) return;  // a window narrower than the axis's unit
  const UINT128 uStep = TimeAxisStep(uMax - uMin, nPixels, TICK_SPACING_MIN);
  for (UINT128 uTick = (uMin + uStep - 1) / uStep * uStep; uTick <= uMax; uTick += uStep) {
    const int x = m_nNamesWidth + static_cast<int>((uTick - uMin) * static_cast<unsigned>(nPixels) / (uMax - uMin));
    line(x, yAxis, x, yAxis + TICK_LENGTH);
    const std::string strLabel = TimeAxisLabel(uTick, uStep, bPicos);
    // Centred under its tick, but kept on the screen and right of the names.
    int xText = x - textwidth(strLabel.c_str()) / 2;
    if (xText > m_nMaxX + 1 - textwidth(strLabel.c_str())) xText = m_nMaxX + 1 - textwidth(strLabel.c_str());
    if (xText < m_nNamesWidth) xText = m_nNamesWidth;
    outtextxy(xText, yAxis + LABEL_GAP, strLabel.c_str());
  }
}

void CGraph::ShowTitle(const std::string& strFilename)
{
  const std::string strName = TerminalText(std::filesystem::path(strFilename).filename().string());
  GfxSetTitle(strName.empty() ? "SIGTRACE" : ("SIGTRACE - " + strName).c_str());
}
