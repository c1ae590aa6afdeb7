// The samples of a logic analyzer as libsigrok delivers them and session
// files hold them (units of nUnitSize bytes, little-endian, channel k in bit
// k of a unit) turned into the changes of up to 16 lines: the finding runs
// over the units as they come, keeps only the units at which a chosen line
// changes, and so its memory grows with the changes, not with the samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "capture/settings.h"
#include "platform/types.h"

// Which bit of a unit becomes which line.
class CLineMap {
 public:
  // Lines 0..nLines-1 from the unit's bits anSourceBit[0..nLines-1]; a line
  // of source -1 is always low (a channel not chosen between chosen ones).
  CLineMap(int nUnitSize, const int* anSourceBit, int nLines);
  // Line b from the unit's bit b, for b < nLines.
  CLineMap(int nUnitSize, int nLines);

  int UnitSize() const { return m_nUnitSize; }
  int Lines() const { return m_nLines; }
  int SourceBit(int b) const { return m_anSource[b]; }
  // Line b is the unit's bit b (or always low) for every line, and a unit
  // has at most 2 bytes.
  bool IsDirect() const { return m_bDirect; }
  // The lines of the unit at pUnit.
  WORD LinesOf(const BYTE* pUnit) const
  {
    if (m_bDirect) return static_cast<WORD>((m_nUnitSize == 1 ? pUnit[0] : (pUnit[0] | (pUnit[1] << 8))) & m_wMask);
    WORD w = 0;
    for (int b = 0; b < m_nLines; ++b)
      if (m_anSource[b] >= 0) w = static_cast<WORD>(w | (((pUnit[m_anSource[b] >> 3] >> (m_anSource[b] & 7)) & 1) << b));
    return w;
  }
  // The bytes of a unit that hold chosen bits, as a mask over its first 8
  // bytes (units of more bytes are compared through LinesOf).
  std::uint64_t UnitMask() const { return m_u64UnitMask; }

 private:
  void Settle();

  int m_nUnitSize;
  int m_nLines;
  int m_anSource[LINE_COUNT] = {};
  bool m_bDirect = false;
  WORD m_wMask = 0;                // the lines' bits, for a direct map
  std::uint64_t m_u64UnitMask = 0; // chosen bits within a unit's first 8 bytes
};

// Reads a little-endian unit of nSize (1..8) bytes.
inline std::uint64_t LoadUnit(const BYTE* p, int nSize)
{
  std::uint64_t u = 0;
  std::memcpy(&u, p, static_cast<std::size_t>(nSize));
  return u;
}

// Finds the units of pb[0 .. nUnits * unit size) whose lines differ from
// those of the unit before (wLast, updated), and calls fnChange(k, wLines)
// for each, k the unit's index in pb. Returns false as soon as fnChange does.
// Runs of equal units are passed over 16 or 32 bytes at a time.
template <class FN>
bool FindChanges(const BYTE* pb, std::size_t nUnits, const CLineMap& map, WORD& wLast, FN fnChange)
{
  const int nSize = map.UnitSize();
  std::size_t k = 0;
  if (map.IsDirect()) {
    // Four (or eight) units in a 64-bit word, against the last unit's lines
    // repeated in every place; a word with a change is looked at unit by unit.
    const bool bWide = nSize == 2;
    const std::uint64_t u64Repeat = bWide ? 0x0001000100010001ull : 0x0101010101010101ull;
    const std::uint64_t u64Mask = (bWide ? map.LinesOf(reinterpret_cast<const BYTE*>("\xFF\xFF"))
                                         : map.LinesOf(reinterpret_cast<const BYTE*>("\xFF"))) * u64Repeat;
    const std::size_t nPerWord = bWide ? 4 : 8;
    const std::size_t nPerStep = 4 * nPerWord;  // units of 32 bytes
    std::uint64_t u64Last = wLast * u64Repeat;
    while (k < nUnits) {
      while (nUnits - k >= nPerStep) {
        std::uint64_t au[4];
        std::memcpy(au, pb + k * static_cast<std::size_t>(nSize), sizeof au);
        const std::uint64_t u64Diff = ((au[0] ^ u64Last) | (au[1] ^ u64Last) | (au[2] ^ u64Last) | (au[3] ^ u64Last)) & u64Mask;
        if (u64Diff != 0) break;
        k += nPerStep;
      }
      // The step with a change (or the tail), unit by unit.
      const std::size_t nEnd = nUnits - k >= nPerStep ? k + nPerStep : nUnits;
      for (; k < nEnd; ++k) {
        const WORD wLines = map.LinesOf(pb + k * static_cast<std::size_t>(nSize));
        if (wLines == wLast) continue;
        wLast = wLines;
        if (!fnChange(k, wLines)) return false;
      }
      u64Last = wLast * u64Repeat;
    }
    return true;
  }
  if (nSize <= 8) {
    // The chosen bits compared first; the lines taken apart only at a change.
    const std::uint64_t u64Mask = map.UnitMask();
    std::uint64_t u64Last = ~std::uint64_t{0};
    for (; k < nUnits; ++k) {
      const BYTE* pUnit = pb + k * static_cast<std::size_t>(nSize);
      const std::uint64_t u = LoadUnit(pUnit, nSize) & u64Mask;
      if (u == u64Last) continue;
      u64Last = u;
      const WORD wLines = map.LinesOf(pUnit);
      if (wLines == wLast) continue;
      wLast = wLines;
      if (!fnChange(k, wLines)) return false;
    }
    return true;
  }
  for (; k < nUnits; ++k) {
    const WORD wLines = map.LinesOf(pb + k * static_cast<std::size_t>(nSize));
    if (wLines == wLast) continue;
    wLast = wLines;
    if (!fnChange(k, wLines)) return false;
  }
  return true;
}
