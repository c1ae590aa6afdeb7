// The parallel-port sampler behind CCaptureFile::record.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#include "capture/capturefile.h"
#include "capture/recording.h"
#include "platform/pc.h"
#include "platform/shutdown.h"

// The port base a recording would read: g_wPortBase, else the BIOS's first
// printer port (0 when there is none).
WORD SamplerPortBase();
// Readies the port for a recording: checks that there is one and that it can
// be reached, and claims it where the kernel shares it (PortClaim). false with
// a message for the user (no port configured, no access, "parallel port busy:
// ..."); the caller then keeps what it shows. record() releases the claim; a
// caller that then does not record calls SamplerReleasePort.
bool SamplerCanRecord(std::string& strMessage);
// The same for the source settings choose: with -D (settings.strDevice) the
// device is found and opened now, and kept for the recording (or until
// SamplerReleasePort); false with the reason when it cannot be.
bool SamplerCanRecord(std::string& strMessage, const RECORD_SETTINGS& settings);
void SamplerReleasePort();
// A fresh capture made ready for the recording: its counter's frequency
// (-f, else the machine's; with the device SamplerCanRecord opened, its
// sample rate) and then the device's channel names for the lines -d does
// not name.
void SamplerPrepareCapture(CCaptureFile& cf);
// With a device, what was left out of its channels (more than 16); else empty.
std::string SamplerDeviceNote();
// Asks for access to the three registers of SamplerPortBase(), once the
// command line is read and before privileges are dropped. false with the
// reason when there is no port or no access (recording then shows that).
bool SamplerRequestAccess(std::string& strReason);
// Runs the recording: the loop on the port into rec's ring while this
// thread drains it (when the ring cannot hold it all) and pumps keys; then
// the last drain and rec.Finish(). cf: rec's capture, which receives the
// gap figures.
void RunRecording(CCaptureFile& cf, CRecording& rec);
// Shows a recording's progress; called on the main thread while the loop
// runs, every RECORDING_PROGRESS_INTERVAL. SetRecordingProgress(null) ends it.
typedef void (*PFN_RECORDING_PROGRESS)(void* pContext);
void SetRecordingProgress(PFN_RECORDING_PROGRESS pfnProgress, void* pContext);
inline constexpr std::chrono::milliseconds RECORDING_PROGRESS_INTERVAL(250);
// What a recording's progress line says: "12345 samples, 1\" 234ms, 98765
// bytes written, 10.0M reads/s, waiting for trigger 0=r" (no bytes when
// nBytesWritten < 0; the trigger's state, strTriggerText naming it, only with one).
std::string RecordingProgressText(const RECORDING_RING& ring, std::uint64_t w64Frequency, std::int64_t nBytesWritten,
                                  const std::string& strTriggerText);
// The ring of the recording under way, null when none runs: progress
// displays on the main thread read its counters.
const RECORDING_RING* RecordingUnderWay();

// The port of a recording: the installed machine's.
struct CMachinePort {
  WORD ReadWord(WORD wPort) const { return PortInWord(wPort); }
  std::uint64_t ReadCounter() const { return ReadTimeStampCounter(); }
};

// Counter ticks of GAP_LIMIT_US at dwFrequency: an interval between two reads
// longer than this many ticks counts as a gap.
inline std::uint64_t GapLimitTicks(DWORD dwFrequency) { return std::uint64_t{dwFrequency} * GAP_LIMIT_US / 1000000; }
// Stamps hold 48 bits: a recording ends when its own time reaches this.
inline constexpr std::uint64_t RECORDING_TICKS_MAX = std::uint64_t{1} << 48;

// The gap figures for message line 2, with times in the ruler's duration
// format (code page 437): "longest gap between reads 3ms 12\xE6s, 41 gaps over 50\xE6s".
// bShort: "longest gap 3ms 12\xE6s, ...", for message line 2.
std::string GapReportText(const RECORDING_REPORT& report, std::uint64_t w64Frequency, bool bShort = false);
// The loop's reading rate for the -c summary: "10.0M reads/s, shortest
// interval 100ns" (the timing resolution a user can trust); bShort:
// "... shortest 100ns".
std::string ReadRateText(const RECORDING_REPORT& report, std::uint64_t w64Frequency, bool bShort = false);
// Message line 2 after Collect: the short gap report and reading rate.
std::string CollectReportText(const RECORDING_REPORT& report, std::uint64_t w64Frequency);
// What the user is told when a recording ended at the 48-bit limit of its stamps.
std::string WrapEndText(std::uint64_t w64Frequency);

