// Change lists built the way the signals would be sent: UART frames, SPI
// words and I2C transactions, level by level at exact ticks.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "capture/capturefile.h"
#include "decode/changes.h"

namespace dectest {

struct LEVEL {
  std::uint64_t w64Tick;  // ticks after the first sample
  int nBit;               // line
  bool bHigh;             // level from then on
};

class CWaves {
 public:
  CWaves(DWORD dwFrequency, WORD wStart) : m_dwFrequency(dwFrequency), m_wStart(wStart) {}

  void Set(std::uint64_t w64Tick, int nBit, bool bHigh) { m_aLevels.push_back({w64Tick, nBit, bHigh}); }

  // The change list: one change per tick at which a level changes, a first
  // sample at 0 and a last one at w64EndTick.
  CChangeList Changes(std::uint64_t w64EndTick) const
  {
    std::vector<LEVEL> aLevels = m_aLevels;
    std::stable_sort(aLevels.begin(), aLevels.end(),
                     [](const LEVEL& a, const LEVEL& b) { return a.w64Tick < b.w64Tick; });
    CChangeList changes;
    changes.m_w64Frequency = m_dwFrequency;
    WORD wLines = m_wStart;
    changes.m_aChanges.push_back({0, wLines});
    for (std::size_t i = 0; i < aLevels.size();) {
      const std::uint64_t w64Tick = aLevels[i].w64Tick;
      const WORD wBefore = wLines;
      for (; i < aLevels.size() && aLevels[i].w64Tick == w64Tick; ++i) {
        const WORD wMask = static_cast<WORD>(1u << aLevels[i].nBit);
        wLines = static_cast<WORD>(aLevels[i].bHigh ? (wLines | wMask) : (wLines & ~wMask));
      }
      if (wLines != wBefore) changes.m_aChanges.push_back({w64Tick, wLines});
    }
    changes.m_aChanges.push_back({std::max(w64EndTick, changes.m_aChanges.back().Tick() + 1), wLines});
    return changes;
  }

  // UART frame from w64Start: start bit, data bits, parity bit (bParityBit
  // when nParityBits is 1), stop bits (nStopHalves half bits at the idle level).
  // Returns the tick after the stop bits.
  std::uint64_t Uart(int nBit, std::uint64_t w64Start, double dBitTicks, DWORD dwValue, int nDataBits, bool bMsbFirst,
                     int nParityBits, bool bParityBit, int nStopHalves, bool bInvert, bool bStopLevel = true)
  {
    const auto at = [&](double dBits) { return w64Start + static_cast<std::uint64_t>(std::llround(dBits * dBitTicks)); };
    Set(at(0), nBit, bInvert);
    for (int b = 0; b < nDataBits; ++b) {
      const int nShift = bMsbFirst ? nDataBits - 1 - b : b;
      Set(at(1 + b), nBit, (((dwValue >> nShift) & 1) != 0) != bInvert);
    }
    double dPos = 1 + nDataBits;
    if (nParityBits == 1) Set(at(dPos), nBit, bParityBit != bInvert);
    dPos += nParityBits;
    Set(at(dPos), nBit, bStopLevel != bInvert);
    if (!bStopLevel) Set(at(dPos + nStopHalves / 2.0), nBit, !bInvert);
    return at(dPos + nStopHalves / 2.0);
  }

  // An SPI word: data set up half a period before each sampling edge. Clock
  // idles at bCpol; cpha 0 reads on the first edge of each period.
  std::uint64_t SpiWord(int nClk, int nMosi, int nMiso, std::uint64_t w64Start, std::uint64_t w64HalfTicks, DWORD dwMosi,
                        DWORD dwMiso, int nBits, bool bCpol, bool bCpha, bool bMsbFirst)
  {
    std::uint64_t t = w64Start;
    for (int b = 0; b < nBits; ++b) {
      const int nShift = bMsbFirst ? nBits - 1 - b : b;
      // cpha 0: data first, then lead edge (read), trail edge. cpha 1: lead edge, data, trail edge (read).
      if (!bCpha) {
        if (nMosi >= 0) Set(t, nMosi, ((dwMosi >> nShift) & 1) != 0);
        if (nMiso >= 0) Set(t, nMiso, ((dwMiso >> nShift) & 1) != 0);
        Set(t + w64HalfTicks, nClk, !bCpol);
        Set(t + 2 * w64HalfTicks, nClk, bCpol);
      } else {
        Set(t + w64HalfTicks / 2, nClk, !bCpol);
        if (nMosi >= 0) Set(t + w64HalfTicks, nMosi, ((dwMosi >> nShift) & 1) != 0);
        if (nMiso >= 0) Set(t + w64HalfTicks, nMiso, ((dwMiso >> nShift) & 1) != 0);
        Set(t + 2 * w64HalfTicks, nClk, bCpol);
      }
      t += 3 * w64HalfTicks;
    }
    return t;
  }

