// The simulated PC (see platform/sim/simpc.h).
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/console.h"
#include "platform/shutdown.h"
#include "platform/sim/demo_signals.h"
#include "platform/sim/simpc.h"


CSimulatedPc::CSimulatedPc() { std::memset(m_abLatch, SIM_FLOATING_BUS, sizeof m_abLatch); }

CSimulatedPc::~CSimulatedPc()
{
  if (m_pTrace != nullptr) {
    std::fclose(m_pTrace);
  }
}

// The one simulated PC, installed on first use if no machine is there yet. When another machine is
// installed, the object is returned without taking its place; PcInstallSimulator is the call that
// replaces it.
CSimulatedPc& SimPc()
{
  static CSimulatedPc s_pc;
  if (PcInstalledMachine() == nullptr) {
    s_pc.Reset();
    PcInstallMachine(&s_pc, s_pc.Lpt1Base());
  }
  return s_pc;
}

CSimulatedPc& PcInstallSimulator()
{
  CSimulatedPc& pc = SimPc();
  // Installed before the reset, because Reset calls PcResetShared only for the machine that is
  // installed.
  PcInstallMachine(&pc, pc.Lpt1Base());
  pc.Reset();
  return pc;
}

// Returns ports, clock, generator, scripts, keys and logs to their starting state. An open trace
// file and the console-keys setting are not touched, so they outlast a reset.
void CSimulatedPc::Reset()
{
  std::memset(m_abLatch, SIM_FLOATING_BUS, sizeof m_abLatch);
  m_wLptBase = SIM_DEFAULT_LPT1;
  m_abLatch[m_wLptBase + LPT_CONTROL] = SIM_CONTROL_AT_RESET;
  m_strDenyReason.clear();
  m_strBusyReason.clear();
  m_nClaims = 0;
  m_strNotice.clear();
  m_aStalls.clear();
  m_iStall = 0;
  m_eGenerator = GEN_DEMO;
  m_dwGenTicks = 1504;
  m_aScript.clear();
  m_iStep = 0;
  m_w64StepStart = 0;
  m_w64Now = 0;
  m_nPolls = 0;
  m_wLastWordPort = 0;
  m_pfnHook = nullptr;
  m_awKeys.clear();
  m_iKey = 0;
  m_bPollKey = false;
  m_bInRecording = false;
  m_bDropped = false;
  m_bRecordingPrepared = false;
  ClearLogs();
  if (PcInstalledMachine() == this) {
    PcResetShared(m_wLptBase);
  }
}

void CSimulatedPc::ClearLogs()
{
  m_aWrites.clear();
  m_aBeeps.clear();
  m_aRequests.clear();
}

// Closes a trace already open before anything else. A null or empty name therefore just switches
// tracing off, which counts as success.
bool CSimulatedPc::OpenTrace(const char* pszFilename)
{
  if (m_pTrace != nullptr) {
    std::fclose(m_pTrace);
    m_pTrace = nullptr;
  }
  if (pszFilename == nullptr || *pszFilename == '\0') {
    return true;
  }
  m_pTrace = std::fopen(pszFilename, "a");
  return m_pTrace != nullptr;
}

void CSimulatedPc::SetLpt1Base(WORD wBase)
{
  // The control byte moves with the port, and the address it leaves reads as floating bus again.
  // It is saved first so that setting the same base again does not lose it. The casts wrap the sum
  // for a base near 0xFFFF.
  const BYTE bControl = m_abLatch[static_cast<WORD>(m_wLptBase + LPT_CONTROL)];
  m_abLatch[static_cast<WORD>(m_wLptBase + LPT_CONTROL)] = SIM_FLOATING_BUS;
  m_wLptBase = wBase;
  m_abLatch[static_cast<WORD>(m_wLptBase + LPT_CONTROL)] = bControl;
  BiosWriteWord(BIOS_LPT1_BASE, wBase);
}

BYTE CSimulatedPc::PicMask() const { return PortInByte(PORT_PIC1_MASK); }

// --- Port words ------------------------------------------------------------------

void CSimulatedPc::SetPortScript(const std::vector<SIM_PORT_STEP>& aSteps)
{
  m_eGenerator = GEN_SCRIPT;
  m_aScript = aSteps;
  if (m_aScript.empty()) {
    // WordAt indexes the current step without a check, so a script must have at least one; an
    // empty one reads as constant 0.
    m_aScript.push_back({0, 0});
  }
  m_iStep = 0;
  m_w64StepStart = m_w64Now;  // the script starts now
}

