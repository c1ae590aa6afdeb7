// View, Lines: the capture's lines, or a dump's variables, listed over the
// screen, reordered and hidden there; Enter makes the list the shown lines,
// Esc keeps them.
#pragma once

class CDumpListCursor;
class CGraph;
class CLineChoice;

class CLineLists {
 public:
  // graph: the graph whose lines are listed.
  explicit CLineLists(CGraph& graph) : m_graph(graph) {}
  CLineLists(const CLineLists&) = delete;
  CLineLists& operator=(const CLineLists&) = delete;

  // View, Lines: the capture's lines listed over the screen, reordered and
  // hidden there; Enter makes the list the shown lines, Esc keeps them.
  void ChooseLines();
  void DrawLineList(const short* anBit, const bool* abShown, int nRows, int nCursor);

 private:
  // View, Lines on a dump: its picked lines listed above its variables;
  // false when its header cannot be read.
  bool ChooseDumpLines();
  void DrawDumpList(const CLineChoice& choice, const CDumpListCursor& cursor);

  CGraph& m_graph;
};
