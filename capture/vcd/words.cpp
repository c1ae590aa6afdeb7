/*
 * Makes the number, time and quoted texts of the reader's messages, and gathers a section's words
 * up to its "$end". Nothing is kept between calls: WordsToEnd moves on the caller's CVcdWords and
 * leaves any failure in the caller's report.
 */
#include "capture/vcd/words.h"

#include <cctype>

namespace vcd {

bool SameLetters(std::string_view sv, const char* psz)
{
  const std::size_t nLen = std::strlen(psz);
  if (sv.size() != nLen) return false;
  // tolower is undefined for a negative char, hence the cast for bytes from 0x80 on.
  for (std::size_t i = 0; i < nLen; ++i)
    if (std::tolower(static_cast<unsigned char>(sv[i])) != psz[i]) return false;
  return true;
}

// An exponent of 0 or below gives 1; 19 is the largest whose power fits 64 bits.
std::uint64_t PowerOfTen(int nExponent)
{
  std::uint64_t w64 = 1;
  for (int i = 0; i < nExponent; ++i) w64 *= 10;
  return w64;
}

std::string Quote(std::string_view sv)
{
  std::string str = "'";
  str.append(sv.substr(0, QUOTE_CHARS));
  if (sv.size() > QUOTE_CHARS) str += "...";
  return str + "'";
}

std::string Plural(std::size_t n, const char* pszOne, const char* pszMany)
{
  return std::to_string(n) + " " + (n == 1 ? pszOne : pszMany);
}

std::string TimeText(std::uint64_t w64Units, int nExponent)
{
  static const char* const s_apszUnits[] = {"s", "ms", "us", "ns", "ps", "fs"};  // 10^0, 10^-3 ...
  const std::string strDigits = std::to_string(w64Units);
  const int nDigits = static_cast<int>(strDigits.size());
  // The coarsest unit in which the value has a non-zero whole part.
  int iUnit = 0;
  while (iUnit < 5 && (w64Units == 0 ? -3 * iUnit > nExponent : nDigits + nExponent + 3 * iUnit <= 0)) ++iUnit;
  const int nShift = nExponent + 3 * iUnit;  // power of ten of one unit of w64Units in the chosen unit
  std::string strWhole, strFraction;
  if (nShift >= 0) {
    strWhole = strDigits + std::string(static_cast<std::size_t>(nShift), '0');
  } else {
    const int nWhole = nDigits + nShift;
    strWhole = nWhole > 0 ? strDigits.substr(0, static_cast<std::size_t>(nWhole)) : "0";
    strFraction = nWhole >= 0 ? strDigits.substr(static_cast<std::size_t>(nWhole))
                              : std::string(static_cast<std::size_t>(-nWhole), '0') + strDigits;
    // Cut, not rounded: 1999999 ns reads "1.999 ms".
    strFraction = strFraction.substr(0, 3);
    while (!strFraction.empty() && strFraction.back() == '0') strFraction.pop_back();
  }
  return strWhole + (strFraction.empty() ? "" : "." + strFraction) + " " + s_apszUnits[iUnit];
}

bool WordsToEnd(CVcdWords& words, std::string_view svKeyword, std::vector<std::string_view>& aWords,
                VCD_REPORT& report)
{
  aWords.clear();
  // Taken before Next moves on, so the message names the keyword's line, not the dump's last.
  const int nLine = words.Line();
  std::string_view sv;
  while (words.Next(sv)) {
    if (sv == "$end") return true;
    if (sv[0] == '\0') return report.FailNul(words.Line());
    // A view into the dump's text, valid only while that text is.
    aWords.push_back(sv);
  }
  return report.Fail("truncated file: " + std::string(svKeyword.substr(0, QUOTE_CHARS)) + " at line " +
                     std::to_string(nLine) + " has no $end");
}

}  // namespace vcd
