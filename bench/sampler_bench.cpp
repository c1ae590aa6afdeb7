// Cost of one pass of the sampler's spin (keyboard test, port read, counter
// read, gap bookkeeping, comparison) against a port word held in memory, next
// to a bare loop that only reads that word. The spin's own overhead must stay
// within 1.5x of the bare read. With the processor's counter (read after the
// port read, as the real PC does), the same pair shows what the counter read
// costs, and the counter reads alone show what ordering them costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "capture/sampler.h"
#include "platform/sim/simpc.h"
#include "platform/tsc.h"

namespace {

constexpr DWORD READS_PER_CHANGE = 10000;  // spin passes between two stored samples

// A port word in memory that changes every READS_PER_CHANGE reads, so that a
// recording ends by filling its 6000 samples, with no key and no thread.
struct CMemoryPort {
  volatile WORD* m_pwWord;        // the word the port presents
  DWORD m_nLeft = READS_PER_CHANGE;  // reads until the next change
  std::uint64_t m_w64Ticks = 0;   // stand-in counter

  std::uint64_t m_nKeyAfter = 0;    // reads after which a key is pressed; 0: none

  WORD ReadWord(WORD)
  {
    if (m_nKeyAfter != 0 && --m_nKeyAfter == 0) [[unlikely]] KeyboardPutKey(0x1C, 13);
    if (--m_nLeft == 0) [[unlikely]] {
      m_nLeft = READS_PER_CHANGE;
      *m_pwWord = static_cast<WORD>(*m_pwWord ^ 1);
    }
    return *m_pwWord;
  }
  std::uint64_t ReadCounter() { return ++m_w64Ticks; }
};

#if SIGTRACE_HAS_TSC
// The same word with the processor's counter, read as the real PC reads it.
struct CMemoryPortTsc : CMemoryPort {
  std::uint64_t ReadCounter() { return ReadTscAfterPrevious(); }
};
#endif

using CMemoryPortPlain = CMemoryPort;

constexpr std::uint64_t PASSES_PER_RECORDING = std::uint64_t{MAX_SAMPLES - 1} * READS_PER_CHANGE + 1;

void SetPassCounters(benchmark::State& state, std::uint64_t nPasses)
{
  state.SetItemsProcessed(static_cast<std::int64_t>(nPasses));
  // Seconds per pass, shown with an SI prefix (e.g. 610ps).
  state.counters["time_per_pass"] =
      benchmark::Counter(static_cast<double>(nPasses), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_BareWordRead(benchmark::State& state)
{
  volatile WORD wWord = 0x8000;
  CMemoryPort port{&wWord};
  std::uint64_t nPasses = 0;
  for (auto _ : state) {
    WORD wSum = 0;
    for (std::uint64_t i = 0; i < PASSES_PER_RECORDING; ++i) {
      wSum = static_cast<WORD>(wSum + port.ReadWord(0x378));
    }
    benchmark::DoNotOptimize(wSum);
    nPasses += PASSES_PER_RECORDING;
  }
  SetPassCounters(state, nPasses);
}
BENCHMARK(BM_BareWordRead)->Unit(benchmark::kMillisecond);

// For scale: the volatile load alone, without the stand-in port's countdown.
void BM_PlainVolatileLoad(benchmark::State& state)
{
  volatile WORD wWord = 0x8000;
  std::uint64_t nPasses = 0;
  for (auto _ : state) {
    WORD wSum = 0;
    for (std::uint64_t i = 0; i < PASSES_PER_RECORDING; ++i) {
      wSum = static_cast<WORD>(wSum + wWord);
    }
    benchmark::DoNotOptimize(wSum);
    nPasses += PASSES_PER_RECORDING;
  }
  SetPassCounters(state, nPasses);
}
BENCHMARK(BM_PlainVolatileLoad)->Unit(benchmark::kMillisecond);

// The settings of a recording for one benchmark.
RECORD_SETTINGS RecordingSettings(std::int64_t nSamples, const TRIGGER_TERMS& trigger)
{
  RECORD_SETTINGS settings;
  settings.nSamples = nSamples;
  settings.trigger = trigger;
  return settings;
}

// A trigger that the benchmark's word never meets: line 8 rising.
TRIGGER_TERMS NeverTrigger()
{
  TRIGGER_TERMS trigger;
  trigger.wRising = 0x0100;
  return trigger;
}

// One recording of PASSES_PER_RECORDING passes into a fresh ring: with the
// 6000 samples of a .DAT it ends full; with a large -n and a trigger armed
// (which never holds) it ends by a key after the same passes, having stored
// as many samples, so both spin alike.
template <class TPort>
void BM_SamplerSpin(benchmark::State& state)
{
  const bool bLarge = state.range(0) != 0;
  const RECORD_SETTINGS settings = RecordingSettings(bLarge ? 10000000 : MAX_SAMPLES, bLarge ? NeverTrigger() : TRIGGER_TERMS{});
  auto pcf = std::make_unique<CCaptureFile>();
  volatile WORD wWord = 0x8000;
  TPort port{{&wWord}};
  std::uint64_t nPasses = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PcInstallSimulator();  // empty keyboard buffer
    port.m_nKeyAfter = bLarge ? PASSES_PER_RECORDING : 0;
    auto pRec = std::make_unique<CRecording>(*pcf, nullptr, settings);
    std::string strReason;
    if (!pRec->Prepare(strReason)) {
      state.SkipWithError(strReason.c_str());
      break;
    }
    state.ResumeTiming();
    const std::int64_t n = SamplePortFrom(port, pRec->Ring(), pcf->m_report, 150400000);
    if (n < MAX_SAMPLES) {
      state.SkipWithError("recording ended early");
      break;
    }
    nPasses += PASSES_PER_RECORDING;
  }
  SetPassCounters(state, nPasses);
}
BENCHMARK_TEMPLATE(BM_SamplerSpin, CMemoryPortPlain)->ArgName("large_trigger")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

#if SIGTRACE_HAS_TSC
// The bare read together with the counter read that every pass now makes.
void BM_BareWordAndCounterRead(benchmark::State& state)
{
  volatile WORD wWord = 0x8000;
  CMemoryPortTsc port{{&wWord}};
  std::uint64_t nPasses = 0;
  for (auto _ : state) {
    std::uint64_t w64Sum = 0;
    for (std::uint64_t i = 0; i < PASSES_PER_RECORDING; ++i) {
      w64Sum += port.ReadWord(0x378);
      w64Sum += port.ReadCounter();
    }
    benchmark::DoNotOptimize(w64Sum);
    nPasses += PASSES_PER_RECORDING;
  }
  SetPassCounters(state, nPasses);
}
BENCHMARK(BM_BareWordAndCounterRead)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_SamplerSpin, CMemoryPortTsc)->ArgName("large_trigger")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What ordering the counter read after the port read costs: RDTSC alone,
// LFENCE then RDTSC (what the real PC does), RDTSCP.
enum COUNTER_READ { READ_RDTSC, READ_LFENCE_RDTSC, READ_RDTSCP };
void BM_CounterRead(benchmark::State& state)
{
  constexpr int READS = 100000;
  const auto eRead = static_cast<COUNTER_READ>(state.range(0));
  std::uint64_t nReads = 0;
  for (auto _ : state) {
    std::uint64_t w64Sum = 0;
    unsigned uAux = 0;
    for (int i = 0; i < READS; ++i) {
      switch (eRead) {
        case READ_RDTSC: w64Sum += __rdtsc(); break;
        case READ_LFENCE_RDTSC: w64Sum += ReadTscAfterPrevious(); break;
        case READ_RDTSCP: w64Sum += __rdtscp(&uAux); break;
      }
    }
    benchmark::DoNotOptimize(w64Sum);
    nReads += READS;
  }
  state.counters["time_per_read"] =
      benchmark::Counter(static_cast<double>(nReads), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CounterRead)->ArgName("rdtsc_lfence_rdtscp")->DenseRange(READ_RDTSC, READ_RDTSCP)->Unit(benchmark::kMicrosecond);
#endif

// The same spin against the simulated PC through the machine interface, for
// comparison: what sigtrace-sim's recordings cost per pass.
void BM_SamplerSpinSimulatedPc(benchmark::State& state)
{
  auto pcf = std::make_unique<CCaptureFile>();
  std::uint64_t nPasses = 0;
  for (auto _ : state) {
    state.PauseTiming();
    PcInstallSimulator();
    SimPc().m_words.UseGenerator("clock", READS_PER_CHANGE / 10 * SIM_TICKS_PER_POLL);
    SimPc().m_keys.QueueKeyAfterPolls(27, ~std::uint64_t{0} / 2);
    const RECORD_SETTINGS settings;
    CRecording rec(*pcf, nullptr, settings);
    std::string strReason;
    if (!rec.Prepare(strReason)) {
      state.SkipWithError(strReason.c_str());
      break;
    }
    state.ResumeTiming();
    CMachinePort port;
    SamplePortFrom(port, rec.Ring(), pcf->m_report, SIM_COUNTER_HZ);
    state.PauseTiming();
    nPasses += SimPc().Polls();
    state.ResumeTiming();
  }
  SetPassCounters(state, nPasses);
}
BENCHMARK(BM_SamplerSpinSimulatedPc)->Unit(benchmark::kMillisecond);

}  // namespace
