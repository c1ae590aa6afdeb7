// The functions of platform/pc.h: what every machine shares (BIOS data area,
// keyboard buffer, the interrupt controller's mask, the event source and the
// sound output), and forwarding of the rest to the installed machine.
#include "platform/pc.h"

#include <chrono>
#include <cstdio>

#include "platform/pcmachine.h"

BIOS_DATA_AREA g_bdaBios = {};

namespace {

// The machine that answers while none is installed: a PC with nothing behind
// its ports and no keyboard. Reads give what a floating bus gives, writes go
// nowhere, every request for access is refused with the reason, so that no
// recording starts; keys come only from an installed window, and a wait for a
// key without one gets Esc, as the console's end of input does. The counter
// is a nanosecond clock.
class CNullMachine : public CPcMachine {
 public:
  bool RequestAccess(WORD wFirst, WORD nCount, std::string& strReason) override
  {
    return IsAccessible(wFirst, nCount, strReason);
  }
  bool IsAccessible(WORD wFirst, WORD, std::string& strReason) override
  {
    char sz[8];
    std::snprintf(sz, sizeof sz, "0x%04x", wFirst);
    strReason = std::string("no access to port ") + sz + ": no machine is installed";
    return false;
  }
  BYTE InByte(WORD) override { return 0xFF; }
  WORD InWord(WORD) override { return 0xFFFF; }
  void OutByte(WORD, BYTE) override {}
  void PicMaskWritten(BYTE, BYTE) override {}
  bool Claim(WORD wFirst, WORD nCount, std::string& strReason) override
  {
    return IsAccessible(wFirst, nCount, strReason);
  }
  void Release(WORD, WORD) override {}
  void DropPrivileges(bool) override {}
  std::uint64_t ReadCounter() override
  {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
  }
  DWORD CounterFrequency() override { return 1000000000u; }
  std::string TakeRecordingNotice() override { return std::string(); }
  void Beep(unsigned nHz, unsigned nMs, PFN_BEEP pfnOutput) override
  {
    if (pfnOutput != nullptr) pfnOutput(nHz, nMs);
  }
  void PumpEvents(bool bWait, PFN_EVENT_PUMP pfnSource) override
  {
    if (pfnSource != nullptr) {
      pfnSource(bWait);
    } else if (bWait && !KeyboardHit()) {
      KeyboardPutKey(0, 27);  // Esc, as the console puts it
    }
  }
  // A recording starts only on ports whose access was granted, never here;
  // were it asked for, it would record nothing.
  WORD RunMasked(PFN_MASKED_RUN, void*, std::size_t) override { return 0; }
};

CNullMachine g_nullMachine;
CPcMachine* g_pMachine = nullptr;       // installed machine; null: the null machine answers
PFN_EVENT_PUMP g_pfnEventSource = nullptr;  // the window's pump; null: the console
PFN_BEEP g_pfnBeepOutput = nullptr;     // the window's sound; null: the machine's own
// The interrupt controller's mask register. It never reaches the hardware; the
// polling loop writes it only from its own thread, nothing reads it meanwhile.
BYTE g_bPicMask = PIC_MASK_AT_BOOT;
// Scan code owed to the next ConsoleGetch after it returned the 0 of an
// extended key; -1 when none.
int g_nPendingScan = -1;

WORD NextKeyOffset(WORD wOffset)
{
  wOffset = static_cast<WORD>(wOffset + 2);
  return wOffset >= BIOS_KBD_BUFFER_END ? BIOS_KBD_BUFFER : wOffset;
}

// A word read overlapping the mask register takes that byte from the emulation.
bool TouchesPicMask(WORD wPort)
{
  return wPort == PORT_PIC1_MASK || static_cast<WORD>(wPort + 1) == PORT_PIC1_MASK;
}

}  // namespace

CPcMachine& PcMachine() { return g_pMachine != nullptr ? *g_pMachine : g_nullMachine; }

CPcMachine* PcInstalledMachine() { return g_pMachine; }

void PcResetShared(WORD wLpt1Base)
{
  for (WORD& w : g_bdaBios.awWord) {
    std::atomic_ref<WORD>(w).store(0, std::memory_order_relaxed);
  }
  BiosWriteWord(BIOS_LPT1_BASE, wLpt1Base);
  BiosWriteWord(BIOS_KBD_HEAD, BIOS_KBD_BUFFER);
  BiosWriteWord(BIOS_KBD_TAIL, BIOS_KBD_BUFFER);
  g_bPicMask = PIC_MASK_AT_BOOT;
  g_nPendingScan = -1;
}

void PcInstallMachine(CPcMachine* pMachine, WORD wLpt1Base)
{
  g_pMachine = pMachine;
  PcResetShared(wLpt1Base);
}

// --- I/O ports ---------------------------------------------------------------

bool PortRequestAccess(WORD wFirst, WORD nCount, std::string& strReason)
{
  strReason.clear();
  return PcMachine().RequestAccess(wFirst, nCount, strReason);
}

bool PortIsAccessible(WORD wFirst, WORD nCount, std::string& strReason)
{
  strReason.clear();
  return PcMachine().IsAccessible(wFirst, nCount, strReason);
}

