// What a decoder reads of the request it runs for: the bits of its lines and
// its options' values. Apart from the reading of requests, which knows every
// decoder, so that the decoders need nothing above them.
#include "decode/decoder.h"

#include <cstring>

#include "platform/sysassert.h"

int CDecoderRequest::LineBit(const char* pszRole) const
{
  for (const DECODER_LINE& line : m_aLines)
    if (line.strRole == pszRole) return line.nBit;
  return -1;
}

long CDecoderRequest::Value(const char* pszOption) const
{
  SIG_ASSERT(m_pDescriptor != nullptr, "DECODE");
  const std::span<const DECODER_OPTION> aOptions = m_pDescriptor->aOptions;
  for (std::size_t n = 0; n < aOptions.size(); ++n) {
    if (std::strcmp(aOptions[n].pszName, pszOption) != 0) continue;
    long lValue = 0;
    const bool bDefault = ReadOptionValue(aOptions[n], aOptions[n].pszDefault, lValue);
    SIG_ASSERT(bDefault, "DECODE");
    for (const DECODER_VALUE& value : m_aValues)
      if (value.nOption == n) lValue = value.lValue;
    return lValue;
  }
  SIG_ASSERT(false, "DECODE");
  return 0;
}
