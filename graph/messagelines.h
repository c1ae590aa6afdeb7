// The two message lines' painting: a first line wrapped onto the second
// or ended in an ellipsis, and a text cut on the screen written whole where
// it can be read.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class CGraph;

class CMessageLines {
 public:
  // graph: the graph whose message lines these are.
  explicit CMessageLines(CGraph& graph);
  CMessageLines(const CMessageLines&) = delete;
  CMessageLines& operator=(const CMessageLines&) = delete;

  // The first message line with pszText, on it alone (bMayWrap false: the
  // second line is left as it is) or wrapped onto the second line.
  void PaintMessageLine1(const char* pszText, bool bMayWrap);
  // The second message line with pszText (null: cleared).
  void PaintMessageLine2(const char* pszText);
  // The cells of a message line, from column 10 to the screen's edge.
  std::size_t MessageCells() const;
  // Where a message cut on the screen is written whole, one line each:
  // the error stream when it is a terminal (the default), or pFile (null:
  // nowhere).
  void EchoCutMessagesTo(std::FILE* pFile);
  // The texts as given to the two lines, for a screen that changed its
  // size; Forget empties both.
  const std::string& GetLine1() const { return m_strMessage1; }
  const std::string& GetLine2() const { return m_strMessage2; }
  void Forget();

 private:
  // One message line's text at row y, an ellipsis after it when it is cut.
  void PaintMessageText(int y, const std::string& strText, bool bEllipsis);
  // pszText whole where EchoCutMessagesTo says, once for each text.
  void EchoCutMessage(const char* pszText);

  CGraph& m_graph;
  std::string m_strMessage1;       // the first message line's text as given; PaintMessageLine1
  bool m_bMessageWrapped = false;  // it goes on over the second line; PaintMessageLine1
  std::string m_strMessage2;       // the second message line's own text; PaintMessageLine2
  std::FILE* m_pCutMessages;       // where cut messages go whole; the constructor, EchoCutMessagesTo
  std::string m_strLastEchoed;     // the last text written there; EchoCutMessage
};
