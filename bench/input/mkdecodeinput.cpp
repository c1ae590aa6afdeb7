// Makes the inputs of the decoders' whole-program benchmark (bench/decode.sh):
// the 10^6 changes of bench/decode_input.h as a large capture file, those
// repeated N times one after the other (10^7 changes with 10), or a sparse
// capture: 10 pulses of 10 ms on line 0 over 1000 s.
//
//   sigtrace_mkdecodeinput CAPTURE.LDAT [REPEATS | sparse]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bench/decode_input.h"
#include "capture/capturefile.h"

namespace {

CChangeList SparseChanges()
{
  CChangeList changes;
  changes.m_w64Frequency = decodebench::FREQUENCY;
  changes.m_aChanges.push_back({0, 0});
  for (std::uint64_t k = 0; k < 10; ++k) {
    const std::uint64_t w64Start = (k * 100 + 50) * decodebench::FREQUENCY;
    changes.m_aChanges.push_back({w64Start, 1});
    changes.m_aChanges.push_back({w64Start + decodebench::FREQUENCY / 100, 0});
  }
  changes.m_aChanges.push_back({1000 * std::uint64_t{decodebench::FREQUENCY}, 0});
  return changes;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: sigtrace_mkdecodeinput CAPTURE.LDAT [REPEATS | sparse]\n");
    return 1;
  }
  const bool bSparse = argc == 3 && std::strcmp(argv[2], "sparse") == 0;
  const long nRepeats = argc == 3 && !bSparse ? std::strtol(argv[2], nullptr, 10) : 1;
  const CChangeList changes = bSparse ? SparseChanges() : decodebench::MakeChanges();
  const std::uint64_t w64Period = changes.EndTick() + 1000;
  const std::size_t nAll = changes.size() * static_cast<std::size_t>(nRepeats);
  auto pcf = std::make_unique<CCaptureFile>();
  pcf->m_w64Frequency = changes.m_w64Frequency;
  std::string strReason;
  if (nRepeats < 1 || !pcf->m_aSamples.reserve(static_cast<std::int64_t>(nAll), &strReason)) {
    std::fprintf(stderr, "sigtrace_mkdecodeinput: %s\n", nRepeats < 1 ? "REPEATS is 1 or more" : strReason.c_str());
    return 1;
  }
  for (std::size_t i = 0; i < nAll; ++i) {
    const CHANGE& c = changes[i % changes.size()];
    SAMPLE& s = pcf->m_aSamples[i];
    s.m_wRaw = static_cast<WORD>(c.Lines() ^ 0x8000);
    s.m_ttTime = WORD48::FromNative(c.Tick() + (i / changes.size()) * w64Period);
  }
  pcf->m_nSamples = static_cast<std::int64_t>(nAll);
  pcf->analyse();
  if (!pcf->save(argv[1], &strReason)) {
    std::fprintf(stderr, "Cannot write %s: %s\n", argv[1], strReason.c_str());
    return 1;
  }
  return 0;
}
