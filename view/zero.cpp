// The zero of the times shown and the readout of a time from it.
#include "view/zero.h"

#include "view/measure.h"

std::string CTimeZero::Readout(WORD48 ttAt, std::uint64_t w64Frequency, short nFormat) const
{
  if (ttAt == m_ttZero) return "t0";
  const bool bBefore = ttAt < m_ttZero;
  const std::uint64_t ttTicks = bBefore ? (m_ttZero - ttAt).AsNative() : (ttAt - m_ttZero).AsNative();
  return std::string(bBefore ? "t0-" : "t0+") + FormatDuration(ttTicks, w64Frequency, nFormat);
}
