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


// Answers port, counter, speaker and key calls from memory instead of hardware. m_w64Now is the
// shared clock: m_words derives the printer port's word from it, and InWord on that port applies a
// due stall, moves the clock on and counts the poll; the one-shot hook and the key script then act
// on that count. Other ports read back m_abLatch. SimPc and PcInstallSimulator hand out one static
// instance, and RunMasked decides whether the recording loop shares the caller's thread.
CSimulatedPc::CSimulatedPc() { std::memset(m_abLatch, SIM_FLOATING_BUS, sizeof m_abLatch); }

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
  // SimPc installs only when no machine is current; this also displaces another one. It precedes
  // Reset because Reset calls PcResetShared only while this machine is the installed one.
  PcInstallMachine(&pc, pc.Lpt1Base());
  pc.Reset();
  return pc;
}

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
  m_words.Reset();
  m_w64Now = 0;
  m_nPolls = 0;
  m_wLastWordPort = 0;
  m_pfnHook = nullptr;
  m_keys.Reset();
  m_log.Reset();
  if (PcInstalledMachine() == this) {
    PcResetShared(m_wLptBase);
  }
}

void CSimulatedPc::SetLpt1Base(WORD wBase)
{
  // The control value is lifted out before the old address is floated, so moving to the base
  // already in use puts it back unchanged. The WORD casts wrap the address inside the 65536
  // latches.
  const BYTE bControl = m_abLatch[static_cast<WORD>(m_wLptBase + LPT_CONTROL)];
  m_abLatch[static_cast<WORD>(m_wLptBase + LPT_CONTROL)] = SIM_FLOATING_BUS;
  m_wLptBase = wBase;
  m_abLatch[static_cast<WORD>(m_wLptBase + LPT_CONTROL)] = bControl;
  BiosWriteWord(BIOS_LPT1_BASE, wBase);
}

BYTE CSimulatedPc::PicMask() const { return PortInByte(PORT_PIC1_MASK); }

// --- Port words ------------------------------------------------------------------

// --- Ports -----------------------------------------------------------------------

bool CSimulatedPc::RequestAccess(WORD wFirst, WORD nCount, std::string& strReason)
{
  m_log.LogRequest(wFirst, nCount);
  return IsAccessible(wFirst, nCount, strReason);
}

bool CSimulatedPc::IsAccessible(WORD, WORD, std::string& strReason)
{
  strReason = m_strDenyReason;
  return m_strDenyReason.empty();
}

bool CSimulatedPc::Claim(WORD wFirst, WORD nCount, std::string& strReason)
{
  // IsAccessible overwrites strReason, leaving it empty on success, and a denial is reported ahead
  // of a busy port. Claims are only counted, so a second one succeeds too.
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
  strNotice.swap(m_strNotice);
  return strNotice;
}

void CSimulatedPc::StallBeforePoll(std::uint64_t nPoll, std::uint64_t w64Ticks)
{
  // Entries must strictly ascend: InWord looks only at the one at m_iStall, so an entry whose poll
  // has passed holds back those behind it.
  m_aStalls.push_back({nPoll, w64Ticks});
}

BYTE CSimulatedPc::InByte(WORD wPort)
{
  if (wPort == m_wLptBase) {
    return static_cast<BYTE>(m_words.WordAt(m_w64Now) & 0xFF);
  }
  if (wPort == static_cast<WORD>(m_wLptBase + LPT_STATUS)) {
    return static_cast<BYTE>(m_words.WordAt(m_w64Now) >> 8);
  }
  return m_abLatch[wPort];
}

