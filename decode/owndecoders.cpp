/*
 * Holds the table of built-in decoder descriptors; the list, the lookup by id and the names text
 * all read it, so they cannot disagree.
 */
#include "decode/owndecoders.h"

#include "decode/bus.h"
#include "decode/i2c.h"
#include "decode/spi.h"
#include "decode/uart.h"

namespace {

const DECODER_DESCRIPTOR* const s_apOwnDecoders[] = {&g_descUart, &g_descSpi, &g_descI2c, &g_descBus};

}  // namespace

std::span<const DECODER_DESCRIPTOR* const> OwnDecoders() { return s_apOwnDecoders; }

const DECODER_DESCRIPTOR* FindOwnDecoder(const std::string& strId)
{
  for (const DECODER_DESCRIPTOR* pDescriptor : s_apOwnDecoders)
    if (strId == pDescriptor->pszId) return pDescriptor;
  return nullptr;
}

const char* OwnDecoderNames()
{
  // Built once, on the first call, and kept, so the returned pointer stays valid after the
  // function returns.
  static const std::string s_strNames = [] {
    std::string str;
    for (const DECODER_DESCRIPTOR* pDescriptor : s_apOwnDecoders) str += (str.empty() ? "" : ", ") + std::string(pDescriptor->pszId);
    return str;
  }();
  return s_strNames.c_str();
}
