// The view's files: the shown file read again keeping the view (View,
// Reload), the view written beside it (View, Save view) and put back on
// opening, the shown file watched for changes.
#pragma once

#include <string>

#include "capture/settings.h"

class CGraph;
class CWorkerJob;

class CViewFiles {
 public:
  // graph: the graph whose view these files keep.
  explicit CViewFiles(CGraph& graph) : m_graph(graph) {}
  CViewFiles(const CViewFiles&) = delete;
  CViewFiles& operator=(const CViewFiles&) = delete;

  // The shown file opened again, keeping the view: the names, whether they
  // are shown, the markers, the zero, the zoom window where its times still
  // lie in the capture, the decoders (decoded anew, a dump's on the lines of
  // their variables; one whose variable is gone left out, told on the second
  // message line). A failure keeps what is shown, as File, Open does.
  // bKeepNames false: the lines are new ones (View, Lines on a dump), named by the dump.
  bool Reload(bool bKeepNames = true);
  // View, Save view: the view as shown to NAME.view beside the shown file;
  // what was written, or why not, on the first message line.
  bool SaveView();
  // The view saved beside strCapture, put on the capture just opened from
  // it, as far as it fits; false when there is none. strUnread: why the
  // dump could not be read with the view's selection (OpenWithView), told
  // as a note; empty: it was, or it is read with it now.
  bool OpenViewOf(const std::string& strCapture, const std::string& strUnread = std::string());
  // The selection to read strCapture with: the one its view beside it read
  // the dump with, when selection (-s) is none; else selection. The view is
  // small, so the dump is read once, with the lines the view shows.
  static DUMP_SELECTION SelectionToRead(const std::string& strCapture, const DUMP_SELECTION& selection);
  // Shows the capture job loads, read with SelectionToRead's read, and its
  // view. A dump the view's selection no longer reads is read again as -s
  // gives it, with a note. False as the shown file's open fails.
  bool OpenWithView(CWorkerJob& job, const DUMP_SELECTION& read);

 private:
  CGraph& m_graph;
};