bool CSimulatedPc::UseGenerator(const std::string& strName, DWORD dwTicks)
{
  static const struct {
    const char* pszName;
    GENERATOR eGen;
  } s_aNames[] = {{"clock", GEN_CLOCK}, {"counter", GEN_COUNTER}, {"walking one", GEN_WALKING_ONE}, {"demo", GEN_DEMO}};
  for (const auto& n : s_aNames) {
    if (strName == n.pszName) {
      m_eGenerator = n.eGen;
      // WordAt divides by the step length, so 0 is raised to 1.
      m_dwGenTicks = dwTicks == 0 ? 1 : dwTicks;
      return true;
    }
  }
  return false;
}

// The word a poll would read at w64Tick. A script holds words exactly as read; the generators give
// line levels, and bit 15 of those is flipped at the end. With GEN_CLOCK and 1504 ticks, tick 0
// gives 0x8000 and tick 1504 gives 0x8001. In a script, the call moves the cursor although the
// method is const.
WORD CSimulatedPc::WordAt(std::uint64_t w64Tick) const
{
  const std::uint64_t nStep = w64Tick / m_dwGenTicks;
  WORD wLines = 0;
  switch (m_eGenerator) {
    case GEN_SCRIPT: {
      if (w64Tick < m_w64StepStart) {  // a time before the cursor: walk from the start again
        m_iStep = 0;
        m_w64StepStart = 0;
      }
      // The last step is held without end, whatever its dwHoldTicks. With holds of 10, 20 and 0
      // starting at tick 0, tick 10 reads the second step and tick 30 the third.
      while (m_iStep + 1 < m_aScript.size() && w64Tick - m_w64StepStart >= m_aScript[m_iStep].dwHoldTicks) {
        m_w64StepStart += m_aScript[m_iStep].dwHoldTicks;
        ++m_iStep;
      }
      return m_aScript[m_iStep].wWord;  // as read, no inversion
    }
    case GEN_CLOCK:
      wLines = static_cast<WORD>(nStep & 1);
      break;
    case GEN_COUNTER:
      wLines = static_cast<WORD>(nStep & 0xFF);
      break;
    case GEN_WALKING_ONE:
      wLines = static_cast<WORD>(1u << (nStep % 16));
      break;
    case GEN_DEMO:
      wLines = DemoSignalLines(w64Tick);
      break;
  }
  return static_cast<WORD>(wLines ^ 0x8000);  // BUSY arrives inverted
}

// --- Ports -----------------------------------------------------------------------

bool CSimulatedPc::RequestAccess(WORD wFirst, WORD nCount, std::string& strReason)
{
  // Logged before the answer is known, so refused requests appear in the log too.
  m_aRequests.push_back({wFirst, nCount});
  return IsAccessible(wFirst, nCount, strReason);
}

bool CSimulatedPc::IsAccessible(WORD, WORD, std::string& strReason)
{
  strReason = m_strDenyReason;
  return m_strDenyReason.empty();
}

// A denial is reported ahead of a busy port. Only a successful claim is counted, and Release takes
// it off again.
bool CSimulatedPc::Claim(WORD wFirst, WORD nCount, std::string& strReason)
{
  if (!IsAccessible(wFirst, nCount, strReason)) {
    return false;
  }
  if (!m_strBusyReason.empty()) {
    strReason = m_strBusyReason;
    return false;
  }
  ++m_nClaims;
  return true;
}

void CSimulatedPc::Release(WORD, WORD)
{
  if (m_nClaims > 0) {  // else a claim from before a reset
    --m_nClaims;
  }
}

std::string CSimulatedPc::TakeRecordingNotice()
{
  std::string strNotice;
  // The swap empties the stored notice, so it is handed out once.
  strNotice.swap(m_strNotice);
  return strNotice;
}

// InWord looks only at the entry at m_iStall and compares for equality. Entries must therefore be
// added in strictly rising nPoll order, above the polls already made; one that is missed blocks
// those after it.
void CSimulatedPc::StallBeforePoll(std::uint64_t nPoll, std::uint64_t w64Ticks)
{
  m_aStalls.push_back({nPoll, w64Ticks});
}

// Byte reads sample the lines at the current time without advancing the clock or counting as a
// poll; only InWord on the port's base does that.
BYTE CSimulatedPc::InByte(WORD wPort)
{
  if (wPort == m_wLptBase) {
    return static_cast<BYTE>(WordAt(m_w64Now) & 0xFF);
  }
  if (wPort == static_cast<WORD>(m_wLptBase + LPT_STATUS)) {
    return static_cast<BYTE>(WordAt(m_w64Now) >> 8);
  }
  return m_abLatch[wPort];
}

