// A dump read whole: its header, then its changes in one pass or two, each
// read in parts side by side where it can be (parts.cpp), else by the
// one-thread reader (reader.cpp), and at the end what the capture is told.
#include "capture/vcd/reader.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/codepage.h"

namespace vcd {

bool CVcdReader::ReadChanges()
{
  m_words.Reset(m_markChanges);
  m_pDropped = m_markChanges.p;
  m_w64Time = 0;
  m_bStarted = false;
  m_nTimeLine = 1;
  m_u64Text = m_words.Left();
  bool bStopped = false;
  // The first pass of a dump whose samples it builds at its own unit can be
  // read in parts side by side once sample 0 stands.
  const bool bInParts = !m_bSecondPass && m_bBuilding && m_w64Divide == 1 && m_nParts != 1;
  if (!RunChanges(bInParts, bStopped)) return false;
  return !bStopped || ReadInParts();
}

bool CVcdReader::Read()
{
  if (!m_header.Read(m_words)) return false;
  m_markChanges = m_words.Mark();
  if (!m_header.AddCandidates()) return false;
  // Most dumps have lines for all their candidates and a span that the
  // finest tick holds: their samples are built in the first pass already.
  SetTick(FinestTick());
  const std::size_t nNamed = m_header.NamedCount();
  m_bBuilding = nNamed > 0 && nNamed <= static_cast<std::size_t>(LINE_COUNT);
  const bool bBuiltFirst = m_bBuilding;
  if (m_bBuilding) {
    int nLine = 0;
    for (CANDIDATE& cand : m_header.m_aCands)
      if (!cand.strName.empty()) cand.nLine = nLine++;
  }
  if (!ReadChanges()) return false;
  m_header.m_nAnalogChannels = m_astrAnalog.size();
  if (!m_header.ChooseLines(bBuiltFirst) || !ChooseTick()) return false;
  const std::uint64_t w64LastTime = m_w64Time;
  if (!m_bBuilding || m_nTickExponent != FinestTick()) {
    m_bSecondPass = m_bBuilding = true;
    for (CANDIDATE& cand : m_header.m_aCands) cand.bLevel = false;
    m_cf.m_nSamples = 0;
    m_cf.m_awUnknown.clear();
    m_cf.m_awHighZ.clear();
    m_wLevels = m_wStepLevels = 0;
    m_wUnknown = m_wHighZ = 0;
    m_nMerged = m_nRounded = 0;
    m_bStepChanged = m_bFull = false;
    if (!ReadChanges()) return false;
  }
  m_cf.m_wFormat = 1;
  // Masks that came to hold no line (a sample that had one was merged away)
  // are none, however the dump was read.
  for (std::vector<WORD>* paw : {&m_cf.m_awHighZ, &m_cf.m_awUnknown})
    if (std::all_of(paw->begin(), paw->end(), [](WORD w) { return w == 0; })) paw->clear();
  if (!m_cf.hasUnknown()) m_cf.m_awHighZ.clear();
  if (m_header.m_bStillLines) {
    // No line changes: the chosen ones are shown as they stand.
    WORD wStill = 0;
    for (const CANDIDATE& cand : m_header.m_aCands)
      if (cand.nLine >= 0 && !cand.strName.empty()) wStill = static_cast<WORD>(wStill | (1u << cand.nLine));
    m_cf.analyse(wStill);
    m_cf.m_bLinesStill = true;
  } else {
    m_cf.analyse();
  }
  for (int j = 0; j < m_cf.getNoOfLines(); ++j) {
    int k = 0;
    while ((m_cf.getLineMask(j) >> k) != 1) ++k;
    for (const CANDIDATE& cand : m_header.m_aCands)
      if (cand.nLine == k) {
        m_cf.setLineName(j, Cp437NameFromUtf8(cand.strName.c_str()).c_str());  // UTF-8 in the dump
        m_cf.m_astrLineSource[k] = m_header.PathOf(cand);
      }
  }
  // Every unit a dump has is a tick, so only a span beyond 48 bits of it rounds.
  if (m_nRounded > 0 || m_nMerged > 0) {
    m_report.astrNotes.push_back(UnitsText(1) + " times rounded to " + UnitText(m_nTickExponent) +
                          " for a span of " + UnitsText(w64LastTime - m_w64FirstTime) + ": " +
                          (m_nMerged == 0 ? std::string("no change merged") : Plural(m_nMerged, "change", "changes") + " merged"));
  }
  if (m_bFull) {
    m_report.astrNotes.push_back("read up to " + TickText(TicksOf(m_w64FullTime)) + " (line " + std::to_string(m_nFullLine) +
                          ") of " + TickText(TicksOf(w64LastTime)) + ": " + m_strFullReason);
  }
  if (m_nFractionTimes > 0)
    m_report.astrNotes.push_back(Plural(m_nFractionTimes, "fractional time", "fractional times") + " rounded to " + UnitsText(1));
  if (m_nBackTimes > 0) {
    m_report.astrNotes.push_back(Plural(m_nBackTimes, "time goes", "times go") + " back (first " + m_strFirstBack +
                                 "): their changes are kept in the file's order at the later time");
  }
  NoteDumpOffs();
  return true;
}

}  // namespace vcd
