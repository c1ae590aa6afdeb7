// The text of a large export made in parts side by side: each part's text is
// made by a thread of its own into a buffer of its own, and the parts go out
// in order as they are done, while the next ones are being made. A few
// buffers per thread are reused, so the memory stays a few parts' texts
// whatever the export's size.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "capture/loadprogress.h"

// One part's text: bytes written at a pointer into room that grows on demand.
class CPartText {
 public:
  CPartText() = default;
  CPartText(const CPartText&) = delete;
  CPartText& operator=(const CPartText&) = delete;

  // Starts the text anew; returns where it begins.
  char* Begin()
  {
    m_nBytes = 0;
    return m_pText.get();
  }
  // p, the end of what has been written, with room for nRoom more bytes
  // after it (the text moved when it had to grow).
  char* Room(char* p, std::size_t nRoom)
  {
    const std::size_t nUsed = static_cast<std::size_t>(p - m_pText.get());
    if (m_pText != nullptr && nUsed + nRoom <= m_nCapacity) return p;
    const std::size_t nCapacity = std::max({2 * m_nCapacity, nUsed + nRoom, MIN_CAPACITY});
    // Left uninitialised: only what the part filled goes out.
    std::unique_ptr<char[]> pText(new char[nCapacity]);
    if (nUsed > 0) std::memcpy(pText.get(), m_pText.get(), nUsed);
    m_pText = std::move(pText);
    m_nCapacity = nCapacity;
    return m_pText.get() + nUsed;
  }
  // The text ends at p.
  void End(char* p) { m_nBytes = static_cast<std::size_t>(p - m_pText.get()); }

  const char* Data() const { return m_pText.get(); }
  std::size_t Size() const { return m_nBytes; }

 private:
  // Bytes at first, enough for most parts: the text grows (a new buffer and
  // a copy) seldom, so that the threads hardly ever give memory back, which
  // would stop every one of them (the kernel flushes their address caches).
  static constexpr std::size_t MIN_CAPACITY = 1024 * 1024;
  std::unique_ptr<char[]> m_pText;  // null until the first Room
  std::size_t m_nCapacity = 0;      // bytes at m_pText
  std::size_t m_nBytes = 0;         // the text's length, set by End
};

// Threads that make an export's parts: as many as the machine has cores, at
// most 4: beyond that the file's writing on the calling thread is the limit.
inline int PartThreads()
{
  const unsigned nCores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(nCores, 1u, 4u));
}

// Makes the parts 0..nParts-1 with fnMake(nPart, text) on PartThreads()
// threads, and on the calling thread while it would wait, and hands each
// text to fnPut(pData, nBytes) on the calling thread, in order. fnMake returns false for a part that ends the export: that part
// goes out (up to where fnMake ended it), the later ones are not made or are
// dropped, and PutPartsInOrder returns false. pProgress (may be null) is
// told the parts put of nParts; a stop it asks for ends the export so too.
template <class FN_MAKE, class FN_PUT>
bool PutPartsInOrder(std::int64_t nParts, FN_MAKE fnMake, FN_PUT fnPut, CLoadProgress* pProgress = nullptr)
{
  const int nThreads = PartThreads();
  const std::int64_t nSlots = 2 * nThreads;  // texts made and not yet put, at most
  std::vector<CPartText> aText(static_cast<std::size_t>(nSlots));
  std::vector<char> abDone(static_cast<std::size_t>(nSlots), 0);  // the slot's part is made
  std::vector<char> abGood(static_cast<std::size_t>(nSlots), 0);  // and fnMake returned true
  std::mutex mx;
  std::condition_variable cvDone;  // a part is made
  std::condition_variable cvFree;  // a slot is free, or the export ended
  std::int64_t nNext = 0;          // the next part to make
  std::int64_t nPut = 0;           // parts put so far
  bool bStop = false;              // a part ended the export

  const auto Make = [&](std::int64_t nPart) {
    const std::size_t nSlot = static_cast<std::size_t>(nPart % nSlots);
    const bool bGood = fnMake(nPart, aText[nSlot]);
    {
      const std::lock_guard<std::mutex> lock(mx);
      abDone[nSlot] = 1;
      abGood[nSlot] = bGood ? 1 : 0;
    }
    cvDone.notify_one();
  };
  // Whether a part may be made now: there is one, and a slot for it. Under mx.
  const auto CanMake = [&]() { return !bStop && nNext < nParts && nNext < nPut + nSlots; };
  const auto Work = [&]() {
    for (;;) {
      std::int64_t nPart;
      {
        std::unique_lock<std::mutex> lock(mx);
        cvFree.wait(lock, [&]() { return bStop || nNext >= nParts || nNext < nPut + nSlots; });
        if (!CanMake()) return;
        nPart = nNext++;
      }
      Make(nPart);
    }
  };
  std::vector<std::thread> athWorkers;
  try {
    for (int k = 0; k < nThreads; ++k) athWorkers.emplace_back(Work);
  } catch (const std::system_error&) {
    // Fewer threads (a limit of the user's): the calling thread makes the rest.
  }

  bool bGood = true;
  for (std::int64_t nPart = 0; nPart < nParts && bGood; ++nPart) {
    const std::size_t nSlot = static_cast<std::size_t>(nPart % nSlots);
    {
      std::unique_lock<std::mutex> lock(mx);
      // Rather than wait, the calling thread makes a part itself.
      while (abDone[nSlot] == 0) {
        if (CanMake()) {
          const std::int64_t nMine = nNext++;
          lock.unlock();
          Make(nMine);
          lock.lock();
        } else {
          cvDone.wait(lock);
        }
      }
      bGood = abGood[nSlot] != 0;
    }
    // Written while the next parts are being made; the slot is reused only
    // after this.
    fnPut(aText[nSlot].Data(), aText[nSlot].Size());
    if (!LoadProgressAt(pProgress, static_cast<std::uint64_t>(nPart + 1), static_cast<std::uint64_t>(nParts))) bGood = false;
    {
      const std::lock_guard<std::mutex> lock(mx);
      abDone[nSlot] = 0;
      nPut = nPart + 1;
      if (!bGood) bStop = true;
    }
    cvFree.notify_all();
  }
  for (std::thread& th : athWorkers) th.join();
  return bGood;
}
