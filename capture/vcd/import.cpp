// Reading a value change dump into a capture: what can be a line becomes one,
// what cannot is skipped and counted, and every choice the reader makes on the
// user's behalf (lines left out, times merged, a dump cut short, a dump that
// was off) is told in the capture's notes. The reader's rooms: words.h (the
// words and the messages' texts), header.h (variables, -s, the lines chosen),
// changes.h (the values and the one loop over the changes), reader.h (the
// one-thread reader), parts.cpp (the changes read in parts side by side),
// passes.cpp (the dump read whole with them: header, passes, notes).
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "capture/capturefile.h"
#include "capture/filelease.h"
#include "capture/mapguard.h"
#include "capture/vcd.h"
#include "capture/vcd/reader.h"
#include "capture/vcd/words.h"
#include "platform/readfile.h"

bool LooksLikeVcd(const char* pData, std::size_t nBytes)
{
  std::size_t i = nBytes >= 3 && std::memcmp(pData, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
  while (i < nBytes && vcd::IsBlank(pData[i])) ++i;
  return i < nBytes && pData[i] == '$';
}

bool CaptureFromVcd(const char* pData, std::size_t nBytes, CCaptureFile& cf, std::string* pstrReason)
{
  return CaptureFromVcdInParts(pData, nBytes, cf, 0, pstrReason);
}

namespace {

bool ReadDump(const char* pData, std::size_t nBytes, CCaptureFile& cf, int nParts, bool bMapped, std::string* pstrReason)
{
  cf.m_nSamples = 0;
  cf.m_astrNotes.clear();
  cf.m_bLinesStill = false;
  for (std::string& str : cf.m_astrLineSource) str.clear();
  cf.m_awUnknown.clear();
  cf.m_awHighZ.clear();
  vcd::CVcdReader reader(pData, nBytes, cf, cf.m_selection.strTerms, nParts, bMapped);
  if (reader.Read()) {
    cf.m_astrNotes = reader.Notes();
    return true;
  }
  if (pstrReason != nullptr) *pstrReason = reader.Reason();
  cf.m_nSamples = 0;
  cf.m_awUnknown.clear();
  cf.m_awHighZ.clear();
  cf.analyse();
  return false;
}

}  // namespace

bool CaptureFromVcdInParts(const char* pData, std::size_t nBytes, CCaptureFile& cf, int nParts, std::string* pstrReason)
{
  return ReadDump(pData, nBytes, cf, nParts, false, pstrReason);
}

bool CaptureFromVcdFile(const char* pszName, CCaptureFile& cf, std::string* pstrReason)
{
  const auto Refuse = [pstrReason](const char* pszReason) {
    if (pstrReason != nullptr) *pstrReason = pszReason;
    return false;
  };
  if (pszName == nullptr) return Refuse("no file name");
  // The dump is read where the kernel keeps it, whatever its size: no copy.
  std::string strOpen;
  const int fd = OpenRegularFile(pszName, strOpen);
  if (fd < 0) return Refuse(strOpen.c_str());
  // A simulator run again cuts its dump short while it is read: a lease
  // holds such a writer back until the reading is done (the lease taken
  // before the size is looked at); where none can be had, or the kernel lets
  // the writer through after its lease-break time, the mapping is guarded.
  const bool bLeased = FileLeaseTake(fd);
  const auto Close = [fd, bLeased]() {
    if (bLeased) FileLeaseDrop(fd);
    close(fd);
  };
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int nErrno = errno;
    Close();
    return Refuse(std::strerror(nErrno));
  }
  const auto nBytes = static_cast<std::size_t>(st.st_size);
  if (nBytes == 0) {
    Close();
    return CaptureFromVcd("", 0, cf, pstrReason);
  }
  void* pData = mmap(nullptr, nBytes, PROT_READ, MAP_PRIVATE, fd, 0);
  const int nErrno = errno;
  if (pData == MAP_FAILED) {
    Close();
    return Refuse(std::strerror(nErrno));
  }
  madvise(pData, nBytes, MADV_SEQUENTIAL);
  bool bRead = false;
  {
    const CMapGuard guard(pData, nBytes);
    bRead = ReadDump(static_cast<const char*>(pData), nBytes, cf, 0, true, pstrReason);
    if (guard.Tripped()) {
      bRead = false;
      cf.m_nSamples = 0;
      cf.m_astrNotes.clear();
      cf.m_awUnknown.clear();
      cf.m_awHighZ.clear();
      cf.analyse();
      if (pstrReason != nullptr) *pstrReason = std::string(pszName) + " changed while it was read";
    }
  }
  munmap(pData, nBytes);
  Close();
  return bRead;
}
