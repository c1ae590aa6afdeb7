#include "platform/replacefile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/shutdown.h"

namespace {

// The mode a newly created file would get, or the mode of the file replaced:
// mkstemp's 0600 must not leak into the result.
mode_t TargetMode(const char* pszTarget)
{
  struct stat st;
  if (stat(pszTarget, &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

CReplaceFile::CReplaceFile(const char* pszTarget)
    : m_strTarget(pszTarget), m_strTemp(m_strTarget + ".tmpXXXXXX"), m_pFile(nullptr), m_nErrno(0),
      m_nKeptSlot(-1)
{
  int fd;
  {
    // A kill between creating the file and keeping its name would leave it behind.
    CSignalsHeld held;
    fd = mkstemp(m_strTemp.data());
    if (fd >= 0) m_nKeptSlot = ShutdownKeepTempFile(m_strTemp.c_str());
  }
  if (fd < 0) {
    Fail(errno);
    m_strTemp.clear();
    return;
  }
  if (fchmod(fd, TargetMode(pszTarget)) != 0 || (m_pFile = fdopen(fd, "wb")) == nullptr) {
    Fail(errno);
    close(fd);
    RemoveTemp();
  }
}

CReplaceFile::~CReplaceFile()
{
  if (m_pFile != nullptr) std::fclose(m_pFile);
  if (!m_strTemp.empty()) RemoveTemp();
}

void CReplaceFile::RemoveTemp()
{
  unlink(m_strTemp.c_str());
  ForgetTemp();
}

void CReplaceFile::ForgetTemp()
{
  ShutdownForgetTempFile(m_nKeptSlot);
  m_nKeptSlot = -1;
  m_strTemp.clear();
}

void CReplaceFile::Fail(int nErrno)
{
  if (m_strReason.empty()) m_strReason = std::strerror(nErrno != 0 ? nErrno : EIO);
}

void CReplaceFile::Write(const void* pData, std::size_t nBytes)
{
  if (m_pFile == nullptr || m_nErrno != 0 || nBytes == 0) return;
  errno = 0;
  if (std::fwrite(pData, 1, nBytes, m_pFile) != nBytes) m_nErrno = errno != 0 ? errno : EIO;
}

bool CReplaceFile::Commit(bool bSync)
{
  if (m_pFile == nullptr) {
    Fail(EBADF);
    return false;
  }
  // Each step runs only while all before it succeeded; the first failure's
  // errno is the reason (EIO should a library call fail without one).
  int nErrno = m_nErrno;
  const auto Step = [&nErrno](bool bOk) {
    if (nErrno == 0 && !bOk) nErrno = errno != 0 ? errno : EIO;
  };
  errno = 0;
  Step(nErrno != 0 || std::fflush(m_pFile) == 0);
  if (nErrno == 0 && bSync) Step(fsync(fileno(m_pFile)) == 0);
  // The close may report a delayed write error too.
  const int nClose = std::fclose(m_pFile);
  m_pFile = nullptr;
  Step(nClose == 0);
  if (nErrno == 0) Step(std::rename(m_strTemp.c_str(), m_strTarget.c_str()) == 0);
  if (nErrno != 0) {
    Fail(nErrno);
    return false;  // the destructor removes the temporary file
  }
  ForgetTemp();  // it is the target now
  return true;
}
