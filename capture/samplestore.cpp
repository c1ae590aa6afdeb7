#include "capture/samplestore.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "capture/filelease.h"
#include "capture/settings.h"
#include "capture/sidebyside.h"
#include "platform/memory.h"
#include "platform/sysassert.h"

namespace {

// Below this a store is grown without asking the machine what it has left:
// a 6000-sample capture never asks.
constexpr std::uint64_t UNASKED_BYTES = std::uint64_t{64} << 20;
// From this size on a store asks for huge pages.
constexpr std::size_t HUGE_PAGES_FROM = std::size_t{4} << 20;
// Threads that copy a mapped file's samples at most.
constexpr std::size_t COPY_PARTS = 8;
// Counts beyond this cannot even be sized.
constexpr std::int64_t SAMPLES_ADDRESSABLE = INT64_MAX / 16;

std::size_t PageRounded(std::uint64_t w64Bytes)
{
  constexpr std::uint64_t PAGE = 4096;
  return static_cast<std::size_t>((w64Bytes + PAGE - 1) / PAGE * PAGE);
}

// The stores whose samples are a file's pages, under the lock that every
// change of a store between a file's pages and its own memory takes. Never
// destroyed: the lease watcher may use it up to the process's end.
struct MAPPED_STORES {
  std::mutex mx;
  std::vector<CSampleStore*> apStores;  // under mx
};

MAPPED_STORES& MappedStores()
{
  static auto* s_pStores = new MAPPED_STORES;
  return *s_pStores;
}

void CloseLeased(int nFd)
{
  FileLeaseDrop(nFd);
  close(nFd);
}

std::string MiBText(std::uint64_t w64Bytes)
{
  return std::to_string((w64Bytes + (std::uint64_t{1} << 20) - 1) >> 20) + " MiB";
}

}  // namespace

std::string SampleRoomRefusal(std::int64_t nSamples)
{
  if (nSamples < 0 || nSamples > SAMPLES_ADDRESSABLE) return std::to_string(nSamples) + " samples cannot be held";
  const std::uint64_t w64Need = static_cast<std::uint64_t>(nSamples) * sizeof(SAMPLE);
  if (w64Need <= UNASKED_BYTES) return std::string();
  const std::uint64_t w64Have = MemoryAvailableBytes();
  if (w64Need <= w64Have) return std::string();
  return std::to_string(nSamples) + " samples need " + MiBText(w64Need) + ", more than the " + MiBText(w64Have) +
         " this machine has available";
}

