// Measuring with the measuring ruler: markers set at it, drawn in colours of
// their own and read out against the ruler and each other; a current line
// whose changes Tab and Shift+Tab step through and whose cycle under the ruler
// is measured; the levels of all lines at the ruler beside their names. None
// of it is saved; with no marker and no current line every screen is as before.
#include <cstdio>
#include <string>
#include <vector>

#include "capture/capturefile.h"
#include "gfx/graphics.h"
#include "graph/graph.h"
#include "graph/measure.h"
#include "menu/ruler.h"

namespace {

constexpr int MARKER_COLOURS[MARKER_COUNT] = {LIGHTRED, LIGHTCYAN, LIGHTMAGENTA, LIGHTBLUE};
constexpr std::size_t MESSAGE_CHARACTERS = 78;  // a message line from column 10 to the screen's edge
constexpr std::size_t CYCLE_NAME_CHARACTERS = 12;  // of the current line's name in its readout

// "+1ms 500\xE6s 666.7Hz": the time from ttFrom to ttTo, signed, in readout
// format nFormat, and its inverse; 0 unsigned and alone.
std::string Distance(WORD48 ttFrom, WORD48 ttTo, std::uint64_t w64Frequency, short nFormat)
{
  const bool bBack = ttTo < ttFrom;
  const std::uint64_t ttTicks = bBack ? (ttFrom - ttTo).AsNative() : (ttTo - ttFrom).AsNative();
  if (ttTicks == 0) return FormatDuration(0, w64Frequency, nFormat);
  return std::string(bBack ? "-" : "+") + FormatDuration(ttTicks, w64Frequency, nFormat) + " " +
         ShortFrequency(ttTicks, w64Frequency);
}

}  // namespace

WORD48 CGraph::ColumnStartTime(short x) const
{
  const std::uint64_t nPixels = static_cast<std::uint64_t>(m_nMaxX - m_nNamesWidth);
  const std::uint64_t nColumns = static_cast<std::uint64_t>(x - m_nNamesWidth);
  return WORD48::FromNative(ttWindowMin.AsNative() + (nColumns * m_ttWindowWidth.AsNative() + nPixels - 1) / nPixels);
}

void CGraph::SetMarker(short nMarker)
{
  if (m_pRuler == nullptr || nMarker < 0 || nMarker >= MARKER_COUNT) return;
  const short x = m_pRuler->GetX();
  const WORD48 ttAt = ColumnToTime(x);
  if (m_abMarkerSet[nMarker] && m_attMarker[nMarker] == ttAt) {
    m_abMarkerSet[nMarker] = false;
  } else {
    m_abMarkerSet[nMarker] = true;
    m_attMarker[nMarker] = ttAt;
  }
  RedrawKeepingRuler();
}

void CGraph::DrawMarkers()
{
  for (short k = 0; k < MARKER_COUNT; ++k) {
    if (!m_abMarkerSet[k] || m_attMarker[k] < ttWindowMin || m_attMarker[k] > ttWindowMax) continue;
    const short x = TimeToColumn(m_attMarker[k]);
    if (x < m_nNamesWidth || x > m_nMaxX) continue;
    setcolor(MARKER_COLOURS[k]);
    line(x, m_nMenuHeight + 1, x, m_nMaxY - m_nBottomMargin - 1);
  }
  setcolor(WHITE);
}

void CGraph::ChooseLine(short nStep)
{
  if (m_pRuler == nullptr || m_pcfFile == nullptr) return;
  const short nLine = static_cast<short>(m_nCurrentLine + nStep);
  // Below the lines come the decoder bands.
  if (nLine < -1 || nLine >= m_pcfFile->getNoOfLines() + GetDecoderCount()) {
    Beep();
    return;
  }
  m_nCurrentLine = nLine;
  ShowRulerPosition(m_pRuler->GetX(), m_nRulerMode);
}

void CGraph::ChooseLineAt(int y)
{
  if (m_pRuler == nullptr || m_pcfFile == nullptr || m_nTracePitch <= 0 || y <= m_nMenuHeight) return;
  const int nBand = (y - m_nMenuHeight) / m_nTracePitch;
  if (nBand >= m_pcfFile->getNoOfLines() || nBand == m_nCurrentLine) return;
  m_nCurrentLine = static_cast<short>(nBand);
  ShowRulerPosition(m_pRuler->GetX(), m_nRulerMode);
}

