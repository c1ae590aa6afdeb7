/*
 * Matches a capture's lines by the variable they came from, since a line's bit may differ after
 * its file is read again, and moves the cursor through the list of picked lines and fitting
 * variables. The order functions keep nothing between calls: they take lists and give back bits in
 * display order. The cursor holds only a place, and its keys change the caller's CLineChoice,
 * whose picked and shown lists it reads anew at each key.
 */
#include "view/linelist.h"

#include <algorithm>

#include "capture/capturefile.h"
#include "capture/settings.h"
#include "platform/keys.h"

namespace {

// True when the -s term strTerm names the line of variable strSource: the
// bit itself, or its vector named whole.
bool TermNames(const std::string& strTerm, const std::string& strSource)
{
  // A line of no dump has no name for a term to fit, so it falls among the unnamed ones; back()
  // below also needs a string that isn't empty.
  if (strSource.empty()) return false;
  if (CLineChoice::Fits(strTerm, strSource)) return true;
  // "top.data[3]" is cut to "top.data", so that the term "data" names each of the vector's bits.
  const std::size_t nBracket = strSource.rfind('[');
  return nBracket != std::string::npos && strSource.back() == ']' &&
         CLineChoice::Fits(strTerm, strSource.substr(0, nBracket));
}

bool SameLine(const LINE_SOURCE& a, const LINE_SOURCE& b)
{
  // When only one of the two has a variable the strings differ, so a dump's line never equals a
  // line of no dump, even on the same bit.
  return a.strSource.empty() && b.strSource.empty() ? a.nBit == b.nBit : a.strSource == b.strSource;
}

}  // namespace

std::vector<LINE_SOURCE> ShownLineSources(const CCaptureFile& cf)
{
  std::vector<LINE_SOURCE> aLines;
  for (int j = 0; j < cf.getNoOfLines(); ++j) {
    // The bit is found by shifting: mask 0x0008 becomes 1 after three shifts, so nBit is 3. A mask
    // of 0 would never get there, so each shown line must have its bit set.
    short nBit = 0;
    while ((cf.getLineMask(j) >> nBit) != 1) ++nBit;
    aLines.push_back({nBit, cf.m_astrLineSource[nBit]});
  }
  return aLines;
}

std::vector<LINE_SOURCE> AllLineSources(const CCaptureFile& cf)
{
  std::vector<LINE_SOURCE> aLines;
  for (short nBit = 0; nBit < LINE_COUNT; ++nBit)
    if ((cf.getChangeMask() >> nBit & 1) != 0) aLines.push_back({nBit, cf.m_astrLineSource[nBit]});
  return aLines;
}

std::vector<short> OrderedByTerms(const std::string& strTerms, const std::vector<LINE_SOURCE>& aLines)
{
  std::vector<short> anOrder;
  // Marks places in aLines, not bits. Each line is placed once, so the result has as many entries
  // as aLines: lines a, b, c with the terms "c,a" give c, a, b.
  std::vector<bool> abPlaced(aLines.size(), false);
  for (const std::string& strTerm : SplitSelection(strTerms))
    for (std::size_t n = 0; n < aLines.size(); ++n)
      if (!abPlaced[n] && TermNames(strTerm, aLines[n].strSource)) {
        abPlaced[n] = true;
        anOrder.push_back(aLines[n].nBit);
      }
  for (std::size_t n = 0; n < aLines.size(); ++n)
    if (!abPlaced[n]) anOrder.push_back(aLines[n].nBit);
  return anOrder;
}

std::vector<short> LinesFoundAgain(const std::vector<LINE_SOURCE>& aShownBefore,
                                   const std::vector<LINE_SOURCE>& aAllBefore,
                                   const std::vector<LINE_SOURCE>& aAllNow)
{
  // Shown before clk and d, with q hidden; now the file has clk, q and r: the result is clk, r. d
  // is gone, q was known and stays hidden, r is new. The bits given are those of the new reading.
  std::vector<short> anOrder;
  std::vector<bool> abPlaced(aAllNow.size(), false);
  for (const LINE_SOURCE& before : aShownBefore)
    for (std::size_t n = 0; n < aAllNow.size(); ++n)
      if (!abPlaced[n] && SameLine(before, aAllNow[n])) {
        abPlaced[n] = true;
        anOrder.push_back(aAllNow[n].nBit);
        // One line before takes one line now, so two lines of the same variable name are paired in
        // turn.
        break;
      }
  // Must come before the new lines are added, or a file with nothing in common would give a list
  // that isn't empty.
  if (anOrder.empty()) return anOrder;
  for (std::size_t n = 0; n < aAllNow.size(); ++n) {
    if (abPlaced[n]) continue;
    const bool bKnown = std::any_of(aAllBefore.begin(), aAllBefore.end(),
                                    [&](const LINE_SOURCE& before) { return SameLine(before, aAllNow[n]); });
    if (!bKnown) anOrder.push_back(aAllNow[n].nBit);
  }
  return anOrder;
}

