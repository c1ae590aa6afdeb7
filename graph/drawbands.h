// The painter of the decoder bands below the lines.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "platform/types.h"

class CGraph;

class CBandPainter {
 public:
  // graph: the graph whose bands are drawn, on its time window.
  explicit CBandPainter(CGraph& graph) : m_graph(graph) {}
  CBandPainter(const CBandPainter&) = delete;
  CBandPainter& operator=(const CBandPainter&) = delete;

  // Every band: the decoded ones' frames, the decoding ones' progress.
  void DrawDecoderBands();
  // The band nBand of those still decoding: how far it is.
  void DrawDecodingBand(std::size_t nBand);

 private:
  // Band nBand (its top at yTop) from its summary: a line in each column
  // that holds frames; bBoth: MOSI above MISO.
  void DrawSummary(std::size_t nBand, int yTop, bool bBoth);

  CGraph& m_graph;
  std::array<std::vector<BYTE>, 2> m_abShades;  // DrawSummary's columns, reused
};
