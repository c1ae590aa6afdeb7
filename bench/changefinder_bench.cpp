// The change finding of a recording from a logic analyzer, alone, in samples
// a second for 8 and 16 channels (goal: at least 10^9 a second on one core
// for 16), on a signal that changes every 64th sample and on the worst case,
// a change at every sample; beside it libsigrok's own delivery of its demo
// device's samples, through sigtrace-sr.so, counted only and with the change
// finding on them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "capture/changefinder.h"
#include "capture/device.h"

namespace {

constexpr std::size_t UNITS = std::size_t{1} << 22;  // samples per pass: 4 Mi (8 MiB at 16 channels)

// Units of nUnitSize bytes whose value changes every nRun units.
std::vector<BYTE> Signal(int nUnitSize, std::size_t nRun)
{
  std::vector<BYTE> ab(UNITS * static_cast<std::size_t>(nUnitSize));
  WORD w = 0x1234;
  for (std::size_t k = 0; k < UNITS; ++k) {
    if (k % nRun == 0) w = static_cast<WORD>(w * 31 + 7);
    ab[k * static_cast<std::size_t>(nUnitSize)] = static_cast<BYTE>(w);
    if (nUnitSize == 2) ab[2 * k + 1] = static_cast<BYTE>(w >> 8);
  }
  return ab;
}

// Arguments: the channels (8 or 16), the samples between changes.
void BM_ChangeFinding(benchmark::State& state)
{
  const int nLines = static_cast<int>(state.range(0));
  const int nUnitSize = nLines / 8;
  const std::vector<BYTE> ab = Signal(nUnitSize, static_cast<std::size_t>(state.range(1)));
  const CLineMap map(nUnitSize, nLines);
  std::uint64_t u64Changes = 0;
  for (auto _ : state) {
    WORD wLast = map.LinesOf(ab.data());
    FindChanges(ab.data(), UNITS, map, wLast, [&](std::size_t, WORD) {
      ++u64Changes;
      return true;
    });
    benchmark::DoNotOptimize(u64Changes);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * UNITS));
  state.counters["changes"] = static_cast<double>(u64Changes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ChangeFinding)->Args({8, 64})->Args({16, 64})->Args({16, 1000000})->Args({8, 1})->Args({16, 1});

struct DELIVERY {
  std::uint64_t u64Units = 0;
  std::uint64_t u64Changes = 0;
  bool bFind = false;
  std::unique_ptr<CLineMap> pMap;
  WORD wLast = 0;
};

bool OnDelivery(void* pContext, const std::uint8_t* pb, std::uint64_t nBytes, int nUnitSize)
{
  auto& d = *static_cast<DELIVERY*>(pContext);
  const std::uint64_t nUnits = nBytes / static_cast<std::uint64_t>(nUnitSize);
  d.u64Units += nUnits;
  if (d.bFind) {
    if (d.pMap == nullptr) d.pMap = std::make_unique<CLineMap>(nUnitSize, std::min(LINE_COUNT, 8 * nUnitSize));
    FindChanges(pb, static_cast<std::size_t>(nUnits), *d.pMap, d.wLast, [&](std::size_t, WORD) {
      ++d.u64Changes;
      return true;
    });
  }
  return true;
}

// libsigrok's demo device at 1 GHz, 2*10^8 samples of its default pattern a
// pass: arguments the channels and whether the changes are found.
void BM_DemoDelivery(benchmark::State& state)
{
  std::string strReason;
  if (DeviceModule(strReason) == nullptr) {
    state.SkipWithError(strReason.c_str());
    return;
  }
  constexpr std::uint64_t SAMPLES = 200000000;
  const std::string strDevice = "demo:analog_channels=0:logic_channels=" + std::to_string(state.range(0)) +
                              ":samplerate=1G:limit_samples=" + std::to_string(SAMPLES);
  std::uint64_t u64Units = 0;
  for (auto _ : state) {
    CDevice device;
    if (!device.Open(strDevice, strReason)) {
      state.SkipWithError(strReason.c_str());
      return;
    }
    DELIVERY d;
    d.bFind = state.range(1) != 0;
    DEVICE_END end{};
    device.Run(OnDelivery, &d, end);
    u64Units += d.u64Units;
    benchmark::DoNotOptimize(d.u64Changes);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(u64Units));
}
BENCHMARK(BM_DemoDelivery)->Args({8, 0})->Args({8, 1})->Args({16, 0})->Args({16, 1})->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
