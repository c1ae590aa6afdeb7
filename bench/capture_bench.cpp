// Export and load of a full capture: 6000 samples, all 16 lines changing; as
// a table, a capture file and a value change dump.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <string>

#include "capture/capturefile.h"
#include "capture/vcd.h"

namespace {

// A full capture whose samples change a pseudo-random set of lines every
// 250 us at the default frequency.
std::unique_ptr<CCaptureFile> MakeFullCapture()
{
  auto pcf = std::make_unique<CCaptureFile>();
  std::uint32_t dwState = 12345;
  std::uint64_t ticks = 1000;
  for (int i = 0; i < MAX_SAMPLES; ++i) {
    dwState = dwState * 1664525u + 1013904223u;
    pcf->m_aSamples[i].m_wRaw = static_cast<WORD>(dwState >> 16);
    pcf->m_aSamples[i].m_ttTime = WORD48::FromNative(ticks);
    ticks += DEFAULT_FREQUENCY / 4000;
  }
  pcf->m_nSamples = MAX_SAMPLES;
  pcf->analyse();
  return pcf;
}

// A private directory under /tmp, removed with its files at the end.
class CBenchDir {
 public:
  CBenchDir()
  {
    char szTemplate[] = "/tmp/sigtrace_bench_XXXXXX";
    if (mkdtemp(szTemplate) != nullptr) m_strDir = szTemplate;
  }
  ~CBenchDir()
  {
    unlink(Path("capture.dat").c_str());
    unlink(Path("capture.asc").c_str());
    unlink(Path("capture.ldat").c_str());
    unlink(Path("capture.vcd").c_str());
    if (!m_strDir.empty()) rmdir(m_strDir.c_str());
  }
  bool IsReady() const { return !m_strDir.empty(); }
  std::string Path(const char* pszName) const { return m_strDir + "/" + pszName; }

