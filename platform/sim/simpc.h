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
#include "platform/types.h"

struct PORT_WRITE {
  WORD wPort;   // I/O address written
  BYTE bValue;  // byte written

  friend bool operator==(const PORT_WRITE&, const PORT_WRITE&) = default;
};

struct SIM_BEEP {
  unsigned nHz;  // pitch asked for
  unsigned nMs;  // length asked for, milliseconds

  friend bool operator==(const SIM_BEEP&, const SIM_BEEP&) = default;
};

// One step of a port script: the 16-bit word as read (low byte data, high byte
// status, bit 15 as the hardware presents it) and how long it holds.
struct SIM_PORT_STEP {
  WORD wWord;         // port word during this step
  DWORD dwHoldTicks;  // counter ticks it holds; the last step holds for ever
};

struct SIM_ACCESS_REQUEST {
  WORD wFirst;  // first port asked for
  WORD nCount;  // number of ports
};

inline constexpr WORD SIM_DEFAULT_LPT1 = 0x378;          // printer port of the simulated PC
inline constexpr DWORD SIM_COUNTER_HZ = 150400000;       // counter ticks per second
inline constexpr DWORD SIM_TICKS_PER_POLL = 15;          // ticks per port-word read (about 0.1 us)
inline constexpr BYTE SIM_CONTROL_AT_RESET = 0xCC;       // control register after reset
inline constexpr BYTE SIM_FLOATING_BUS = 0xFF;           // what a port with nothing behind it reads

class CSimulatedPc : public CPcMachine {
 public:
  CSimulatedPc();
  ~CSimulatedPc() override;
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

  // --- Port words
  void SetPortScript(const std::vector<SIM_PORT_STEP>& aSteps);
  void SetPortWord(WORD wWord) { SetPortScript({{wWord, 0}}); }  // a constant word
  // Named generators of line levels (bit b of getLines), period of the fastest
  // line in ticks: "clock" (line 0 toggles every dwTicks), "counter" (lines 0-7
  // count up every dwTicks), "walking one" (one line high, the next every
  // dwTicks), "demo" (several lines at different rates, bursts and a
  // serial-like byte stream; dwTicks ignored). false for an unknown name.
  bool UseGenerator(const std::string& strName, DWORD dwTicks = 1504);
  // Word the port presents at counter value w64Tick.
  WORD WordAt(std::uint64_t w64Tick) const;

  // --- Keys (GetKey codes: the character, or scan code * 256)
  void QueueKeys(std::initializer_list<WORD> aCodes);
  void QueueKeys(const std::vector<WORD>& aCodes);
  void QueueKeyAfterPolls(WORD wCode, std::uint64_t nPolls);
  std::size_t PendingKeys() const;  // scripted keys not yet typed
  // Keys come from the console when nothing is scripted (sigtrace-sim).
  void UseConsoleKeys(bool bConsole) { m_bConsoleKeys = bConsole; }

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

  // --- Logs
  const std::vector<PORT_WRITE>& PortWrites() const { return m_aWrites; }
  const std::vector<SIM_BEEP>& Beeps() const { return m_aBeeps; }
  const std::vector<SIM_ACCESS_REQUEST>& AccessRequests() const { return m_aRequests; }
  bool PrivilegesDropped() const { return m_bDropped; }
  bool RecordingPrepared() const { return m_bRecordingPrepared; }
  void ClearLogs();
  // Appends "out PPPP VV" per port write to the file (null: no trace).
  bool OpenTrace(const char* pszFilename);

  // --- CPcMachine
  bool RequestAccess(WORD wFirst, WORD nCount, std::string& strReason) override;
  bool IsAccessible(WORD wFirst, WORD nCount, std::string& strReason) override;
  BYTE InByte(WORD wPort) override;
  WORD InWord(WORD wPort) override;
  void OutByte(WORD wPort, BYTE bValue) override;
  void PicMaskWritten(BYTE bOld, BYTE bNew) override;
  bool Claim(WORD wFirst, WORD nCount, std::string& strReason) override;
  void Release(WORD wFirst, WORD nCount) override;
  void DropPrivileges(bool bRecordingFollows) override
  {
    m_bDropped = true;
    m_bRecordingPrepared = m_bRecordingPrepared || bRecordingFollows;
  }
  std::uint64_t ReadCounter() override { return m_w64Now; }
  DWORD CounterFrequency() override { return SIM_COUNTER_HZ; }
  std::string TakeRecordingNotice() override;
  void Beep(unsigned nHz, unsigned nMs, PFN_BEEP pfnOutput) override;
  void PumpEvents(bool bWait, PFN_EVENT_PUMP pfnSource) override;
  WORD RunMasked(PFN_MASKED_RUN pfnRun, void* pContext, std::size_t nContextBytes) override;

 private:
  enum GENERATOR { GEN_SCRIPT, GEN_CLOCK, GEN_COUNTER, GEN_WALKING_ONE, GEN_DEMO };

  WORD m_wLptBase = SIM_DEFAULT_LPT1;   // where the printer port sits; SetLpt1Base
  BYTE m_abLatch[65536];                // byte read of each port: last write or SetPortByte
  std::string m_strDenyReason;          // non-empty: port access refused; DenyPortAccess
  std::string m_strBusyReason;          // non-empty: claims refused; SetPortBusy
  int m_nClaims = 0;                    // claims not yet released
  std::string m_strNotice;              // given once by TakeRecordingNotice; SetRecordingNotice
  GENERATOR m_eGenerator = GEN_DEMO;    // source of the port word
  DWORD m_dwGenTicks = 1504;            // generator period, ticks
  std::vector<SIM_PORT_STEP> m_aScript; // steps of GEN_SCRIPT
  mutable std::size_t m_iStep = 0;      // cursor into m_aScript (times only grow)
  mutable std::uint64_t m_w64StepStart = 0;  // tick at which step m_iStep begins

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

  std::vector<WORD> m_awKeys;           // QueueKeys codes not yet typed
  std::size_t m_iKey = 0;               // next of m_awKeys
  bool m_bPollKey = false;              // an after-polls key is pending
  WORD m_wPollKey = 0;                  // its code
  std::uint64_t m_nPollKeyAt = 0;       // m_nPolls value at which it is pressed
  bool m_bConsoleKeys = false;          // fall back to the console; UseConsoleKeys
  bool m_bInRecording = false;          // inside RunMasked: the loop polls the key script

  std::vector<PORT_WRITE> m_aWrites;
  std::vector<SIM_BEEP> m_aBeeps;
  std::vector<SIM_ACCESS_REQUEST> m_aRequests;
  bool m_bDropped = false;              // PortDropPrivileges was called
  bool m_bRecordingPrepared = false;    // ... and told that a recording may follow
  std::FILE* m_pTrace = nullptr;        // SIGTRACE_SIM_TRACE file, or null

  void LogWrite(WORD wPort, BYTE bValue);
  void TypeKey(WORD wCode);
  bool TypeScriptedKey();  // types the next scripted key; false when none is left
  void PollKeyboardScript();
  static void MakeReadyFile(void* pContext);
  [[noreturn]] void NoMoreKeys();
};

// The simulated machine. Its first use installs it as the current machine when
// no other machine was installed, so that a test scripting it is answered by it.
CSimulatedPc& SimPc();
// Installs the simulated machine as the current one, freshly reset (Reset),
// and returns it: what the fixtures of the tests call first.
CSimulatedPc& PcInstallSimulator();