WORD CSimulatedPc::InWord(WORD wPort)
{
  m_wLastWordPort = wPort;
  if (wPort != m_wLptBase) {
    return static_cast<WORD>(m_abLatch[wPort] | (m_abLatch[static_cast<WORD>(wPort + 1)] << 8));
  }
  // The stall comes before the word is sampled. From counter 0, a stall of 100 before poll 3 lifts
  // 30 to 130; the word is the one at 130 and the counter ends at 145.
  if (m_iStall < m_aStalls.size() && m_aStalls[m_iStall].nPoll == m_nPolls + 1) {
    m_w64Now += m_aStalls[m_iStall++].w64Ticks;
  }
  const WORD wWord = m_words.WordAt(m_w64Now);
  m_w64Now += SIM_TICKS_PER_POLL;
  ++m_nPolls;
  if (m_pfnHook != nullptr && m_nPolls == m_nHookPoll) [[unlikely]] {
    const PFN_POLL_HOOK pfnHook = m_pfnHook;
    // Cleared before the call, so that a hook can set its successor with CallAfterPoll without
    // losing it.
    m_pfnHook = nullptr;
    pfnHook(m_pHookContext);
  }
  m_keys.PollKeyboardScript();
  return wWord;
}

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
  // Without O_TRUNC an existing file keeps its contents; a failed open is ignored.
  const int fd = open(pc.m_strReadyFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) close(fd);
}

void CSimulatedPc::OutByte(WORD wPort, BYTE bValue)
{
  m_log.LogWrite(wPort, bValue);
  if (wPort != m_wLptBase && wPort != static_cast<WORD>(m_wLptBase + LPT_STATUS)) {
    m_abLatch[wPort] = bValue;  // data lines are inputs here: the script wins
  }
}

void CSimulatedPc::PicMaskWritten(BYTE, BYTE bNew) { m_log.LogWrite(PORT_PIC1_MASK, bNew); }

// --- Speaker ---------------------------------------------------------------------

void CSimulatedPc::Beep(unsigned nHz, unsigned nMs, PFN_BEEP pfnOutput)
{
  m_log.LogBeep(nHz, nMs);
  if (pfnOutput != nullptr) {
    pfnOutput(nHz, nMs);
  }
}

// --- Keys ------------------------------------------------------------------------

void CSimulatedPc::PumpEvents(bool bWait, PFN_EVENT_PUMP pfnSource)
{
  // A scripted key is typed only for a wait with an empty buffer, and goes ahead of window and
  // console.
  if (bWait && !KeyboardHit() && m_keys.TypeScriptedKey()) {
    if (pfnSource != nullptr) {
      pfnSource(false);  // keep the picture presented
    }
    return;
  }
  if (pfnSource != nullptr) {
    pfnSource(bWait);
  } else if (m_keys.UsesConsoleKeys()) {
    ConsolePumpKeys(bWait);
  } else if (bWait && !KeyboardHit()) {
    CSimKeyboard::NoMoreKeys();
  }
}

// --- The masked recording --------------------------------------------------------

WORD CSimulatedPc::RunMasked(PFN_MASKED_RUN pfnRun, void* pContext, std::size_t)
{
  // With a window or the console, keys arrive only while someone pumps them:
  // the loop then runs on a thread of its own while this one pumps, as on the
  // real PC. Without (the tests), the key script drives the loop in this
  // thread, which keeps every run exact.
  if (KeyboardEventSource() == nullptr && !m_keys.UsesConsoleKeys()) {
    m_keys.SetInRecording(true);
    const WORD nResult = pfnRun(pContext);
    m_keys.SetInRecording(false);
    return nResult;
  }
  WORD nResult = 0;
  alignas(64) std::atomic<bool> bDone{false};
  m_keys.SetInRecording(true);  // the key script belongs to the loop's thread meanwhile
  std::thread thLoop([&] {
    nResult = pfnRun(pContext);
    bDone.store(true, std::memory_order_release);
  });
  // The acquire load pairs with the release store, so nResult is written once bDone reads true.
  // Pumping without waiting lets the flag be tested again after about 2 ms.
  while (!bDone.load(std::memory_order_acquire)) {
    KeyboardPumpEvents(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The thread holds references to this frame's locals, so it must end before the return.
  thLoop.join();
  m_keys.SetInRecording(false);
  return nResult;
}