  // I2C, SCL idling high. Each step takes w64Quarter ticks four times.
  std::uint64_t I2cStart(int nScl, int nSda, std::uint64_t t, std::uint64_t w64Quarter)
  {
    Set(t, nSda, true);
    Set(t + w64Quarter, nScl, true);
    Set(t + 2 * w64Quarter, nSda, false);
    Set(t + 3 * w64Quarter, nScl, false);
    return t + 4 * w64Quarter;
  }
  // A bit: SDA set, SCL high from a quarter on (after w64Stretch more ticks
  // held low) for two quarters.
  std::uint64_t I2cBit(int nScl, int nSda, std::uint64_t t, std::uint64_t w64Quarter, bool bBit,
                       std::uint64_t w64Stretch = 0)
  {
    Set(t, nSda, bBit);
    Set(t + w64Quarter + w64Stretch, nScl, true);
    Set(t + 3 * w64Quarter + w64Stretch, nScl, false);
    return t + 4 * w64Quarter + w64Stretch;
  }
  // Eight bits and the ACK (bNack: not acknowledged), whose clock the receiver holds low w64Stretch ticks longer.
  std::uint64_t I2cByte(int nScl, int nSda, std::uint64_t t, std::uint64_t w64Quarter, DWORD dwByte, bool bNack,
                        std::uint64_t w64Stretch = 0)
  {
    for (int b = 7; b >= 0; --b) t = I2cBit(nScl, nSda, t, w64Quarter, ((dwByte >> b) & 1) != 0);
    return I2cBit(nScl, nSda, t, w64Quarter, bNack, w64Stretch);
  }
  std::uint64_t I2cStop(int nScl, int nSda, std::uint64_t t, std::uint64_t w64Quarter)
  {
    Set(t, nSda, false);
    Set(t + w64Quarter, nScl, true);
    Set(t + 2 * w64Quarter, nSda, true);
    return t + 4 * w64Quarter;
  }

 private:
  DWORD m_dwFrequency;          // ticks per second
  WORD m_wStart;                // levels at tick 0
  std::vector<LEVEL> m_aLevels; // in any order; sorted (stable) by Changes
};

// A capture holding the change list, line b named apszNames[b].
inline std::unique_ptr<CCaptureFile> CaptureOf(const CChangeList& changes, const std::vector<const char*>& apszNames)
{
  auto pcf = std::make_unique<CCaptureFile>();
  if (!pcf->m_aSamples.reserve(static_cast<std::int64_t>(changes.size()))) return nullptr;
  pcf->m_w64Frequency = changes.m_w64Frequency;
  pcf->m_nSamples = 0;
  for (const CHANGE& c : changes.m_aChanges) {
    SAMPLE& s = pcf->m_aSamples[pcf->m_nSamples++];
    s.m_wRaw = static_cast<WORD>(c.Lines() ^ 0x8000);
    s.m_ttTime = WORD48::FromNative(1000 + c.Tick());
  }
  pcf->analyse();
  for (int j = 0; j < pcf->getNoOfLines(); ++j) {
    const int nBit = __builtin_ctz(pcf->getLineMask(j));
    if (nBit < static_cast<int>(apszNames.size()) && apszNames[nBit] != nullptr) pcf->setLineName(j, apszNames[nBit]);
  }
  return pcf;
}

}  // namespace dectest
