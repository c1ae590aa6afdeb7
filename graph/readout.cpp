// The readouts of the measuring ruler and of the two zoom edges.
#include <cstring>
#include <sstream>
#include <string>

#include "capture/capturefile.h"
#include "graph/graph.h"
#include "graph/readout.h"
#include "graph/measuring.h"
#include "platform/codepage.h"
#include "platform/sysassert.h"
#include "timearith/duration.h"
#include "timearith/nanos.h"

// Turns a ruler's column into text on the message lines. A ruler's callback hands column and mode
// to the graph, which starts g_szRulerText afresh with a prompt, has the time appended and shows
// the result. The rulers share this one buffer, so a readout must copy its prompt in before it
// appends. The mode used stays in m_nRulerMode, from which the measurements and the next new ruler
// take theirs.
char g_szRulerText[RULER_TEXT_SIZE];

namespace {

constexpr std::size_t MESSAGE_CHARACTERS = 78;  // a message line from column 10 to the screen's edge

// Appends pszText to the readout in g_szRulerText as far as it fits.
void AppendText(const char* pszText)
{
  const std::size_t nUsed = std::strlen(g_szRulerText);
  // One byte is kept back for the terminator. The unsigned subtraction relies on the buffer
  // holding a terminated text, which the cut below preserves.
  const std::size_t nRoom = RULER_TEXT_SIZE - 1 - nUsed;
  std::size_t nLen = std::strlen(pszText);
  if (nLen > nRoom) nLen = nRoom;
  std::memcpy(g_szRulerText + nUsed, pszText, nLen);
  g_szRulerText[nUsed + nLen] = '\0';
}

}  // namespace

void CReadoutText::AppendReadoutTime(WORD64 w64Time, short nMode)
{
  const std::size_t nUsed = std::strlen(g_szRulerText);
  m_graph.AppendTime(g_szRulerText + nUsed, w64Time, nMode, RULER_TEXT_SIZE - nUsed);
}

void CReadoutText::AppendReadoutTicks(WORD48 ttSpan, WORD64 w64Micros, short nMode)
{
  // ttSpan counts in the nanosecond format and w64Micros in the others, so a caller that knows the
  // mode may pass a dummy for the unused one.
  if (RulerModeOf(nMode) != RULER_MODE_NANOS) {
    AppendReadoutTime(w64Micros, nMode);
    return;
  }
  // This path goes round AppendTime, which stores the mode otherwise.
  m_graph.m_nRulerMode = RULER_MODE_NANOS;
  AppendText(DurationTicksText(ttSpan, m_graph.m_pcfFile->getFrequency()).substr(0, TIME_TEXT_MAX).c_str());
}

void CReadoutText::AppendReadoutAt(short x, short nMode) { AppendReadoutOf(m_graph.ColumnToTime(x), nMode); }

void CReadoutText::AppendReadoutOf(WORD48 ttAt, short nMode)
{
  if (!m_graph.m_zero.IsSet()) {
    AppendReadoutTicks(ttAt - m_graph.m_ttOrigin, m_graph.TicksToMicros(ttAt), nMode);
    return;
  }
  // From the zero the user put, signed and named as such.
  m_graph.m_nRulerMode = RulerModeOf(nMode);
  AppendText(m_graph.m_zero.Readout(ttAt, m_graph.m_pcfFile->getFrequency(), m_graph.m_nRulerMode).substr(0, TIME_TEXT_MAX).c_str());
}

WORD48 CMeasuring::RulerTimeAt(short x) const
{
  // The exact time holds while it falls in column x. Put on tick 1234 where a column covers 100
  // ticks, the ruler reads 1234; moved to another column, it reads that column's own time.
  return m_graph.m_bRulerExact && m_graph.TimeToColumn(m_graph.m_ttRulerExact) == x ? m_graph.m_ttRulerExact : m_graph.ColumnToTime(x);
}

void CGraph::AppendTime(char* pText, WORD64 w64Time, short nMode, std::size_t nRoom)
{
  SIG_ASSERT(pText, "GRAPHIC");
  m_nRulerMode = RulerModeOf(nMode);
  // The mode is stored even without room; going on would make nRoom - 1 below wrap round.
  if (nRoom == 0) return;
  std::ostringstream os;
  if (m_nRulerMode == RULER_MODE_NANOS) {
    // Widened before the multiplication, as a large 64-bit count times 1000 would overflow.
    os << DurationNanosText(static_cast<UINT128>(w64Time.AsNative()) * 1000u);
  } else if (m_nRulerMode == 1) {
    WriteGrouped(os, w64Time) << MICROSECOND_UNIT;
  } else {
    WriteDuration(os, w64Time);
  }
  const std::string strText = os.str();
  std::size_t nLen = strText.size();
  if (nLen > TIME_TEXT_MAX) nLen = TIME_TEXT_MAX;
  // With nRoom 5 a text of 12 characters is cut to 4, and the terminator takes the fifth byte.
  if (nLen > nRoom - 1) nLen = nRoom - 1;
  std::memcpy(pText, strText.data(), nLen);
  pText[nLen] = '\0';
}

