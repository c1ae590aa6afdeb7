// The shown capture's file, watched while a window shows it: a change on
// disk is told once on the first message line.
#pragma once

#include <string>

#include "capture/workerjob.h"
#include "view/filewatch.h"

class CGraph;

// The window's title: the program's name and the capture's file name.
void ShowTitle(const std::string& strFilename);

class CShownFile {
 public:
  // graph: the graph whose message line tells a change.
  explicit CShownFile(CGraph& graph);
  CShownFile(const CShownFile&) = delete;
  CShownFile& operator=(const CShownFile&) = delete;

  // The shown capture is strName's (empty: no file's), watched in a window.
  void ShowFile(const std::string& strName);
  // Tells on the first message line that the shown file changed on disk,
  // once, when no ruler or menu holds the line.
  void TellFileChange();
  // The shown capture's file name; empty for none (a recording not saved).
  const std::string& GetName() const { return m_strShownFile; }

  // The selection the shown file was read with and a reload reads it with.
  const DUMP_SELECTION& ShownSelection() const;

 private:
  CGraph& m_graph;
  std::string m_strShownFile;    // the shown capture's file, for Reload; ShowFile
  CFileWatcher m_watch;          // that file watched while a window shows it; ShowFile
  bool m_bChangeToTell = false;  // the watched file changed and the line has not said so yet
};
