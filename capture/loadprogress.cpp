#include "capture/loadprogress.h"

#include <cstdio>

int CLoadProgress::LoadPercent(std::uint64_t u64Done, std::uint64_t u64Total)
{
  if (u64Total == 0) return -1;
  if (u64Done >= u64Total) return 100;
  // Exact without 128 bits: halving both keeps the share to well below a per cent.
  while (u64Done > UINT64_MAX / 100) {
    u64Done >>= 1;
    u64Total >>= 1;
  }
  // Short of the total is short of 100 however the halving rounded.
  const std::uint64_t u64Percent = u64Done * 100 / u64Total;
  return u64Percent < 99 ? static_cast<int>(u64Percent) : 99;
}

std::string LoadPercentText(int nPercent)
{
  if (nPercent < 0) return std::string();
  char achText[8];
  std::snprintf(achText, sizeof achText, " %d%%", nPercent > 100 ? 100 : nPercent);
  return achText;
}
