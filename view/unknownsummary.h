// The unknown levels of a value change dump by level of detail, beside the
// capture's summary and built only for a capture that has them: for blocks of
// 16, 256, 4096, ... samples, the lines unknown in them and, of those, which
// were last in high impedance. With it the drawing of the unknown levels of a
// window costs a few hundred steps a column at any size of capture.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/types.h"

// What the unknown levels of a run of samples draw, in the order drawn.
struct UNKNOWN_RUN {
  WORD wFilled = 0;     // lines unknown and not in high impedance at one sample or more
  WORD wUnknown = 0;    // lines unknown in any way at one sample or more
  WORD wLastHighZ = 0;  // of wUnknown: those whose last unknown sample is in high impedance
};

// The run of a followed by the run of b.
inline UNKNOWN_RUN Then(const UNKNOWN_RUN& a, const UNKNOWN_RUN& b)
{
  return {static_cast<WORD>(a.wFilled | b.wFilled), static_cast<WORD>(a.wUnknown | b.wUnknown),
          static_cast<WORD>((b.wLastHighZ & b.wUnknown) | (a.wLastHighZ & ~b.wUnknown))};
}

class CUnknownSummary {
 public:
  CUnknownSummary() = default;
  CUnknownSummary(const CUnknownSummary&) = delete;
  CUnknownSummary& operator=(const CUnknownSummary&) = delete;

  // Summarises the nSamples words at pwUnknown (a sample's unknown lines)
  // and pwHighZ (those of them in high impedance; null for none), which
  // must stay in place until the next Build or Clear.
  void Build(const WORD* pwUnknown, const WORD* pwHighZ, std::size_t nSamples);
  void Clear();
  // Built for a capture that has unknown levels.
  bool IsBuilt() const { return m_pwUnknown != nullptr; }

  // The run of sample i alone, and of samples nFrom to nTo - 1 (empty when
  // nFrom >= nTo).
  UNKNOWN_RUN RunOf(std::size_t i) const
  {
    const WORD wUnknown = m_pwUnknown[i];
    const WORD wHighZ = m_pwHighZ == nullptr ? static_cast<WORD>(0) : static_cast<WORD>(m_pwHighZ[i] & wUnknown);
    return {static_cast<WORD>(wUnknown & ~wHighZ), wUnknown, wHighZ};
  }
  UNKNOWN_RUN RunIn(std::size_t nFrom, std::size_t nTo) const;

  // Bytes the summary holds besides the words it summarises.
  std::size_t GetBytes() const;

 private:
  static constexpr std::size_t FANOUT = 16;  // entries of a level that one entry above summarises

  // Entry k of level nLevel; level 0 is the samples themselves.
  UNKNOWN_RUN Entry(std::size_t nLevel, std::size_t k) const
  {
    return nLevel == 0 ? RunOf(k) : m_aaLevels[nLevel - 1][k];
  }
  std::size_t LevelSize(std::size_t nLevel) const
  {
    return nLevel == 0 ? m_nSamples : m_aaLevels[nLevel - 1].size();
  }

  const WORD* m_pwUnknown = nullptr;  // the summarised words, not owned; set by Build
  const WORD* m_pwHighZ = nullptr;    // beside them, null for none; not owned; set by Build
  std::size_t m_nSamples = 0;         // their count; set by Build
  // m_aaLevels[L][k]: the run of samples k * 16^(L+1) to (k + 1) * 16^(L+1) - 1;
  // set by Build.
  std::vector<std::vector<UNKNOWN_RUN>> m_aaLevels;
};
