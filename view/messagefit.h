// A message laid out on the message lines: wrapped onto the second line when
// it may take both, and where it still does not fit, cut with an ellipsis in
// the last cell, so that no message is cut without a sign.
#pragma once

#include <cstddef>
#include <string>

struct MESSAGE_FIT {
  std::string strLine1;    // the text on the first line (of the one line when it has one)
  std::string strLine2;    // the text wrapped onto the second line; empty for none
  bool bEllipsis1 = false; // an ellipsis follows strLine1, in the cell after it
  bool bEllipsis2 = false; // ... strLine2
  bool IsCut() const { return bEllipsis1 || bEllipsis2; }
};

// str laid out in lines of nCells cells: on one line, or on two when
// bTwoLines. A wrap comes after the last space that leaves the first line
// at least half full, else at the line's end; an ellipsis takes the last
// cell of a line that is cut.
MESSAGE_FIT FitMessage(const std::string& str, std::size_t nCells, bool bTwoLines);
