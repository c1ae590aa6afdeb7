/*
 * Keeps runs of occupied time bins at several resolutions and turns them into shade bits for pixel
 * columns. Add widens or appends a run at the levels still kept, then drops the finest ones when
 * they cost too much; Shades picks one level to suit the zoom and marks the columns its runs
 * cover. Both rely on m_nFinest: a dropped level gets no further frames, so Shades starts its
 * choice there.
 */
#include "view/bandsummary.h"

#include <algorithm>

void CBandSummary::Add(std::uint64_t w64Start, std::uint64_t w64End, int nRow, BYTE bShade)
{
  const std::size_t nList = static_cast<std::size_t>(nRow * SHADES + ShadeIndex(bShade));
  for (int nLevel = m_nFinest; nLevel < LEVELS; ++nLevel) {
    std::vector<STRETCH>& a = m_aaStretches[static_cast<std::size_t>(nLevel)][nList];
    const std::uint64_t w64From = w64Start >> Shift(nLevel);
    const std::uint64_t w64To = (w64End >> Shift(nLevel)) + 1;
    // w64To is exclusive, so a run that merely touches the last one joins it. At level 1 (4 ticks
    // a bin) a frame from 5 to 9 gives bins 1 to 3, and one from 12 to 13 starts at bin 3 and
    // makes it 1 to 4.
    if (!a.empty() && w64From <= a.back().w64To) {
      // A frame that came late (starts out of order) joins the last stretch too.
      a.back().w64From = std::min(a.back().w64From, w64From);
      a.back().w64To = std::max(a.back().w64To, w64To);
      continue;
    }
    a.push_back({w64From, w64To});
    ++m_nStretches;
  }
  // The finest levels hold the most stretches: they go first, past the bound
  // or where they join too few frames to be worth their bytes.
  ++m_nFrames;
  while (m_nFinest < LEVELS - 1 && (m_nStretches > MAX_STRETCHES || FewJoined(m_nFinest))) {
    for (std::vector<STRETCH>& a : m_aaStretches[static_cast<std::size_t>(m_nFinest)]) {
      m_nStretches -= a.size();
      // Swapping with an empty vector gives the memory back, where clear() would keep the
      // capacity.
      std::vector<STRETCH>().swap(a);
    }
    ++m_nFinest;
  }
}

bool CBandSummary::FewJoined(int nLevel) const
{
  std::size_t nStretches = 0;
  for (const std::vector<STRETCH>& a : m_aaStretches[static_cast<std::size_t>(nLevel)]) nStretches += a.size();
  return nStretches > MIN_KEPT && nStretches * 4 > m_nFrames;
}

void CBandSummary::Shades(const CColumnMap& cm, WORD48 ttOrigin, std::uint64_t w64Min, std::uint64_t w64Max, int xFirst,
                          int xLast, bool bRows, std::array<std::vector<BYTE>, ROWS>& abShades) const
{
  for (std::vector<BYTE>& a : abShades) a.assign(static_cast<std::size_t>(std::max(xLast - xFirst + 1, 0)), 0);
  if (xLast < xFirst || w64Max < w64Min) return;
  // Ticks per column: 6400 ticks over 100 columns give 64, so level 3 (4^3 = 64) is drawn if it is
  // still kept.
  const std::uint64_t w64Column = (w64Max - w64Min) / static_cast<std::uint64_t>(xLast - xFirst + 1);
  int nLevel = m_nFinest;
  while (nLevel + 1 < LEVELS && (std::uint64_t{1} << Shift(nLevel + 1)) <= w64Column) ++nLevel;
  const int nShift = Shift(nLevel);
  for (int nRow = 0; nRow < ROWS; ++nRow) {
    std::vector<BYTE>& aShades = abShades[static_cast<std::size_t>(bRows ? nRow : 0)];
    for (int nShade = 0; nShade < SHADES; ++nShade) {
      const std::vector<STRETCH>& a = m_aaStretches[static_cast<std::size_t>(nLevel)][static_cast<std::size_t>(nRow * SHADES + nShade)];
      const BYTE bShade = static_cast<BYTE>(1u << nShade);
      // The first stretch that may reach the window: their ends grow with their starts.
      auto it = std::upper_bound(a.begin(), a.end(), w64Min >> nShift,
                                 [](std::uint64_t w64, const STRETCH& s) { return w64 < s.w64To; });
      for (; it != a.end() && it->w64From <= (w64Max >> nShift); ++it) {
        const std::uint64_t w64From = it->w64From << nShift;
        const std::uint64_t w64To = (it->w64To << nShift) - 1;
        // Ends outside the window are pinned here, because TimeToColumn gives -1 for times left of
        // it.
        const int x1 = w64From <= w64Min ? xFirst : cm.TimeToColumn(ttOrigin + WORD48::FromNative(w64From));
        const int x2 = w64To >= w64Max ? xLast : cm.TimeToColumn(ttOrigin + WORD48::FromNative(w64To));
        for (int x = std::max(x1, xFirst); x <= std::min(x2, xLast); ++x)
          aShades[static_cast<std::size_t>(x - xFirst)] = static_cast<BYTE>(aShades[static_cast<std::size_t>(x - xFirst)] | bShade);
      }
    }
  }
}
