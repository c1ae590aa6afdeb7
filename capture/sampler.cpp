// Recording from the parallel port.
#include "capture/sampler.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>

#include "capture/device.h"
#include "capture/settings.h"
#include "platform/pcmachine.h"
#include "platform/sysassert.h"
#include "timearith/duration.h"

namespace {

constexpr const char* NO_PORT_MESSAGE = "No parallel port: none found and no -b given";

// Base of the ports SamplerCanRecord claimed for the next recording; 0: none.
WORD g_wClaimedBase = 0;

// The recording under way, for the pump below and the progress displays.
CRecording* g_pRecording = nullptr;
CCaptureFile* g_pRecordingCapture = nullptr;
PFN_EVENT_PUMP g_pfnPumpBefore = nullptr;  // the key source the recording's pump stands in front of
PFN_RECORDING_PROGRESS g_pfnProgress = nullptr;  // shows the progress; null: nothing to show
// With -D: the device SamplerCanRecord opened for the next recording, and its lines.
std::unique_ptr<CDevice> g_pDevice;
DEVICE_LINES g_deviceLines;
void* g_pProgressContext = nullptr;
std::chrono::steady_clock::time_point g_tpProgress;  // when the progress was shown last

// The recording as PcRunMasked runs it: on a thread of its own on the real PC.
WORD SampleIntoRing(void* pContext)
{
  RECORDING_RING& ring = *static_cast<RECORDING_RING*>(pContext);
  CMachinePort port;
  // A recording counts at the counter's frequency, which -f and the machine give in 32 bits.
  SamplePortFrom(port, ring, g_pRecordingCapture->m_report, static_cast<DWORD>(g_pRecordingCapture->m_w64Frequency));
  return 0;
}

// The key source while a recording's ring must be drained as it runs: the
// drain, then the keys as they came before.
void DrainingPump(bool bWait)
{
  if (g_pRecording != nullptr) g_pRecording->Drain();
  if (g_pfnProgress != nullptr && std::chrono::steady_clock::now() - g_tpProgress >= RECORDING_PROGRESS_INTERVAL) {
    g_tpProgress = std::chrono::steady_clock::now();
    g_pfnProgress(g_pProgressContext);
  }
  if (g_pfnPumpBefore != nullptr) {
    g_pfnPumpBefore(bWait);
  } else {
    PcMachine().PumpEvents(bWait, nullptr);
  }
}

// "10.0M", "2.5K", "12": a count a second.
std::string RateText(double dPerSecond)
{
  char achRate[32];
  if (dPerSecond >= 1e6) {
    std::snprintf(achRate, sizeof achRate, "%.1fM", dPerSecond / 1e6);
  } else if (dPerSecond >= 1e3) {
    std::snprintf(achRate, sizeof achRate, "%.1fK", dPerSecond / 1e3);
  } else {
    std::snprintf(achRate, sizeof achRate, "%.0f", dPerSecond);
  }
  return achRate;
}

// The progress while a recording from a device runs.
void DeviceIdle(void*)
{
  if (g_pfnProgress != nullptr && std::chrono::steady_clock::now() - g_tpProgress >= RECORDING_PROGRESS_INTERVAL) {
    g_tpProgress = std::chrono::steady_clock::now();
    g_pfnProgress(g_pProgressContext);
  }
}

// RunRecording with -D: the device SamplerCanRecord opened.
void RunFromDevice(CCaptureFile& cf, CRecording& rec)
{
  g_pRecording = &rec;
  g_pRecordingCapture = &cf;
  g_tpProgress = std::chrono::steady_clock::now();
  DEVICE_REPORT report;
  RunDeviceRecording(*g_pDevice, g_deviceLines, cf, rec, report, DeviceIdle, nullptr);
  cf.m_report.bFromDevice = true;
  cf.m_report.w64DeviceSamples = report.u64Samples;
  cf.m_report.dDeviceSeconds = report.dSeconds;
  cf.m_report.bDeviceEnded = report.bDeviceEnded;
  cf.m_report.strDeviceError = report.strEnd;
  g_pRecording = nullptr;
  g_pRecordingCapture = nullptr;
  g_pDevice.reset();
}

}  // namespace

