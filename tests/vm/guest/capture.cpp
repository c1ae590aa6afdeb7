// The period of one line in a recording, from the capture file the program
// wrote: the median time between its rising edges, with the file's frequency.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "capture/capturefile.h"
#include "tests/vm/guest/vmtool.h"

int VmPeriod(const ARGS& aArgs)
{
  if (aArgs.size() != 2) return 2;
  CCaptureFile cf;
  std::string strReason;
  if (!cf.load(aArgs[0].c_str(), &strReason)) {
    std::printf("period: cannot read %s: %s\n", aArgs[0].c_str(), strReason.c_str());
    return 1;
  }
  const int nLine = static_cast<int>(VmNumber(aArgs[1]));
  const WORD wMask = static_cast<WORD>(1u << nLine);
  std::vector<double> adPeriods;
  long lEdges = 0;  // rising edges seen
  std::uint64_t w64Last = 0;
  for (int i = 1; i < cf.getNoOfInfoLines(); ++i) {
    const SAMPLE& sPrev = cf.getSample(i - 1);
    const SAMPLE& s = cf.getSample(i);
    if ((CCaptureFile::getLines(sPrev) & wMask) != 0 || (CCaptureFile::getLines(s) & wMask) == 0) continue;
    const std::uint64_t w64 = CCaptureFile::getTime(s).AsNative();
    if (lEdges++ > 0) adPeriods.push_back(static_cast<double>(w64 - w64Last) * 1e6 / cf.getFrequency());
    w64Last = w64;
  }
  if (adPeriods.empty()) {
    std::printf("period: line %d has fewer than two rising edges in %d samples\n", nLine, cf.getNoOfInfoLines());
    return 1;
  }
  std::sort(adPeriods.begin(), adPeriods.end());
  std::printf("%.1f us (median of %zu periods; %d samples at %lu Hz)\n", adPeriods[adPeriods.size() / 2],
              adPeriods.size(), cf.getNoOfInfoLines(), static_cast<unsigned long>(cf.getFrequency()));
  return 0;
}
