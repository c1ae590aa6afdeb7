// The painter of the decoder bands below the lines.
#pragma once

#include <cstddef>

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
  CGraph& m_graph;
};