void RunRecording(CCaptureFile& cf, CRecording& rec)
{
  if (g_pDevice != nullptr) {
    RunFromDevice(cf, rec);
    return;
  }
  // -b is put into the BIOS word meanwhile: the loop takes its base from there.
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
  cf.m_report = RECORDING_REPORT{};
  g_pRecording = &rec;
  g_pRecordingCapture = &cf;
  const bool bDrainWhileRunning = rec.NeedsDrainWhileRunning() || g_pfnProgress != nullptr;
  g_tpProgress = std::chrono::steady_clock::now();
  if (bDrainWhileRunning) {
    g_pfnPumpBefore = KeyboardEventSource();
    KeyboardSetEventSource(DrainingPump);
  }
  PcRunMasked(SampleIntoRing, &rec.Ring(), rec.RingBytes());
  if (bDrainWhileRunning) {
    KeyboardSetEventSource(g_pfnPumpBefore);
    g_pfnPumpBefore = nullptr;
  }
  rec.Finish();
  g_pRecording = nullptr;
  g_pRecordingCapture = nullptr;
  if (g_wPortBase != 0) {
    BiosWriteWord(BIOS_LPT1_BASE, wKeptBase);
  }
  SamplerReleasePort();
}

void SetRecordingProgress(PFN_RECORDING_PROGRESS pfnProgress, void* pContext)
{
  g_pfnProgress = pfnProgress;
  g_pProgressContext = pContext;
}

std::string RecordingProgressText(const RECORDING_RING& ring, std::uint64_t w64Frequency, std::int64_t nBytesWritten,
                                  const std::string& strTriggerText)
{
  SIG_ASSERT(w64Frequency != 0, "FILE");
  const std::uint64_t w64Stored = ring.w64Stored.load(std::memory_order_relaxed);
  const std::uint64_t w64Ticks = ring.w64LastTicks.load(std::memory_order_relaxed);
  const std::uint64_t w64Reads = ring.w64Reads.load(std::memory_order_relaxed);
  const std::int64_t nTrigger = ring.nTrigger.load(std::memory_order_relaxed);
  std::ostringstream os;
  os << w64Stored << " samples,";
  WriteDuration(os, MicrosFromTicks(WORD48::FromNative(w64Ticks < RECORDING_TICKS_MAX ? w64Ticks : RECORDING_TICKS_MAX - 1), w64Frequency));
  if (nBytesWritten >= 0) os << ", " << nBytesWritten << " bytes written";
  if (w64Ticks != 0 && g_pDevice == nullptr) {
    RECORDING_REPORT report;
    report.w64Reads = w64Reads;
    report.w64ReadTicks = w64Ticks;
    const std::string strRate = ReadRateText(report, w64Frequency, true);
    os << ", " << strRate.substr(0, strRate.find(','));
  }
  if (ring.trigger.IsArmed()) {
    if (nTrigger >= 0) {
      os << ", triggered";
    } else {
      os << ", waiting for trigger " << strTriggerText;
    }
  }
  return os.str();
}

const RECORDING_RING* RecordingUnderWay() { return g_pRecording != nullptr ? &g_pRecording->Ring() : nullptr; }

std::string GapReportText(const RECORDING_REPORT& report, std::uint64_t w64Frequency, bool bShort)
{
  SIG_ASSERT(w64Frequency != 0, "FILE");
  // A device has no gaps of ours: it tells of its losses, or ends by itself.
  if (report.bFromDevice) {
    if (!report.strDeviceError.empty()) return "the device reported: " + report.strDeviceError;
    if (report.bDeviceEnded) return bShort ? "the device ended" : "the device ended the acquisition, no losses reported";
    return "no losses reported by the device";
  }
  std::ostringstream os;
  os << (bShort ? "longest gap" : "longest gap between reads");
  const std::uint64_t w64Longest =
      report.w64LongestGap < RECORDING_TICKS_MAX ? report.w64LongestGap : RECORDING_TICKS_MAX - 1;
  WriteDuration(os, MicrosFromTicks(WORD48::FromNative(w64Longest), w64Frequency));
  os << ", " << report.dwGapsOver << (report.dwGapsOver == 1 ? " gap" : " gaps") << " over " << GAP_LIMIT_US
     << MICROSECOND_UNIT;
  return os.str();
}

