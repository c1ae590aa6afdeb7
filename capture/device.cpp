/*
 * Finds and loads the device module, then turns the units it delivers into changes in a
 * recording's ring. Listings, help and CDevice::Open all get the module through DeviceModule. In a
 * recording, the device's thread runs CDevice::Run, whose callback OnLogic hands units to Feed;
 * Feed lets FindChanges pick out the changes and Store writes them. The main thread meanwhile
 * drains the ring and watches the keys; after the join it adds the stop sample, drains once more
 * and finishes the recording.
 */
#include "capture/device.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "capture/sampler.h"
#include "capture/settings.h"
#include "platform/pc.h"
#include "platform/sysassert.h"

namespace {

const DEVICE_MODULE* g_pModule = nullptr;  // loaded once
const char* g_pszForbidden = nullptr;       // DevicesForbid's reason; null: allowed

void CollectLine(void* pContext, const char* pszLine) { *static_cast<std::ostream*>(pContext) << pszLine << '\n'; }

}  // namespace

void DevicesForbid(const char* pszReason) { g_pszForbidden = pszReason; }

const DEVICE_MODULE* DeviceModule(std::string& strReason)
{
  if (g_pszForbidden != nullptr) {
    strReason = g_pszForbidden;
    return nullptr;
  }
  if (g_pModule != nullptr) return g_pModule;
  std::error_code ec;
  const std::filesystem::path pathDir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  bool bFound = false;
  for (const std::filesystem::path& path : {pathDir / DEVICE_MODULE_FILE, pathDir / "../lib/sigtrace" / DEVICE_MODULE_FILE}) {
    if (!std::filesystem::exists(path, ec)) continue;
    bFound = true;
    // RTLD_NOW makes an unresolved symbol fail here, where the next candidate can still be tried,
    // instead of at a later call.
    void* pHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (pHandle == nullptr) continue;  // libsigrok itself is missing
    const auto pfnEntry = reinterpret_cast<PFN_DEVICE_MODULE_ENTRY>(dlsym(pHandle, DEVICE_MODULE_ENTRY));
    const DEVICE_MODULE* pModule = pfnEntry != nullptr ? pfnEntry() : nullptr;
    if (pModule != nullptr && pModule->nVersion == DEVICE_MODULE_VERSION) {
      g_pModule = pModule;
      return g_pModule;
    }
  }
  // A failure is not remembered, so the next call searches again. A file that exists but fails to
  // load, or has another version, gives the first text.
  strReason = bFound ? "-D needs libsigrok: install Debian's libsigrok4 (apt-get install libsigrok4)"
                     : "-D needs " DEVICE_MODULE_FILE ", which is built where Debian's libsigrok-dev is installed";
  return nullptr;
}

bool DeviceListing(std::ostream& os, std::string& strReason)
{
  const DEVICE_MODULE* pModule = DeviceModule(strReason);
  if (pModule == nullptr) return false;
  char achError[DEVICE_TEXT_SIZE] = "";
  if (!pModule->pfnList(CollectLine, &os, achError)) {
    strReason = achError;
    return false;
  }
  return true;
}

bool DeviceHelp(const std::string& strDriver, std::ostream& os, std::string& strReason)
{
  const DEVICE_MODULE* pModule = DeviceModule(strReason);
  if (pModule == nullptr) return false;
  char achError[DEVICE_TEXT_SIZE] = "";
  if (!pModule->pfnHelp(strDriver.c_str(), CollectLine, &os, achError)) {
    strReason = achError;
    return false;
  }
  return true;
}

DEVICE_LINES ChooseDeviceLines(const DEVICE_INFO& info, const std::string& strSelect)
{
  std::vector<int> anChosen;
  const std::vector<std::string> astrPatterns = SplitSelection(strSelect);
  DEVICE_LINES lines;
  for (int k = 0; k < info.nChannels; ++k)
    if (astrPatterns.empty() ||
        std::any_of(astrPatterns.begin(), astrPatterns.end(), [&](const std::string& str) { return PatternMatches(str, info.aszName[k]); }))
      anChosen.push_back(k);
  if (anChosen.empty()) {
    lines.strNote = "-s names no channel of the device: its first channels are recorded";
    for (int k = 0; k < info.nChannels; ++k) anChosen.push_back(k);
  }
  if (anChosen.size() > static_cast<std::size_t>(LINE_COUNT)) {
    if (lines.strNote.empty())
      lines.strNote = std::to_string(anChosen.size()) + " channels: the first 16 are recorded (-s chooses others by name)";
    anChosen.resize(LINE_COUNT);
  }
  for (int k : anChosen) {
    lines.anSourceBit[lines.nLines] = info.anIndex[k];
    lines.astrName[lines.nLines] = info.aszName[k];
    ++lines.nLines;
  }
  return lines;
}

CDevice::~CDevice()
{
  if (m_pDevice != nullptr) m_pModule->pfnClose(m_pDevice);
}

