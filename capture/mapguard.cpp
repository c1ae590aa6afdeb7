#include "capture/mapguard.h"

#include <signal.h>
#include <sys/mman.h>

#include <cstdint>
#include <mutex>

namespace {

// Guarded ranges: the signal handler reads them without a lock.
struct GUARD_SLOT {
  std::atomic<std::uintptr_t> uBegin{0};  // 0: free
  std::atomic<std::size_t> nBytes{0};
  std::atomic<bool> bTripped{false};
};
constexpr int GUARD_SLOTS = 64;  // mapped files read at once, far beyond what the program does
GUARD_SLOT g_aSlots[GUARD_SLOTS];
std::mutex g_mxSlots;             // taking and freeing a slot
struct sigaction g_saBefore {};  // the SIGBUS action before ours, for faults elsewhere

void OnBusError(int nSignal, siginfo_t* pInfo, void* pContext)
{
  const auto uAddress = reinterpret_cast<std::uintptr_t>(pInfo->si_addr);
  for (GUARD_SLOT& slot : g_aSlots) {
    const std::uintptr_t uBegin = slot.uBegin.load();
    const std::size_t nBytes = slot.nBytes.load();
    if (uBegin == 0 || uAddress < uBegin || uAddress - uBegin >= nBytes) continue;
    // Zeros in place of the file's pages, whole: the faulting read is made
    // again when the handler returns and finds them.
    if (mmap(reinterpret_cast<void*>(uBegin), nBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
             -1, 0) != MAP_FAILED) {
      slot.bTripped.store(true);
      return;
    }
  }
  // Not ours: as the process would have had it.
  if ((g_saBefore.sa_flags & SA_SIGINFO) != 0 && g_saBefore.sa_sigaction != nullptr) {
    g_saBefore.sa_sigaction(nSignal, pInfo, pContext);
    return;
  }
  if (g_saBefore.sa_handler != SIG_DFL && g_saBefore.sa_handler != SIG_IGN && g_saBefore.sa_handler != nullptr) {
    g_saBefore.sa_handler(nSignal);
    return;
  }
  signal(SIGBUS, SIG_DFL);  // the fault comes again and ends the program
}

void InstallHandler()
{
  static std::once_flag s_once;
  std::call_once(s_once, [] {
    struct sigaction sa {};
    sa.sa_sigaction = OnBusError;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigaction(SIGBUS, &sa, &g_saBefore);
  });
}

}  // namespace

CMapGuard::CMapGuard(void* p, std::size_t nBytes) : m_nSlot(-1)
{
  if (p == nullptr || nBytes == 0) return;
  InstallHandler();
  const std::lock_guard<std::mutex> lock(g_mxSlots);
  for (int k = 0; k < GUARD_SLOTS; ++k) {
    GUARD_SLOT& slot = g_aSlots[k];
    if (slot.uBegin.load() != 0) continue;
    slot.bTripped.store(false);
    slot.nBytes.store(nBytes);
    slot.uBegin.store(reinterpret_cast<std::uintptr_t>(p));
    m_nSlot = k;
    return;
  }
}

CMapGuard::~CMapGuard()
{
  if (m_nSlot < 0) return;
  const std::lock_guard<std::mutex> lock(g_mxSlots);
  g_aSlots[m_nSlot].uBegin.store(0);
}

bool CMapGuard::Tripped() const { return m_nSlot >= 0 && g_aSlots[m_nSlot].bTripped.load(); }
