/*
 * Reads whole numbers and option values from text, and tells a number out of range from malformed
 * text, so that messages can differ.
 */
#include "decode/descriptor.h"

#include <cerrno>
#include <cstdlib>

bool ReadWholeNumber(const std::string& str, long& lValue)
{
  if (str.empty() || str[0] == '-' || str[0] == '+' || str[0] == ' ') return false;
  char* pEnd = nullptr;
  // strtol leaves errno alone on success, so an old ERANGE would refuse a good number.
  errno = 0;
  lValue = std::strtol(str.c_str(), &pEnd, 0);
  return *pEnd == '\0' && errno != ERANGE;
}

bool IsWholeNumberText(const std::string& str)
{
  if (str.empty() || str[0] == '-' || str[0] == '+' || str[0] == ' ') return false;
  char* pEnd = nullptr;
  std::strtol(str.c_str(), &pEnd, 0);
  return *pEnd == '\0';
}

bool ReadOptionValue(const DECODER_OPTION& option, const std::string& strValue, long& lValue)
{
  for (const OPTION_WORD& word : option.aWords) {
    if (strValue == word.pszWord) {
      lValue = word.lValue;
      return true;
    }
  }
  // Words were tried first, so they count even outside the range; lMin > lMax refuses every
  // number.
  return option.lMin <= option.lMax && ReadWholeNumber(strValue, lValue) && lValue >= option.lMin && lValue <= option.lMax;
}

bool OptionValueOutOfRange(const DECODER_OPTION& option, const std::string& strValue)
{
  long lValue = 0;
  if (!IsWholeNumberText(strValue) || ReadOptionValue(option, strValue, lValue)) return false;
  bool bTakesNumbers = option.lMin <= option.lMax;
  // With only the words "5" and "6", "7" is out of range, while "x" is malformed.
  for (const OPTION_WORD& word : option.aWords) bTakesNumbers = bTakesNumbers || IsWholeNumberText(word.pszWord);
  return bTakesNumbers;
}
