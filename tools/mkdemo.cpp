// Makes the demo capture: a few named lines worth looking at, written as an
// ordinary capture file.
//
//   sigtrace_mkdemo OUTPUT.dat
//
// The README's picture is the program's own: sigtrace -p OUTPUT.dat.
//
// D0 CLOCK  1 kHz square wave over the whole 200 ms
// D1 TXD    9600 baud, 8N1, sending "SIGTRACE" from 20 ms
// D2 RXD    9600 baud, 8N1, answering "OK\r\n" from 40 ms
// D3 BURST  64 pulses of 1 us high, 1 us low, from 120.02 ms
// D4 CS     low (active) from 120 ms to just after the burst
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "capture/capturefile.h"

namespace {

constexpr DWORD DEMO_FREQUENCY = 150400000;          // ticks per second
constexpr std::uint64_t DEMO_START = 0x2A5F3C91D4ull; // counter at the first sample, ticks
constexpr double DEMO_LENGTH_US = 200000.0;          // whole recording, microseconds

constexpr int BIT_CLOCK = 0;
constexpr int BIT_TXD = 1;
constexpr int BIT_RXD = 2;
constexpr int BIT_BURST = 3;
constexpr int BIT_CS = 4;

struct LEVEL_CHANGE {
  std::uint64_t w64Tick;  // ticks since the first sample
  int nBit;               // line
  bool bHigh;             // level from then on
};

std::uint64_t TicksFromMicros(double dMicros)
{
  return static_cast<std::uint64_t>(std::llround(dMicros * (DEMO_FREQUENCY / 1e6)));
}

void AddChange(std::vector<LEVEL_CHANGE>& aChanges, double dMicros, int nBit, bool bHigh)
{
  aChanges.push_back({TicksFromMicros(dMicros), nBit, bHigh});
}

// One UART frame per character: start bit low, 8 data bits LSB first, stop bit high.
void AddSerial(std::vector<LEVEL_CHANGE>& aChanges, int nBit, double dStartUs, const char* pszText)
{
  const double dBitUs = 1e6 / 9600.0;
  double t = dStartUs;
  for (const char* p = pszText; *p != '\0'; ++p) {
    const unsigned nByte = static_cast<unsigned char>(*p);
    AddChange(aChanges, t, nBit, false);
    for (int b = 0; b < 8; ++b) AddChange(aChanges, t + (b + 1) * dBitUs, nBit, ((nByte >> b) & 1) != 0);
    AddChange(aChanges, t + 9 * dBitUs, nBit, true);
    t += 10 * dBitUs + dBitUs / 2;  // a little idle time between characters
  }
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: sigtrace_mkdemo OUTPUT.dat\n");
    return 1;
  }

  std::vector<LEVEL_CHANGE> aChanges;
  for (int k = 1; k * 500.0 < DEMO_LENGTH_US; ++k) AddChange(aChanges, k * 500.0, BIT_CLOCK, (k % 2) == 0);
  AddSerial(aChanges, BIT_TXD, 20000.0, "SIGTRACE");
  AddSerial(aChanges, BIT_RXD, 40000.0, "OK\r\n");
  AddChange(aChanges, 120000.0, BIT_CS, false);
  for (int k = 0; k < 64; ++k) {
    AddChange(aChanges, 120020.0 + 2.0 * k, BIT_BURST, true);
    AddChange(aChanges, 120021.0 + 2.0 * k, BIT_BURST, false);
  }
  AddChange(aChanges, 120170.0, BIT_CS, true);
  std::stable_sort(aChanges.begin(), aChanges.end(),
                   [](const LEVEL_CHANGE& a, const LEVEL_CHANGE& b) { return a.w64Tick < b.w64Tick; });

  // Levels at the start: clock low, serial lines idle high, burst low, CS high.
  WORD wLevels = (1u << BIT_TXD) | (1u << BIT_RXD) | (1u << BIT_CS);
  auto pCapture = std::make_unique<CCaptureFile>();
  CCaptureFile& cf = *pCapture;
  cf.m_wFormat = 1;
  cf.m_w64Frequency = DEMO_FREQUENCY;
  cf.m_nSamples = 0;
  // The port word as read has bit 15 inverted against the level.
  const auto store = [&cf](std::uint64_t w64Tick, WORD wLines) {
    SAMPLE& s = cf.m_aSamples[cf.m_nSamples++];
    s.m_wRaw = static_cast<WORD>(wLines ^ 0x8000);
    s.m_ttTime = WORD48::FromNative(DEMO_START + w64Tick);
  };
  store(0, wLevels);
  for (std::size_t i = 0; i < aChanges.size();) {
    // Changes at the same tick make one sample, as the port would show them.
    const std::uint64_t w64Tick = aChanges[i].w64Tick;
    const WORD wBefore = wLevels;
    for (; i < aChanges.size() && aChanges[i].w64Tick == w64Tick; ++i) {
      const WORD wMask = static_cast<WORD>(1u << aChanges[i].nBit);
      wLevels = static_cast<WORD>(aChanges[i].bHigh ? (wLevels | wMask) : (wLevels & ~wMask));
    }
    if (wLevels != wBefore) {
      if (cf.m_nSamples >= MAX_SAMPLES - 1) {
        std::fprintf(stderr, "sigtrace_mkdemo: too many samples\n");
        return 1;
      }
      store(w64Tick, wLevels);
    }
  }
  // The stop sample: the last levels last until the end of the recording.
  store(TicksFromMicros(DEMO_LENGTH_US), wLevels);
  cf.analyse();

  static const char* const s_apszNames[] = {"CLOCK", "TXD", "RXD", "BURST", "CS"};
  for (int j = 0; j < cf.getNoOfLines(); ++j) {
    const int nBit = __builtin_ctz(cf.getLineMask(j));
    if (nBit < 5) cf.setLineName(j, s_apszNames[nBit]);
  }

  std::string strReason;
  if (!cf.save(argv[1], &strReason)) {
    std::fprintf(stderr, "sigtrace_mkdemo: cannot write %s: %s\n", argv[1], strReason.c_str());
    return 1;
  }
  return 0;
}
