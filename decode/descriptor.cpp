#include "decode/descriptor.h"

#include <cstdlib>

bool ReadWholeNumber(const std::string& str, long& lValue)
{
  if (str.empty()) return false;
  char* pEnd = nullptr;
  lValue = std::strtol(str.c_str(), &pEnd, 10);
  return *pEnd == '\0' && str[0] != '-' && str[0] != '+' && str[0] != ' ';
}

bool ReadOptionValue(const DECODER_OPTION& option, const std::string& strValue, long& lValue)
{
  for (const OPTION_WORD& word : option.aWords) {
    if (strValue == word.pszWord) {
      lValue = word.lValue;
      return true;
    }
  }
  return option.lMin <= option.lMax && ReadWholeNumber(strValue, lValue) && lValue >= option.lMin && lValue <= option.lMax;
}
