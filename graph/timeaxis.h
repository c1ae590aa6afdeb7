// The painter of the time axis below the bands: its line, ticks and labels.
#pragma once

class CGraph;

class CTimeAxisPainter {
 public:
  // graph: the graph whose window the axis shows.
  explicit CTimeAxisPainter(CGraph& graph) : m_graph(graph) {}
  CTimeAxisPainter(const CTimeAxisPainter&) = delete;
  CTimeAxisPainter& operator=(const CTimeAxisPainter&) = delete;

  void DrawTimeAxis();

 private:
  CGraph& m_graph;
};
