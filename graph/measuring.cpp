// Measuring with the measuring ruler: markers set at it, the current line
// chosen by keys or a click, the ruler moved to the current line's next or
// previous change (or its decoder band's frame) and to the trigger, the
// times' zero put at it. With no marker, no current line and no zero every
// screen is as before.
#include <cstdlib>

#include "capture/capturefile.h"
#include "graph/graph.h"
#include "graph/measuring.h"
#include "menu/ruler.h"

void CMeasuring::SetMarker(short nMarker)
{
  if (m_graph.m_pRuler == nullptr || nMarker < 0 || nMarker >= MARKER_COUNT) return;
  m_graph.m_markers.Toggle(nMarker, RulerTimeAt(m_graph.m_pRuler->GetX()));
  m_graph.m_moves.RedrawKeepingRuler();
}

void CMeasuring::ChooseLine(short nStep)
{
  if (m_graph.m_pRuler == nullptr || m_graph.m_pcfFile == nullptr) return;
  // Below the lines come the decoder bands.
  if (!m_graph.m_currentLine.Step(nStep, m_graph.m_pcfFile->getNoOfLines() + m_graph.m_bands.GetDecodedCount())) {
    Beep();
    return;
  }
  m_graph.ShowRulerPosition(m_graph.m_pRuler->GetX(), m_graph.m_nRulerMode);
}

void CMeasuring::ChooseLineOfBand(int nBand)
{
  if (m_graph.m_pRuler == nullptr || m_graph.m_pcfFile == nullptr) return;
  if (!m_graph.m_currentLine.Choose(nBand)) return;
  m_graph.ShowRulerPosition(m_graph.m_pRuler->GetX(), m_graph.m_nRulerMode);
}

void CMeasuring::MoveRulerToChange(bool bNext)
{
  const short nLine = m_graph.m_currentLine.Get();
  if (m_graph.m_pRuler != nullptr && m_graph.m_pcfFile != nullptr && nLine >= m_graph.m_pcfFile->getNoOfLines()) {
    // A decoder band's frames.
    const std::uint64_t w64From =
        (WORD48::FromNative(m_graph.Columns().ColumnStart(m_graph.m_pRuler->GetX() + (bNext ? 1 : 0))) - m_graph.m_ttOrigin).AsNative();
    std::uint64_t w64Start = 0;
    if (!m_graph.m_bands.FindFrame(static_cast<short>(nLine - m_graph.m_pcfFile->getNoOfLines()), w64From, bNext, w64Start)) {
      // No frame, or none to be read: the latter is told, once.
      const std::string strFailure = m_graph.m_bands.TakeReadFailure();
      if (!strFailure.empty()) m_graph.ShowMessage(strFailure.c_str(), nullptr);
      Beep();
      return;
    }
    PutRulerAt(m_graph.m_ttOrigin + WORD48::FromNative(w64Start));
    return;
  }
  if (m_graph.m_pRuler == nullptr || m_graph.m_pcfFile == nullptr || nLine < 0 || !m_graph.m_tsSummary.IsOrdered()) {
    Beep();
    return;
  }
  const std::size_t nChange =
      CCurrentLine::FindChange(m_graph.m_tsSummary, m_graph.Columns(), m_graph.m_pRuler->GetX(), m_graph.m_pcfFile->getLineMask(nLine), bNext);
  if (nChange == CTraceSummary::NONE) {
    Beep();
    return;
  }
  PutRulerAt(m_graph.m_tsSummary.TimeOf(nChange));
}

bool CMeasuring::SnapRulerToChange(short x)
{
  const short nLine = m_graph.m_currentLine.Get();
  if (m_graph.m_pRuler == nullptr || m_graph.m_pcfFile == nullptr || nLine < 0 || nLine >= m_graph.m_pcfFile->getNoOfLines() ||
      !m_graph.m_tsSummary.IsOrdered())
    return false;
  const WORD wMask = m_graph.m_pcfFile->getLineMask(nLine);
  // The changes in the columns from x - SNAP_COLUMNS on, while they lie within reach.
  std::size_t nBest = CTraceSummary::NONE;
  int nBestDistance = SNAP_COLUMNS + 1;
  for (std::size_t n = CCurrentLine::FindChange(m_graph.m_tsSummary, m_graph.Columns(), static_cast<short>(x - SNAP_COLUMNS - 1), wMask, true);
       n != CTraceSummary::NONE && n < m_graph.m_tsSummary.GetCount(); n = m_graph.m_tsSummary.NextChange(n, wMask)) {
    const int nDistance = m_graph.TimeToColumn(m_graph.m_tsSummary.TimeOf(n)) - x;
    if (nDistance > SNAP_COLUMNS) break;
    if (std::abs(nDistance) < nBestDistance) {
      nBestDistance = std::abs(nDistance);
      nBest = n;
    }
  }
  if (nBest == CTraceSummary::NONE) return false;
  PutRulerAt(m_graph.m_tsSummary.TimeOf(nBest));
  return true;
}

void CMeasuring::MoveRulerToTrigger()
{
  if (m_graph.m_pRuler == nullptr || m_graph.m_pcfFile == nullptr) {
    Beep();
    return;
  }
  if (m_graph.m_pcfFile->getTriggerSample() < 0) {
    // The readout stays on line 1; why nothing moved goes below it.
    Beep();
    m_graph.ShowMessage(g_szRulerText, "no trigger in this capture: T goes to the trigger of a recording with -t");
    return;
  }
  PutRulerAt(CCaptureFile::getTime(m_graph.m_pcfFile->getSample(m_graph.m_pcfFile->getTriggerSample())));
}

void CMeasuring::ToggleZero()
{
  if (m_graph.m_pRuler == nullptr || m_graph.m_pcfFile == nullptr) return;
  if (m_graph.m_zero.IsSet()) {
    m_graph.m_zero.Clear();
  } else {
    m_graph.m_zero.Set(RulerTimeAt(m_graph.m_pRuler->GetX()));
  }
  // The readouts and the time axis count from it now.
  m_graph.m_moves.RedrawKeepingRuler();
}

const CMarkers& CMeasuring::GetMarkers() const { return m_graph.m_markers; }

const CCurrentLine& CMeasuring::GetCurrentLine() const { return m_graph.m_currentLine; }

const CTimeZero& CMeasuring::GetZero() const { return m_graph.m_zero; }
