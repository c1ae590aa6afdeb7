// The parallel-port sampler behind CCaptureFile::record.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "capture/capturefile.h"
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
void SamplerReleasePort();
// Asks for access to the three registers of SamplerPortBase(), once the
// command line is read and before privileges are dropped. false with the
// reason when there is no port or no access (recording then shows that).
bool SamplerRequestAccess(std::string& strReason);
// Samples the recording under way has stored so far; written by the polling
// loop after each sample, read by progress displays on other threads.
extern std::atomic<WORD> g_nSamplesStored;

// Polls the port into aSamples until a key is waiting or the capture is full;
// returns the number of samples stored.
WORD samplePort(CCaptureFile& cf, SAMPLE* aSamples);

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
std::string GapReportText(const RECORDING_REPORT& report, DWORD dwFrequency);
// What the user is told when a recording ended at the 48-bit limit of its stamps.
std::string WrapEndText(DWORD dwFrequency);

// samplePort reading its words and times from port (a template so that the
// benchmark runs the very same loop against a word in memory). Stamps count
// from the recording's own start; cf.m_report receives the gap figures.
template <class TPort>
WORD SamplePortFrom(TPort& port, CCaptureFile& cf, SAMPLE* aSamples)
{
  // 1. Only the keyboard may interrupt the recording.
  const BYTE bSavedMask = PortInByte(PORT_PIC1_MASK);
  PortOutByte(PORT_PIC1_MASK, PIC_MASK_KEYBOARD_ONLY);
  // 2. Room for the full 6000 samples; the capture is of format 1.
  WORD nRemaining = MAX_SAMPLES;
  cf.m_wFormat = 1;
  // 3. The port to read: the BIOS's first printer port (which -b sets),
  // read again before every sample, as the loop below does.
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
  const std::uint64_t w64End =
      w64Origin <= UINT64_MAX - RECORDING_TICKS_MAX ? w64Origin + RECORDING_TICKS_MAX : UINT64_MAX;
  const std::uint64_t w64GapLimit = GapLimitTicks(cf.m_dwFrequency);
  std::uint64_t w64Longest = 0;
  std::uint64_t w64Watch = 0;  // min(longest, limit): a longer interval needs a look
  DWORD dwGapsOver = 0;
  SAMPLE* pSample = aSamples;
  WORD wLast = port.ReadWord(wBase);
  std::uint64_t w64Prev = port.ReadCounter();  // counter after the last read
  pSample->m_wRaw = wLast;
  pSample->m_ttTime = WORD48::FromNative(w64Prev - w64Origin);
  ++pSample;
  --nRemaining;
  g_nSamplesStored.store(1, std::memory_order_relaxed);
  // 6. One keyboard test, one port read, one counter read and three
  // comparisons per pass.
  bool bKeyStop = false;
  bool bWrapStop = false;
  while (nRemaining != 0) {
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
      const std::uint64_t w64Gap = w64Now - w64Prev;
      w64Prev = w64Now;
      if (w64Gap > w64Watch) [[unlikely]] {
        if (w64Gap > w64Longest) w64Longest = w64Gap;
        if (w64Gap > w64GapLimit) ++dwGapsOver;
        w64Watch = w64Longest < w64GapLimit ? w64Longest : w64GapLimit;
      }
      if (w64Now >= w64End) [[unlikely]] {
        bWrapStop = true;  // this read's stamp no longer fits
        break;
      }
      if (wWord != wLast) [[unlikely]] {  // most passes see the same word
        break;
      }
    }
    if (bKeyStop || bWrapStop) {
      break;
    }
    wLast = wWord;
    pSample->m_wRaw = wWord;
    pSample->m_ttTime = WORD48::FromNative(w64Now - w64Origin);
    ++pSample;
    --nRemaining;
    g_nSamplesStored.store(static_cast<WORD>(MAX_SAMPLES - nRemaining), std::memory_order_relaxed);
  }
  // 7. The stop sample: the last level lasts until the key, or until the
  // last time a stamp can hold. The key stays in the buffer for the caller.
  if (bKeyStop || bWrapStop) {
    std::uint64_t w64Stop = bWrapStop ? RECORDING_TICKS_MAX - 1 : port.ReadCounter() - w64Origin;
    if (w64Stop >= RECORDING_TICKS_MAX) w64Stop = RECORDING_TICKS_MAX - 1;
    pSample->m_wRaw = wLast;
    pSample->m_ttTime = WORD48::FromNative(w64Stop);
    --nRemaining;
  }
  cf.m_report.w64LongestGap = w64Longest;
  cf.m_report.dwGapsOver = dwGapsOver;
  cf.m_report.bEndedAtWrap = bWrapStop;
  // 8. The control register as it was, then the mask.
  PortOutByte(wControl, bSavedControl);
  ShutdownForgetPortByte();
  PortOutByte(PORT_PIC1_MASK, bSavedMask);
  return static_cast<WORD>(MAX_SAMPLES - nRemaining);
}