CSampleStore::CSampleStore() : m_pBase(nullptr), m_pSamples(nullptr), m_nCapacity(0), m_nBytes(0)
{
  m_nBytes = PageRounded(sizeof(SAMPLE) * MAX_SAMPLES);
  void* p = mmap(nullptr, m_nBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  SIG_ASSERT(p != MAP_FAILED, "FILE");
  m_pBase = static_cast<BYTE*>(p);
  m_pSamples = static_cast<SAMPLE*>(p);
  m_nCapacity = static_cast<std::int64_t>(m_nBytes / sizeof(SAMPLE));
}

CSampleStore::~CSampleStore()
{
  if (isFileMapped()) {
    MAPPED_STORES& stores = MappedStores();
    const std::lock_guard<std::mutex> lock(stores.mx);
    // The watcher may have let the file go meanwhile.
    letFileGo();
  }
  munmap(m_pBase, m_nBytes);
}

void CSampleStore::letFileGo()
{
  const int nFd = m_nFd.exchange(-1);
  if (nFd < 0) return;
  m_pGuard.reset();
  CloseLeased(nFd);
  std::erase(MappedStores().apStores, this);
}

bool CSampleStore::mapFile(int nFd, std::uint64_t u64Offset, std::int64_t nSamples)
{
  constexpr std::uint64_t PAGE = 4096;
  if (!m_bMapFiles || nSamples <= 0 || nSamples > SAMPLES_ADDRESSABLE) return false;
  FileLeaseOnBreak(OnLeaseBroken);
  // A descriptor of our own, so that the file's reader may close its one; the
  // lease is taken before the size is looked at, which no one can then cut.
  const int nOwn = fcntl(nFd, F_DUPFD_CLOEXEC, 0);
  if (nOwn < 0) return false;
  const std::uint64_t u64Bytes = static_cast<std::uint64_t>(nSamples) * sizeof(SAMPLE);
  struct stat st {};
  if (!FileLeaseTake(nOwn) || fstat(nOwn, &st) != 0 || static_cast<std::uint64_t>(st.st_size) < u64Offset + u64Bytes) {
    CloseLeased(nOwn);
    return false;
  }
  const std::uint64_t u64Start = u64Offset / PAGE * PAGE;
  const std::size_t nLead = static_cast<std::size_t>(u64Offset - u64Start);
  const std::size_t nBytes = PageRounded(nLead + u64Bytes);
  void* p = mmap(nullptr, nBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE, nOwn, static_cast<off_t>(u64Start));
  if (p == MAP_FAILED) {
    CloseLeased(nOwn);
    return false;
  }
  MAPPED_STORES& stores = MappedStores();
  const std::lock_guard<std::mutex> lock(stores.mx);
  // A store already mapping a file lets that one go first.
  letFileGo();
  munmap(m_pBase, m_nBytes);
  m_pBase = static_cast<BYTE*>(p);
  m_nBytes = nBytes;
  m_nOffset = nLead;
  m_pSamples = reinterpret_cast<SAMPLE*>(m_pBase + m_nOffset);
  m_nCapacity = static_cast<std::int64_t>((m_nBytes - m_nOffset) / sizeof(SAMPLE));
  stores.apStores.push_back(this);
  m_pGuard = std::make_unique<CMapGuard>(m_pBase, m_nBytes);
  m_nFd = nOwn;
  return true;
}

bool CSampleStore::pagesVanished() const
{
  const std::lock_guard<std::mutex> lock(MappedStores().mx);
  return m_pGuard != nullptr && m_pGuard->Tripped();
}

bool CSampleStore::ownSamples()
{
  const int nFd = m_nFd.load();
  if (nFd < 0) return true;
  // Copied whole, header page included, and put in the place of the file's
  // pages in one step: a thread reading the samples meanwhile sees the same
  // bytes before and after.
  void* p = mmap(nullptr, m_nBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return false;
  // In parts side by side, in small pages: the writer waits for the copy.
  // 77 MiB took 16-17 ms so on the development machine; with huge pages 6 ms
  // when the kernel had them at hand, 70 ms when it first had to make them.
  constexpr std::size_t PART_BYTES = std::size_t{8} << 20;
  const std::size_t nParts = std::clamp<std::size_t>(m_nBytes / PART_BYTES, 1, COPY_PARTS);
  const std::size_t nPartBytes = PageRounded((m_nBytes + nParts - 1) / nParts);
  RunSideBySide(0, nParts, [&](std::size_t k) {
    const std::size_t nFrom = std::min(m_nBytes, k * nPartBytes);
    const std::size_t nTo = std::min(m_nBytes, nFrom + nPartBytes);
    std::memcpy(static_cast<BYTE*>(p) + nFrom, m_pBase + nFrom, nTo - nFrom);
  });
  if (mremap(p, m_nBytes, m_nBytes, MREMAP_MAYMOVE | MREMAP_FIXED, m_pBase) == MAP_FAILED) {
    munmap(p, m_nBytes);
    return false;
  }
  letFileGo();
  return true;
}

void CSampleStore::OnLeaseBroken(int nFd)
{
  MAPPED_STORES& stores = MappedStores();
  const std::lock_guard<std::mutex> lock(stores.mx);
  for (CSampleStore* pStore : stores.apStores) {
    if (pStore->m_nFd.load() == nFd) {
      // Without the memory for the copy the lease stays: the writer waits
      // for the kernel's lease-break time, the capture meanwhile intact.
      pStore->ownSamples();
      return;
    }
  }
}

bool CSampleStore::reserve(std::int64_t nSamples, std::string* pstrReason)
{
  if (nSamples <= m_nCapacity) return true;
  const std::string strRefusal = SampleRoomRefusal(nSamples);
  if (!strRefusal.empty()) {
    if (pstrReason != nullptr) *pstrReason = strRefusal;
    return false;
  }
  // A file's pages cannot grow beyond the file: they become our own first.
  if (isFileMapped()) {
    const std::lock_guard<std::mutex> lock(MappedStores().mx);
    if (!ownSamples()) {
      if (pstrReason != nullptr) *pstrReason = std::to_string(nSamples) + " samples cannot be held: " + std::strerror(errno);
      return false;
    }
  }
  const std::size_t nBytes = PageRounded(m_nOffset + static_cast<std::uint64_t>(nSamples) * sizeof(SAMPLE));
  void* p = mremap(m_pBase, m_nBytes, nBytes, MREMAP_MAYMOVE);
  if (p == MAP_FAILED) {
    if (pstrReason != nullptr) *pstrReason = std::to_string(nSamples) + " samples cannot be held: " + std::strerror(errno);
    return false;
  }
  m_pBase = static_cast<BYTE*>(p);
  m_pSamples = reinterpret_cast<SAMPLE*>(m_pBase + m_nOffset);
  m_nBytes = nBytes;
  m_nCapacity = static_cast<std::int64_t>((m_nBytes - m_nOffset) / sizeof(SAMPLE));
  // Millions of samples fill their pages in 2 MiB steps, not 4 KiB ones.
  if (m_bHugePages && m_nBytes >= HUGE_PAGES_FROM) madvise(m_pBase, m_nBytes, MADV_HUGEPAGE);
  return true;
}

void CSampleStore::release(std::int64_t nFrom, std::int64_t nTo)
{
  constexpr std::uint64_t PAGE = 4096;
  // Given back, a file's page would read as the file again, not as 0.
  if (isFileMapped()) {
    const std::lock_guard<std::mutex> lock(MappedStores().mx);
    if (!ownSamples()) return;
  }
  nFrom = std::clamp<std::int64_t>(nFrom, 0, m_nCapacity);
  nTo = std::clamp<std::int64_t>(nTo, nFrom, m_nCapacity);
  const std::uint64_t w64From = (m_nOffset + static_cast<std::uint64_t>(nFrom) * sizeof(SAMPLE) + PAGE - 1) / PAGE * PAGE;
  const std::uint64_t w64To = (m_nOffset + static_cast<std::uint64_t>(nTo) * sizeof(SAMPLE)) / PAGE * PAGE;
  if (w64To > w64From) madvise(m_pBase + w64From, w64To - w64From, MADV_DONTNEED);
}

void CSampleStore::forget(std::int64_t nFrom, std::int64_t nTo)
{
  constexpr std::uint64_t PAGE = 4096;
  // A file's pages are dropped from the mapping as our own are: read again, they would come from the file.
  const std::lock_guard<std::mutex> lock(MappedStores().mx);
  nFrom = std::clamp<std::int64_t>(nFrom, 0, m_nCapacity);
  nTo = std::clamp<std::int64_t>(nTo, nFrom, m_nCapacity);
  const std::uint64_t w64From = (m_nOffset + static_cast<std::uint64_t>(nFrom) * sizeof(SAMPLE) + PAGE - 1) / PAGE * PAGE;
  const std::uint64_t w64To = (m_nOffset + static_cast<std::uint64_t>(nTo) * sizeof(SAMPLE)) / PAGE * PAGE;
  if (w64To > w64From) madvise(m_pBase + w64From, w64To - w64From, MADV_DONTNEED);
}

bool CSampleStore::grow(std::int64_t nSamples, std::string* pstrReason)
{
  if (nSamples <= m_nCapacity) return true;
  const std::int64_t nMore = m_nCapacity < SAMPLES_ADDRESSABLE / 2 ? m_nCapacity + m_nCapacity / 2 : SAMPLES_ADDRESSABLE;
  // Ask for the half again first; when that is more than the machine has,
  // the exact count may still fit.
  std::string strIgnored;
  return (nMore > nSamples && reserve(nMore, &strIgnored)) || reserve(nSamples, pstrReason);
}
