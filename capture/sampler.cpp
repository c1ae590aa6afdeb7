// Recording from the parallel port.
#include "capture/sampler.h"

#include <cstring>
#include <sstream>

#include "capture/settings.h"
#include "platform/sysassert.h"
#include "timearith/duration.h"

namespace {

constexpr const char* NO_PORT_MESSAGE = "No parallel port: none found and no -b given";

// Base of the ports SamplerCanRecord claimed for the next recording; 0: none.
WORD g_wClaimedBase = 0;

// The recording as PcRunMasked runs it: on a thread of its own on the real PC.
WORD SampleIntoCapture(void* pContext)
{
  CCaptureFile& cf = *static_cast<CCaptureFile*>(pContext);
  return samplePort(cf, cf.m_aSamples);
}

}  // namespace

std::atomic<WORD> g_nSamplesStored{0};

std::string GapReportText(const RECORDING_REPORT& report, DWORD dwFrequency)
{
  SIG_ASSERT(dwFrequency != 0, "FILE");
  std::ostringstream os;
  os << "longest gap between reads";
  const std::uint64_t w64Longest =
      report.w64LongestGap < RECORDING_TICKS_MAX ? report.w64LongestGap : RECORDING_TICKS_MAX - 1;
  WriteDuration(os, MicrosFromTicks(WORD48::FromNative(w64Longest), dwFrequency));
  os << ", " << report.dwGapsOver << (report.dwGapsOver == 1 ? " gap" : " gaps") << " over " << GAP_LIMIT_US
     << MICROSECOND_UNIT;
  return os.str();
}

std::string WrapEndText(DWORD dwFrequency)
{
  SIG_ASSERT(dwFrequency != 0, "FILE");
  std::ostringstream os;
  os << "recording ended where its 48-bit time stamps end, after";
  WriteDuration(os, MicrosFromTicks(WORD48::FromNative(RECORDING_TICKS_MAX - 1), dwFrequency));
  return os.str();
}

WORD SamplerPortBase() { return g_wPortBase != 0 ? g_wPortBase : BiosReadWord(BIOS_LPT1_BASE); }

bool SamplerCanRecord(std::string& strMessage)
{
  const WORD wBase = SamplerPortBase();
  if (wBase == 0) {
    // Port 0 is the DMA controller: never read it as a printer port.
    strMessage = NO_PORT_MESSAGE;
    return false;
  }
  SamplerReleasePort();
  if (!PortClaim(wBase, LPT_CONTROL + 1, strMessage)) {
    return false;
  }
  g_wClaimedBase = wBase;
  strMessage.clear();
  return true;
}

void SamplerReleasePort()
{
  if (g_wClaimedBase != 0) {
    PortRelease(g_wClaimedBase, LPT_CONTROL + 1);
    g_wClaimedBase = 0;
  }
}

bool SamplerRequestAccess(std::string& strReason)
{
  const WORD wBase = SamplerPortBase();
  if (wBase == 0) {
    strReason = NO_PORT_MESSAGE;
    return false;
  }
  return PortRequestAccess(wBase, LPT_CONTROL + 1, strReason);
}

WORD samplePort(CCaptureFile& cf, SAMPLE* aSamples)
{
  CMachinePort port;
  return SamplePortFrom(port, cf, aSamples);
}

void CCaptureFile::record()
{
  // samplePort takes its base from the BIOS word: -b is put there meanwhile.
  WORD wKeptBase = 0;
  if (g_wPortBase != 0) {
    wKeptBase = BiosReadWord(BIOS_LPT1_BASE);
    BiosWriteWord(BIOS_LPT1_BASE, g_wPortBase);
  }
  // A caller that did not ask SamplerCanRecord first gets the claim here.
  if (g_wClaimedBase != SamplerPortBase()) {
    std::string strIgnored;
    static_cast<void>(SamplerCanRecord(strIgnored));
  }
  // Without -f the counter's own frequency, which the machine knows.
  m_dwFrequency = g_dwFrequency != 0 ? g_dwFrequency : CounterFrequency();
  m_report = RECORDING_REPORT{};
  g_nSamplesStored.store(0, std::memory_order_relaxed);
  m_nSamples = 0;
  m_nTriggerSample = -1;
  // The loop must not wait for the kernel to find it a page.
  std::memset(static_cast<void*>(m_aSamples), 0, sizeof(SAMPLE) * MAX_SAMPLES);
  m_nSamples = PcRunMasked(SampleIntoCapture, this, sizeof *this);
  if (g_wPortBase != 0) {
    BiosWriteWord(BIOS_LPT1_BASE, wKeptBase);
  }
  SamplerReleasePort();
  SIG_ASSERT(m_nSamples >= 1 && m_nSamples <= MAX_SAMPLES, "FILE");
  analyse();
}
