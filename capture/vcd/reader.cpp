#include "capture/vcd/reader.h"

#include <sys/mman.h>

#include <cstdint>

#include "capture/loadprogress.h"

namespace vcd {

namespace {
constexpr std::uint64_t SPAN_LIMIT = WORD48::MASK;  // ticks a capture's stamps can hold
}  // namespace

void CVcdReader::SetTick(int nExponent)
{
  const int nUnit = m_header.m_nUnitExponent;
  m_nTickExponent = nExponent;
  const U128 u128Multiply = U128{m_header.m_w64UnitFactor} * (nUnit >= nExponent ? PowerOfTen(nUnit - nExponent) : 1);
  // A unit of more ticks than 64 bits hold spans nothing but its first time.
  m_w64Multiply = u128Multiply > UINT64_MAX ? UINT64_MAX : static_cast<std::uint64_t>(u128Multiply);
  m_w64Divide = nUnit >= nExponent ? 1 : PowerOfTen(nExponent - nUnit);
}

std::string CVcdReader::UnitsText(std::uint64_t w64Units) const
{
  U128 u128 = U128{w64Units} * m_header.m_w64UnitFactor;
  int nExponent = m_header.m_nUnitExponent;
  for (; u128 > UINT64_MAX; u128 /= 10) ++nExponent;
  return TimeText(static_cast<std::uint64_t>(u128), nExponent);
}

void CVcdReader::DropRead()
{
  const char* const p = m_words.Mark().p;
  if (!m_bMapped || m_pDropped == nullptr || p < m_pDropped || static_cast<std::size_t>(p - m_pDropped) < DROP_BYTES) return;
  const auto Page = [](const char* pc) { return reinterpret_cast<std::uintptr_t>(pc) & ~std::uintptr_t{4095}; };
  const std::uintptr_t uFrom = Page(m_pDropped + 4095), uTo = Page(p) - 4096;
  if (uTo > uFrom) madvise(reinterpret_cast<void*>(uFrom), uTo - uFrom, MADV_DONTNEED);
  m_pDropped = p;
}

// The changes from where the words are to the end of the dump, or with
// bStopAtFirst to the end of the first time (bStopped then).
bool CVcdReader::RunChanges(bool bStopAtFirst, bool& bStopped)
{
  bStopped = false;
  m_bStopAtFirst = bStopAtFirst;
  m_eRunEnd = RUN_FAILED;
  m_u64Times = 0;
  if (!ReadChangeWords(m_words, m_header.m_codes, *this)) {
    // A full capture keeps the samples so far.
    bStopped = m_eRunEnd == RUN_AT_FIRST;
    return m_eRunEnd != RUN_FAILED;
  }
  if (m_bStarted) EndTime(true);
  return TellProgress(m_u64Text) || Fail(LOAD_STOPPED);
}

bool CVcdReader::Time(std::string_view sv)
{
  if ((++m_u64Times & 0xFFF) == 0) {
    if (!TellProgress(m_u64Text)) return Fail(LOAD_STOPPED);
    DropRead();
  }
  std::uint64_t w64Time = 0;
  if (!ParseUnsigned(sv.substr(1), w64Time) && !ParseFraction(sv, w64Time)) {
    if (sv.size() > 1 && std::all_of(sv.begin() + 1, sv.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return FailAtLine("time " + Quote(sv) + " is too large", m_words.Line());
    return FailWord("malformed time", sv);
  }
  // A time that goes back is read as other viewers read it: its changes
  // follow those before them in the file, at the later time.
  if (w64Time < m_w64Time) {
    if (!m_bSecondPass && m_nBackTimes++ == 0) {
      m_strFirstBack = Quote(sv) + " after #" + std::to_string(m_w64Time) + " at line " + std::to_string(m_words.Line());
    }
    w64Time = m_w64Time;
  }
  // EndTime fails only when the capture is full.
  if (w64Time > m_w64Time && m_bStarted && !EndTime(false)) {
    m_eRunEnd = RUN_FULL;
    return false;
  }
  m_w64Time = w64Time;
  m_nTimeLine = m_words.Line();
  m_bStarted = true;
  if (m_bStopAtFirst && m_bHaveFirst) {
    m_eRunEnd = RUN_AT_FIRST;
    return false;
  }
  return true;
}

void CVcdReader::DumpOff()
{
  if (!m_bSecondPass && (m_aOffs.empty() || m_aOffs.back().bOn)) m_aOffs.push_back({m_w64Time, 0, false});
}

void CVcdReader::DumpOn()
{
  if (!m_bSecondPass && !m_aOffs.empty() && !m_aOffs.back().bOn) m_aOffs.back() = {m_aOffs.back().w64From, m_w64Time, true};
}

// "#3.2", Migen's times: rounded to the unit, half up. False for any other
// text or a time beyond 64 bits.
bool CVcdReader::ParseFraction(std::string_view sv, std::uint64_t& w64Time)
{
  const std::size_t nPoint = sv.find('.');
  if (nPoint == std::string_view::npos || nPoint < 2 || nPoint + 1 == sv.size()) return false;
  const std::string_view svFraction = sv.substr(nPoint + 1);
  if (!std::all_of(svFraction.begin(), svFraction.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  std::uint64_t w64Whole = 0;
  if (!ParseUnsigned(sv.substr(1, nPoint - 1), w64Whole)) return false;
  const bool bUp = svFraction[0] >= '5';
  if (bUp && w64Whole == UINT64_MAX) return false;
  w64Time = w64Whole + (bUp ? 1 : 0);
  if (!m_bSecondPass && svFraction.find_first_not_of('0') != std::string_view::npos) ++m_nFractionTimes;
  return true;
}

bool CVcdReader::Analog(std::string_view sv)
{
  if (!m_bSecondPass && std::find(m_astrAnalog.begin(), m_astrAnalog.end(), sv) == m_astrAnalog.end())
    m_astrAnalog.emplace_back(sv);
  m_words.SkipLine();
  return true;
}

bool CVcdReader::SkipToEnd(std::string_view sv)
{
  return WordsToEnd(m_words, sv, m_aSkipped, m_report);
}

void CVcdReader::BadValue(VALUE_FAULT eFault, std::string_view sv, const VALUE& value)
{
  if (sv[0] == '\0' || (!value.svId.empty() && value.svId[0] == '\0')) {
    m_report.FailNul(m_words.Line());
    return;
  }
  switch (eFault) {
    case VALUE_MALFORMED:
      FailWord("malformed value", sv);
      break;
    case VALUE_CUT:
      FailWord("", sv);
      break;
    case VALUE_BAD_DIGIT:
      FailAtLine("malformed value " + Quote(sv), m_words.Line());
      break;
    case VALUE_UNDECLARED:
      if (m_words.AtCutEnd()) {
        FailWord("", value.svId);
      } else {
        FailAtLine("undeclared identifier code " + Quote(value.svId), m_words.Line());
      }
      break;
    case VALUE_OK:
      break;
  }
}

// The current time ends: the first pass learns which candidates changed, and
// both store a sample while they build. False when the dump cannot go on (the
// capture is full).
bool CVcdReader::EndTime(bool bClosing)
{
  if (m_bSecondPass) return StoreSample(bClosing);
  if (!m_bHaveFirst) {
    m_bHaveFirst = true;
    m_w64FirstTime = m_w64Time;
    for (CANDIDATE& cand : m_header.m_aCands) {
      cand.bFirst = cand.bLevel;
      cand.bTouched = false;
    }
  } else {
    for (std::size_t n : m_anTouched) {
      CANDIDATE& cand = m_header.m_aCands[n];
      cand.bChanged = cand.bChanged || cand.bLevel != cand.bFirst;
      cand.bTouched = false;
    }
  }
  m_anTouched.clear();
  // Full already in the first pass: the second finds where.
  if (m_bBuilding && !StoreSample(bClosing)) m_bBuilding = false;
  return true;
}

// Stores the levels at the current time as a sample when they differ from the
// last sample's (or at the dump's closing time, when there is room). Times
// finer than a tick can meet in one tick: the last levels of a tick stand for
// it. False when the capture is full.
bool CVcdReader::StoreSample(bool bClosing)
{
  const std::uint64_t w64Ticks = TicksOf(m_w64Time);
  if (m_wLevels != m_wStepLevels) {
    // What the tick costs in detail: changes between ticks, and in the tick of another.
    if (m_w64Divide > 1 && U128{m_w64Time - m_w64FirstTime} * m_w64Multiply % m_w64Divide != 0) ++m_nRounded;
    if (m_bStepChanged && w64Ticks == m_w64StepTicks) ++m_nMerged;
    m_bStepChanged = true;
    m_w64StepTicks = w64Ticks;
    m_wStepLevels = m_wLevels;
  }
  const std::int64_t nSamples = m_cf.m_nSamples;
  const WORD48 ttTime = WORD48::FromNative(w64Ticks);
  if (nSamples > 0) {
    SAMPLE& last = m_cf.m_aSamples[nSamples - 1];
    if (CCaptureFile::getTime(last) == ttTime) {
      if (SameAsNow(nSamples - 1)) return true;
      last.m_wRaw = static_cast<WORD>(m_wLevels ^ 0x8000);
      PutUnknown(nSamples - 1);
      // Back to the levels before: the tick changed nothing.
      if (nSamples > 1 && SameAsNow(nSamples - 2)) {
        m_cf.m_nSamples = nSamples - 1;
        if (m_cf.hasUnknown()) m_cf.m_awUnknown.pop_back();
        if (!m_cf.m_awHighZ.empty()) m_cf.m_awHighZ.pop_back();
      }
      return true;
    }
    if (SameAsNow(nSamples - 1) && !bClosing) return true;
  }
  // The closing time costs no sample where it would make the capture too
  // large for a .DAT: the capture then ends at its last change.
  const bool bOnlyClosing = nSamples > 0 && SameAsNow(nSamples - 1);
  if (bOnlyClosing && nSamples == MAX_SAMPLES) return true;
  if (nSamples == m_cf.m_aSamples.capacity()) {
    std::string strReason;
    if (!m_cf.m_aSamples.grow(nSamples + 1, &strReason)) {
      if (bOnlyClosing) return true;
      // The machine holds no more: the first samples, and where they end.
      m_bFull = true;
      m_strFullReason = strReason;
      m_w64FullTime = m_w64Time;
      m_nFullLine = m_nTimeLine;
      return false;
    }
  }
  SAMPLE& s = m_cf.m_aSamples[nSamples];
  s.m_wRaw = static_cast<WORD>(m_wLevels ^ 0x8000);  // as the port presents line 15
  s.m_ttTime = ttTime;
  PutUnknown(nSamples);
  m_cf.m_nSamples = nSamples + 1;
  return true;
}

void CVcdReader::PutUnknown(std::int64_t i)
{
  const auto Put = [i, this](std::vector<WORD>& aw, WORD w) {
    if (aw.empty() && w == 0) return;
    // The samples before the first unknown level had none.
    if (aw.empty()) aw.assign(static_cast<std::size_t>(m_cf.m_nSamples), 0);
    // Room as the samples have it: 2 bytes beside each 8, never twice as many.
    const auto nRoom = static_cast<std::size_t>(m_cf.m_aSamples.capacity());
    if (aw.capacity() < nRoom) aw.reserve(nRoom);
    if (static_cast<std::size_t>(i) == aw.size()) {
      aw.push_back(w);
    } else {
      aw[static_cast<std::size_t>(i)] = w;
    }
  };
  Put(m_cf.m_awUnknown, m_wUnknown);
  Put(m_cf.m_awHighZ, m_wHighZ);
}

// The tick: the dump's time unit where a capture's frequency holds it and the
// span fits 48 bits, else the finest power of ten of a second that does.
bool CVcdReader::ChooseTick()
{
  const std::uint64_t w64Span = m_w64Time - m_w64FirstTime;  // m_w64Time: the dump's last time
  for (int nExponent = FinestTick();; ++nExponent) {
    SetTick(nExponent);
    if (U128{w64Span} * m_w64Multiply / m_w64Divide <= SPAN_LIMIT && m_w64Multiply < UINT64_MAX) break;
    if (nExponent == COARSEST_TICK_EXPONENT)
      return Fail("the dump spans " + UnitsText(w64Span) + ", more than a capture holds (" +
                  TimeText(SPAN_LIMIT, COARSEST_TICK_EXPONENT) + ")");
  }
  m_cf.m_w64Frequency = PowerOfTen(-m_nTickExponent);
  return true;
}

void CVcdReader::NoteDumpOffs()
{
  if (m_aOffs.empty()) return;
  const auto Period = [this](const DUMP_OFF& off) {
    return "from " + TickText(TicksOf(off.w64From)) + " to " + (off.bOn ? TickText(TicksOf(off.w64To)) : "the end");
  };
  if (m_aOffs.size() == 1) {
    m_report.astrNotes.push_back("dump off " + Period(m_aOffs[0]));
  } else {
    m_report.astrNotes.push_back("dump off " + std::to_string(m_aOffs.size()) + " times, first " + Period(m_aOffs[0]) +
                          ", last " + Period(m_aOffs.back()));
  }
}

}  // namespace vcd
