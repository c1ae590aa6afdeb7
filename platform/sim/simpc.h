// The simulated PC: scripted port words, a deterministic counter, scripted
// keys and a log of port writes. It is the machine of the tests and of
// sigtrace-sim; they install it (PcInstallSimulator, or
// platform/sim/environment.h).
//
// Time: the counter runs at 150 400 000 Hz (the default frequency of a
// capture, so times read true without -f) and advances only when the port
// word of the printer port is read: SIM_TICKS_PER_POLL ticks per word read.
// The word returned by a read is the one the script holds at the counter
// value before the read; the counter read just after it returns the value
// after the read. Everything is therefore exact and repeatable.
//
// Keys: QueueKeys keys are typed one at a time whenever the program waits for
// a key (ConsoleGetch with an empty buffer). QueueKeyAfterPolls puts a key into
// the BIOS buffer after the printer port's word has been read n more times
// (the sampler reads it once per loop pass, right after testing the buffer);
// if nobody polls that long, the key is typed at the next wait instead. During
// a recording with no after-polls key pending, the next queued key counts as
// pressed at once. When a key is needed and none is scripted, and no event
// source (window) or console is attached, the simulation prints
// "simulated keyboard: no more scripted keys" and aborts: a test missing a key
// fails loudly instead of hanging.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/pcmachine.h"
#include "platform/sim/simkeys.h"
#include "platform/sim/simlog.h"
#include "platform/sim/simwords.h"
#include "platform/types.h"

inline constexpr WORD SIM_DEFAULT_LPT1 = 0x378;          // printer port of the simulated PC
inline constexpr DWORD SIM_COUNTER_HZ = 150400000;       // counter ticks per second
inline constexpr DWORD SIM_TICKS_PER_POLL = 15;          // ticks per port-word read (about 0.1 us)
inline constexpr BYTE SIM_CONTROL_AT_RESET = 0xCC;       // control register after reset
inline constexpr BYTE SIM_FLOATING_BUS = 0xFF;           // what a port with nothing behind it reads

class CSimulatedPc : public CPcMachine {
 public:
  CSimulatedPc();
  CSimulatedPc(const CSimulatedPc&) = delete;
  CSimulatedPc& operator=(const CSimulatedPc&) = delete;

  // Back to power-on: printer port at 0x378 (BIOS word too), empty keyboard
  // buffer and scripts, counter 0, mask 0xB8, logs cleared, access granted,
  // the demo signals on the port. Keeps the trace file and console setting.
  void Reset();

  // --- BIOS and ports
  void SetBiosWord(WORD wOffset, WORD wValue) { BiosWriteWord(wOffset, wValue); }
  // Moves the simulated printer port to wBase and lets the BIOS report it.
  void SetLpt1Base(WORD wBase);
  WORD Lpt1Base() const { return m_wLptBase; }
  // Sets what a byte read of wPort returns (the control register, other ports).
  void SetPortByte(WORD wPort, BYTE bValue) { m_abLatch[wPort] = bValue; }
  BYTE PortByte(WORD wPort) const { return m_abLatch[wPort]; }
  BYTE PicMask() const;
  // Makes PortRequestAccess and PortIsAccessible fail with strReason (empty:
  // grant access again).
  void DenyPortAccess(const std::string& strReason) { m_strDenyReason = strReason; }
  // Makes PortClaim fail with strReason, as when another program holds the
  // port (empty: the port is free again).
  void SetPortBusy(const std::string& strReason) { m_strBusyReason = strReason; }
  // Claims taken and not yet released.
  int OpenClaims() const { return m_nClaims; }
  // The notice PcTakeRecordingNotice gives once (empty: none).
  void SetRecordingNotice(const std::string& strNotice) { m_strNotice = strNotice; }

