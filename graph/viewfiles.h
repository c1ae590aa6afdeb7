// The view's files: the shown file read again keeping the view (View,
// Reload), the view written beside it (View, Save view) and put back on
// opening, the shown file watched for changes.
#pragma once

#include <string>

class CGraph;

class CViewFiles {
 public:
  // graph: the graph whose view these files keep.
  explicit CViewFiles(CGraph& graph) : m_graph(graph) {}
  CViewFiles(const CViewFiles&) = delete;
  CViewFiles& operator=(const CViewFiles&) = delete;

  // The shown file opened again, keeping the view: the names, whether they
  // are shown, the markers, the zero, the zoom window where its times still
  // lie in the capture, the decoders (decoded anew). A failure keeps what is
  // shown, as File, Open does.
  // bKeepNames false: the lines are new ones (View, Lines on a dump), named by the dump.
  bool Reload(bool bKeepNames = true);
  // View, Save view: the view as shown to NAME.view beside the shown file;
  // what was written, or why not, on the first message line.
  bool SaveView();
  // The view saved beside strCapture, put on the capture just opened from
  // it, as far as it fits; false when there is none.
  bool OpenViewOf(const std::string& strCapture);

 private:
  CGraph& m_graph;
};