WORD CSimulatedPc::InWord(WORD wPort)
{
  m_wLastWordPort = wPort;
  if (wPort != m_wLptBase) {
    return static_cast<WORD>(m_abLatch[wPort] | (m_abLatch[static_cast<WORD>(wPort + 1)] << 8));
  }
  // Polls are numbered from 1, and the one under way is not counted yet, hence the + 1. The stall
  // moves the clock before the sample, so this poll already sees the later line levels.
  if (m_iStall < m_aStalls.size() && m_aStalls[m_iStall].nPoll == m_nPolls + 1) {
    m_w64Now += m_aStalls[m_iStall++].w64Ticks;
  }
  const WORD wWord = WordAt(m_w64Now);
  m_w64Now += SIM_TICKS_PER_POLL;
  ++m_nPolls;
  if (m_pfnHook != nullptr && m_nPolls == m_nHookPoll) [[unlikely]] {
    const PFN_POLL_HOOK pfnHook = m_pfnHook;
    // Cleared before the call, so that a hook may schedule the next one through CallAfterPoll
    // without having it wiped out afterwards.
    m_pfnHook = nullptr;
    pfnHook(m_pHookContext);
  }
  PollKeyboardScript();
  return wWord;
}

// nPoll is the total count since the reset, not a distance from now, and must lie above the
// present count or the hook does not run. There is room for one hook: a new one, also from
// CreateFileAfterPoll, replaces the last.
void CSimulatedPc::CallAfterPoll(std::uint64_t nPoll, PFN_POLL_HOOK pfnHook, void* pContext)
{
  m_nHookPoll = nPoll;
  m_pHookContext = pContext;
  m_pfnHook = pfnHook;
}

void CSimulatedPc::CreateFileAfterPoll(std::uint64_t nPoll, const std::string& strFile)
{
  m_strReadyFile = strFile;
  CallAfterPoll(nPoll, MakeReadyFile, this);
}

void CSimulatedPc::MakeReadyFile(void* pContext)
{
  const CSimulatedPc& pc = *static_cast<const CSimulatedPc*>(pContext);
  const int fd = open(pc.m_strReadyFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) close(fd);
}

void CSimulatedPc::OutByte(WORD wPort, BYTE bValue)
{
  LogWrite(wPort, bValue);
  // Writes to the data and status ports are logged but not latched; reads there come from WordAt.
  if (wPort != m_wLptBase && wPort != static_cast<WORD>(m_wLptBase + LPT_STATUS)) {
    m_abLatch[wPort] = bValue;  // data lines are inputs here: the script wins
  }
}

void CSimulatedPc::PicMaskWritten(BYTE, BYTE bNew) { LogWrite(PORT_PIC1_MASK, bNew); }

void CSimulatedPc::LogWrite(WORD wPort, BYTE bValue)
{
  // A terminating signal's putting back writes ports too: then no allocation
  // and no stdio, only the trace line by write().
  if (!ShutdownFromSignal()) m_aWrites.push_back({wPort, bValue});
  if (m_pTrace != nullptr) {
    static const char s_achHex[] = "0123456789abcdef";
    char achLine[] = "out pppp vv\n";
    // Shifts of 12, 8, 4 and 0 pick the digits: port 0x0378 with value 0x0c becomes "out 0378 0c".
    for (int i = 0; i < 4; ++i) achLine[4 + i] = s_achHex[(wPort >> (12 - 4 * i)) & 0xF];
    achLine[9] = s_achHex[bValue >> 4];
    achLine[10] = s_achHex[bValue & 0xF];
    const ssize_t nWritten = write(fileno(m_pTrace), achLine, sizeof achLine - 1);
    static_cast<void>(nWritten);  // a trace that cannot be written is no failure of the machine
  }
}

// --- Speaker ---------------------------------------------------------------------

void CSimulatedPc::Beep(unsigned nHz, unsigned nMs, PFN_BEEP pfnOutput)
{
  m_aBeeps.push_back({nHz, nMs});
  if (pfnOutput != nullptr) {
    pfnOutput(nHz, nMs);
  }
}

// --- Keys ------------------------------------------------------------------------

void CSimulatedPc::QueueKeys(std::initializer_list<WORD> aCodes) { m_awKeys.insert(m_awKeys.end(), aCodes); }

