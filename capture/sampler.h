// The parallel-port sampler behind CCaptureFile::record.
#pragma once

#include <cstdint>
#include <string>

#include "capture/capturefile.h"
#include "platform/pc.h"
#include "platform/shutdown.h"

// The port base a recording would read: g_wPortBase, else the BIOS's first
// printer port (0 when there is none).
WORD SamplerPortBase();
// Whether a recording can reach its port; false with a message for the user
// (no port configured, or no access to it).
bool SamplerCanRecord(std::string& strMessage);
// Asks for access to the three registers of SamplerPortBase(), once the
// command line is read and before privileges are dropped. false with the
// reason when there is no port or no access (recording then shows that).
bool SamplerRequestAccess(std::string& strReason);
// Polls the port into aSamples until a key is waiting or the capture is full;
// returns the number of samples stored.
WORD samplePort(CCaptureFile& cf, SAMPLE* aSamples);

// The port of a recording: the installed machine's.
struct CMachinePort {
  WORD ReadWord(WORD wPort) const { return PortInWord(wPort); }
  std::uint64_t ReadCounter() const { return ReadTimeStampCounter(); }
};

// samplePort reading its words and times from port (a template so that the
// benchmark runs the very same loop against a word in memory).
template <class TPort>
WORD SamplePortFrom(TPort& port, CCaptureFile& cf, SAMPLE* aSamples)
{
  // 1. Only the keyboard may interrupt the recording.
  const BYTE bSavedMask = PortInByte(PORT_PIC1_MASK);
  PortOutByte(PORT_PIC1_MASK, PIC_MASK_KEYBOARD_ONLY);
  // 2.
  WORD nRemaining = MAX_SAMPLES;
  cf.m_wFormat = 1;
  // 3.
  WORD wBase = BiosReadWord(BIOS_LPT1_BASE);
  // 4. Data lines become inputs; the other control bits keep their values.
  const WORD wControl = static_cast<WORD>(wBase + LPT_CONTROL);
  const BYTE bControl = PortInByte(wControl);
  ShutdownKeepPortByte(wControl, bControl);  // a kill meanwhile puts it back
  PortOutByte(wControl, static_cast<BYTE>(bControl | LPT_CONTROL_INPUT));
  // 5. The starting state, stored before any key can end the recording.
  SAMPLE* pSample = aSamples;
  WORD wLast = port.ReadWord(wBase);
  pSample->m_wRaw = wLast;
  pSample->m_ttTime = WORD48::FromNative(port.ReadCounter());
  ++pSample;
  --nRemaining;
  // 6. One keyboard test, one port read and one comparison per pass.
  bool bKeyStop = false;
  while (nRemaining != 0) {
    wBase = BiosReadWord(BIOS_LPT1_BASE);
    WORD wWord;
    for (;;) {
      if (BiosReadWord(BIOS_KBD_TAIL) != BiosReadWord(BIOS_KBD_HEAD)) [[unlikely]] {
        bKeyStop = true;
        break;
      }
      wWord = port.ReadWord(wBase);
      if (wWord != wLast) [[unlikely]] {  // most passes see the same word
        break;
      }
    }
    if (bKeyStop) {
      break;
    }
    wLast = wWord;
    pSample->m_wRaw = wWord;
    pSample->m_ttTime = WORD48::FromNative(port.ReadCounter());
    ++pSample;
    --nRemaining;
  }
  // 7. The stop sample: the last level lasts until the key. The key stays
  // in the buffer for the caller.
  if (bKeyStop) {
    pSample->m_wRaw = wLast;
    pSample->m_ttTime = WORD48::FromNative(port.ReadCounter());
    --nRemaining;
  }
  // 8.
  ShutdownForgetPortByte();
  PortOutByte(PORT_PIC1_MASK, bSavedMask);
  return static_cast<WORD>(MAX_SAMPLES - nRemaining);
}
