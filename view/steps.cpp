// The window's steps over a capture, each moved to lie within it.
#include "view/steps.h"

#include "platform/types.h"

TIME_SPAN CWindowSteps::Fit(std::uint64_t u64Min, std::uint64_t u64Width) const
{
  if (u64Width == 0) u64Width = 1;  // no window is narrower than a tick
  // A window as wide as the capture or wider shows it whole; any other keeps
  // its width and moves as little as needed to lie within it.
  if (u64Width >= m_u64Last - m_u64First) {
    u64Min = m_u64First;
    u64Width = m_u64Last - m_u64First;
  }
  if (u64Min < m_u64First) u64Min = m_u64First;
  if (u64Min > m_u64Last - u64Width) u64Min = m_u64Last - u64Width;
  return {u64Min, u64Width};
}

TIME_SPAN CWindowSteps::Scrolled(const TIME_SPAN& tsShown, int nTenths) const
{
  std::uint64_t u64Step = tsShown.u64Width * static_cast<std::uint64_t>(nTenths < 0 ? -nTenths : nTenths) / 10;
  if (u64Step == 0) u64Step = 1;
  if (nTenths >= 0) return Fit(tsShown.u64Min + u64Step, tsShown.u64Width);
  // Left of the capture's first time Fit would not see: times are 48-bit.
  return Fit(u64Step > tsShown.u64Min ? 0 : tsShown.u64Min - u64Step, tsShown.u64Width);
}

bool CWindowSteps::ZoomedAround(const TIME_SPAN& tsShown, WORD48 ttAt, bool bIn, TIME_SPAN& tsZoomed) const
{
  const std::uint64_t u64NewWidth = bIn ? tsShown.u64Width / 2 : tsShown.u64Width * 2;
  if (u64NewWidth == 0) return false;  // a tick across the whole trace area already
  // ttAt keeps its place: its distance from the left edge scales with the width.
  const std::uint64_t u64At = ttAt.AsNative();
  const std::uint64_t u64Left = u64At - tsShown.u64Min;
  const std::uint64_t u64NewLeft =
      static_cast<std::uint64_t>(static_cast<UINT128>(u64Left) * u64NewWidth / tsShown.u64Width);
  tsZoomed = Fit(u64NewLeft > u64At ? 0 : u64At - u64NewLeft, u64NewWidth);
  return true;
}

TIME_SPAN CWindowSteps::CentredOn(const TIME_SPAN& tsShown, WORD48 ttAt) const
{
  const std::uint64_t u64Half = tsShown.u64Width / 2;
  const std::uint64_t u64At = ttAt.AsNative();
  return Fit(u64At - m_u64First > u64Half ? u64At - u64Half : m_u64First, tsShown.u64Width);
}

TIME_SPAN CWindowSteps::Dragged(std::uint64_t u64PressMin, std::uint64_t u64Width, std::uint64_t u64Shift, bool bRight) const
{
  return Fit(bRight ? (u64Shift > u64PressMin ? 0 : u64PressMin - u64Shift) : u64PressMin + u64Shift, u64Width);
}
