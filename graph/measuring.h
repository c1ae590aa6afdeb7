// Measuring on the measuring ruler: the markers, the current line, the
// ruler moved to a change, the trigger or a frame, and the times' zero.
#pragma once

#include "timearith/word48.h"

class CGraph;
class CCurrentLine;
class CMarkers;
class CTimeZero;

class CMeasuring {
 public:
  // graph: the graph whose ruler measures.
  explicit CMeasuring(CGraph& graph) : m_graph(graph) {}
  CMeasuring(const CMeasuring&) = delete;
  CMeasuring& operator=(const CMeasuring&) = delete;

  // Marker nMarker (0..MARKER_COUNT-1) at the measuring ruler's time; a
  // marker already there is taken away.
  void SetMarker(short nMarker);
  // The current line one band down (nStep 1) or up (-1); up from the top
  // band there is none.
  void ChooseLine(short nStep);
  // The line of band nBand (from the top, -1 for none: where a click fell)
  // becomes the current line.
  void ChooseLineOfBand(int nBand);
  // The measuring ruler to the current line's next (bNext) or previous
  // change in another column, or its decoder band's frame; the window moves
  // when it lies outside.
  void MoveRulerToChange(bool bNext);
  // The measuring ruler to the capture's trigger; a beep when it has none.
  void MoveRulerToTrigger();
  // The zero of the times shown at the measuring ruler; cleared when one is set.
  void ToggleZero();
  // A click at column x of the current line's band: the ruler onto a change
  // of that line within SNAP_COLUMNS of it, the nearest; false when none.
  bool SnapRulerToChange(short x);
  // The time the measuring ruler at column x stands on: the exact time of
  // the change (or trigger, or frame) Tab, Shift+Tab, T or a click near a
  // change put it on, while that time lies in its column; else the
  // column's time.
  WORD48 RulerTimeAt(short x) const;

  // The markers set, the current line and the times' zero.
  const CMarkers& GetMarkers() const;
  const CCurrentLine& GetCurrentLine() const;
  const CTimeZero& GetZero() const;

 private:
  // The measuring ruler to ttAt, the window moved to centre it when it lies outside.
  void PutRulerAt(WORD48 ttAt);

  CGraph& m_graph;
};