void CGraph::MoveRulerToChange(bool bNext)
{
  if (m_pRuler != nullptr && m_pcfFile != nullptr && m_nCurrentLine >= m_pcfFile->getNoOfLines()) {
    MoveRulerToFrame(static_cast<short>(m_nCurrentLine - m_pcfFile->getNoOfLines()), bNext);
    return;
  }
  if (m_pRuler == nullptr || m_pcfFile == nullptr || m_nCurrentLine < 0 || !m_tsSummary.IsOrdered()) {
    Beep();
    return;
  }
  const WORD wMask = m_pcfFile->getLineMask(m_nCurrentLine);
  const short x = m_pRuler->GetX();
  std::size_t nChange;
  if (bNext) {
    // The first change in a column right of the ruler's.
    const std::size_t nFrom = m_tsSummary.FirstAtOrAfter(ColumnStartTime(static_cast<short>(x + 1)));
    nChange = nFrom < m_tsSummary.GetCount() && (m_tsSummary.ChangeOf(nFrom) & wMask) != 0
                  ? nFrom
                  : m_tsSummary.NextChange(nFrom, wMask);
  } else {
    nChange = m_tsSummary.PreviousChange(m_tsSummary.FirstAtOrAfter(ColumnStartTime(x)), wMask);
  }
  if (nChange == CTraceSummary::NONE) {
    Beep();
    return;
  }
  PutRulerAt(m_tsSummary.TimeOf(nChange));
}

void CGraph::MoveRulerToTrigger()
{
  if (m_pRuler == nullptr || m_pcfFile == nullptr || m_pcfFile->getTriggerSample() < 0) {
    Beep();
    return;
  }
  PutRulerAt(CCaptureFile::getTime(m_pcfFile->getSample(m_pcfFile->getTriggerSample())));
}

void CGraph::PutRulerAt(WORD48 ttChange)
{
  if (ttChange < ttWindowMin || ttChange > ttWindowMax) {
    // A window as wide, centred on the change as far as the capture allows.
    const std::uint64_t ttWidth = m_ttWindowWidth.AsNative();
    const std::uint64_t ttFirst = m_pcfFile->getFirstTime().AsNative();
    const std::uint64_t ttLast = m_pcfFile->getLastTime().AsNative();
    std::uint64_t ttMin = ttChange.AsNative() - ttFirst > ttWidth / 2 ? ttChange.AsNative() - ttWidth / 2 : ttFirst;
    if (ttMin + ttWidth > ttLast) ttMin = ttLast - ttWidth;
    m_zsHistory.Push(ttWindowMin, ttWindowMax);
    SetWindow(WORD48::FromNative(ttMin), WORD48::FromNative(ttMin + ttWidth));
    RedrawKeepingRuler();
    m_pRuler->MoveTo(TimeToColumn(ttChange));
    return;
  }
  m_pRuler->MoveTo(TimeToColumn(ttChange));
}

std::string CGraph::MarkerReadout(WORD48 ttRuler, std::size_t nRoom) const
{
  const std::uint64_t w64Frequency = m_pcfFile->getFrequency();
  std::vector<std::string> astrEntries;
  for (short k = 0; k < MARKER_COUNT; ++k)
    if (m_abMarkerSet[k]) astrEntries.push_back(std::to_string(k + 1) + ":" + Distance(ttRuler, m_attMarker[k], w64Frequency, m_nRulerMode));
  // Then from each marker to the next one set.
  short nPrevious = -1;
  for (short k = 0; k < MARKER_COUNT; ++k) {
    if (!m_abMarkerSet[k]) continue;
    if (nPrevious >= 0)
      astrEntries.push_back(std::to_string(nPrevious + 1) + "-" + std::to_string(k + 1) + ":" +
                            Distance(m_attMarker[nPrevious], m_attMarker[k], w64Frequency, m_nRulerMode));
    nPrevious = k;
  }
  std::string str;
  for (const std::string& strEntry : astrEntries) {
    const std::string strNext = str.empty() ? strEntry : str + "  " + strEntry;
    if (strNext.size() > nRoom) break;
    str = strNext;
  }
  return str;
}