std::string ReadRateText(const RECORDING_REPORT& report, std::uint64_t w64Frequency, bool bShort)
{
  SIG_ASSERT(w64Frequency != 0, "FILE");
  if (report.bFromDevice) {
    // Samples a second as they arrived, beside the device's own rate.
    const double dPerSecond = report.dDeviceSeconds > 0 ? static_cast<double>(report.w64DeviceSamples) / report.dDeviceSeconds : 0;
    return RateText(dPerSecond) + (bShort ? " samples/s of " : " samples/s received of the device's ") +
           RateText(static_cast<double>(w64Frequency)) +
           (bShort ? std::string() : ", " + std::to_string(report.w64DeviceSamples) + " samples");
  }
  if (report.w64ReadTicks == 0) return "reads too few to rate";
  const double dPerSecond = static_cast<double>(report.w64Reads) * w64Frequency / static_cast<double>(report.w64ReadTicks);
  const std::string achRate = RateText(dPerSecond);
  // The finest interval the user can trust, to the nanosecond.
  const std::uint64_t w64Ns = static_cast<std::uint64_t>(
      (static_cast<UINT128>(report.w64ShortestGap) * 1000000000u + w64Frequency / 2) / w64Frequency);
  std::ostringstream os;
  os << achRate << (bShort ? " reads/s, shortest " : " reads/s, shortest interval ");
  if (w64Ns >= 10000) {
    std::ostringstream osDuration;
    const std::uint64_t w64Ticks = report.w64ShortestGap < RECORDING_TICKS_MAX ? report.w64ShortestGap : RECORDING_TICKS_MAX - 1;
    WriteDuration(osDuration, MicrosFromTicks(WORD48::FromNative(w64Ticks), w64Frequency));
    const std::string strDuration = osDuration.str();
    os << (strDuration.empty() || strDuration[0] != ' ' ? strDuration : strDuration.substr(1));  // no leading blank
  } else {
    os << w64Ns << "ns";
  }
  return os.str();
}

std::string CollectReportText(const RECORDING_REPORT& report, std::uint64_t w64Frequency)
{
  return GapReportText(report, w64Frequency, true) + "; " + ReadRateText(report, w64Frequency, true);
}

std::string WrapEndText(std::uint64_t w64Frequency)
{
  SIG_ASSERT(w64Frequency != 0, "FILE");
  std::ostringstream os;
  os << "recording ended where its 48-bit time stamps end, after";
  WriteDuration(os, MicrosFromTicks(WORD48::FromNative(RECORDING_TICKS_MAX - 1), w64Frequency));
  return os.str();
}

WORD SamplerPortBase() { return g_wPortBase != 0 ? g_wPortBase : BiosReadWord(BIOS_LPT1_BASE); }

bool SamplerCanRecord(std::string& strMessage, const RECORD_SETTINGS& settings)
{
  if (settings.strDevice.empty()) return SamplerCanRecord(strMessage);
  // The device is opened now and kept open for the recording: a refused
  // open is told before anything is given up.
  SamplerReleasePort();
  auto pDevice = std::make_unique<CDevice>();
  if (!pDevice->Open(settings.strDevice, strMessage)) {
    strMessage = "Cannot record from -D" + settings.strDevice + ": " + strMessage;
    return false;
  }
  g_deviceLines = ChooseDeviceLines(pDevice->Info(), settings.strChannels);
  g_pDevice = std::move(pDevice);
  strMessage.clear();
  return true;
}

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

void SamplerPrepareCapture(CCaptureFile& cf)
{
  if (g_pDevice == nullptr) {
    // Without -f the counter's own frequency, which the machine knows.
    cf.m_w64Frequency = g_dwFrequency != 0 ? g_dwFrequency : CounterFrequency();
    return;
  }
  // Times are sample numbers.
  cf.m_w64Frequency = g_pDevice->Info().u64SampleRate;
  // The driver's names, where -d named no line.
  for (int b = 0; b < g_deviceLines.nLines; ++b)
    if (std::string(g_aszLineNames[b]) == "D" + std::to_string(b)) cf.setBitName(b, g_deviceLines.astrName[b].c_str());
}

std::string SamplerDeviceNote() { return g_pDevice == nullptr ? std::string() : g_deviceLines.strNote; }

void SamplerReleasePort()
{
  g_pDevice.reset();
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

void CCaptureFile::record(const RECORD_SETTINGS& settings)
{
  SamplerPrepareCapture(*this);
  m_nSamples = 0;
  m_nTriggerSample = -1;
  CRecording rec(*this, nullptr, settings);
  std::string strReason;
  // Collect asks RecordingRoomRefusal before: the room is there.
  const bool bPrepared = rec.Prepare(strReason);
  SIG_ASSERT(bPrepared, "FILE");
  RunRecording(*this, rec);
  // A device may end before it delivered anything; the port always gives its first word.
  SIG_ASSERT(m_nSamples >= (settings.strDevice.empty() ? 1 : 0) && m_nSamples <= settings.nSamples, "FILE");
}