BYTE PortInByte(WORD wPort)
{
  if (wPort == PORT_PIC1_MASK) {
    return g_bPicMask;
  }
  return PcMachine().InByte(wPort);
}

WORD PortInWord(WORD wPort)
{
  if (TouchesPicMask(wPort)) {
    return static_cast<WORD>(PortInByte(wPort) | (PortInByte(static_cast<WORD>(wPort + 1)) << 8));
  }
  return PcMachine().InWord(wPort);
}

void PortOutByte(WORD wPort, BYTE bValue)
{
  if (wPort == PORT_PIC1_MASK) {
    const BYTE bOld = g_bPicMask;
    g_bPicMask = bValue;
    PcMachine().PicMaskWritten(bOld, bValue);
    return;
  }
  PcMachine().OutByte(wPort, bValue);
}

bool PortClaim(WORD wFirst, WORD nCount, std::string& strReason)
{
  strReason.clear();
  return PcMachine().Claim(wFirst, nCount, strReason);
}

void PortRelease(WORD wFirst, WORD nCount) { PcMachine().Release(wFirst, nCount); }

void PortDropPrivileges(bool bRecordingFollows) { PcMachine().DropPrivileges(bRecordingFollows); }

// --- BIOS data area --------------------------------------------------------------

void BiosWriteWord(WORD wOffset, WORD wValue)
{
  if (wOffset & 1) {
    const WORD wLowAt = static_cast<WORD>(wOffset & 0xFE);
    const WORD wHighAt = static_cast<WORD>((wOffset + 1) & 0xFE);
    BiosWriteWord(wLowAt, static_cast<WORD>((BiosReadWord(wLowAt) & 0x00FF) | (wValue << 8)));
    BiosWriteWord(wHighAt, static_cast<WORD>((BiosReadWord(wHighAt) & 0xFF00) | (wValue >> 8)));
    return;
  }
  std::atomic_ref<WORD>(g_bdaBios.awWord[(wOffset & 0xFF) >> 1]).store(wValue, std::memory_order_release);
}

// --- Keyboard ------------------------------------------------------------------

void KeyboardPutKey(BYTE bScan, BYTE bChar)
{
  // As the BIOS: one slot stays free, so head == tail always means empty; a
  // key that finds the buffer full is lost.
  const WORD wTail = BiosReadWord(BIOS_KBD_TAIL);
  const WORD wNext = NextKeyOffset(wTail);
  if (wNext == BiosReadWord(BIOS_KBD_HEAD)) {
    return;
  }
  BiosWriteWord(wTail, static_cast<WORD>((bScan << 8) | bChar));
  BiosWriteWord(BIOS_KBD_TAIL, wNext);  // publishes the entry (release)
}

bool KeyboardHit() { return BiosReadWord(BIOS_KBD_TAIL) != BiosReadWord(BIOS_KBD_HEAD); }

int ConsoleGetch()
{
  if (g_nPendingScan >= 0) {
    const int nScan = g_nPendingScan;
    g_nPendingScan = -1;
    return nScan;
  }
  while (!KeyboardHit()) {
    KeyboardPumpEvents(true);
  }
  const WORD wHead = BiosReadWord(BIOS_KBD_HEAD);
  const WORD wEntry = BiosReadWord(wHead);
  BiosWriteWord(BIOS_KBD_HEAD, NextKeyOffset(wHead));
  const BYTE bChar = static_cast<BYTE>(wEntry & 0xFF);
  const BYTE bScan = static_cast<BYTE>(wEntry >> 8);
  // Extended keys carry character 0, or E0h for the keys of the enhanced
  // keyboard's separate block; E0h with scan code 0 is the character itself.
  if (bChar == 0 || (bChar == 0xE0 && bScan != 0)) {
    g_nPendingScan = bScan;
    return 0;
  }
  return bChar;
}

void KeyboardSetEventSource(PFN_EVENT_PUMP pfnPump) { g_pfnEventSource = pfnPump; }

PFN_EVENT_PUMP KeyboardEventSource() { return g_pfnEventSource; }

void KeyboardPumpEvents(bool bWait) { PcMachine().PumpEvents(bWait, g_pfnEventSource); }

// --- The masked recording ----------------------------------------------------

WORD PcRunMasked(PFN_MASKED_RUN pfnRun, void* pContext, std::size_t nContextBytes)
{
  KeyboardPumpEvents(false);  // the prompt must be on the screen before the loop owns the CPU
  return PcMachine().RunMasked(pfnRun, pContext, nContextBytes);
}

// --- Time-stamp counter and speaker ------------------------------------------

std::uint64_t ReadTimeStampCounter() { return PcMachine().ReadCounter(); }

DWORD CounterFrequency() { return PcMachine().CounterFrequency(); }

std::string PcTakeRecordingNotice() { return PcMachine().TakeRecordingNotice(); }

void SpeakerBeep(unsigned nHz, unsigned nMs) { PcMachine().Beep(nHz, nMs, g_pfnBeepOutput); }

void SpeakerSetOutput(PFN_BEEP pfnBeep) { g_pfnBeepOutput = pfnBeep; }
