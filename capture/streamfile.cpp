#include "capture/streamfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "capture/largefile.h"
#include "platform/replacefile.h"

namespace {

constexpr std::size_t PENDING_BYTES = std::size_t{1} << 20;  // written at once when this much waits

}  // namespace

CStreamFile::~CStreamFile()
{
  if (m_fd >= 0) close(m_fd);
}

bool CStreamFile::Open(const char* pszName, const CCaptureFile& cf, std::string& strReason)
{
  BYTE abHeader[LARGE_HEADER_BYTES];
  LargeCaptureHeader(abHeader, cf.getFormat(), cf.getFrequency(), -1, -1);
  // The header appears whole or not at all, in the place of the old file.
  CReplaceFile file(pszName);
  if (!file.IsOpen()) {
    strReason = file.Reason();
    return false;
  }
  file.Write(abHeader, sizeof abHeader);
  if (!file.Commit(false)) {
    strReason = file.Reason();
    return false;
  }
  // Not O_APPEND: Linux would append the header's updates (pwrite) too.
  m_fd = open(pszName, O_WRONLY | O_CLOEXEC);
  if (m_fd < 0 || lseek(m_fd, 0, SEEK_END) < 0) {
    strReason = std::strerror(errno);
    return false;
  }
  m_abPending.reserve(PENDING_BYTES + 64 * 1024);
  m_tpLastWrite = std::chrono::steady_clock::now();
  return true;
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
