// The real Linux PC: its ports (ports.cpp), its privileges (privileges.cpp),
// its counter (counter.cpp) and its recording thread (loop_thread.cpp) behind
// the machine interface. The interrupt controller is never touched: pc.cpp
// emulates its mask, and the recording gets a CPU and a real-time thread of
// its own instead.
//
// Nothing here runs in the tests or in sigtrace-sim: only build/sigtrace
// installs this machine. The decisions it takes are pure functions in
// real_parport.h, real_counter.h and real_process.h, which the tests check.
#include "platform/real/machine.h"

#include <chrono>
#include <thread>

#include "platform/console.h"
#include "platform/pcmachine.h"
#include "platform/real/counter.h"
#include "platform/real/loop_thread.h"
#include "platform/real/ports.h"
#include "platform/real/privileges.h"
#include "platform/real/real_parport.h"

namespace {

class CRealPc : public CPcMachine {
 public:
  bool RequestAccess(WORD wFirst, WORD nCount, std::string& strReason) override
  {
    return m_ports.RequestAccess(wFirst, nCount, strReason);
  }
  bool IsAccessible(WORD wFirst, WORD nCount, std::string& strReason) override
  {
    return m_ports.IsAccessible(wFirst, nCount, strReason);
  }
  BYTE InByte(WORD wPort) override { return m_ports.InByte(wPort); }
  WORD InWord(WORD wPort) override { return m_ports.InWord(wPort); }
  void OutByte(WORD wPort, BYTE bValue) override { m_ports.OutByte(wPort, bValue); }
  void PicMaskWritten(BYTE, BYTE) override {}
  bool Claim(WORD wFirst, WORD nCount, std::string& strReason) override
  {
    return m_ports.Claim(wFirst, nCount, strReason);
  }
  void Release(WORD wFirst, WORD nCount) override { m_ports.Release(wFirst, nCount); }
  void DropPrivileges(bool bRecordingFollows) override;
  std::uint64_t ReadCounter() override { return m_counter.Read(); }
  DWORD CounterFrequency() override { return m_counter.Frequency(); }
  std::string TakeRecordingNotice() override;
  void Beep(unsigned nHz, unsigned nMs, PFN_BEEP pfnOutput) override;
  void PumpEvents(bool bWait, PFN_EVENT_PUMP pfnSource) override;
  WORD RunMasked(PFN_MASKED_RUN pfnRun, void* pContext, std::size_t nContextBytes) override
  {
    return m_loop.Run(pfnRun, pContext, nContextBytes);
  }

 private:
  // The recording thread goes first, the ports last (declared in reverse).
  CRealPorts m_ports;
  CRealCounter m_counter;
  CLoopThread m_loop;
};

void CRealPc::DropPrivileges(bool bRecordingFollows)
{
  // What a recording needs privileges for later is arranged first: the
  // kernel log is read, the recording thread gets SCHED_FIFO now and keeps
  // it, and the soft limit of locked memory is raised to the hard one (the
  // recording locks what it touches). A run that records nothing skips it:
  // the thread alone costs more than a whole export.
  if (bRecordingFollows) {
    m_counter.ReadPrivilegedFacts();
    m_loop.Start();
    RaiseLockedMemoryLimit();
  }
  DropProcessPrivileges();
}

std::string CRealPc::TakeRecordingNotice()
{
  // The thread's notices arise when the privileges go, the counter's when its
  // frequency is first asked for: in that order.
  const std::string strLoop = m_loop.TakeNotice();
  const std::string strCounter = m_counter.TakeNotice();
  return strLoop.empty() || strCounter.empty() ? strLoop + strCounter : strLoop + "; " + strCounter;
}

void CRealPc::Beep(unsigned nHz, unsigned nMs, PFN_BEEP pfnOutput)
{
  if (pfnOutput != nullptr) {
    pfnOutput(nHz, nMs);
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(nMs));
  }
}

void CRealPc::PumpEvents(bool bWait, PFN_EVENT_PUMP pfnSource)
{
  if (pfnSource != nullptr) {
    pfnSource(bWait);
  } else {
    ConsolePumpKeys(bWait);
  }
}

}  // namespace

void PcInstallReal()
{
  static CRealPc s_pc;
  PcInstallMachine(&s_pc, KernelParportBase(0));
}
