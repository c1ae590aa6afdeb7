/*
 * Appends the low bits as zero-padded hex: 10 bits take three digits, 5 giving "005".
 */
#include "decode/annotation.h"

void AppendHex(DWORD dwValue, int nBits, std::string& strText)
{
  static const char s_achDigits[] = "0123456789ABCDEF";
  int nDigits = (nBits + 3) / 4;
  if (nDigits < 1) nDigits = 1;
  for (int i = nDigits - 1; i >= 0; --i) strText += s_achDigits[(dwValue >> (4 * i)) & 0xF];
}