void CGraph::ShowRulerPosition(short x, short nMode)
{
  std::strcpy(g_szRulerText, "Ruler: Choose position...");
  m_readout.AppendReadoutOf(m_measuring.RulerTimeAt(x), nMode);
  // The frames of the decoder bands under the ruler, where there are any:
  // those drawn in its column, from its first time to its last.
  if (m_bands.GetDecodedCount() > 0) {
    const std::uint64_t w64From = (ColumnToTime(x) - m_ttOrigin).AsNative();
    std::uint64_t w64To = (WORD48::FromNative(Columns().ColumnStart(x + 1)) - m_ttOrigin).AsNative();
    // A column at 500 whose neighbour starts at 600 asks for frames from 500 to 599. Zoomed in so
    // far that both start at 500, the range stays 500 to 500 instead of ending before it begins.
    if (w64To > w64From) --w64To;
    AppendText(Cp437TextFromUtf8(m_bands.FrameReadout(w64From, w64To)).c_str());
  }
  ShowMessage(g_szRulerText, nullptr);
  m_readout.ShowMeasurements(x);
}

void CReadoutText::ShowMeasurements(short x)
{
  if (m_graph.m_pcfFile == nullptr) return;
  const WORD48 ttRuler = m_graph.m_measuring.RulerTimeAt(x);
  // Levels and cycles as the column shows them: with the changes drawn in it.
  WORD48 ttColumnEnd = WORD48::FromNative(m_graph.Columns().ColumnStart(x + 1)) - WORD48(1);
  // When neighbouring columns share a tick, the next column's start less one lies before the
  // ruler's time; the end must not precede it.
  if (ttColumnEnd < ttRuler) ttColumnEnd = ttRuler;
  // A decoder band as the current line has no cycle; the ruler's readout names its frame.
  const short nLine = m_graph.m_currentLine.Get();
  const std::uint64_t w64Frequency = m_graph.m_pcfFile->getFrequency();
  const std::string strCycle =
      nLine >= 0 && nLine < m_graph.m_pcfFile->getNoOfLines()
          ? CCurrentLine::CycleReadout(m_graph.m_tsSummary, m_graph.m_pcfFile->getLineName(nLine), m_graph.m_pcfFile->getLineMask(nLine), ttColumnEnd,
                                       w64Frequency, m_graph.m_nRulerMode)
          : std::string();
  const std::string str = MeasuringText(strCycle, m_graph.m_markers, ttRuler, w64Frequency, m_graph.m_nRulerMode, MESSAGE_CHARACTERS);
  if (!str.empty()) m_graph.ShowMessageLine2(str.c_str());
  if (nLine >= 0) {
    m_graph.m_markPainter.DrawNamesColumn(true, ttColumnEnd);
  } else {
    m_graph.m_markPainter.ClearNamesMarks();
  }
}

void CGraph::ShowZoomStart(short x, short nMode)
{
  std::strcpy(g_szRulerText, "Zoom: choose edge 1...");
  // Kept in microseconds and in ticks, because ShowZoomEnd takes its difference from the ticks in
  // the nanosecond format and from the microseconds otherwise.
  m_w64FirstEdge = ColumnToMicros(x);
  m_ttFirstEdge = ColumnToTime(x);
  m_readout.AppendReadoutAt(x, nMode);
  ShowMessage(g_szRulerText, nullptr);
}

void CGraph::ShowZoomEnd(short x, short nMode)
{
  std::strcpy(g_szRulerText, " ---- choose edge 2...");
  const WORD64 w64Time = ColumnToMicros(x);
  const WORD48 ttTime = ColumnToTime(x);
  m_readout.AppendReadoutAt(x, nMode);
  AppendText(", diff =");
  if (RulerModeOf(nMode) == RULER_MODE_NANOS) {
    // Exact from the ticks between the edges, as the other times are.
    if (!(ttTime > m_ttFirstEdge)) AppendText("-");
    // The smaller time is taken from the larger and the sign written as text: edge 1 at 900 and
    // edge 2 at 400 give "-" and a span of 500 ticks.
    m_readout.AppendReadoutTicks(ttTime > m_ttFirstEdge ? ttTime - m_ttFirstEdge : m_ttFirstEdge - ttTime, WORD64(0), nMode);
  } else {
    WORD64 w64Diff;
    if (w64Time > m_w64FirstEdge) {
      w64Diff = w64Time - m_w64FirstEdge;
    } else {
      AppendText("-");
      w64Diff = m_w64FirstEdge - w64Time;
    }
    m_readout.AppendReadoutTime(w64Diff, nMode);
  }
  ShowMessageLine2(g_szRulerText);
}

void RulerCallback(CGraph* pcgGraph, short x, short nMode)
{
  SIG_ASSERT(pcgGraph, "GRAPHIC");
  pcgGraph->ShowRulerPosition(x, nMode);
}

void ZoomStartCallback(CGraph* pcgGraph, short x, short nMode)
{
  SIG_ASSERT(pcgGraph, "GRAPHIC");
  pcgGraph->ShowZoomStart(x, nMode);
}

void ZoomEndCallback(CGraph* pcgGraph, short x, short nMode)
{
  SIG_ASSERT(pcgGraph, "GRAPHIC");
  pcgGraph->ShowZoomEnd(x, nMode);
}
