// Makes the inputs of the start-up and export benchmarks: one full capture
// (6000 samples, every one of the 16 lines changing often) as a capture file,
// and the same changes as a value change dump for the peer programs.
//
//   sigtrace_mkbenchinput CAPTURE.DAT CHANGES.vcd
//   sigtrace_mkbenchinput CAPTURE.LDAT CHANGES.vcd COUNT [STRETCH]
//       COUNT samples instead, each changing one of the 16 lines: COUNT
//       changes in all, for the opening of large captures; STRETCH times
//       further apart (a sparse capture: 10^5 changes over an hour is
//       100000 3600)
//
// In the dump one time unit is one sample (10 us apart): a peer that expands
// the dump into samples gets exactly the 6000 of the capture.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "capture/capturefile.h"

namespace {

constexpr DWORD BENCH_FREQUENCY = 150400000;  // ticks per second
constexpr std::uint64_t BENCH_STEP = 1504;    // ticks between samples: 10 us

// The words of a 16-bit pseudo-random sequence, one sample each.
void Fill(CCaptureFile& cf)
{
  DWORD dwState = 12345;
  cf.m_w64Frequency = BENCH_FREQUENCY;
  for (int i = 0; i < MAX_SAMPLES; ++i) {
    dwState = dwState * 1103515245u + 12345u;
    SAMPLE& s = cf.m_aSamples[i];
    s.m_wRaw = static_cast<WORD>(dwState >> 16);
    s.m_ttTime = WORD48::FromNative(1000000 + static_cast<std::uint64_t>(i) * BENCH_STEP);
  }
  cf.m_nSamples = MAX_SAMPLES;
  cf.analyse();
}

// nSamples samples 10 us apart, each flipping one line of a pseudo-random
// sequence of lines.
bool FillChanges(CCaptureFile& cf, std::int64_t nSamples, std::uint64_t w64Stretch)
{
  cf.m_w64Frequency = BENCH_FREQUENCY;
  if (!cf.m_aSamples.reserve(nSamples)) return false;
  DWORD dwState = 12345;
  WORD wRaw = 0;
  for (std::int64_t i = 0; i < nSamples; ++i) {
    dwState = dwState * 1103515245u + 12345u;
    if (i > 0) wRaw = static_cast<WORD>(wRaw ^ (1u << (dwState >> 28)));
    SAMPLE& s = cf.m_aSamples[i];
    s.m_wRaw = wRaw;
    s.m_ttTime = WORD48::FromNative(1000000 + static_cast<std::uint64_t>(i) * BENCH_STEP * w64Stretch);
  }
  cf.m_nSamples = nSamples;
  cf.analyse();
  return true;
}

bool WriteVcd(const CCaptureFile& cf, const char* pszPath, std::uint64_t w64Stretch)
{
  std::FILE* pFile = std::fopen(pszPath, "w");
  if (pFile == nullptr) return false;
  std::fprintf(pFile, "$timescale 10 us $end\n$scope module sigtrace $end\n");
  for (int b = 0; b < 16; ++b) std::fprintf(pFile, "$var wire 1 %c D%d $end\n", '!' + b, b);
  std::fprintf(pFile, "$upscope $end\n$enddefinitions $end\n");
  WORD wPrev = 0;
  for (std::int64_t i = 0; i < cf.getNoOfInfoLines(); ++i) {
    const WORD wCur = CCaptureFile::getLines(cf.getSample(i));
    std::fprintf(pFile, "#%lld\n", static_cast<long long>(static_cast<std::uint64_t>(i) * w64Stretch));
    for (int b = 0; b < 16; ++b)
      if (i == 0 || ((wCur ^ wPrev) >> b & 1) != 0) std::fprintf(pFile, "%d%c\n", wCur >> b & 1, '!' + b);
    wPrev = wCur;
  }
  std::fprintf(pFile, "#%lld\n", static_cast<long long>(static_cast<std::uint64_t>(cf.getNoOfInfoLines()) * w64Stretch));
  return std::fclose(pFile) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 3 || argc > 5) {
    std::fprintf(stderr, "usage: sigtrace_mkbenchinput CAPTURE CHANGES.vcd [COUNT [STRETCH]]\n");
    return 1;
  }
  auto pcf = std::make_unique<CCaptureFile>();
  const long long nStretch = argc == 5 ? std::atoll(argv[4]) : 1;
  if (argc >= 4) {
    const long long nCount = std::atoll(argv[3]);
    if (nCount < 2 || nStretch < 1 || !FillChanges(*pcf, nCount, static_cast<std::uint64_t>(nStretch))) {
      std::fprintf(stderr, "Cannot make %s samples\n", argv[3]);
      return 2;
    }
  } else {
    Fill(*pcf);
  }
  std::string strReason;
  if (!pcf->save(argv[1], &strReason)) {
    std::fprintf(stderr, "Cannot write %s: %s\n", argv[1], strReason.c_str());
    return 2;
  }
  if (!WriteVcd(*pcf, argv[2], static_cast<std::uint64_t>(nStretch))) {
    std::fprintf(stderr, "Cannot write %s\n", argv[2]);
    return 2;
  }
  return 0;
}
