// A press in the traces: click or drag.
#include "view/mouse.h"

#include <cstdlib>

void CMouseDrag::Press(short x, WORD48 ttMin)
{
  m_bPressed = true;
  m_bRegion = false;
  m_bDragging = false;
  m_xPress = x;
  m_ttPressMin = ttMin;
}

bool CMouseDrag::DragsTo(int xPointer, bool& bStarts)
{
  bStarts = false;
  if (!m_bPressed) return false;
  if (!m_bDragging) {
    // Pressed at column 100, a pointer at 102 is still a click and 103 starts the drag; going back
    // afterwards does not undo it.
    if (std::abs(xPointer - m_xPress) < DRAG_START) return false;
    m_bDragging = true;
    bStarts = true;
  }
  return true;
}

bool CMouseDrag::Release()
{
  m_bPressed = false;
  return !m_bDragging;
}

void CMouseDrag::PressRegion(short x)
{
  m_bPressed = false;
  m_bRegion = true;
  m_xPress = x;
}

bool CMouseDrag::ReleaseRegion(int xRelease)
{
  m_bRegion = false;
  return std::abs(xRelease - m_xPress) >= DRAG_START;
}

bool CLineDrag::MovesTo(const TRACE_AREA& area, int y, int& nFrom, int& nTo)
{
  if (m_nBand < 0 || area.nBands <= 0 || area.nPitch <= 0) return false;
  int nBand = y <= area.yTop ? 0 : (y - area.yTop) / area.nPitch;
  // With yTop 10, nPitch 20 and 4 bands, row 95 gives 4, held to the last band, 3.
  if (nBand >= area.nBands) nBand = area.nBands - 1;
  if (nBand == m_nBand || m_nBand >= area.nBands) return false;
  nFrom = m_nBand;
  // Storing the new band makes the next call start from it, so each crossing is reported once.
  nTo = m_nBand = nBand;
  return true;
}
