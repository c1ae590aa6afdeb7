// What the guest checks in the capture files the program wrote: the period
// of one line (the median time between its rising edges, with the file's
// frequency) and the name a line has in it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "capture/capturefile.h"
#include "platform/codepage.h"
#include "tests/vm/guest/vmtool.h"

namespace {

// Loads FILE into cf; false (with the reason on stdout) when it cannot.
bool VmLoad(const char* pszCommand, const std::string& strFile, CCaptureFile& cf)
{
  std::string strReason;
  if (cf.load(strFile.c_str(), &strReason)) return true;
  std::printf("%s: cannot read %s: %s\n", pszCommand, strFile.c_str(), strReason.c_str());
  return false;
}

}  // namespace

int VmPeriod(const ARGS& aArgs)
{
  if (aArgs.size() != 2 && aArgs.size() != 3) return 2;
  CCaptureFile cf;
  if (!VmLoad("period", aArgs[0], cf)) return 1;
  const int nLine = static_cast<int>(VmNumber(aArgs[1]));
  const WORD wMask = static_cast<WORD>(1u << nLine);
  std::vector<double> adPeriods;
  long lEdges = 0;  // rising edges seen
  std::uint64_t w64First = 0;  // ticks of the first and the last rising edge
  std::uint64_t w64Last = 0;
  for (int i = 1; i < cf.getNoOfInfoLines(); ++i) {
    const SAMPLE& sPrev = cf.getSample(i - 1);
    const SAMPLE& s = cf.getSample(i);
    if ((CCaptureFile::getLines(sPrev) & wMask) != 0 || (CCaptureFile::getLines(s) & wMask) == 0) continue;
    const std::uint64_t w64 = CCaptureFile::getTime(s).AsNative();
    if (lEdges++ > 0) adPeriods.push_back(static_cast<double>(w64 - w64Last) * 1e6 / cf.getFrequency());
    else w64First = w64;
    w64Last = w64;
  }
  if (adPeriods.empty()) {
    std::printf("period: line %d has fewer than two rising edges in %lld samples\n", nLine, static_cast<long long>(cf.getNoOfInfoLines()));
    return 1;
  }
  std::sort(adPeriods.begin(), adPeriods.end());
  std::printf("%.1f us (median of %zu periods; %lld samples at %lu Hz)", adPeriods[adPeriods.size() / 2],
              adPeriods.size(), static_cast<long long>(cf.getNoOfInfoLines()), static_cast<unsigned long>(cf.getFrequency()));
  if (aArgs.size() == 2) {
    std::printf("\n");
    return 0;
  }
  // Judged against the strober's span from its first pulse to its last (us):
  // a busy host can pause the recorder's virtual CPU for longer than a
  // period, and the emulated port holds BUSY only until the next strobe, so
  // single periods can come out late, doubled or short; but the recording's
  // first and last edge stay the strober's first and last pulse, and a
  // recorder whose clock runs wrong stretches the whole span.
  const double dWant = std::strtod(aArgs[2].c_str(), nullptr);
  const double dSpan = static_cast<double>(w64Last - w64First) * 1e6 / cf.getFrequency();
  std::printf(", %ld rising edges over %.1f us (the strober's span %.1f us)\n", lEdges, dSpan, dWant);
  if (dSpan < dWant * 0.95 || dSpan > dWant * 1.05) {
    std::printf("period: the rising edges span %.1f us, not within 5%% of the strober's %.1f us\n", dSpan, dWant);
    return 1;
  }
  return 0;
}

int VmName(const ARGS& aArgs)
{
  if (aArgs.size() != 2) return 2;
  CCaptureFile cf;
  if (!VmLoad("name", aArgs[0], cf)) return 1;
  const long lLine = VmNumber(aArgs[1]);
  if (lLine < 0 || lLine >= LINE_COUNT) {
    std::printf("name: no line %ld\n", lLine);
    return 1;
  }
  // By bit, as loaded: the summary line shows it in UTF-8.
  std::printf("%s\n", Utf8FromCp437(g_aszCaptureNames[lLine]).c_str());
  return 0;
}

int VmTrigger(const ARGS& aArgs)
{
  if (aArgs.size() != 2) return 2;
  CCaptureFile cf;
  if (!VmLoad("trigger", aArgs[0], cf)) return 1;
  const int nLine = static_cast<int>(VmNumber(aArgs[1]));
  const std::int64_t nTrigger = cf.getTriggerSample();
  if (nTrigger < 1) {
    std::printf("trigger: no trigger with a sample before it in %lld samples\n", static_cast<long long>(cf.getNoOfInfoLines()));
    return 1;
  }
  const WORD wMask = static_cast<WORD>(1u << nLine);
  const bool bRises = (CCaptureFile::getLines(cf.getSample(nTrigger - 1)) & wMask) == 0 &&
                      (CCaptureFile::getLines(cf.getSample(nTrigger)) & wMask) != 0;
  const std::uint64_t w64After = (cf.getLastTime() - CCaptureFile::getTime(cf.getSample(nTrigger))).AsNative();
  std::printf("sample %lld of %lld, line %d %s there, %.1f ms after it\n", static_cast<long long>(nTrigger),
              static_cast<long long>(cf.getNoOfInfoLines()), nLine, bRises ? "rises" : "does not rise",
              static_cast<double>(w64After) * 1e3 / cf.getFrequency());
  return bRises ? 0 : 1;
}
