// The mouse over the graph without its drawing: where a pointer is (the
// menu bar, the names, the traces, a line's band), and whether a left press
// in the traces is a click or a drag that pans the window.
#pragma once

#include <cstdint>

#include "timearith/word48.h"

// The screen's rows and columns the mouse is tested against.
struct TRACE_AREA {
  short xNames;   // first trace column (the names column's width)
  short xLast;    // last trace column
  short yTop;     // the white line under the menu bar; the bands start below
  short yBottom;  // first row below the bands (the bottom margin's top)
  short nPitch;   // rows of one line's band
  short nBands;   // the lines' bands

  // Within the bands' rows (the decoder bands and the axis below them too: above yBottom).
  bool InRows(int y) const { return y > yTop && y < yBottom; }
  // The line whose band holds row y, -1 above the bands or below the last line's.
  int BandAt(int y) const
  {
    if (nPitch <= 0 || y <= yTop) return -1;
    const int nBand = (y - yTop) / nPitch;
    return nBand < nBands ? nBand : -1;
  }
  // Column x kept within the traces.
  short ColumnOf(int x) const { return static_cast<short>(x < xNames ? xNames : x > xLast ? xLast : x); }
};

// A left press in the traces until its release: a click, or a drag once the
// pointer moved DRAG_START pixels, whose whole way is one step of the zoom
// history.
class CMouseDrag {
 public:
  static constexpr int DRAG_START = 3;  // pixels the pointer moves before a press is a drag

  // The press at column x, the window's left edge then at ttMin.
  void Press(short x, WORD48 ttMin);
  // A press at column x that chooses a region to zoom to (the right button,
  // or Ctrl and the left) until its release.
  void PressRegion(short x);
  bool IsRegion() const { return m_bRegion; }
  // Forgets a press (the menu took it).
  void Forget()
  {
    m_bPressed = false;
    m_bRegion = false;
  }
  bool IsPressed() const { return m_bPressed; }
  bool IsDragging() const { return m_bDragging; }
  // The pointer at xPointer while pressed: true when the press is a drag by
  // now; bStarts when this move made it one, bRemembered then whether its
  // window went into the history (the caller's, which may be full).
  bool DragsTo(int xPointer, bool& bStarts);
  void SetRemembered(bool bRemembered) { m_bRemembered = bRemembered; }
  // The release: true for a click (no drag), false for the end of a drag.
  bool Release();
  // The release of a region's press: true when the pointer went far enough
  // from the press (xRelease) for a region, false for a click.
  bool ReleaseRegion(int xRelease);
  // A drag that ended where it began is no step to go back to: true when its
  // remembered window is to be taken back out of the history.
  bool ForgetsItsStep(WORD48 ttMinNow) const { return m_bRemembered && ttMinNow == m_ttPressMin; }
  short GetPressX() const { return m_xPress; }
  WORD48 GetPressMin() const { return m_ttPressMin; }

 private:
  bool m_bPressed = false;     // the left button went down in the traces; Press
  bool m_bRegion = false;      // a region to zoom to is being chosen; PressRegion
  bool m_bDragging = false;    // and has moved far enough to pan; DragsTo
  bool m_bRemembered = false;  // the window at the drag's start went into the history; SetRemembered
  short m_xPress = 0;          // column of that press
  WORD48 m_ttPressMin;         // the window's left edge at that press, ticks
};

// A left press on a line's name until its release: the line goes with the
// pointer to the band under it, pushing those between one band back, as
// often as the pointer crosses into another band.
class CLineDrag {
 public:
  // The press on the name of the line in band nBand (0 the top one).
  void Press(int nBand) { m_nBand = nBand; }
  bool IsPressed() const { return m_nBand >= 0; }
  // The pointer at row y: true when the pressed line moves, from band nFrom
  // to band nTo, the band of row y or the nearest of area's line bands.
  bool MovesTo(const TRACE_AREA& area, int y, int& nFrom, int& nTo);
  void Release() { m_nBand = -1; }

 private:
  int m_nBand = -1;  // the band the pressed line is in by now, -1: no press; Press, MovesTo
};
