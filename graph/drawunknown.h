// The painter of the unknown levels over the traces, where a dump left the
// level unknown (x) or in high impedance (z).
#pragma once

#include <cstddef>

#include "view/unknowncolumns.h"

class CGraph;

class CUnknownPainter {
 public:
  // graph: the graph over whose traces the levels are drawn.
  explicit CUnknownPainter(CGraph& graph) : m_graph(graph) {}
  CUnknownPainter(const CUnknownPainter&) = delete;
  CUnknownPainter& operator=(const CUnknownPainter&) = delete;

  // The unknown levels over the traces, column by column from the summaries
  // or sample by sample as DrawTraces chooses (draw.cpp, drawcolumns.cpp).
  void DrawUnknownLevels();

 private:
  void DrawUnknownColumns(std::size_t nFirst, std::size_t nEnd);

  CGraph& m_graph;
  CUnknownColumns m_unknownColumns;  // the window's unknown levels as DrawUnknownColumns last found them
};