int BitBefore(const std::string* astrSourceBefore, const std::string& strSource, int nBitNow)
{
  if (strSource.empty()) return nBitNow;
  // astrSourceBefore must hold LINE_COUNT strings; of two equal names the lower bit is taken.
  for (int b = 0; b < LINE_COUNT; ++b)
    if (astrSourceBefore[b] == strSource) return b;
  return -1;
}

std::vector<short> LineMoved(std::vector<short> anBits, std::size_t nFrom, std::size_t nTo)
{
  if (nFrom >= anBits.size() || nTo >= anBits.size() || nFrom == nTo) return anBits;
  const short nBit = anBits[nFrom];
  anBits.erase(anBits.begin() + static_cast<std::ptrdiff_t>(nFrom));
  // nTo counts places after the removal: moving place 0 of 5, 6, 7, 8 to place 2 leaves 6, 7, 8
  // and then gives 6, 7, 5, 8. The last place inserts at the end.
  anBits.insert(anBits.begin() + static_cast<std::ptrdiff_t>(nTo), nBit);
  return anBits;
}

// The choice is held by reference and must outlive the cursor.
CDumpListCursor::CDumpListCursor(CLineChoice& choice) : m_choice(choice), m_bOnPicked(!choice.Chosen().empty()) {}

void CDumpListCursor::ToFilterTop()
{
  m_bOnPicked = false;
  m_nIndex = 0;
}

CDumpListCursor::LIST_STEP CDumpListCursor::Key(WORD wKey)
{
  // Both counts are from before the key does its work; Del below relies on that.
  const std::size_t nPicked = m_choice.Chosen().size();
  const std::size_t nFitting = m_choice.Shown().size();
  if (wKey == KEY_UP) {
    if (m_nIndex > 0) {
      --m_nIndex;
    } else if (!m_bOnPicked && nPicked > 0) {
      m_bOnPicked = true;
      m_nIndex = nPicked - 1;
    }
  } else if (wKey == KEY_DOWN) {
    if (m_bOnPicked && m_nIndex + 1 >= nPicked) {
      // With no variable fitting, the cursor stays on the last picked line.
      if (nFitting > 0) ToFilterTop();
    } else if (m_nIndex + 1 < (m_bOnPicked ? nPicked : nFitting)) {
      ++m_nIndex;
    }
  } else if (wKey == ' ' && m_bOnPicked) {
    m_choice.ToggleHidden(m_nIndex);
  } else if (wKey == ' ' && m_nIndex < nFitting) {
    const std::size_t nRow = m_choice.Shown()[m_nIndex];
    // A new pick goes to the bottom of the picked lines while the cursor stays on its variable;
    // the beep means that LINE_COUNT lines are picked already.
    if (!m_choice.Picked(nRow)) return m_choice.Pick(nRow) ? LIST_GOES_ON : LIST_BEEPS;
    for (std::size_t k = 0; k < nPicked; ++k)
      if (m_choice.Chosen()[k].nRow == nRow) {
        m_choice.Unpick(k);
        break;
      }
  } else if (wKey == KEY_DELETE && m_bOnPicked) {
    m_choice.Unpick(m_nIndex);
    // nPicked still counts the line taken off. Of three lines, removing the one at 2 moves the
    // cursor to 1; removing the one at 1 leaves it there, on the line that followed.
    if (m_nIndex + 1 >= nPicked) {
      if (m_nIndex > 0) {
        --m_nIndex;
      } else {
        ToFilterTop();
      }
    }
  } else if (wKey == '-' || wKey == KEY_PGUP) {
    // The cursor goes along with the line, so repeated keys carry it further.
    if (m_bOnPicked) m_nIndex = m_choice.Move(m_nIndex, -1);
  } else if (wKey == '+' || wKey == KEY_PGDN) {
    if (m_bOnPicked) m_nIndex = m_choice.Move(m_nIndex, +1);
  } else if (wKey == KEY_BACKSPACE) {
    std::string strFilter = m_choice.Filter();
    if (!strFilter.empty()) strFilter.pop_back();
    m_choice.SetFilter(strFilter);
    ToFilterTop();
  } else if (wKey == KEY_ENTER) {
    // At least one line shown: a window of no bands has nothing to draw.
    const bool bShown = std::any_of(m_choice.Chosen().begin(), m_choice.Chosen().end(),
                                    [](const CHOSEN_LINE& line) { return !line.bHidden; });
    return bShown ? LIST_APPLIES : LIST_BEEPS;
  } else if (wKey == KEY_ESC) {
    // Nothing is undone here: the choice keeps what the keys have changed.
    return LIST_LEAVES;
  } else if (wKey > ' ' && wKey < 0x7F) {
    // Space, '-' and '+' are taken by the branches above and so can't be typed into a filter.
    m_choice.SetFilter(m_choice.Filter() + static_cast<char>(wKey));
    ToFilterTop();
  }
  return LIST_GOES_ON;
}
