// One line of a message for stderr (or stdout), written with <<; it goes out
// through stdio, line end added, when the object ends with its statement.
// What it holds is written as TerminalText: a file name, a dump's text or a
// line's name in it can hold no control of the terminal. Texts of the
// program's own with line ends and tabs (the usage) go out OWN_TEXT. The
// programs use no C++ standard stream (std::cerr, std::cout): setting those up
// costs every run the C++ locale at its start, the export's included.
#pragma once

#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>

#include "platform/textescape.h"

class CMessageLine {
 public:
  enum TEXT { OUTSIDE_TEXT, OWN_TEXT };
  explicit CMessageLine(std::FILE* pFile = stderr, TEXT eText = OUTSIDE_TEXT) : m_pFile(pFile), m_eText(eText) {}
  ~CMessageLine()
  {
    const std::string str = (m_eText == OWN_TEXT ? m_os.str() : TerminalText(m_os.str())) + '\n';
    std::fwrite(str.data(), 1, str.size(), m_pFile);
    std::fflush(m_pFile);
  }
  CMessageLine(const CMessageLine&) = delete;
  CMessageLine& operator=(const CMessageLine&) = delete;

  template <class T>
  CMessageLine& operator<<(const T& value)
  {
    m_os << value;
    return *this;
  }
  CMessageLine& operator<<(std::ostream& (*pfnManipulator)(std::ostream&))
  {
    m_os << pfnManipulator;
    return *this;
  }
  CMessageLine& operator<<(std::ios_base& (*pfnManipulator)(std::ios_base&))
  {
    m_os << pfnManipulator;
    return *this;
  }

 private:
  std::FILE* m_pFile;      // where the line goes: stderr or stdout
  TEXT m_eText;            // OWN_TEXT: written as it is
  std::ostringstream m_os;  // the line so far
};
