// A summary of a capture by level of detail, built once when it is attached:
// for blocks of 16, 256, 4096, ... samples, which lines change inside them.
// With it and a binary search on the times, the drawing of a window, the
// search of a line's next or previous change and the level of every line at a
// time cost a few hundred steps at any size of capture, not one per sample.
#pragma once

#include <cstddef>
#include <vector>

#include "capture/capturefile.h"
#include "platform/types.h"
#include "timearith/word48.h"

class CTraceSummary {
 public:
  static constexpr std::size_t NONE = static_cast<std::size_t>(-1);  // no such sample

  CTraceSummary() = default;
  CTraceSummary(const CTraceSummary&) = delete;
  CTraceSummary& operator=(const CTraceSummary&) = delete;

  // Summarises the nSamples samples at pSamples, which must stay in place
  // until the next Build or Clear.
  void Build(const SAMPLE* pSamples, std::size_t nSamples);
  void Clear();

  std::size_t GetCount() const { return m_nSamples; }
  // The times never go back (unsigned 48-bit): only then do the searches on
  // times hold. A capture file may hold any times; a recording's and a
  // dump's go forward.
  bool IsOrdered() const { return m_bOrdered; }

  WORD48 TimeOf(std::size_t i) const { return m_pSamples[i].m_ttTime; }
  WORD LevelsOf(std::size_t i) const { return CCaptureFile::getLines(m_pSamples[i]); }
  // The lines sample i changes against the sample before; none for sample 0.
  WORD ChangeOf(std::size_t i) const
  {
    return i == 0 ? static_cast<WORD>(0) : static_cast<WORD>(LevelsOf(i) ^ LevelsOf(i - 1));
  }

  // Ordered captures only: the first sample whose time is at or after ttTime
  // (GetCount() when none is), and the first whose time is after it.
  std::size_t FirstAtOrAfter(WORD48 ttTime) const;
  std::size_t FirstAfter(WORD48 ttTime) const;
  // The same, looked for from sample nFrom on (the answer is known to be at or
  // after it), at a cost that grows with the distance only.
  std::size_t FirstAtOrAfterFrom(WORD48 ttTime, std::size_t nFrom) const;

  // The lines that change in samples nFrom to nTo - 1, each against the
  // sample before it.
  WORD ChangesIn(std::size_t nFrom, std::size_t nTo) const;
  // The first sample after nAfter, and the last before nBefore, at which a
  // line of wMask changes; NONE when there is none.
  std::size_t NextChange(std::size_t nAfter, WORD wMask) const;
  std::size_t PreviousChange(std::size_t nBefore, WORD wMask) const;

  // Bytes the summary holds besides the samples.
  std::size_t GetBytes() const;

 private:
  static constexpr std::size_t FANOUT = 16;  // entries of a level that one entry above summarises

  // Entry k of level nLevel: the lines that change in its block; level 0 is
  // the samples themselves.
  WORD Entry(std::size_t nLevel, std::size_t k) const
  {
    return nLevel == 0 ? ChangeOf(k) : m_aawLevels[nLevel - 1][k];
  }
  std::size_t LevelSize(std::size_t nLevel) const
  {
    return nLevel == 0 ? m_nSamples : m_aawLevels[nLevel - 1].size();
  }
  // Ordered captures: the first sample in [nLo, nHi) whose time is not below
  // ttTime (bAfter: above it); nHi when none is.
  std::size_t Search(WORD48 ttTime, bool bAfter, std::size_t nLo, std::size_t nHi) const;

  const SAMPLE* m_pSamples = nullptr;  // the summarised samples, not owned; set by Build
  std::size_t m_nSamples = 0;          // their count; set by Build
  bool m_bOrdered = false;             // times never go back; set by Build
  // m_aawLevels[L][k]: the lines changing in samples k * 16^(L+1) to
  // (k + 1) * 16^(L+1) - 1, each against the sample before; set by Build.
  std::vector<std::vector<WORD>> m_aawLevels;
};
