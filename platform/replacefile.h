// Writing a file so that it either appears complete or not at all: the data go
// to a temporary file beside the target, which is renamed over the target only
// after every write and the close succeeded. A failed write leaves an existing
// target untouched and no temporary file behind, and so does a terminating
// signal (SIGINT, SIGTERM, SIGHUP) once ShutdownInstall ran.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class CReplaceFile {
 public:
  // Creates the temporary file "<target>.tmpXXXXXX"; check IsOpen().
  explicit CReplaceFile(const char* pszTarget);
  // Removes the temporary file unless Commit() succeeded.
  ~CReplaceFile();
  CReplaceFile(const CReplaceFile&) = delete;
  CReplaceFile& operator=(const CReplaceFile&) = delete;

  bool IsOpen() const { return m_pFile != nullptr; }
  // Buffered write; the first failure is kept and reported by Commit().
  void Write(const void* pData, std::size_t nBytes);
  void Write(const char* psz) { Write(psz, std::char_traits<char>::length(psz)); }
  // Flushes (and with bSync forces the data to the disk), closes and renames
  // over the target. False with the reason of the first failure.
  bool Commit(bool bSync);
  // strerror text of the failure that made IsOpen() or Commit() false.
  const std::string& Reason() const { return m_strReason; }

 private:
  std::string m_strTarget;  // name given by the caller
  std::string m_strTemp;    // temporary file beside it, empty once removed or renamed
  std::FILE* m_pFile;       // open temporary file, null after close
  int m_nErrno;             // errno of the first failed write, 0 while all went well
  std::string m_strReason;  // set when something failed
  int m_nKeptSlot;          // slot of m_strTemp with the program's shutdown, -1 when none

  void Fail(int nErrno);
  void RemoveTemp();  // removes the temporary file, then ForgetTemp
  void ForgetTemp();  // the temporary name is no longer ours to remove
};
