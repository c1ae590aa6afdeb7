// Recording from the parallel port.
#include "capture/sampler.h"

#include "capture/settings.h"
#include "platform/sysassert.h"

namespace {

constexpr const char* NO_PORT_MESSAGE = "No parallel port: none found and no -b given";

// The recording as PcRunMasked runs it: on a thread of its own on the real PC.
WORD SampleIntoCapture(void* pContext)
{
  CCaptureFile& cf = *static_cast<CCaptureFile*>(pContext);
  return samplePort(cf, cf.m_aSamples);
}

}  // namespace

std::atomic<WORD> g_nSamplesStored{0};

WORD SamplerPortBase() { return g_wPortBase != 0 ? g_wPortBase : BiosReadWord(BIOS_LPT1_BASE); }

bool SamplerCanRecord(std::string& strMessage)
{
  const WORD wBase = SamplerPortBase();
  if (wBase == 0) {
    // Port 0 is the DMA controller: never read it as a printer port.
    strMessage = NO_PORT_MESSAGE;
    return false;
  }
  std::string strReason;
  if (!PortIsAccessible(wBase, LPT_CONTROL + 1, strReason)) {
    strMessage = strReason;
    return false;
  }
  strMessage.clear();
  return true;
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
  m_nSamples = 0;
  m_nSamples = PcRunMasked(SampleIntoCapture, this);
  if (g_wPortBase != 0) {
    BiosWriteWord(BIOS_LPT1_BASE, wKeptBase);
  }
  SIG_ASSERT(m_nSamples >= 1 && m_nSamples <= MAX_SAMPLES, "FILE");
  analyse();
}
