// F1: every key on one screen over the window, until any key is pressed.
#pragma once

class CGraph;

class CKeysScreen {
 public:
  // graph: the graph whose screen the keys cover for a while.
  explicit CKeysScreen(CGraph& graph) : m_graph(graph) {}
  CKeysScreen(const CKeysScreen&) = delete;
  CKeysScreen& operator=(const CKeysScreen&) = delete;

  // Shows every key on one screen until any key is pressed; the screen
  // then is as it was.
  void ShowKeys();
  // The keys' screen itself, over the whole screen.
  void DrawKeys();

 private:
  CGraph& m_graph;
};
