// F12: the screen as shown written as a PNG picture.
#pragma once

class CGraph;

class CPictureCommand {
 public:
  // graph: the graph whose screen is written.
  explicit CPictureCommand(CGraph& graph) : m_graph(graph) {}
  CPictureCommand(const CPictureCommand&) = delete;
  CPictureCommand& operator=(const CPictureCommand&) = delete;

  // Writes the screen as shown to the first free sigtrace-N.png and says so,
  // or why not, on the first message line; nothing else changes.
  void SavePicture();

 private:
  CGraph& m_graph;
};
