// The one mapping between the times of the shown window and the columns of
// the trace area, in both directions, which the drawing, the readouts, the
// markers, the mouse and the decoder bands all go through.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "timearith/word48.h"

class CColumnMap {
 public:
  // The window from ttMin, ttWidth ticks wide (never 0), across the columns
  // xFirst (ttMin) to xLast (ttMin + ttWidth).
  CColumnMap(WORD48 ttMin, WORD48 ttWidth, short xFirst, short xLast)
      : m_ttMin(ttMin), m_ttWidth(ttWidth), m_xFirst(xFirst), m_xLast(xLast)
  {
  }

  // The column of ttTime: (ttTime - ttMin) * pixels / width from xFirst, the
  // remainder dropped; -1 when that is beyond 32767 columns (a time left of
  // the window wraps to a large offset). The products wrap modulo 2^64 as
  // the 64-bit arithmetic of the time window does.
  short TimeToColumn(WORD48 ttTime) const
  {
    const std::uint64_t u64Offset = (ttTime - m_ttMin).AsNative();
    // The pixel count goes in sign-extended, as an unsigned 32-bit factor.
    const std::uint64_t u64Pixels = static_cast<DWORD>(static_cast<int>(m_xLast - m_xFirst));
    const std::uint64_t u64Column = u64Offset * u64Pixels / m_ttWidth.AsNative();
    if (u64Column > 32767) return -1;
    return static_cast<short>(m_xFirst + static_cast<short>(u64Column));
  }
  // The time at column x: ttMin + width * (x - xFirst) / pixels, the
  // remainder dropped; TimeToColumn of it never lies right of x.
  WORD48 ColumnToTime(short x) const
  {
    const std::uint64_t u64Columns = static_cast<DWORD>(static_cast<int>(x - m_xFirst));
    const std::uint64_t u64Pixels = static_cast<DWORD>(static_cast<int>(m_xLast - m_xFirst));
    return m_ttMin + WORD48::FromNative(m_ttWidth.AsNative() * u64Columns / u64Pixels);
  }
  // The first time whose column is x or right of it, ttMin + the width *
  // (x - xFirst) / pixels rounded up, not wrapped at 2^48; x from xFirst on.
  std::uint64_t ColumnStart(int x) const
  {
    const std::uint64_t u64Pixels = static_cast<std::uint64_t>(Pixels());
    return m_ttMin.AsNative() + (static_cast<std::uint64_t>(x - m_xFirst) * m_ttWidth.AsNative() + u64Pixels - 1) / u64Pixels;
  }
  // The column of uPart of uWhole across the trace area, the remainder
  // dropped: for what counts in other units than ticks (the time axis's
  // nanoseconds). uWhole is never 0.
  int ColumnOfShare(UINT128 uPart, UINT128 uWhole) const
  {
    return m_xFirst + static_cast<int>(uPart * static_cast<unsigned>(Pixels()) / uWhole);
  }
  int Pixels() const { return m_xLast - m_xFirst; }
  short GetFirst() const { return m_xFirst; }
  short GetLast() const { return m_xLast; }
  WORD48 GetMin() const { return m_ttMin; }
  WORD48 GetWidth() const { return m_ttWidth; }

 private:
  WORD48 m_ttMin;    // time at column m_xFirst, ticks
  WORD48 m_ttWidth;  // ticks from m_xFirst to m_xLast
  short m_xFirst;    // the trace area's first column
  short m_xLast;     // its last column
};
