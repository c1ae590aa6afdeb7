// The bands' layout beyond the capture's own: the lines shown and their
// order, the names column's width with the decoder bands' labels, and the
// room below the lines for the time axis and the decoder bands.
#pragma once

#include <vector>

class CGraph;

class CBandLayout {
 public:
  // graph: the graph whose bands are laid out.
  explicit CBandLayout(CGraph& graph) : m_graph(graph) {}
  CBandLayout(const CBandLayout&) = delete;
  CBandLayout& operator=(const CBandLayout&) = delete;

  // Shows the lines anBit[0..nLines-1] (1..16 changing ones, each once) in
  // this order and lays the bands out for them; the caller redraws.
  void ShowLines(const short* anBit, int nLines);
  // The same for the lines anBit when they are another order than the
  // shown one; none: nothing changes.
  void ShowLinesInOrder(const std::vector<short>& anBit);
  // The time axis below the bands, shown while switched on; the bands make room.
  void SetTimeAxis(bool bShown);
  // The bottom margin for the message lines, the time axis and the decoder
  // bands; the bands fitted anew to what is left.
  void UpdateBottomMargin();
  // The band pitch and level offsets for the capture's lines in the trace area.
  void FitBands();
  short NamesWidthFor() const;
  bool IsTimeAxisShown() const { return m_bTimeAxis; }

 private:
  CGraph& m_graph;
  bool m_bTimeAxis = false;  // the time axis is shown; SetTimeAxis
};
