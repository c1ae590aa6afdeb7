// The painter of what measuring marks: the markers over the traces, the
// current line, and the levels at the ruler beside the names.
#pragma once

#include "timearith/word48.h"

class CGraph;

class CMarkPainter {
 public:
  // graph: the graph whose marks are drawn.
  explicit CMarkPainter(CGraph& graph) : m_graph(graph) {}
  CMarkPainter(const CMarkPainter&) = delete;
  CMarkPainter& operator=(const CMarkPainter&) = delete;

  void DrawMarkers();
  void ClearNamesMarks();
  // The names column, each name in its colour, with the levels at ttAt when
  // bLevels (ClearNamesMarks: as Redraw leaves it, no levels, no current line).
  void DrawNamesColumn(bool bLevels, WORD48 ttAt);
  // The names column was drawn anew, without levels.
  void NamesDrawnAnew() { m_bNamesMarked = false; }

 private:
  CGraph& m_graph;
  bool m_bNamesMarked = false;  // the names column shows levels; DrawNamesColumn, NamesDrawnAnew
};
