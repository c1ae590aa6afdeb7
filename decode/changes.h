// The input of the decoders: the capture's changes as one list of counter
// ticks since the first sample and the line levels from then on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/types.h"

class CCaptureFile;

// 8 bytes, as a sample is: the decoders' passes read half the memory of a
// separate tick and word.
struct CHANGE {
  // counter ticks since the first sample (below 2^48) << 16 | the levels of
  // the 16 lines from then on (bit b = line b, as getLines gives them)
  std::uint64_t w64Packed;

  CHANGE(std::uint64_t w64Tick, WORD wLines) : w64Packed((w64Tick << 16) | wLines) {}
  std::uint64_t Tick() const { return w64Packed >> 16; }
  WORD Lines() const { return static_cast<WORD>(w64Packed); }
};

// The first change from i on (i itself included) in which a line of wWatched
// differs from wLines; nChanges when there is none. One comparison a change.
inline std::size_t NextWatchedChange(const CHANGE* pChanges, std::size_t i, std::size_t nChanges, WORD wLines,
                                     WORD wWatched)
{
  while (i < nChanges && ((pChanges[i].Lines() ^ wLines) & wWatched) == 0) ++i;
  return i;
}

class CChangeList {
 public:
  CChangeList() = default;
  // The capture's samples, times made relative to the first one (modulo 2^48,
  // as the stamps count).
  explicit CChangeList(const CCaptureFile& cf);
  // The changes of the lines of wWatched only (the first and last sample
  // kept too): what a decoder of those lines reads, in a fraction of the
  // memory where other lines change more often. The other lines' levels in
  // them are those of the samples kept.
  CChangeList(const CCaptureFile& cf, WORD wWatched);
  // The same changes, read from cf as they are fed (ReadChunk), never all
  // held: data() and size() give only the first STREAM_PREFIX of them (what
  // a rate's search looks at), Count() all of them. cf must stay unchanged
  // while the list is read.
  static CChangeList Streamed(const CCaptureFile& cf, WORD wWatched);
  static constexpr std::size_t STREAM_PREFIX = std::size_t{1} << 16;
  bool IsStreamed() const { return m_pcfSource != nullptr; }
  std::size_t Count() const { return IsStreamed() ? m_nStreamCount : m_aChanges.size(); }
  // Up to nMost changes from number nFrom on into aChunk (emptied first): a
  // streamed list reads them from its capture, fastest in order.
  void ReadChunk(std::size_t nFrom, std::size_t nMost, std::vector<CHANGE>& aChunk) const;

  const CHANGE* data() const { return m_aChanges.data(); }
  std::size_t size() const { return m_aChanges.size(); }
  bool empty() const { return m_aChanges.empty(); }
  const CHANGE& operator[](std::size_t i) const { return m_aChanges[i]; }
  // Tick of the last sample: the levels last until then.
  std::uint64_t EndTick() const
  {
    if (IsStreamed()) return m_w64StreamEnd;
    return m_aChanges.empty() ? 0 : m_aChanges.back().Tick();
  }

  // As the constructor, giving the capture's samples' memory back behind the
  // conversion (they must not be read afterwards): the list in their place,
  // not beside them.
  static CChangeList ReleasingSamples(CCaptureFile& cf);

  std::vector<CHANGE> m_aChanges;  // in time order; set by the constructor or by tests and benchmarks
  std::uint64_t m_w64Frequency = 0; // counter ticks per second, never 0 once filled

 private:
  // Streamed: where ReadChunk reads, set by Streamed.
  const CCaptureFile* m_pcfSource = nullptr;
  WORD m_wWatched = 0;                 // the lines whose changes it keeps; Streamed
  std::size_t m_nStreamCount = 0;      // changes in all
  std::uint64_t m_w64StreamEnd = 0;    // the last one's tick
  mutable std::int64_t m_nNextSample = 0;  // the sample after the last change read
  mutable std::size_t m_nNextChange = 0;   // its number
  mutable WORD m_wKept = 0;                // the levels of the last change read
};
