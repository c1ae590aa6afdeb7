// The lines' order across a reading of their file: the order -s gives a
// dump's lines, the shown lines found again when the file is read again, a
// line moved to another place; and the cursor of View, Lines... on a dump,
// which lists the picked lines (in their order, some hidden) above the
// variables that fit the filter.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/types.h"
#include "view/linechoice.h"

class CCaptureFile;

// A line of a capture: its bit and the dump's variable it came from.
struct LINE_SOURCE {
  short nBit = 0;         // 0..LINE_COUNT-1
  std::string strSource;  // CCaptureFile::m_astrLineSource of the bit; empty for a line of no dump
};

// The capture's shown lines in their order, and every line it can show
// (those that change), ascending.
std::vector<LINE_SOURCE> ShownLineSources(const CCaptureFile& cf);
std::vector<LINE_SOURCE> AllLineSources(const CCaptureFile& cf);

// The order the -s terms strTerms give aLines (a dump's lines as read, in
// their order): those the first term names, then those the second names not
// yet placed, and so on, in their order among themselves; the lines no term
// names last. A term names a line as the reader takes it: its variable alone
// or with some of its scopes, a vector's bit or the whole vector.
std::vector<short> OrderedByTerms(const std::string& strTerms, const std::vector<LINE_SOURCE>& aLines);

// The shown lines aShownBefore (in their order) found again among aAllNow,
// every line a capture read again can show: by their variable where they
// have one, else by bit. The lines of aAllNow that were none of aAllBefore
// (every line it could show before) come after them; lines hidden before
// stay hidden. Empty when none is found again.
std::vector<short> LinesFoundAgain(const std::vector<LINE_SOURCE>& aShownBefore,
                                   const std::vector<LINE_SOURCE>& aAllBefore,
                                   const std::vector<LINE_SOURCE>& aAllNow);

// The bit a line of a capture read again had before: by its variable
// strSource where it has one (-1: a variable new to the file), else nBitNow
// itself; astrSourceBefore the variables by bit before.
int BitBefore(const std::string* astrSourceBefore, const std::string& strSource, int nBitNow);

// anBits with the line at place nFrom put at place nTo, those between moving
// one place towards nFrom; unchanged when either place is beyond the end.
std::vector<short> LineMoved(std::vector<short> anBits, std::size_t nFrom, std::size_t nTo);

// The cursor of a dump's View, Lines... and what its keys do to the choice:
// Up and Down through the picked lines and then the variables that fit the
// filter; Space hides or shows a picked line and picks or unpicks a variable;
// Del unpicks a picked line; -/PgUp and +/PgDn move a picked line; typed
// characters and Backspace change the filter; Enter applies (at least one
// picked line shown), Esc leaves.
class CDumpListCursor {
 public:
  enum LIST_STEP { LIST_GOES_ON, LIST_BEEPS, LIST_APPLIES, LIST_LEAVES };

  explicit CDumpListCursor(CLineChoice& choice);
  LIST_STEP Key(WORD wKey);
  // True when the cursor is on a picked line: Index() into Chosen(), else
  // into Shown() (at its end where no variable fits the filter).
  bool OnPicked() const { return m_bOnPicked; }
  std::size_t Index() const { return m_nIndex; }
  // Rows of the list from the first picked line: the picked ones, a heading,
  // the variables; the cursor's row.
  std::size_t Row() const { return m_bOnPicked ? m_nIndex : m_choice.Chosen().size() + 1 + m_nIndex; }

 private:
  CLineChoice& m_choice;     // the choice the keys change; the caller's
  bool m_bOnPicked = false;  // on a picked line; Key
  std::size_t m_nIndex = 0;  // into Chosen() or Shown(); Key

  void ToFilterTop();
};
