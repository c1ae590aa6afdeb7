// The trace drawing of a window that holds many more samples than columns,
// column by column from the capture's summary.
#pragma once

#include <cstddef>

#include "view/tracecolumns.h"

class CGraph;
class CTraceSummary;

class CColumnPainter {
 public:
  // graph: the graph whose traces are drawn.
  explicit CColumnPainter(CGraph& graph) : m_graph(graph) {}
  CColumnPainter(const CColumnPainter&) = delete;
  CColumnPainter& operator=(const CColumnPainter&) = delete;

  // DrawTraces for the samples nFirst to nEnd - 1, column by column.
  void DrawTraceColumns(std::size_t nFirst, std::size_t nEnd);
  // The drawing goes column by column, from the capture's summary, when the
  // window holds more than this many samples (and its times never go back);
  // sample by sample otherwise. Both draw the same pixels.
  void SetColumnDrawingFrom(std::size_t nSamples) { m_nColumnDrawingFrom = nSamples; }
  std::size_t GetColumnDrawingFrom() const { return m_nColumnDrawingFrom; }

  // The summary of the attached capture that the columns are drawn from.
  const CTraceSummary& GetSummary() const;

 private:
  CGraph& m_graph;
  // Samples in the window, see SetColumnDrawingFrom: the columns are the
  // faster drawing from a few samples on already (measured), so always.
  std::size_t m_nColumnDrawingFrom = 0;
  CTraceColumns m_traceColumns;  // the window's columns as DrawTraceColumns last found them
};
