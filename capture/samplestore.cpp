#include "capture/samplestore.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "capture/settings.h"
#include "platform/memory.h"
#include "platform/sysassert.h"

namespace {

// Below this a store is grown without asking the machine what it has left:
// a 6000-sample capture never asks.
constexpr std::uint64_t UNASKED_BYTES = std::uint64_t{64} << 20;
// From this size on a store asks for huge pages.
constexpr std::size_t HUGE_PAGES_FROM = std::size_t{4} << 20;
// Counts beyond this cannot even be sized.
constexpr std::int64_t SAMPLES_ADDRESSABLE = INT64_MAX / 16;

std::size_t PageRounded(std::uint64_t w64Bytes)
{
  constexpr std::uint64_t PAGE = 4096;
  return static_cast<std::size_t>((w64Bytes + PAGE - 1) / PAGE * PAGE);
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

CSampleStore::CSampleStore() : m_pSamples(nullptr), m_nCapacity(0), m_nBytes(0)
{
  m_nBytes = PageRounded(sizeof(SAMPLE) * MAX_SAMPLES);
  void* p = mmap(nullptr, m_nBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  SIG_ASSERT(p != MAP_FAILED, "FILE");
  m_pSamples = static_cast<SAMPLE*>(p);
  m_nCapacity = static_cast<std::int64_t>(m_nBytes / sizeof(SAMPLE));
}

CSampleStore::~CSampleStore() { munmap(m_pSamples, m_nBytes); }

bool CSampleStore::reserve(std::int64_t nSamples, std::string* pstrReason)
{
  if (nSamples <= m_nCapacity) return true;
  const std::string strRefusal = SampleRoomRefusal(nSamples);
  if (!strRefusal.empty()) {
    if (pstrReason != nullptr) *pstrReason = strRefusal;
    return false;
  }
  const std::size_t nBytes = PageRounded(static_cast<std::uint64_t>(nSamples) * sizeof(SAMPLE));
  void* p = mremap(m_pSamples, m_nBytes, nBytes, MREMAP_MAYMOVE);
  if (p == MAP_FAILED) {
    if (pstrReason != nullptr) *pstrReason = std::to_string(nSamples) + " samples cannot be held: " + std::strerror(errno);
    return false;
  }
  m_pSamples = static_cast<SAMPLE*>(p);
  m_nBytes = nBytes;
  m_nCapacity = static_cast<std::int64_t>(m_nBytes / sizeof(SAMPLE));
  // Millions of samples fill their pages in 2 MiB steps, not 4 KiB ones.
  if (m_bHugePages && m_nBytes >= HUGE_PAGES_FROM) madvise(m_pSamples, m_nBytes, MADV_HUGEPAGE);
  return true;
}

void CSampleStore::release(std::int64_t nFrom, std::int64_t nTo)
{
  constexpr std::uint64_t PAGE = 4096;
  nFrom = std::clamp<std::int64_t>(nFrom, 0, m_nCapacity);
  nTo = std::clamp<std::int64_t>(nTo, nFrom, m_nCapacity);
  const std::uint64_t w64From = (static_cast<std::uint64_t>(nFrom) * sizeof(SAMPLE) + PAGE - 1) / PAGE * PAGE;
  const std::uint64_t w64To = static_cast<std::uint64_t>(nTo) * sizeof(SAMPLE) / PAGE * PAGE;
  if (w64To > w64From) madvise(reinterpret_cast<char*>(m_pSamples) + w64From, w64To - w64From, MADV_DONTNEED);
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