 private:
  std::string m_strDir;  // empty when it could not be made
};

void BM_ExportAscii(benchmark::State& state)
{
  CBenchDir dir;
  const auto pcf = MakeFullCapture();
  if (!dir.IsReady() || pcf->getNoOfLines() != LINE_COUNT) {
    state.SkipWithError("cannot set up the capture");
    return;
  }
  const std::string strFile = dir.Path("capture.asc");
  for (auto _ : state) {
    if (!pcf->exportAscii(strFile.c_str())) {
      state.SkipWithError("export failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * MAX_SAMPLES);
}
BENCHMARK(BM_ExportAscii)->Unit(benchmark::kMicrosecond);

// Times Load into a fresh capture per iteration, as Open and -e use one.
template <class TLoad>
void TimeLoads(benchmark::State& state, TLoad Load)
{
  auto pcf = std::make_unique<CCaptureFile>();
  for (auto _ : state) {
    state.PauseTiming();
    pcf = std::make_unique<CCaptureFile>();
    state.ResumeTiming();
    if (!Load(*pcf)) {
      state.SkipWithError("load failed");
      break;
    }
    benchmark::DoNotOptimize(pcf->getNoOfLines());
  }
  state.SetItemsProcessed(state.iterations() * MAX_SAMPLES);
}

void BM_Load(benchmark::State& state)
{
  CBenchDir dir;
  const std::string strFile = dir.Path("capture.dat");
  if (!dir.IsReady() || !MakeFullCapture()->save(strFile.c_str())) {
    state.SkipWithError("cannot write the capture file");
    return;
  }
  TimeLoads(state, [&strFile](CCaptureFile& cf) { return cf.load(strFile.c_str()); });
}
BENCHMARK(BM_Load)->Unit(benchmark::kMicrosecond);

// The dump in memory: what -v and File, Export do besides the file writing.
void BM_VcdFromCapture(benchmark::State& state)
{
  const auto pcf = MakeFullCapture();
  std::string strVcd;
  for (auto _ : state) {
    if (!VcdFromCapture(*pcf, "", strVcd)) {
      state.SkipWithError("export failed");
      break;
    }
    benchmark::DoNotOptimize(strVcd.data());
  }
  state.SetItemsProcessed(state.iterations() * MAX_SAMPLES);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(strVcd.size()));
}
BENCHMARK(BM_VcdFromCapture)->Unit(benchmark::kMicrosecond);

void BM_CaptureFromVcd(benchmark::State& state)
{
  std::string strVcd;
  if (!VcdFromCapture(*MakeFullCapture(), "", strVcd)) {
    state.SkipWithError("cannot make the dump");
    return;
  }
  TimeLoads(state, [&strVcd](CCaptureFile& cf) { return CaptureFromVcd(strVcd.data(), strVcd.size(), cf); });
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(strVcd.size()));
}
BENCHMARK(BM_CaptureFromVcd)->Unit(benchmark::kMicrosecond);

// nChanges samples 10 us apart at the default frequency, each flipping one
// of the 16 lines in a pseudo-random order.
std::unique_ptr<CCaptureFile> MakeLongCapture(std::int64_t nChanges)
{
  auto pcf = std::make_unique<CCaptureFile>();
  if (!pcf->m_aSamples.reserve(nChanges)) return nullptr;
  std::uint32_t dwState = 12345;
  WORD wRaw = 0;
  for (std::int64_t i = 0; i < nChanges; ++i) {
    dwState = dwState * 1664525u + 1013904223u;
    if (i > 0) wRaw = static_cast<WORD>(wRaw ^ (1u << (dwState >> 28)));
    pcf->m_aSamples[i].m_wRaw = wRaw;
    pcf->m_aSamples[i].m_ttTime = WORD48::FromNative(1000 + static_cast<std::uint64_t>(i) * 1504);
  }
  pcf->m_nSamples = nChanges;
  pcf->analyse();
  return pcf;
}

// Loading a large capture file of 10^6 or 10^7 changes, beside importing the
// same changes as a value change dump: what Open and -e spend before they
// show or convert anything.
void BM_LoadLarge(benchmark::State& state)
{
  CBenchDir dir;
  const std::string strFile = dir.Path("capture.ldat");
  const auto pcf = MakeLongCapture(state.range(0));
  if (!dir.IsReady() || pcf == nullptr || !pcf->save(strFile.c_str())) {
    state.SkipWithError("cannot write the capture file");
    return;
  }
  TimeLoads(state, [&strFile](CCaptureFile& cf) { return cf.load(strFile.c_str()); });
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadLarge)->ArgName("changes")->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImportLargeVcd(benchmark::State& state)
{
  CBenchDir dir;
  const std::string strFile = dir.Path("capture.asc");  // the name the directory cleans up
  const auto pcf = MakeLongCapture(state.range(0));
  if (!dir.IsReady() || pcf == nullptr || !pcf->exportVcd(strFile.c_str())) {
    state.SkipWithError("cannot write the dump");
    return;
  }
  TimeLoads(state, [&strFile](CCaptureFile& cf) { return cf.load(strFile.c_str()); });
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ImportLargeVcd)->ArgName("changes")->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The writers alone: a capture of 10^6 or 10^7 changes in memory exported
// as the table and as a dump, each replacing the file of the run before, as
// -e and -v do after their reading.
template <bool (CCaptureFile::*EXPORT)(const char*, std::string*) const>
void TimeLargeExport(benchmark::State& state, const char* pszName)
{
  CBenchDir dir;
  const auto pcf = MakeLongCapture(state.range(0));
  if (!dir.IsReady() || pcf == nullptr) {
    state.SkipWithError("cannot set up the capture");
    return;
  }
  const std::string strFile = dir.Path(pszName);
  std::string strReason;
  for (auto _ : state) {
    if (!((*pcf).*EXPORT)(strFile.c_str(), &strReason)) {
      state.SkipWithError(strReason.c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ExportLargeAscii(benchmark::State& state) { TimeLargeExport<&CCaptureFile::exportAscii>(state, "capture.asc"); }
BENCHMARK(BM_ExportLargeAscii)->ArgName("changes")->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportLargeVcd(benchmark::State& state) { TimeLargeExport<&CCaptureFile::exportVcd>(state, "capture.vcd"); }
BENCHMARK(BM_ExportLargeVcd)->ArgName("changes")->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
