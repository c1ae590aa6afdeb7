// The decoders on 10^6 changes (bench/decode_input.h): each walks the whole
// list, as -a does after loading. The goal: at most 5 ms each.
#include <benchmark/benchmark.h>

#include "bench/decode_input.h"
#include "decode/i2c.h"
#include "decode/spi.h"
#include "decode/uart.h"

namespace {

// The list is built on the first call and kept for the whole run. Each benchmark calls this before
// its timing loop, so building the input is not in the measured time, and all of them decode the
// same changes.
const CChangeList& Changes()
{
  static const CChangeList s_changes = decodebench::MakeChanges();
  return s_changes;
}

void DecodeUart1M(benchmark::State& state)
{
  const CChangeList& changes = Changes();
  UART_SETTINGS settings;
  settings.nLine = decodebench::UART_LINE;
  settings.dBaud = 115200;
  ANNOTATIONS aAnnotations;
  for (auto _ : state) {
    // Emptied on each pass, so that the count reported after the loop is that of one pass and not
    // a sum over the iterations.
    aAnnotations.clear();
    DecodeUart(settings, changes, aAnnotations);
    benchmark::DoNotOptimize(aAnnotations.data());
  }
  state.counters["changes"] = static_cast<double>(changes.size());
  state.counters["annotations"] = static_cast<double>(aAnnotations.size());
}
// Shown in milliseconds to compare with the goal: 5 ms for 10^6 changes leaves 5 ns per change.
BENCHMARK(DecodeUart1M)->Unit(benchmark::kMillisecond);

// The rate found first, as -Puart:rx=... without baudrate does.
void DecodeUartFoundRate1M(benchmark::State& state)
{
  const CChangeList& changes = Changes();
  UART_SETTINGS settings;
  settings.nLine = decodebench::UART_LINE;
  ANNOTATIONS aAnnotations;
  for (auto _ : state) {
    aAnnotations.clear();
    // Inside the timed loop on purpose: the figure covers the search and the decoding together,
    // and the search starts anew on each pass.
    settings.dBaud = FindUartBaud(changes, settings.nLine);
    DecodeUart(settings, changes, aAnnotations);
    benchmark::DoNotOptimize(aAnnotations.data());
  }
  // The rate found by the last pass.
  state.counters["baud"] = settings.dBaud;
}
BENCHMARK(DecodeUartFoundRate1M)->Unit(benchmark::kMillisecond);

void DecodeSpi1M(benchmark::State& state)
{
  const CChangeList& changes = Changes();
  SPI_SETTINGS settings;
  settings.nClk = decodebench::SPI_CLK;
  settings.nMosi = decodebench::SPI_MOSI;
  settings.nMiso = decodebench::SPI_MISO;
  settings.nCs = decodebench::SPI_CS;
  ANNOTATIONS aAnnotations;
  for (auto _ : state) {
    aAnnotations.clear();
    DecodeSpi(settings, changes, aAnnotations);
    benchmark::DoNotOptimize(aAnnotations.data());
  }
  // A count of zero would show that the time was spent without decoding anything.
  state.counters["annotations"] = static_cast<double>(aAnnotations.size());
}
BENCHMARK(DecodeSpi1M)->Unit(benchmark::kMillisecond);

void DecodeI2c1M(benchmark::State& state)
{
  const CChangeList& changes = Changes();
  I2C_SETTINGS settings;
  settings.nScl = decodebench::I2C_SCL;
  settings.nSda = decodebench::I2C_SDA;
  ANNOTATIONS aAnnotations;
  for (auto _ : state) {
    aAnnotations.clear();
    DecodeI2c(settings, changes, aAnnotations);
    // Makes the result count as used, so the compiler cannot drop the work that produced it.
    benchmark::DoNotOptimize(aAnnotations.data());
  }
  state.counters["annotations"] = static_cast<double>(aAnnotations.size());
}
BENCHMARK(DecodeI2c1M)->Unit(benchmark::kMillisecond);

}  // namespace
