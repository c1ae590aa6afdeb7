// The samples of a capture: room for MAX_SAMPLES at first, grown on demand up
// to what the machine can hold.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "capture/mapguard.h"
#include "timearith/word48.h"

#pragma pack(push, 1)
// One sample, 8 bytes; the same layout in memory and in capture files.
struct SAMPLE {
  WORD m_wRaw;       // port word as read: low byte data register, high byte status register
  WORD48 m_ttTime;   // low 48 bits of the time-stamp counter just after the read

  SAMPLE() : m_wRaw(), m_ttTime(0) {}
};
#pragma pack(pop)
static_assert(sizeof(SAMPLE) == 8, "SAMPLE is an 8-byte record");

// Anonymous memory that grows in place where the kernel can (mremap): a
// growing capture is not copied, and pages not yet written cost no memory,
// so a capture takes about its samples' own bytes. Reads and writes go
// through the pointer it converts to, as through the array it replaces.
class CSampleStore {
 public:
  CSampleStore();
  ~CSampleStore();
  CSampleStore(const CSampleStore&) = delete;
  CSampleStore& operator=(const CSampleStore&) = delete;

  operator SAMPLE*() { return m_pSamples; }  // NOLINT: implicit on purpose, as the array was
  operator const SAMPLE*() const { return m_pSamples; }  // NOLINT
  std::int64_t capacity() const { return m_nCapacity; }
  // Room for at least nSamples, keeping the samples stored. false with a
  // reason for the user when the machine cannot hold them (beyond the memory
  // it has available, or refused by the kernel or a limit); the store is
  // then as it was.
  bool reserve(std::int64_t nSamples, std::string* pstrReason = nullptr);
  // Grows by about half again (at least to nSamples) for a reader that does
  // not know its count in advance.
  bool grow(std::int64_t nSamples, std::string* pstrReason = nullptr);
  // Gives the memory of the samples [nFrom, nTo) back where it is whole
  // pages: they read as 0 afterwards (a reader done with a store's samples).
  void release(std::int64_t nFrom, std::int64_t nTo);
  // Gives the memory of the samples [nFrom, nTo) back where it is whole
  // pages, a file's pages too, without copying them first: what they read
  // afterwards is undefined (a reader that never looks at them again).
  void forget(std::int64_t nFrom, std::int64_t nTo);
  // Whether a store of millions of samples asks for huge pages (the default).
  // A store filled by several threads at once, from memory the machine has
  // not used for a while, is filled sooner in small pages: on the development
  // machine's virtual PC a fresh huge page costs the host's zeroing of 2 MiB.
  void setHugePages(bool bHuge) { m_bHugePages = bHuge; }

  // The nSamples records at u64Offset of the file open for reading as nFd,
  // in place of the samples stored: mapped copy-on-write, so that they are
  // used where they lie in the page cache, not copied. The file stays leased
  // (capture/filelease.h): before anyone writes or truncates it, the store
  // copies them into its own memory, as it does before it grows. False, the
  // store as it was, where the file cannot be leased or mapped, or holds
  // fewer bytes: the caller reads the samples instead.
  bool mapFile(int nFd, std::uint64_t u64Offset, std::int64_t nSamples);
  // Whether the samples are still those of a file (mapFile).
  bool isFileMapped() const { return m_nFd.load() >= 0; }
  // Whether pages of the mapped file vanished (the file was cut short after
  // the kernel's lease-break time let its writer through): the samples read
  // as zeros from then on.
  bool pagesVanished() const;
  // Whether mapFile may map at all (the default); a test turns it off to
  // see the samples read.
  void setFileMapping(bool bMap) { m_bMapFiles = bMap; }

 private:
  // Makes the samples the store's own memory at the same address (under
  // the stores' lock): a mapped file's pages are copied and the file let go.
  bool ownSamples();
  // Gives the leased file up and takes the store off the mapped ones (under
  // the stores' lock); the pages stay mapped.
  void letFileGo();
  static void OnLeaseBroken(int nFd);

  BYTE* m_pBase;             // start of the mapping; m_pSamples lies m_nOffset bytes into it
  SAMPLE* m_pSamples;        // the samples; never null
  std::int64_t m_nCapacity;  // samples there is room for
  std::size_t m_nBytes;      // bytes mapped at m_pBase
  std::size_t m_nOffset = 0; // bytes before the samples in the mapping: a file's header within its first page
  std::atomic<int> m_nFd{-1};  // the leased file whose pages are mapped, -1 when the memory is the store's own
  std::unique_ptr<CMapGuard> m_pGuard;  // of the file's pages while they are mapped; under the stores' lock
  bool m_bHugePages = true;  // large stores ask for huge pages; setHugePages
  bool m_bMapFiles = true;   // loaders may map files; setFileMapping
};

// The reason given when nSamples cannot be held: "N samples need X MiB, more
// than the Y MiB this machine has available"; empty when they can.
std::string SampleRoomRefusal(std::int64_t nSamples);
