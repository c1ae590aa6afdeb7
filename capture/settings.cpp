// The global settings' storage and their values before the command line is read.
#include "capture/settings.h"

DWORD g_dwFrequency = 0;
WORD g_wPortBase = 0;
char g_aszLineNames[LINE_COUNT][MAX_NAME_LEN + 1] = {
    "D0", "D1", "D2", "D3", "D4", "D5", "D6", "D7",
    "D8", "D9", "D10", "D11", "D12", "D13", "D14", "D15"};

bool PatternMatches(std::string_view svPattern, std::string_view svText)
{
  // Greedy with one step back to the last '*': linear in practice, no recursion.
  std::size_t p = 0, t = 0, pStar = std::string_view::npos, tStar = 0;
  while (t < svText.size()) {
    if (p < svPattern.size() && svPattern[p] == '*') {
      pStar = p++;
      tStar = t;
    } else if (p < svPattern.size() && svPattern[p] == svText[t]) {
      ++p;
      ++t;
    } else if (pStar != std::string_view::npos) {
      p = pStar + 1;
      t = ++tStar;
    } else {
      return false;
    }
  }
  while (p < svPattern.size() && svPattern[p] == '*') ++p;
  return p == svPattern.size();
}

std::vector<std::string> SplitSelection(const std::string& strTerms)
{
  std::vector<std::string> astrTerms;
  for (std::size_t nStart = 0; nStart <= strTerms.size();) {
    std::size_t nComma = strTerms.find(',', nStart);
    if (nComma == std::string::npos) nComma = strTerms.size();
    if (nComma > nStart) astrTerms.push_back(strTerms.substr(nStart, nComma - nStart));
    nStart = nComma + 1;
  }
  return astrTerms;
}
