// Moving the window without a ruler (Left, Right, PgUp, PgDn, Home, End),
// zooming by 2x (+, -) and showing a span: every change goes into the zoom
// history; a step that changes nothing beeps.
#pragma once

#include <cstdint>

#include "timearith/word48.h"
#include "view/steps.h"

class CGraph;

class CWindowMoves {
 public:
  // graph: the graph whose time window moves.
  explicit CWindowMoves(CGraph& graph) : m_graph(graph) {}
  CWindowMoves(const CWindowMoves&) = delete;
  CWindowMoves& operator=(const CWindowMoves&) = delete;

  // Carries out a command of the window's moves; false when nCommand is none.
  bool ExecuteMove(short nCommand);
  // The window of u64Width ticks from u64Min, moved to lie within the
  // capture, into the zoom history; false, with a beep, when it is the one
  // shown (at the end already).
  bool ShowSpan(std::uint64_t u64Min, std::uint64_t u64Width);
  // Redraws after the window moved; a measuring ruler shown stays on its column.
  void RedrawKeepingRuler();
  // The window shown, as the steps take it.
  TIME_SPAN Shown() const;
  CWindowSteps Steps() const;
  // 2x in (bIn) or out around ttAt, which keeps its column; a beep at the end.
  bool ZoomAround(WORD48 ttAt, bool bIn);

 private:
  CGraph& m_graph;
};
