// View, Lines...: which lines the window shows, without a screen. The rows
// are every one-bit variable of a dump and every bit of its vectors up to
// 16 bits wide, their low 16 bits for wider ones, as -s splits them (or a
// capture's 16 lines); a typed filter narrows them, the user picks up to 16
// rows, orders them and hides some.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "capture/settings.h"

// A variable as the list shows it.
struct CHOOSABLE_VARIABLE {
  std::string strPath;  // its scopes and name, '.' between them: "top.cpu.clk"; UTF-8
  int nWidth = 1;       // bits
  std::string strKind;  // "wire", "reg", a capture's "line"
  int nLowBit = 0;      // a vector's number of its least significant bit ([7:0]: 0, [8:15]: 15)
  int nBitStep = 1;     // from a bit's number to the next more significant one's: +1 or -1
};

// A row that can be picked: a one-bit variable or one bit of a vector.
struct CHOICE_ROW {
  std::string strName;    // the variable's path, with "[bit]" for a vector's bit
  std::size_t nVariable;  // the variable, in the order given
};

// A picked row as shown, top first.
struct CHOSEN_LINE {
  std::size_t nRow;      // the row
  bool bHidden = false;  // picked but not drawn
};

class CLineChoice {
 public:
  explicit CLineChoice(std::vector<CHOOSABLE_VARIABLE> aVariables);

  const std::vector<CHOOSABLE_VARIABLE>& Variables() const { return m_aVariables; }
  const std::vector<CHOICE_ROW>& Rows() const { return m_aRows; }

  // strFilter: names and '*' patterns separated by commas, as -s takes them,
  // each with an implied '*' at its end so that the list narrows as the user
  // types; a pattern fits a row's whole name or its name with some of its
  // scopes, from the innermost out. Empty: every row.
  void SetFilter(const std::string& strFilter);
  const std::string& Filter() const { return m_strFilter; }
  // The rows that fit the filter, as indexes into Rows(), in their order.
  const std::vector<std::size_t>& Shown() const { return m_anShown; }

  // Picks row nRow at the bottom: false when it is picked already or
  // LINE_COUNT rows are.
  bool Pick(std::size_t nRow);
  // Picks every row named in strTerms (as -s gives them, a name alone or
  // with scopes), in the order of the terms, as far as LINE_COUNT goes.
  void PickNamed(const std::string& strTerms);
  // Takes the nChosen'th picked line off the list.
  void Unpick(std::size_t nChosen);
  // The row named strName exactly (as Rows() names it); Rows().size() when none is.
  std::size_t RowNamed(const std::string& strName) const;
  // Picks the first row named strName exactly that is not picked yet (a dump
  // may declare two variables of one name in one scope); false when none is
  // left or LINE_COUNT rows are picked.
  bool PickRowNamed(const std::string& strName);
  // True when nRow is picked.
  bool Picked(std::size_t nRow) const;
  // Moves the nChosen'th picked line one up (nStep -1) or down (+1); its
  // place afterwards (unchanged at either end).
  std::size_t Move(std::size_t nChosen, int nStep);
  void ToggleHidden(std::size_t nChosen);
  const std::vector<CHOSEN_LINE>& Chosen() const { return m_aChosen; }

  // The picked rows' names in their order, comma-separated, as -s takes them.
  std::string SelectionTerms() const;

  // True when strPattern (with '*') fits strName whole or with some of its
  // scopes, from the innermost out.
  static bool Fits(const std::string& strPattern, const std::string& strName);

 private:
  std::vector<CHOOSABLE_VARIABLE> m_aVariables;  // as given
  std::vector<CHOICE_ROW> m_aRows;               // the pickable rows, in the variables' order
  std::string m_strFilter;                       // SetFilter
  std::vector<std::size_t> m_anShown;            // the rows that fit it; SetFilter
  std::vector<CHOSEN_LINE> m_aChosen;            // at most LINE_COUNT; Pick, Unpick, Move
};