// The loop of a recording, reading its words and times from port (a
// template so that the benchmark runs the very same loop against a word in
// memory): it stores every change into the ring until a key is waiting, the
// capture is full, the duration is over or the stamps run out, and returns
// the number of samples it stored. Stamps count from the recording's own
// start; report receives the gap and read figures.
template <class TPort>
std::int64_t SamplePortFrom(TPort& port, RECORDING_RING& ring, RECORDING_REPORT& report, DWORD dwFrequency)
{
  // 1. Only the keyboard may interrupt the recording.
  const BYTE bSavedMask = PortInByte(PORT_PIC1_MASK);
  PortOutByte(PORT_PIC1_MASK, PIC_MASK_KEYBOARD_ONLY);
  // 3.
  WORD wBase = BiosReadWord(BIOS_LPT1_BASE);
  // 4. Data lines become inputs; the other control bits keep their values.
  // What the register held comes back at the end.
  const WORD wControl = static_cast<WORD>(wBase + LPT_CONTROL);
  const BYTE bSavedControl = PortInByte(wControl);
  ShutdownKeepPortByte(wControl, bSavedControl);  // a kill meanwhile puts it back
  PortOutByte(wControl, static_cast<BYTE>(bSavedControl | LPT_CONTROL_INPUT));
  // 5. The starting state, stored before any key can end the recording.
  // Every port read is followed by a counter read: its stamp, and the end of
  // the interval since the read before.
  const std::uint64_t w64Origin = port.ReadCounter();
  // Counter value at which the stamps run out (never beyond the counter's range).
  const std::uint64_t w64WrapEnd =
      w64Origin <= UINT64_MAX - RECORDING_TICKS_MAX ? w64Origin + RECORDING_TICKS_MAX : UINT64_MAX;
  const TRIGGER_TERMS trigger = ring.trigger;
  const std::uint64_t w64Duration = ring.w64DurationTicks;
  bool bWaiting = trigger.IsArmed();
  // The end by the duration: counted from the first sample's stamp, or from
  // the trigger's, so that the stop sample lies exactly the duration after it.
  const auto EndAfter = [&](std::uint64_t w64From) {
    return w64Duration != 0 && w64From < w64WrapEnd && w64WrapEnd - w64From > w64Duration ? w64From + w64Duration
                                                                                           : w64WrapEnd;
  };
  std::uint64_t w64End = w64WrapEnd;
  const std::uint64_t w64GapLimit = GapLimitTicks(dwFrequency);
  std::uint64_t w64Longest = 0;
  // Intervals from the shortest to min(longest, limit) need no look.
  std::uint64_t w64Shortest = UINT64_MAX;
  std::uint64_t w64Band = 0;
  DWORD dwGapsOver = 0;
  std::uint64_t w64Reads = 1;

  SAMPLE* const aRing = RingSamples(ring);
  const std::uint64_t w64Mask = ring.w64Mask;
  std::uint64_t w64Stored = 0;
  std::uint64_t w64Limit = w64Mask + 1;  // stored may reach this before the drain is looked at again
  // Before the trigger the recording has no end but a key or its time.
  std::int64_t nRemaining = bWaiting ? INT64_MAX : ring.nMaxSamples;
  WORD wLastLines = 0;
  // Stores one sample; the trigger's terms are looked at before the sample
  // is published, so the drain sees the trigger with it.
  const auto Store = [&](WORD wWord, std::uint64_t w64Counter, std::uint64_t w64Ticks) {
    if (w64Stored == w64Limit) [[unlikely]] {
      // The ring is full: wait for the main thread's drain, which never stops
      // while the loop runs (reported as a gap between reads).
      do {
        w64Limit = ring.w64Drained.load(std::memory_order_acquire) + w64Mask + 1;
      } while (w64Stored == w64Limit);
    }
    SAMPLE& s = aRing[w64Stored & w64Mask];
    s.m_wRaw = wWord;
    s.m_ttTime = WORD48::FromNative(w64Ticks);
    const WORD wLines = CCaptureFile::getLines(s);
    if (bWaiting) [[unlikely]] {
      if (trigger.Holds(wLastLines, wLines, w64Stored == 0)) {
        bWaiting = false;
        const std::int64_t nIndex = static_cast<std::int64_t>(w64Stored);
        const std::int64_t nKept = nIndex < ring.nPreSamples ? nIndex : ring.nPreSamples;
        nRemaining = ring.nMaxSamples - nKept;
        w64End = EndAfter(w64Counter);
        ring.nTrigger.store(nIndex, std::memory_order_relaxed);
      }
    }
    wLastLines = wLines;
    ++w64Stored;
    --nRemaining;
    ring.w64Reads.store(w64Reads, std::memory_order_relaxed);
    ring.w64LastTicks.store(w64Ticks, std::memory_order_relaxed);
    ring.w64Stored.store(w64Stored, std::memory_order_release);
  };

  WORD wLast = port.ReadWord(wBase);
  std::uint64_t w64Prev = port.ReadCounter();  // counter after the last read
  Store(wLast, w64Prev, w64Prev - w64Origin);
  if (!bWaiting) w64End = EndAfter(w64Prev);
  // 6. One keyboard test, one port read, one counter read and four
  // comparisons per pass.
  bool bKeyStop = false;
  bool bEndStop = false;
  while (nRemaining > 0) {
    wBase = BiosReadWord(BIOS_LPT1_BASE);
    WORD wWord;
    std::uint64_t w64Now;
    for (;;) {
      if (BiosReadWord(BIOS_KBD_TAIL) != BiosReadWord(BIOS_KBD_HEAD)) [[unlikely]] {
        bKeyStop = true;
        break;
      }
      wWord = port.ReadWord(wBase);
      w64Now = port.ReadCounter();
      ++w64Reads;
      const std::uint64_t w64Gap = w64Now - w64Prev;
      w64Prev = w64Now;
      // One test for both ends: an interval below the shortest wraps round
      // and lies beyond the band as one above the watch does.
      if (w64Gap - w64Shortest > w64Band) [[unlikely]] {
        if (w64Gap < w64Shortest) w64Shortest = w64Gap;
        if (w64Gap > w64Longest) w64Longest = w64Gap;
        if (w64Gap > w64GapLimit) ++dwGapsOver;
        const std::uint64_t w64Watch = w64Longest < w64GapLimit ? w64Longest : w64GapLimit;
        w64Band = w64Watch >= w64Shortest ? w64Watch - w64Shortest : 0;
      }
      if (w64Now >= w64End) [[unlikely]] {
        bEndStop = true;  // this read's stamp no longer fits, or the duration is over
        break;
      }
      if (wWord != wLast) [[unlikely]] {  // most passes see the same word
        break;
      }
    }
    if (bKeyStop || bEndStop) {
      break;
    }
    wLast = wWord;
    Store(wWord, w64Now, w64Now - w64Origin);
  }
  // 7. The stop sample: the last level lasts until the key, or until the
  // end of the duration or the last time a stamp can hold. The key stays in
  // the buffer for the caller.
  const bool bWrapStop = bEndStop && w64End == w64WrapEnd;
  if ((bKeyStop || bEndStop) && nRemaining > 0) {
    const std::uint64_t w64StopCounter = bEndStop ? w64End : port.ReadCounter();
    std::uint64_t w64Stop = bWrapStop ? RECORDING_TICKS_MAX - 1 : w64StopCounter - w64Origin;
    if (w64Stop >= RECORDING_TICKS_MAX) w64Stop = RECORDING_TICKS_MAX - 1;
    Store(wLast, w64StopCounter, w64Stop);
  }
  report.w64LongestGap = w64Longest;
  report.dwGapsOver = dwGapsOver;
  report.bEndedAtWrap = bWrapStop;
  report.bEndedAtDuration = bEndStop && !bWrapStop;
  report.w64Reads = w64Reads;
  report.w64ShortestGap = w64Shortest == UINT64_MAX ? 0 : w64Shortest;
  report.w64ReadTicks = w64Prev - w64Origin;
  // 8. The control register as it was, then the mask.
  PortOutByte(wControl, bSavedControl);
  ShutdownForgetPortByte();
  PortOutByte(PORT_PIC1_MASK, bSavedMask);
  return static_cast<std::int64_t>(w64Stored);
}
