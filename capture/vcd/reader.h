// The one-thread reader of a dump: the header, then the changes in one or two
// passes. The first pass finds which variables change and the dump's first
// and last times, and builds the samples as it goes where every candidate
// can be a line at the finest tick; a large dump's changes are then read in
// parts side by side (parts.cpp). Where there are more candidates than lines,
// or the span needs a coarser tick, the lines and the tick are chosen from
// what it found and a second pass builds the samples.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "capture/capturefile.h"
#include "capture/vcd/changes.h"
#include "capture/vcd/header.h"
#include "capture/vcd/words.h"

namespace vcd {

// A tick is a power of ten of a second: from 1 fs (10^15 Hz, the finest unit
// a dump has; a capture's frequency holds 64 bits) to 10 ms (100 Hz, the
// coarsest at which every 48-bit tick count is a 64-bit count of microseconds).
constexpr int FINEST_TICK_EXPONENT = -15;
constexpr int COARSEST_TICK_EXPONENT = -2;
constexpr std::size_t DROP_BYTES = std::size_t{1} << 20;  // a mapped dump's pages read go in steps of this
__extension__ typedef unsigned __int128 U128;  // a time in units times the ticks of a unit

class CVcdReader {
 public:
  CVcdReader(const char* pData, std::size_t nBytes, CCaptureFile& cf, const std::string& strSelect, int nParts,
             bool bMapped)
      : m_words(pData, nBytes), m_pDataEnd(pData + nBytes), m_nParts(nParts), m_bMapped(bMapped), m_cf(cf),
        m_header(strSelect, m_report)
  {
  }

  bool Read();
  const std::string& Reason() const { return m_report.strReason; }
  const std::vector<std::string>& Notes() const { return m_report.astrNotes; }

 private:
  template <typename TReader>
  friend bool ReadChangeWords(CVcdWords& words, const VCD_CODES& codes, TReader& reader);
  template <typename TSet>
  friend void ApplyLevel(std::size_t nCand, char ch, TSet& set);

  // Why a run of the changes ended before the dump's end.
  enum RUN_END { RUN_FAILED, RUN_FULL, RUN_AT_FIRST };

  CVcdWords m_words;
  const char* m_pDataEnd;                // one past the dump's last character
  int m_nParts;                          // parts to read side by side: 0 by the size, 1 none
  std::uint64_t m_u64Text = 0;           // bytes of the changes, for the progress
  bool m_bMapped;                        // the dump is a file's mapping (its pages read may go)
  const char* m_pDropped = nullptr;      // a mapped dump's pages before this were given back (this pass)
  CCaptureFile& m_cf;
  VCD_REPORT m_report;                   // why refused, or the notes
  CVcdHeader m_header;                   // variables, candidates, identifier codes
  std::vector<std::size_t> m_anTouched;  // candidates set during the current time (first pass)
  CVcdWords::MARK m_markChanges{};       // where the value changes begin
  bool m_bSecondPass = false;            // the changes are read again
  bool m_bBuilding = false;              // samples are stored while the changes are read
  bool m_bStopAtFirst = false;           // the run ends at the end of the first time
  RUN_END m_eRunEnd = RUN_FAILED;        // why the last run ended early
  std::uint64_t m_u64Times = 0;          // times read, for the progress every 4096 of them
  std::vector<std::string_view> m_aSkipped;  // words of a $comment between the changes

  std::uint64_t m_w64Time = 0;           // current time in the dump's units
  bool m_bStarted = false;               // a time or a value was seen: the current time counts
  bool m_bHaveFirst = false;             // the first time has ended
  std::uint64_t m_w64FirstTime = 0;      // of sample 0, in dump units
  int m_nTimeLine = 1;                   // line of the current time's "#"

  // Chosen after the first pass: ticks = (time - first) * m_w64Multiply / m_w64Divide.
  int m_nTickExponent = -9;
  std::uint64_t m_w64Multiply = 1;
  std::uint64_t m_w64Divide = 1;

  WORD m_wLevels = 0;                    // bit k: level of capture line k now (while building)
  WORD m_wUnknown = 0;                   // bit k: capture line k's level is unknown now (its m_wLevels bit 0)
  WORD m_wHighZ = 0;                     // of those, the lines in high impedance
  std::size_t m_nMerged = 0;             // times whose changes fell into the tick of an earlier change
  std::size_t m_nRounded = 0;            // times with a change that lie between two ticks
  WORD m_wStepLevels = 0;                // m_wLevels at the end of the time before
  std::uint64_t m_w64StepTicks = 0;      // ticks of the last time with a change
  bool m_bStepChanged = false;           // a time with a change was stored
  bool m_bFull = false;                  // the capture was full before the dump's end
  std::string m_strFullReason;           // why it could not grow
  std::uint64_t m_w64FullTime = 0;       // time of the first change left out then
  int m_nFullLine = 0;                   // its line
  std::size_t m_nFractionTimes = 0;      // times with a fraction of a unit, rounded (first pass)
  std::size_t m_nBackTimes = 0;          // times that went back (first pass)
  std::string m_strFirstBack;            // the first of them, where
  std::vector<std::string> m_astrAnalog; // sigrok's analog channels met (first pass)

