// The markers, the current line and the texts measured at the ruler.
#include "view/markers.h"

#include <cstdio>
#include <vector>

#include "view/measure.h"

namespace {

constexpr std::size_t CYCLE_NAME_CHARACTERS = 12;  // of the current line's name in its readout

// "+1ms 500\xE6s 666.7Hz": the time from ttFrom to ttTo, signed, in readout
// format nFormat, and its inverse; 0 unsigned and alone.
std::string Distance(WORD48 ttFrom, WORD48 ttTo, std::uint64_t w64Frequency, short nFormat)
{
  // The smaller time is taken from the larger, and the direction is kept apart for the sign.
  const bool bBack = ttTo < ttFrom;
  const std::uint64_t ttTicks = bBack ? (ttFrom - ttTo).AsNative() : (ttTo - ttFrom).AsNative();
  // A distance of 0 has no inverse, so it leaves before the frequency is asked for.
  if (ttTicks == 0) return FormatDuration(0, w64Frequency, nFormat);
  return std::string(bBack ? "-" : "+") + FormatDuration(ttTicks, w64Frequency, nFormat) + " " +
         ShortFrequency(ttTicks, w64Frequency);
}

}  // namespace

void CMarkers::Toggle(short nMarker, WORD48 ttAt)
{
  if (nMarker < 0 || nMarker >= MARKER_COUNT) return;
  // Set at 100 and toggled at 250, a marker moves to 250; toggled at 250 again, it is taken away.
  if (m_abSet[nMarker] && m_att[nMarker] == ttAt) {
    m_abSet[nMarker] = false;
  } else {
    m_abSet[nMarker] = true;
    m_att[nMarker] = ttAt;
  }
}

void CMarkers::Clear()
{
  // The times stay behind; a marker's time counts only while its flag is set.
  for (bool& bSet : m_abSet) bSet = false;
}

std::string CMarkers::Readout(WORD48 ttRuler, std::uint64_t w64Frequency, short nFormat, std::size_t nRoom) const
{
  std::vector<std::string> astrEntries;
  for (short k = 0; k < MARKER_COUNT; ++k)
    if (m_abSet[k]) astrEntries.push_back(std::to_string(k + 1) + ":" + Distance(ttRuler, m_att[k], w64Frequency, nFormat));
  // Then from each marker to the next one set.
  short nPrevious = -1;
  // Unset markers are skipped over: with 1, 2 and 4 set the pairs are 1-2 and 2-4.
  for (short k = 0; k < MARKER_COUNT; ++k) {
    if (!m_abSet[k]) continue;
    if (nPrevious >= 0)
      astrEntries.push_back(std::to_string(nPrevious + 1) + "-" + std::to_string(k + 1) + ":" +
                            Distance(m_att[nPrevious], m_att[k], w64Frequency, nFormat));
    nPrevious = k;
  }
  std::string str;
  for (const std::string& strEntry : astrEntries) {
    const std::string strNext = str.empty() ? strEntry : str + "  " + strEntry;
    // Stops at the first entry that doesn't fit, even if a later one is shorter. With entries of
    // 10 and 12 characters and room for 23, the two blanks between them make 24, so only the first
    // is shown.
    if (strNext.size() > nRoom) break;
    str = strNext;
  }
  return str;
}

bool CCurrentLine::Step(short nStep, int nBands)
{
  const int nBand = m_nBand + nStep;
  // Up from band 0 gives -1, which is accepted and means no current line; up from there is
  // refused. With three bands, down from band 2 is refused.
  if (nBand < -1 || nBand >= nBands) return false;
  m_nBand = static_cast<short>(nBand);
  return true;
}

bool CCurrentLine::Choose(int nBand)
{
  // No count of bands is passed, so nBand must be one the window has.
  if (nBand < 0 || nBand == m_nBand) return false;
  m_nBand = static_cast<short>(nBand);
  return true;
}

std::size_t CCurrentLine::FindChange(const CTraceSummary& ts, const CColumnMap& cm, short x, WORD wMask, bool bNext)
{
  if (bNext) {
    // The first change in a column right of the ruler's.
    const std::size_t nFrom = ts.FirstAtOrAfter(WORD48::FromNative(cm.ColumnStart(x + 1)));
    // The sample at nFrom may itself be the change looked for, so it is tested before NextChange
    // goes on from it; the count is checked first because nFrom may lie past the last sample.
    return nFrom < ts.GetCount() && (ts.ChangeOf(nFrom) & wMask) != 0 ? nFrom : ts.NextChange(nFrom, wMask);
  }
  // The search starts from the first sample at or after the column's start, so changes within the
  // ruler's own column don't count as left of it.
  return ts.PreviousChange(ts.FirstAtOrAfter(WORD48::FromNative(cm.ColumnStart(x))), wMask);
}

std::string CCurrentLine::CycleReadout(const CTraceSummary& ts, const char* pszName, WORD wMask, WORD48 ttAt,
                                       std::uint64_t w64Frequency, short nFormat)
{
  std::string str = std::string(pszName).substr(0, CYCLE_NAME_CHARACTERS) + ":";
  CYCLE_MEASURE cm;
  // The name is still shown, so the user sees which line has no cycle at the ruler.
  if (!MeasureCycle(ts, ttAt, wMask, cm)) return str + " no whole cycle";
  char szDuty[16];
  // The high time's share of the period: 1 tick high in a period of 4 gives 25.0%.
  std::snprintf(szDuty, sizeof szDuty, "%.1f%%", 100.0 * static_cast<double>(cm.ttHigh) / static_cast<double>(cm.ttPeriod));
  return str + " T " + FormatDuration(cm.ttPeriod, w64Frequency, nFormat) + " " + ShortFrequency(cm.ttPeriod, w64Frequency) +
         " hi " + FormatDuration(cm.ttHigh, w64Frequency, nFormat) + " lo " + FormatDuration(cm.ttLow, w64Frequency, nFormat) +
         " " + szDuty;
}

std::string MeasuringText(const std::string& strCycle, const CMarkers& markers, WORD48 ttRuler,
                          std::uint64_t w64Frequency, short nFormat, std::size_t nRoom)
{
  std::string str = strCycle;
  // The markers' entries in the room the cycle leaves, each whole or not at all.
  const std::size_t nUsed = str.empty() ? 0 : str.size() + 2;
  // A cycle of 30 characters in a room of 80 uses 32 with the two blanks, leaving 48 for the
  // markers. The comparison comes first because nRoom - nUsed is unsigned and would wrap to a huge
  // room.
  const std::string strMarkers = nUsed < nRoom ? markers.Readout(ttRuler, w64Frequency, nFormat, nRoom - nUsed) : "";
  if (!strMarkers.empty()) {
    if (!str.empty()) str += "  ";
    str += strMarkers;
  }
  // Only a cycle too long by itself gets cut here; the marker entries were already fitted to the
  // rest.
  if (str.size() > nRoom) str.resize(nRoom);
  return str;
}
