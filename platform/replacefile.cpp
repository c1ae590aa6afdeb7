#include "platform/replacefile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/shutdown.h"

namespace {

// Set by UseNamedTemporaries.
bool g_bNamedTemporaries = false;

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

// The folder a target's name is in, "." for a bare name.
std::string FolderOf(const std::string& strTarget)
{
  const std::size_t nSlash = strTarget.rfind('/');
  if (nSlash == std::string::npos) return ".";
  if (nSlash == 0) return "/";
  return strTarget.substr(0, nSlash);
}

// The name under which the kernel lets an unnamed file be linked.
std::string DescriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A name "<target>.tmpXXXXXX" that nothing has yet, X from [A-Za-z0-9].
std::string TempNameFor(const std::string& strTarget)
{
  static const char s_szLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static thread_local std::minstd_rand s_random(std::random_device{}());
  std::string str = strTarget + ".tmp";
  for (int i = 0; i < 6; ++i) str.push_back(s_szLetters[s_random() % (sizeof s_szLetters - 1)]);
  return str;
}

}  // namespace

void CReplaceFile::UseNamedTemporaries(bool bNamed) { g_bNamedTemporaries = bNamed; }

CReplaceFile::CReplaceFile(const char* pszTarget)
    : m_strTarget(pszTarget), m_pFile(nullptr), m_bUnnamed(false), m_bNameTaken(false), m_nErrno(0),
      m_nKeptSlot(-1)
{
  if (!g_bNamedTemporaries && OpenUnnamed(pszTarget)) return;
  m_strTemp = m_strTarget + ".tmpXXXXXX";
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

// The file without a name; false where the file system or the kernel cannot
// make one, or could not link it later (no /proc), and nothing is then left.
bool CReplaceFile::OpenUnnamed(const char* pszTarget)
{
  const int fd = open(FolderOf(m_strTarget).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, TargetMode(pszTarget));
  if (fd < 0) return false;
  if (access(DescriptorPath(fd).c_str(), F_OK) != 0 || fchmod(fd, TargetMode(pszTarget)) != 0 ||
      (m_pFile = fdopen(fd, "wb")) == nullptr) {
    close(fd);
    return false;
  }
  m_bUnnamed = true;
  return true;
}

CReplaceFile::~CReplaceFile()
{
  if (m_pFile != nullptr) std::fclose(m_pFile);  // an unnamed file is gone with it
  if (!m_strTemp.empty()) RemoveTemp();
}

int CReplaceFile::Descriptor() const { return m_pFile != nullptr ? fileno(m_pFile) : -1; }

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

// Takes strTemp as the temporary name to remove should the program end.
void CReplaceFile::KeepTempName(std::string strTemp)
{
  m_strTemp = std::move(strTemp);
  m_nKeptSlot = ShutdownKeepTempFile(m_strTemp.c_str());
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

bool CReplaceFile::Commit(bool bSync) { return Finish(bSync, true); }

bool CReplaceFile::CommitNew(bool bSync) { return Finish(bSync, false); }

// The unnamed file (open as fd) under the target's name: linked straight to
// it when nothing has it, else (bReplace) linked to a temporary name beside
// it and renamed over it. False with nErrno.
bool CReplaceFile::LinkUnnamed(int fd, bool bReplace, int& nErrno)
{
  const std::string strFrom = DescriptorPath(fd);
  if (linkat(AT_FDCWD, strFrom.c_str(), AT_FDCWD, m_strTarget.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != EEXIST || !bReplace) {
    nErrno = errno;
    return false;
  }
  // rename() replaces in one step, but only a name: for the moment between
  // the two calls the file has a temporary one, removed should we be ended.
  for (int nTry = 0; nTry < 100; ++nTry) {
    std::string strTemp = TempNameFor(m_strTarget);
    bool bLinked;
    {
      CSignalsHeld held;
      bLinked = linkat(AT_FDCWD, strFrom.c_str(), AT_FDCWD, strTemp.c_str(), AT_SYMLINK_FOLLOW) == 0;
      if (bLinked) KeepTempName(std::move(strTemp));
    }
    if (bLinked) {
      if (std::rename(m_strTemp.c_str(), m_strTarget.c_str()) == 0) return true;
      nErrno = errno;
      RemoveTemp();
      return false;
    }
    if (errno != EEXIST) break;
  }
  nErrno = errno != 0 ? errno : EEXIST;
  return false;
}

bool CReplaceFile::Finish(bool bSync, bool bReplace)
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
  // An unnamed file is linked through a second descriptor: the close may
  // report a delayed write error too, and then it must not get the name.
  const int fdKept = nErrno == 0 && m_bUnnamed ? fcntl(fileno(m_pFile), F_DUPFD_CLOEXEC, 0) : -1;
  if (nErrno == 0 && m_bUnnamed) Step(fdKept >= 0);
  const int nClose = std::fclose(m_pFile);
  m_pFile = nullptr;
  Step(nClose == 0);
  if (nErrno == 0 && m_bUnnamed) {
    if (!LinkUnnamed(fdKept, bReplace, nErrno)) m_bNameTaken = nErrno == EEXIST && !bReplace;
  } else if (nErrno == 0 && bReplace) {
    Step(std::rename(m_strTemp.c_str(), m_strTarget.c_str()) == 0);
  } else if (nErrno == 0) {
    // link() gives the name only when nothing has it; the temporary name goes after.
    Step(link(m_strTemp.c_str(), m_strTarget.c_str()) == 0);
    m_bNameTaken = nErrno == EEXIST;
    if (nErrno == 0) RemoveTemp();
  }
  if (fdKept >= 0) close(fdKept);
  if (nErrno != 0) {
    Fail(nErrno);
    if (!m_strTemp.empty()) RemoveTemp();
    return false;
  }
  ForgetTemp();  // it is the target now
  return true;
}
