// The questions asked before something is lost: unsaved changes discarded,
// a file of another kind replaced.
#pragma once

#include <string>

class CGraph;

class CConfirmations {
 public:
  // graph: the graph whose message line asks.
  explicit CConfirmations(CGraph& graph) : m_graph(graph) {}
  CConfirmations(const CConfirmations&) = delete;
  CConfirmations& operator=(const CConfirmations&) = delete;

  // Shows the question on message line 1 and waits for Y or N (Esc counts
  // as N); true for Y. The message line is cleared again.
  bool AskYesNo(const std::string& strQuestion);
  // True when nothing shown is unsaved, or the user agrees to lose it
  // ("Discard the unsaved changes? (Y/N)").
  bool ConfirmDiscard();
  // True unless pszPath holds a capture file, dump or session file of
  // another kind than pszWriting (e.g. "a table") and the user keeps it
  // ("NAME is a capture file: replace it with a table? (Y/N)", NAME as
  // pszShown, in the screen's code page).
  bool ConfirmReplace(const char* pszPath, const char* pszShown, const char* pszWriting);
  // Whether the shown capture has changes that no file holds: renames, a
  // recording kept only in _tmp.dat, decoder bands added.
  bool HasUnsavedChanges() const;

 private:
  CGraph& m_graph;
};