std::string CGraph::CycleReadout(WORD48 ttRuler) const
{
  const std::uint64_t w64Frequency = m_pcfFile->getFrequency();
  std::string str = std::string(m_pcfFile->getLineName(m_nCurrentLine)).substr(0, CYCLE_NAME_CHARACTERS) + ":";
  CYCLE_MEASURE cm;
  if (!MeasureCycle(m_tsSummary, ttRuler, m_pcfFile->getLineMask(m_nCurrentLine), cm)) return str + " no whole cycle";
  char szDuty[16];
  std::snprintf(szDuty, sizeof szDuty, "%.1f%%", 100.0 * static_cast<double>(cm.ttHigh) / static_cast<double>(cm.ttPeriod));
  return str + " T " + FormatDuration(cm.ttPeriod, w64Frequency, m_nRulerMode) + " " +
         ShortFrequency(cm.ttPeriod, w64Frequency) + " hi " + FormatDuration(cm.ttHigh, w64Frequency, m_nRulerMode) +
         " lo " + FormatDuration(cm.ttLow, w64Frequency, m_nRulerMode) + " " + szDuty;
}

void CGraph::ShowMeasurements(short x)
{
  if (m_pcfFile == nullptr) return;
  const WORD48 ttRuler = ColumnToTime(x);
  // Levels and cycles as the column shows them: with the changes drawn in it.
  WORD48 ttColumnEnd = ColumnStartTime(static_cast<short>(x + 1)) - WORD48(1);
  if (ttColumnEnd < ttRuler) ttColumnEnd = ttRuler;
  // A decoder band as the current line has no cycle; the ruler's readout names its frame.
  const bool bOnLine = m_nCurrentLine >= 0 && m_nCurrentLine < m_pcfFile->getNoOfLines();
  std::string str = bOnLine ? CycleReadout(ttColumnEnd) : std::string();
  // The markers' entries in the room the cycle leaves, each whole or not at all.
  const std::size_t nUsed = str.empty() ? 0 : str.size() + 2;
  const std::string strMarkers = nUsed < MESSAGE_CHARACTERS ? MarkerReadout(ttRuler, MESSAGE_CHARACTERS - nUsed) : "";
  if (!strMarkers.empty()) {
    if (!str.empty()) str += "  ";
    str += strMarkers;
  }
  if (str.size() > MESSAGE_CHARACTERS) str.resize(MESSAGE_CHARACTERS);
  if (!str.empty()) ShowMessageLine2(str.c_str());
  if (m_nCurrentLine >= 0) {
    DrawNamesColumn(true, ttColumnEnd);
  } else {
    ClearNamesMarks();
  }
}

void CGraph::ClearNamesMarks()
{
  if (m_bNamesMarked) DrawNamesColumn(false, ttWindowMin);
}

void CGraph::DrawNamesColumn(bool bLevels, WORD48 ttAt)
{
  m_bNamesMarked = bLevels && m_nNamesWidth != 0;
  if (m_nNamesWidth == 0 || m_pcfFile == nullptr) return;
  const CCaptureFile& cf = *m_pcfFile;
  setfillstyle(EMPTY_FILL, WHITE);
  bar(0, m_nMenuHeight + 1, m_nNamesWidth - 1, m_nMaxY - m_nBottomMargin - 1);
  const WORD wLevels = m_tsSummary.LevelsOf(SampleInForce(m_tsSummary, ttAt));
  for (int r = 0; r < cf.getNoOfLines(); ++r) {
    const int y = m_nMenuHeight + r * m_nTracePitch;
    setcolor(LIGHTGRAY);
    // The top band's separator is the white line under the menu bar.
    if (y > m_nMenuHeight) line(0, y, m_nNamesWidth - 1, y);
    if (bLevels) outtextxy(m_nNamesWidth - textwidth("W"), y + m_nTracePitch / 2, (wLevels & cf.getLineMask(r)) ? "1" : "0");
    if (bLevels && r == m_nCurrentLine) setcolor(GREEN);
    outtextxy(0, y + m_nTracePitch / 2, cf.getLineName(r));
  }
  setcolor(WHITE);
}
