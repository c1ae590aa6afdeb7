#include "capture/streamfile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "capture/largefile.h"
#include "platform/replacefile.h"

namespace {

constexpr std::size_t PENDING_BYTES = std::size_t{1} << 20;  // written at once when this much waits

// True when fd is the file that pszName names now.
bool IsFileAt(int fd, const char* pszName)
{
  struct stat stOpen, stNamed;
  return fstat(fd, &stOpen) == 0 && stat(pszName, &stNamed) == 0 && stOpen.st_dev == stNamed.st_dev &&
         stOpen.st_ino == stNamed.st_ino;
}

// "process N" for the process whose flock() holds fd's file, as the kernel
// lists it in /proc/locks; "another process" where it cannot be told.
std::string LockHolderText(int fd)
{
  struct stat st;
  std::FILE* pLocks = fstat(fd, &st) == 0 ? std::fopen("/proc/locks", "re") : nullptr;
  if (pLocks == nullptr) return "another process";
  char szFile[64];
  std::snprintf(szFile, sizeof szFile, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  std::string strHolder = "another process";
  char szLine[256];
  while (std::fgets(szLine, sizeof szLine, pLocks) != nullptr) {
    // "1: FLOCK  ADVISORY  WRITE 20722 fe:00:10954132 0 EOF"; waiters' lines have "->".
    char szKind[16], szMode[16], szAccess[16], szId[64];
    long lPid = 0;
    if (std::strstr(szLine, "->") != nullptr ||
        std::sscanf(szLine, "%*d: %15s %15s %15s %ld %63s", szKind, szMode, szAccess, &lPid, szId) != 5)
      continue;
    if (std::strcmp(szKind, "FLOCK") == 0 && std::strcmp(szId, szFile) == 0 && lPid > 0) {
      strHolder = "process " + std::to_string(lPid);
      break;
    }
  }
  std::fclose(pLocks);
  return strHolder;
}

}  // namespace

CStreamFile::~CStreamFile()
{
  if (m_fd >= 0) close(m_fd);
  if (m_fdClaim >= 0) close(m_fdClaim);
}

bool CStreamFile::Open(const char* pszName, const CCaptureFile& cf, std::string& strReason)
{
  m_bElsewhere = false;
  BYTE abHeader[LARGE_HEADER_BYTES];
  LargeCaptureHeader(abHeader, cf.getFrequency(), -1, -1);
  // A recording holds an exclusive flock() on its file, taken before the
  // file has its name. The file now at the name is locked too while it is
  // replaced, so that no other recording can take the name in between; a
  // name that changed meanwhile, or one that came when there was none, is
  // looked at again.
  for (int nTry = 0; nTry < 100; ++nTry) {
    const int fdOld = open(pszName, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fdOld < 0 && errno != ENOENT) {
      strReason = std::strerror(errno);
      return false;
    }
    if (fdOld >= 0 && flock(fdOld, LOCK_EX | LOCK_NB) != 0) {
      const int nErrno = errno;
      m_bElsewhere = nErrno == EWOULDBLOCK;
      strReason = m_bElsewhere ? std::string(pszName) + " is being recorded by " + LockHolderText(fdOld)
                               : std::strerror(nErrno);
      close(fdOld);
      return false;
    }
    if (fdOld >= 0 && !IsFileAt(fdOld, pszName)) {
      close(fdOld);
      continue;
    }
    // The header appears whole or not at all, in the place of the old file.
    CReplaceFile file(pszName);
    if (!file.IsOpen()) {
      if (fdOld >= 0) close(fdOld);
      strReason = file.Reason();
      return false;
    }
    file.Write(abHeader, sizeof abHeader);
    // Not O_APPEND: Linux would append the header's updates (pwrite) too.
    m_fd = fcntl(file.Descriptor(), F_DUPFD_CLOEXEC, 0);
    if (m_fd < 0 || flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
      strReason = std::strerror(errno);
      if (fdOld >= 0) close(fdOld);
      return false;
    }
    const bool bCommitted = fdOld >= 0 ? file.Commit(false) : file.CommitNew(false);
    if (fdOld >= 0) close(fdOld);
    if (!bCommitted) {
      close(m_fd);
      m_fd = -1;
      if (file.NameTaken()) continue;
      strReason = file.Reason();
      return false;
    }
    m_fdClaim = fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (m_fdClaim < 0 || lseek(m_fd, 0, SEEK_END) < 0) {
      strReason = std::strerror(errno);
      return false;
    }
    m_abPending.reserve(PENDING_BYTES + 64 * 1024);
    m_tpLastWrite = std::chrono::steady_clock::now();
    return true;
  }
  strReason = std::strerror(EBUSY);
  return false;
}

void CStreamFile::Append(const SAMPLE* aSamples, std::int64_t n)
{
  if (m_fd < 0 || m_nErrno != 0 || n <= 0) return;
  const BYTE* pb = reinterpret_cast<const BYTE*>(aSamples);  // the records are the file's bytes (little-endian)
  m_abPending.insert(m_abPending.end(), pb, pb + sizeof(SAMPLE) * static_cast<std::size_t>(n));
  if (m_abPending.size() >= PENDING_BYTES) WritePending();
}

void CStreamFile::FlushIfDue()
{
  if (m_abPending.empty()) return;
  if (std::chrono::steady_clock::now() - m_tpLastWrite >= STREAM_FLUSH_INTERVAL) WritePending();
}

void CStreamFile::WritePending()
{
  m_tpLastWrite = std::chrono::steady_clock::now();
  std::size_t nDone = 0;
  while (m_nErrno == 0 && nDone < m_abPending.size()) {
    const ssize_t nWritten = write(m_fd, m_abPending.data() + nDone, m_abPending.size() - nDone);
    if (nWritten < 0 && errno == EINTR) continue;
    if (nWritten <= 0) {
      m_nErrno = nWritten < 0 ? errno : ENOSPC;
      break;
    }
    nDone += static_cast<std::size_t>(nWritten);
    m_w64Written += static_cast<std::uint64_t>(nWritten);
  }
  // After a failure what waits can go nowhere: it is dropped, and so is
  // all that comes.
  m_abPending.clear();
}

void CStreamFile::MarkTrigger(std::int64_t nIndex)
{
  if (m_fd < 0) return;
  BYTE abTrigger[8];
  LargeCaptureQword(abTrigger, static_cast<std::uint64_t>(nIndex));
  // Inside the header: it grows nothing, so a full disk still takes it.
  if (pwrite(m_fd, abTrigger, sizeof abTrigger, LARGE_TRIGGER_OFFSET) != sizeof abTrigger && m_nErrno == 0)
    m_nErrno = errno != 0 ? errno : EIO;
}

bool CStreamFile::Close(bool bComplete, std::string& strReason)
{
  if (m_fd < 0) {
    strReason = std::strerror(EBADF);
    return false;
  }
  WritePending();
  // A cut stream keeps its count open: its whole samples are the capture.
  if (bComplete && m_nErrno == 0) {
    BYTE abCount[8];
    LargeCaptureQword(abCount, static_cast<std::uint64_t>(SamplesWritten()));
    if (pwrite(m_fd, abCount, sizeof abCount, LARGE_COUNT_OFFSET) != sizeof abCount) m_nErrno = errno != 0 ? errno : EIO;
  }
  if (fsync(m_fd) != 0 && m_nErrno == 0) m_nErrno = errno;
  if (close(m_fd) != 0 && m_nErrno == 0) m_nErrno = errno;
  m_fd = -1;
  strReason = Reason();
  return m_nErrno == 0;
}

std::string CStreamFile::Reason() const { return m_nErrno != 0 ? std::strerror(m_nErrno) : std::string(); }

std::uint64_t CStreamFile::BytesWritten() const { return LARGE_HEADER_BYTES + m_w64Written; }
