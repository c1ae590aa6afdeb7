// Makes the input of the decoders' whole-program benchmark (bench/decode.sh):
// the 10^6 changes of bench/decode_input.h as a large capture file.
//
//   sigtrace_mkdecodeinput CAPTURE.LDAT
#include <cstdio>
#include <memory>
#include <string>

#include "bench/decode_input.h"
#include "capture/capturefile.h"

// Turns each generated change into one sample with the same tick, then analyses and saves the
// capture; the exit code is 1 on any failure reported here.
int main(int argc, char** argv)
{
  if (argc != 2) {
    std::fprintf(stderr, "usage: sigtrace_mkdecodeinput CAPTURE.LDAT\n");
    return 1;
  }
  const CChangeList changes = decodebench::MakeChanges();
  auto pcf = std::make_unique<CCaptureFile>();
  pcf->m_w64Frequency = changes.m_w64Frequency;
  std::string strReason;
  // Room for the whole list must exist before the loop stores samples by index.
  if (!pcf->m_aSamples.reserve(static_cast<std::int64_t>(changes.size()), &strReason)) {
    std::fprintf(stderr, "sigtrace_mkdecodeinput: %s\n", strReason.c_str());
    return 1;
  }
  for (std::size_t i = 0; i < changes.size(); ++i) {
    SAMPLE& s = pcf->m_aSamples[i];
    s.m_wRaw = static_cast<WORD>(changes[i].Lines() ^ 0x8000);
    s.m_ttTime = WORD48::FromNative(changes[i].Tick());
  }
  // The count is set before analyse and save, once all samples are filled.
  pcf->m_nSamples = static_cast<std::int64_t>(changes.size());
  pcf->analyse();
  if (!pcf->save(argv[1], &strReason)) {
    std::fprintf(stderr, "Cannot write %s: %s\n", argv[1], strReason.c_str());
    return 1;
  }
  return 0;
}
