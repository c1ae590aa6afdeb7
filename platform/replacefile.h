// Writing a file so that it either appears complete or not at all. Where the
// file system can, the data go to a file without a name in the target's
// folder (O_TMPFILE), which gets the target's name only after every write
// succeeded: a writer killed in any way, kill -9 included, leaves nothing
// behind. Elsewhere they go to a temporary file "<target>.tmpXXXXXX" beside
// the target, renamed over it at the end; a failed write leaves an existing
// target untouched and no temporary file behind, and so does a terminating
// signal (SIGINT, SIGTERM, SIGHUP) once ShutdownInstall ran.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class CReplaceFile {
 public:
  // Opens the new file in the target's folder; check IsOpen().
  explicit CReplaceFile(const char* pszTarget);
  // Drops the new file unless a commit succeeded.
  ~CReplaceFile();
  CReplaceFile(const CReplaceFile&) = delete;
  CReplaceFile& operator=(const CReplaceFile&) = delete;

  bool IsOpen() const { return m_pFile != nullptr; }
  // The new file's descriptor while it is open (to lock it before it gets
  // its name); -1 when not open.
  int Descriptor() const;
  // Buffered write; the first failure is kept and reported by Commit().
  void Write(const void* pData, std::size_t nBytes);
  void Write(const char* psz) { Write(psz, std::char_traits<char>::length(psz)); }
  // Flushes (and with bSync forces the data to the disk), closes and puts
  // the file in the target's place. False with the reason of the first failure.
  bool Commit(bool bSync);
  // As Commit, but only when no file has the target's name: otherwise false,
  // with NameTaken(), and nothing changed.
  bool CommitNew(bool bSync);
  bool NameTaken() const { return m_bNameTaken; }
  // strerror text of the failure that made IsOpen() or a commit false.
  const std::string& Reason() const { return m_strReason; }

  // True: every CReplaceFile made from now on takes the named temporary file,
  // as on a file system without O_TMPFILE (the tests' way to reach it).
  static void UseNamedTemporaries(bool bNamed);

 private:
  std::string m_strTarget;  // name given by the caller
  std::string m_strTemp;    // named temporary file beside it, empty when none (or once removed or renamed)
  std::FILE* m_pFile;       // open new file, null after close
  bool m_bUnnamed;          // the new file has no name (O_TMPFILE) until a commit links it
  bool m_bNameTaken;        // CommitNew found the target's name taken
  int m_nErrno;             // errno of the first failed write, 0 while all went well
  std::string m_strReason;  // set when something failed
  int m_nKeptSlot;          // slot of m_strTemp with the program's shutdown, -1 when none

  bool OpenUnnamed(const char* pszTarget);
  bool Finish(bool bSync, bool bReplace);
  bool LinkUnnamed(int fd, bool bReplace, int& nErrno);
  void KeepTempName(std::string strTemp);
  void Fail(int nErrno);
  void RemoveTemp();  // removes the temporary file, then ForgetTemp
  void ForgetTemp();  // the temporary name is no longer ours to remove
};
