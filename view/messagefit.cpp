#include "view/messagefit.h"

namespace {

// The line of str that fills nCells with an ellipsis after it.
std::string CutLine(const std::string& str, std::size_t nCells)
{
  std::string strLine = str.substr(0, nCells > 0 ? nCells - 1 : 0);
  while (!strLine.empty() && strLine.back() == ' ') strLine.pop_back();
  return strLine;
}

}  // namespace

MESSAGE_FIT FitMessage(const std::string& str, std::size_t nCells, bool bTwoLines)
{
  MESSAGE_FIT fit;
  if (str.size() <= nCells) {
    fit.strLine1 = str;
    return fit;
  }
  if (!bTwoLines || nCells == 0) {
    fit.strLine1 = CutLine(str, nCells);
    fit.bEllipsis1 = true;
    return fit;
  }
  // The first line ends at the last space within it, when that leaves it at
  // least half full; a word longer than that is broken at the line's end.
  std::size_t nBreak = nCells;
  const std::size_t nSpace = str.rfind(' ', nCells);
  if (nSpace != std::string::npos && nSpace >= nCells / 2) nBreak = nSpace;
  fit.strLine1 = str.substr(0, nBreak);
  while (!fit.strLine1.empty() && fit.strLine1.back() == ' ') fit.strLine1.pop_back();
  std::size_t nRest = nBreak;
  while (nRest < str.size() && str[nRest] == ' ') ++nRest;
  const std::string strRest = str.substr(nRest);
  if (strRest.size() <= nCells) {
    fit.strLine2 = strRest;
  } else {
    fit.strLine2 = CutLine(strRest, nCells);
    fit.bEllipsis2 = true;
  }
  return fit;
}
