// The machine behind the functions of platform/pc.h. Two exist: the real
// Linux PC (platform/real/) and the simulated PC (platform/sim/); until one
// is installed, pc.cpp's null machine answers (nothing behind the ports). What
// they share (the BIOS data area, the keyboard buffer, the interrupt
// controller's mask) lives in pc.cpp; a machine supplies the rest.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc.h"

class CPcMachine {
 public:
  virtual ~CPcMachine() = default;

  virtual bool RequestAccess(WORD wFirst, WORD nCount, std::string& strReason) = 0;
  virtual bool IsAccessible(WORD wFirst, WORD nCount, std::string& strReason) = 0;
  // Never called for the interrupt controller's mask register: pc.cpp emulates it.
  virtual BYTE InByte(WORD wPort) = 0;
  virtual WORD InWord(WORD wPort) = 0;
  virtual void OutByte(WORD wPort, BYTE bValue) = 0;
  // The emulated mask register was written (bOld before, bNew now).
  virtual void PicMaskWritten(BYTE bOld, BYTE bNew) = 0;
  virtual bool Claim(WORD wFirst, WORD nCount, std::string& strReason) = 0;
  virtual void Release(WORD wFirst, WORD nCount) = 0;
  virtual void DropPrivileges(bool bRecordingFollows) = 0;
  virtual std::uint64_t ReadCounter() = 0;
  virtual DWORD CounterFrequency() = 0;
  virtual std::string TakeRecordingNotice() = 0;
  // pfnOutput: the sound output installed with SpeakerSetOutput, or null.
  virtual void Beep(unsigned nHz, unsigned nMs, PFN_BEEP pfnOutput) = 0;
  // Moves key events into the BIOS buffer; pfnSource: the installed event
  // source (the window), or null for the machine's own console.
  virtual void PumpEvents(bool bWait, PFN_EVENT_PUMP pfnSource) = 0;
  // Runs pfnRun(pContext) as the masked recording and returns its result.
  virtual WORD RunMasked(PFN_MASKED_RUN pfnRun, void* pContext, std::size_t nContextBytes) = 0;
};

// The installed machine (the null machine until one is installed).
CPcMachine& PcMachine();
CPcMachine* PcInstalledMachine();  // null before the first installation
// Makes pMachine the current machine (null: the null machine again) and gives
// it a fresh BIOS data area: cleared, keyboard buffer empty, first printer
// port wLpt1Base, mask 0xB8.
void PcInstallMachine(CPcMachine* pMachine, WORD wLpt1Base);
// Resets the shared state as PcInstallMachine does, keeping the machine.
void PcResetShared(WORD wLpt1Base);

// The mask the interrupt controller holds after boot: timer, keyboard,
// cascade and floppy enabled.
inline constexpr BYTE PIC_MASK_AT_BOOT = 0xB8;
