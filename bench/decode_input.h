// The decoders' benchmark input: 10^6 changes over a little more than a second at
// 150.4 MHz, a 115200-baud UART on line 0, SPI (mode 0, 200 kHz, chip select
// per four bytes) on lines 1-4 and I2C (100 kHz) on lines 5-6, all sending
// all the time. Made in memory for the Google benchmark and written as a
// large capture file for the whole-program runs beside sigrok-cli.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "decode/changes.h"

namespace decodebench {

inline constexpr DWORD FREQUENCY = 150400000;   // ticks per second
inline constexpr std::size_t CHANGES = 1000000;  // changes in the list
inline constexpr int UART_LINE = 0;
inline constexpr int SPI_CLK = 1, SPI_MOSI = 2, SPI_MISO = 3, SPI_CS = 4;
inline constexpr int I2C_SCL = 5, I2C_SDA = 6;
inline constexpr std::uint64_t SPAN = FREQUENCY + FREQUENCY / 4;  // ticks the signals run: past the 10^6th change

struct LEVEL {
  std::uint64_t w64Tick;  // ticks after the first sample
  BYTE bBit;              // line
  BYTE bHigh;             // level from then on
};

inline void Set(std::vector<LEVEL>& a, double dTick, int nBit, bool bHigh)
{
  a.push_back({static_cast<std::uint64_t>(std::llround(dTick)), static_cast<BYTE>(nBit), static_cast<BYTE>(bHigh)});
}

// Bytes of a fixed pseudo-random sequence.
inline BYTE NextByte(DWORD& dwState)
{
  dwState = dwState * 1103515245u + 12345u;
  return static_cast<BYTE>(dwState >> 16);
}

inline CChangeList MakeChanges()
{
  std::vector<LEVEL> a;
  a.reserve(CHANGES * 2);
  DWORD dwState = 4711;
  // UART 8N1, one idle bit between frames.
  const double dBit = FREQUENCY / 115200.0;
  for (double t = 1000; t + 11 * dBit < SPAN; t += 11 * dBit) {
    const BYTE b = NextByte(dwState);
    Set(a, t, UART_LINE, false);
    for (int k = 0; k < 8; ++k) Set(a, t + (k + 1) * dBit, UART_LINE, ((b >> k) & 1) != 0);
    Set(a, t + 9 * dBit, UART_LINE, true);
  }
  // SPI mode 0: data set on the falling edge, read on the rising one.
  const double dHalf = FREQUENCY / 400000.0;
  for (double t = 2000; t + 40 * dHalf * 2 < SPAN;) {
    Set(a, t, SPI_CS, false);
    t += dHalf;
    for (int nByte = 0; nByte < 4; ++nByte) {
      const BYTE bMosi = NextByte(dwState), bMiso = NextByte(dwState);
      for (int k = 7; k >= 0; --k) {
        Set(a, t, SPI_MOSI, ((bMosi >> k) & 1) != 0);
        Set(a, t, SPI_MISO, ((bMiso >> k) & 1) != 0);
        Set(a, t + dHalf / 2, SPI_CLK, true);
        Set(a, t + dHalf * 1.5, SPI_CLK, false);
        t += 2 * dHalf;
      }
    }
    Set(a, t, SPI_CS, true);
    t += 2 * dHalf;
  }
  // I2C at 100 kHz: a START, an address and three data bytes with ACK, a STOP.
  const double dQuarter = FREQUENCY / 400000.0;
  const auto bit = [&](double& t, bool bHigh) {
    Set(a, t, I2C_SDA, bHigh);
    Set(a, t + dQuarter, I2C_SCL, true);
    Set(a, t + 3 * dQuarter, I2C_SCL, false);
    t += 4 * dQuarter;
  };
  for (double t = 3000; t + 50 * 4 * dQuarter < SPAN;) {
    Set(a, t, I2C_SDA, true);
    Set(a, t + dQuarter, I2C_SCL, true);
    Set(a, t + 2 * dQuarter, I2C_SDA, false);
    Set(a, t + 3 * dQuarter, I2C_SCL, false);
    t += 4 * dQuarter;
    for (int nByte = 0; nByte < 4; ++nByte) {
      const BYTE b = nByte == 0 ? static_cast<BYTE>(0x50 << 1) : NextByte(dwState);
      for (int k = 7; k >= 0; --k) bit(t, ((b >> k) & 1) != 0);
      bit(t, false);
    }
    Set(a, t, I2C_SDA, false);
    Set(a, t + dQuarter, I2C_SCL, true);
    Set(a, t + 2 * dQuarter, I2C_SDA, true);
    t += 4 * dQuarter;
  }
  std::stable_sort(a.begin(), a.end(), [](const LEVEL& x, const LEVEL& y) { return x.w64Tick < y.w64Tick; });
  CChangeList changes;
  changes.m_w64Frequency = FREQUENCY;
  changes.m_aChanges.reserve(CHANGES);
  WORD wLines = (1u << UART_LINE) | (1u << SPI_CS) | (1u << I2C_SCL) | (1u << I2C_SDA);
  changes.m_aChanges.push_back({0, wLines});
  for (std::size_t i = 0; i < a.size() && changes.size() < CHANGES - 1;) {
    const std::uint64_t w64Tick = a[i].w64Tick;
    const WORD wBefore = wLines;
    for (; i < a.size() && a[i].w64Tick == w64Tick; ++i) {
      const WORD wMask = static_cast<WORD>(1u << a[i].bBit);
      wLines = static_cast<WORD>(a[i].bHigh ? (wLines | wMask) : (wLines & ~wMask));
    }
    if (wLines != wBefore) changes.m_aChanges.push_back({w64Tick, wLines});
  }
  changes.m_aChanges.push_back({changes.m_aChanges.back().Tick() + 1000, wLines});
  return changes;
}

}  // namespace decodebench