  // --- Time
  std::uint64_t Ticks() const { return m_w64Now; }
  void AdvanceTicks(std::uint64_t w64Ticks) { m_w64Now += w64Ticks; }
  // The nPoll-th read of the printer port's word since reset (counted from 1)
  // comes w64Ticks late, as when the reading program was interrupted. Stalls
  // are given in ascending order of nPoll.
  void StallBeforePoll(std::uint64_t nPoll, std::uint64_t w64Ticks);
  std::uint64_t Polls() const { return m_nPolls; }   // port-word reads of the printer port
  // Calls pfnHook(pContext) once, right after the nPoll-th read of the
  // printer port's word since reset (counted from 1), on the thread that read
  // it: a test's sign that a recording runs (a file made, a signal raised, a
  // flag set). One hook at a time; Reset removes it.
  typedef void (*PFN_POLL_HOOK)(void* pContext);
  void CallAfterPoll(std::uint64_t nPoll, PFN_POLL_HOOK pfnHook, void* pContext);
  // The hook of SIGTRACE_SIM_READY: creates strFile (empty) after that read.
  void CreateFileAfterPoll(std::uint64_t nPoll, const std::string& strFile);
  WORD LastWordPort() const { return m_wLastWordPort; }  // port of the last word read

  // --- CPcMachine
  bool RequestAccess(WORD wFirst, WORD nCount, std::string& strReason) override;
  bool IsAccessible(WORD wFirst, WORD nCount, std::string& strReason) override;
  BYTE InByte(WORD wPort) override;
  WORD InWord(WORD wPort) override;
  void OutByte(WORD wPort, BYTE bValue) override;
  void PicMaskWritten(BYTE bOld, BYTE bNew) override;
  void DropPrivileges(bool bRecordingFollows) override { m_log.LogDropped(bRecordingFollows); }
  bool Claim(WORD wFirst, WORD nCount, std::string& strReason) override;
  void Release(WORD wFirst, WORD nCount) override;
  std::uint64_t ReadCounter() override { return m_w64Now; }
  DWORD CounterFrequency() override { return SIM_COUNTER_HZ; }
  std::string TakeRecordingNotice() override;
  void Beep(unsigned nHz, unsigned nMs, PFN_BEEP pfnOutput) override;
  void PumpEvents(bool bWait, PFN_EVENT_PUMP pfnSource) override;
  WORD RunMasked(PFN_MASKED_RUN pfnRun, void* pContext, std::size_t nContextBytes) override;

 private:
  WORD m_wLptBase = SIM_DEFAULT_LPT1;   // where the printer port sits; SetLpt1Base
  BYTE m_abLatch[65536];                // byte read of each port: last write or SetPortByte
  std::string m_strDenyReason;          // non-empty: port access refused; DenyPortAccess
  std::string m_strBusyReason;          // non-empty: claims refused; SetPortBusy
  int m_nClaims = 0;                    // claims not yet released
  std::string m_strNotice;              // given once by TakeRecordingNotice; SetRecordingNotice

  std::uint64_t m_w64Now = 0;           // the counter, ticks
  std::uint64_t m_nPolls = 0;           // printer-port word reads since reset
  struct SIM_STALL {
    std::uint64_t nPoll;     // read that comes late, counted from 1
    std::uint64_t w64Ticks;  // how late
  };
  std::vector<SIM_STALL> m_aStalls;     // StallBeforePoll, ascending
  std::size_t m_iStall = 0;             // next of m_aStalls
  WORD m_wLastWordPort = 0;             // port of the last InWord
  std::uint64_t m_nHookPoll = 0;        // read after which m_pfnHook runs; CallAfterPoll
  PFN_POLL_HOOK m_pfnHook = nullptr;    // null: none pending
  void* m_pHookContext = nullptr;       // its argument
  std::string m_strReadyFile;           // made by CreateFileAfterPoll's hook

  static void MakeReadyFile(void* pContext);

 public:
  // The port's words, the scripted keys and the logs, each a part of its own
  // that the machine drives; the tests script and read them there.
  CSimPortWords m_words{m_w64Now};      // what the printer port presents
  CSimKeyboard m_keys{m_nPolls};        // the keys typed
  CSimLog m_log;                        // what was asked of the machine
};

// The simulated machine. Its first use installs it as the current machine when
// no other machine was installed, so that a test scripting it is answered by it.
CSimulatedPc& SimPc();
// Installs the simulated machine as the current one, freshly reset (Reset),
// and returns it: what the fixtures of the tests call first.
CSimulatedPc& PcInstallSimulator();