bool CDevice::Open(const std::string& strDevice, std::string& strReason)
{
  SIG_ASSERT(m_pDevice == nullptr, "FILE");
  m_pModule = DeviceModule(strReason);
  if (m_pModule == nullptr) return false;
  char achError[DEVICE_TEXT_SIZE] = "";
  m_pDevice = m_pModule->pfnOpen(strDevice.c_str(), &m_info, achError);
  if (m_pDevice == nullptr) {
    strReason = achError;
    return false;
  }
  // Units are timed by their number, so without a rate they have no time. Closing the device here
  // leaves the object as before, ready for another Open.
  if (m_info.u64SampleRate == 0) {
    m_pModule->pfnClose(m_pDevice);
    m_pDevice = nullptr;
    strReason = "the device tells no sample rate: give it one (-D" + strDevice.substr(0, strDevice.find(':')) + ":samplerate=...)";
    return false;
  }
  return true;
}

bool CDevice::Run(PFN_DEVICE_LOGIC pfnLogic, void* pContext, DEVICE_END& end)
{
  SIG_ASSERT(m_pDevice != nullptr, "FILE");
  return m_pModule->pfnRun(m_pDevice, pfnLogic, pContext, &end);
}

void CDevice::Stop()
{
  if (m_pDevice != nullptr) m_pModule->pfnStop(m_pDevice);
}

bool CDeviceLoop::OnLogic(void* pContext, const std::uint8_t* pbData, std::uint64_t nBytes, int nUnitSize)
{
  auto* pLoop = static_cast<CDeviceLoop*>(pContext);
  return pLoop->Feed(pbData, nBytes / static_cast<std::uint64_t>(nUnitSize), nUnitSize);
}

// Writes one sample and returns false once the capture is full. On entry m_wLast must still hold
// the lines before this sample, as the trigger compares the two.
bool CDeviceLoop::Store(WORD wLines, std::uint64_t u64Unit)
{
  // The limit is a cached bound that spares reading the shared counter for each sample. With 8
  // slots and 3 samples drained it is 11: samples up to number 10 fit, and the next one waits.
  if (m_u64Stored == m_u64Limit) [[unlikely]] {
    // The ring is full: wait for the main thread's drain.
    const std::uint64_t w64Mask = m_ring.w64Mask;
    do {
      m_u64Limit = m_ring.w64Drained.load(std::memory_order_acquire) + w64Mask + 1;
      if (m_u64Stored == m_u64Limit) std::this_thread::yield();
    } while (m_u64Stored == m_u64Limit);
  }
  SAMPLE& s = RingSamples(m_ring)[m_u64Stored & m_ring.w64Mask];
  // Bit 15 is stored inverted; the table export undoes it with the same XOR.
  s.m_wRaw = static_cast<WORD>(wLines ^ 0x8000);
  s.m_ttTime = WORD48::FromNative(u64Unit);
  if (m_bWaiting) [[unlikely]] {
    if (m_ring.trigger.Holds(m_wLast, wLines, m_u64Stored == 0)) {
      m_bWaiting = false;
      const std::int64_t nIndex = static_cast<std::int64_t>(m_u64Stored);
      // With nMaxSamples 1000, nPreSamples 100 and the trigger at index 40, 40 earlier samples are
      // kept and 960 remain, the trigger's own included, as the decrement below counts it.
      const std::int64_t nKept = std::min(nIndex, m_ring.nPreSamples);
      m_nRemaining = m_ring.nMaxSamples - nKept;
      if (m_ring.w64DurationTicks != 0) m_u64End = u64Unit + m_ring.w64DurationTicks;
      m_ring.nTrigger.store(nIndex, std::memory_order_relaxed);
    }
  }
  m_wLast = wLines;
  ++m_u64Stored;
  --m_nRemaining;
  m_ring.w64Reads.store(m_u64Units, std::memory_order_relaxed);
  m_ring.w64LastTicks.store(u64Unit, std::memory_order_relaxed);
  // Stored last and with release order: a reader that acquires this count also sees the sample and
  // the trigger index written before it.
  m_ring.w64Stored.store(m_u64Stored, std::memory_order_release);
  return m_nRemaining > 0;
}