  struct DUMP_OFF {
    std::uint64_t w64From;  // dump time of $dumpoff
    std::uint64_t w64To;    // of the $dumpon after it
    bool bOn;               // a $dumpon came
  };
  std::vector<DUMP_OFF> m_aOffs;         // first pass

  bool Fail(const std::string& strReason) { return m_report.Fail(strReason); }
  bool FailAtLine(const std::string& strWhat, int nLine) { return m_report.FailAtLine(strWhat, nLine); }
  // A malformed word: at the very end of the text, the last line was cut off.
  bool FailWord(const std::string& strWhat, std::string_view svWord)
  {
    if (m_words.AtCutEnd()) return FailAtLine("truncated file: the last line " + Quote(svWord) + " is cut off", m_words.Line());
    return FailAtLine(strWhat + " " + Quote(svWord), m_words.Line());
  }
  bool ReadChanges();
  bool RunChanges(bool bStopAtFirst, bool& bStopped);
  bool ReadInParts();
  bool EndTime(bool bClosing);
  bool ChooseTick();
  int FinestTick() const
  {
    return std::clamp(m_header.m_nUnitExponent, FINEST_TICK_EXPONENT, COARSEST_TICK_EXPONENT);
  }
  void SetTick(int nExponent);
  bool StoreSample(bool bClosing);
  void NoteDumpOffs();
  std::uint64_t TicksOf(std::uint64_t w64Time) const
  {
    const std::uint64_t w64After = w64Time > m_w64FirstTime ? w64Time - m_w64FirstTime : 0;
    // Most dumps' unit is the tick: no division per time.
    return m_w64Divide == 1 ? w64After * m_w64Multiply
                            : static_cast<std::uint64_t>(U128{w64After} * m_w64Multiply / m_w64Divide);
  }
  std::string TickText(std::uint64_t w64Ticks) const { return TimeText(w64Ticks, m_nTickExponent); }
  // A count of dump units as a time text.
  std::string UnitsText(std::uint64_t w64Units) const;
  bool ParseFraction(std::string_view sv, std::uint64_t& w64Time);
  // How far the changes' u64Text bytes are read, the second pass the second half; false: stop.
  bool TellProgress(std::uint64_t u64Text) const
  {
    const std::uint64_t u64Done = u64Text - m_words.Left();
    return LoadProgressAt(m_cf.m_pLoadProgress, m_bSecondPass ? u64Text + u64Done : u64Done,
                          m_bSecondPass ? 2 * u64Text : u64Text);
  }

  // The steps of ReadChangeWords.
  void SetCandidate(std::size_t nCand, bool bHigh)
  {
    CANDIDATE& cand = m_header.m_aCands[nCand];
    cand.bLevel = bHigh;
    if (m_bBuilding && cand.nLine >= 0) {
      const unsigned nBit = 1u << cand.nLine;
      m_wLevels = static_cast<WORD>((m_wLevels & ~nBit) | (bHigh ? nBit : 0u));
      m_wUnknown = static_cast<WORD>(m_wUnknown & ~nBit);
      m_wHighZ = static_cast<WORD>(m_wHighZ & ~nBit);
    }
    // A candidate that changed stays changed: the first pass need not follow it.
    if (!m_bSecondPass && !cand.bTouched && !cand.bChanged) {
      cand.bTouched = true;
      m_anTouched.push_back(nCand);
    }
  }
  // An unknown level: low for the choice of lines, and kept beside the levels.
  void SetUnknown(std::size_t nCand, bool bHighZ)
  {
    SetCandidate(nCand, false);
    const int nLine = m_header.m_aCands[nCand].nLine;
    if (m_bBuilding && nLine >= 0) {
      const unsigned nBit = 1u << nLine;
      m_wUnknown = static_cast<WORD>(m_wUnknown | nBit);
      if (bHighZ) m_wHighZ = static_cast<WORD>(m_wHighZ | nBit);
    }
  }
  // Whether sample i holds the levels now, the unknown ones too.
  bool SameAsNow(std::int64_t i) const
  {
    return CCaptureFile::getLines(m_cf.m_aSamples[i]) == m_wLevels && m_cf.getUnknown(i) == m_wUnknown &&
           m_cf.getHighZ(i) == m_wHighZ;
  }
  // The unknown lines now into sample i's place (i: the last sample, or the
  // one after it); the masks begin where the first unknown level does.
  void PutUnknown(std::int64_t i);
  void Started() { m_bStarted = true; }
  bool Time(std::string_view sv);
  // A mapped dump's pages read need not stay: the reading takes no more of
  // them than a step's (the page of the word being read kept).
  void DropRead();
  void DumpOff();
  void DumpOn();
  bool SkipToEnd(std::string_view sv);
  bool Analog(std::string_view sv);
  void BadValue(VALUE_FAULT eFault, std::string_view sv, const VALUE& value);
};

}  // namespace vcd
