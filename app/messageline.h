// One line of a message for stderr (or stdout), written with <<; it goes out
// through stdio, line end added, when the object ends with its statement. The
// programs use no C++ standard stream (std::cerr, std::cout): setting those up
// costs every run the C++ locale at its start, the export's included.
#pragma once

#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>

class CMessageLine {
 public:
  explicit CMessageLine(std::FILE* pFile = stderr) : m_pFile(pFile) {}
  ~CMessageLine()
  {
    m_os << '\n';
    const std::string str = m_os.str();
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
  std::ostringstream m_os;  // the line so far
};