bool CDeviceLoop::Feed(const BYTE* pb, std::uint64_t nUnits, int nUnitSize)
{
  // A stop asked for before the first samples still keeps their starting state.
  if (m_bOver || (m_bStarted && m_bStopRequested.load(std::memory_order_relaxed))) return false;
  if (nUnits == 0) return true;
  if (!m_bStarted) {
    // The unit size comes with the first samples.
    std::vector<int> anSource(m_lines.anSourceBit, m_lines.anSourceBit + m_lines.nLines);
    for (int& n : anSource)
      if (n >= 8 * nUnitSize) n = -1;  // a channel beyond the units the device sends
    m_pMap = std::make_unique<CLineMap>(nUnitSize, anSource.data(), m_lines.nLines);
    m_nUnitSize = nUnitSize;
    m_bWaiting = m_ring.trigger.IsArmed();
    // Until the trigger holds, no sample count ends the recording; Store sets the real one then.
    m_nRemaining = m_bWaiting ? INT64_MAX : m_ring.nMaxSamples;
    m_u64Limit = m_ring.w64Mask + 1;
    if (!m_bWaiting && m_ring.w64DurationTicks != 0) m_u64End = m_ring.w64DurationTicks;
    m_bStarted = true;
    m_wLast = m_pMap->LinesOf(pb);
    if (!Store(m_wLast, 0)) {
      m_bOver = true;
      return false;
    }
    // One unit counts as taken, so Finish puts the stop sample at 1, after sample 0.
    if (m_bStopRequested.load(std::memory_order_relaxed)) {
      m_u64Units = 1;
      return false;
    }
  }
  SIG_ASSERT(nUnitSize == m_nUnitSize, "FILE");
  // Units beyond -l's end, or beyond what 48-bit stamps hold, are not looked at.
  const std::uint64_t u64End = std::min(m_u64End, RECORDING_TICKS_MAX - 1);
  std::uint64_t nTake = nUnits;
  if (m_u64Units + nTake > u64End) nTake = u64End > m_u64Units ? u64End - m_u64Units : 0;
  const std::uint64_t u64Base = m_u64Units;
  // A copy, because FindChanges updates its variable before the callback runs: given m_wLast
  // itself, Store would hand the trigger the new lines as the old ones too.
  WORD wLast = m_wLast;
  bool bGoing = FindChanges(pb, static_cast<std::size_t>(nTake), *m_pMap, wLast, [&](std::size_t k, WORD wLines) {
    if (u64Base + k == 0) return true;  // the first unit is sample 0, stored above
    // A trigger that arrives moves -l's end: the units after it are cut again.
    if (u64Base + k >= m_u64End) return false;
    return Store(wLines, u64Base + k);
  });
  m_u64Units = u64Base + nTake;
  // A trigger at unit 500 with a duration of 200 ticks sets the end to 700 in mid-delivery, so a
  // count already at 1024 goes back to 700.
  if (m_u64End < m_u64Units) m_u64Units = m_u64End;
  m_ring.w64Reads.store(m_u64Units, std::memory_order_relaxed);
  if (!bGoing && m_nRemaining <= 0) {
    m_bOver = true;  // -n: the capture is full
    return false;
  }
  if (m_u64Units >= std::min(m_u64End, RECORDING_TICKS_MAX - 1)) {
    m_bOver = true;
    m_bDurationOver = m_u64Units >= m_u64End;
    return false;
  }
  return true;
}

void CDeviceLoop::Finish()
{
  // The last lines last to the end of the last sample received (or of -l).
  if (m_bStarted && m_nRemaining > 0) Store(m_wLast, std::min(m_u64Units, RECORDING_TICKS_MAX - 1));
}

void RunDeviceRecording(CDevice& device, const DEVICE_LINES& lines, CCaptureFile& cf, CRecording& rec,
                        DEVICE_REPORT& report, PFN_RECORDING_IDLE pfnIdle, void* pIdleContext)
{
  CDeviceLoop loop(rec.Ring(), lines);
  DEVICE_END end{};
  std::atomic<bool> bDone{false};
  bool bStarted = false;
  const auto tpStart = std::chrono::steady_clock::now();
  // bStarted and end are plain variables that this thread writes; they are read after the join.
  std::thread thDevice([&] {
    bStarted = device.Run(CDeviceLoop::OnLogic, &loop, end);
    bDone.store(true, std::memory_order_release);
  });
  bool bKeyStop = false;
  while (!bDone.load(std::memory_order_acquire)) {
    rec.Drain();
    if (pfnIdle != nullptr) pfnIdle(pIdleContext);
    KeyboardPumpEvents(false);
    // The first key alone acts. RequestStop makes Feed refuse further deliveries, while
    // device.Stop asks the run itself to end, which matters when no samples arrive.
    if (KeyboardHit() && !bKeyStop) {
      bKeyStop = true;
      loop.RequestStop();
      device.Stop();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  thDevice.join();
  // Store belongs to the device's thread until the join; the stop sample it adds here needs the
  // second drain before rec.Finish.
  loop.Finish();
  rec.Drain();
  rec.Finish();
  report.u64Samples = loop.Units();
  report.dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tpStart).count();
  // A key and a refusal by the callback (-n or -l reached) are ruled out, which leaves an end that
  // came from the device.
  report.bDeviceEnded = bStarted && !end.bStopped && !bKeyStop;
  report.strEnd = end.achError;
  if (!bStarted && report.strEnd.empty()) report.strEnd = "the device does not start";
  cf.m_report = RECORDING_REPORT{};
  cf.m_report.bEndedAtDuration = loop.EndedAtDuration();
}