void CSimulatedPc::QueueKeys(const std::vector<WORD>& aCodes)
{
  m_awKeys.insert(m_awKeys.end(), aCodes.begin(), aCodes.end());
}

// Schedules one key relative to the polls made so far: at 100 polls, nPolls 50 makes it due at
// 150. A second call replaces a key still waiting, and 0 types it at once.
void CSimulatedPc::QueueKeyAfterPolls(WORD wCode, std::uint64_t nPolls)
{
  m_bPollKey = true;
  m_wPollKey = wCode;
  m_nPollKeyAt = m_nPolls + nPolls;
  if (nPolls == 0) {
    TypeScriptedKey();
  }
}

std::size_t CSimulatedPc::PendingKeys() const { return (m_awKeys.size() - m_iKey) + (m_bPollKey ? 1 : 0); }

void CSimulatedPc::TypeKey(WORD wCode) { KeyboardPutCode(wCode); }

// Types the scheduled key first, then the queued ones in order. It does not look at m_nPollKeyAt:
// PollKeyboardScript checks that beforehand, while a blocking wait in PumpEvents takes the key
// early, as no polls pass during the wait.
bool CSimulatedPc::TypeScriptedKey()
{
  if (m_bPollKey) {
    m_bPollKey = false;
    TypeKey(m_wPollKey);
    return true;
  }
  if (m_iKey < m_awKeys.size()) {
    TypeKey(m_awKeys[m_iKey++]);
    if (m_iKey == m_awKeys.size()) {
      m_awKeys.clear();
      m_iKey = 0;
    }
    return true;
  }
  return false;
}

void CSimulatedPc::PollKeyboardScript()
{
  if (m_bPollKey) {
    if (m_nPolls >= m_nPollKeyAt) {
      TypeScriptedKey();
    }
    // While a key is scheduled, queued keys are held back, even during a recording.
    return;
  }
  if (!m_bInRecording) {
    return;
  }
  // A recording with nothing scheduled: a queued key counts as pressed now.
  // With no key at all, only a window or the console can still end it.
  if (!TypeScriptedKey() && !KeyboardHit() && KeyboardEventSource() == nullptr && !m_bConsoleKeys) {
    NoMoreKeys();
  }
}

// Ends the program where it would otherwise wait forever for a key. stdout is flushed first
// because abort need not write out buffered text.
void CSimulatedPc::NoMoreKeys()
{
  std::fflush(stdout);
  std::fputs("simulated keyboard: no more scripted keys\n", stderr);
  std::fflush(stderr);
  std::abort();
}

void CSimulatedPc::PumpEvents(bool bWait, PFN_EVENT_PUMP pfnSource)
{
  // A scripted key takes the place of blocking, but only when the keyboard is empty.
  // TypeScriptedKey consumes a key, so it must stay last in the condition.
  if (bWait && !KeyboardHit() && TypeScriptedKey()) {
    if (pfnSource != nullptr) {
      pfnSource(false);  // keep the picture presented
    }
    return;
  }
  if (pfnSource != nullptr) {
    pfnSource(bWait);
  } else if (m_bConsoleKeys) {
    ConsolePumpKeys(bWait);
  } else if (bWait && !KeyboardHit()) {
    NoMoreKeys();
  }
}

// --- The masked recording --------------------------------------------------------

WORD CSimulatedPc::RunMasked(PFN_MASKED_RUN pfnRun, void* pContext, std::size_t)
{
  // With a window or the console, keys arrive only while someone pumps them:
  // the loop then runs on a thread of its own while this one pumps, as on the
  // real PC. Without (the tests), the key script drives the loop in this
  // thread, which keeps every run exact.
  if (KeyboardEventSource() == nullptr && !m_bConsoleKeys) {
    m_bInRecording = true;
    const WORD nResult = pfnRun(pContext);
    m_bInRecording = false;
    return nResult;
  }
  WORD nResult = 0;
  alignas(64) std::atomic<bool> bDone{false};
  m_bInRecording = true;  // the key script belongs to the loop's thread meanwhile
  std::thread thLoop([&] {
    // nResult needs no atomic: this thread reads it only after the join.
    nResult = pfnRun(pContext);
    bDone.store(true, std::memory_order_release);
  });
  while (!bDone.load(std::memory_order_acquire)) {
    // Pumping without waiting keeps this loop from blocking on a key, so it notices bDone soon
    // after the recording ends.
    KeyboardPumpEvents(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  thLoop.join();
  m_bInRecording = false;
  return nResult;
}
