#include "platform/shutdown.h"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/pc.h"

namespace {

// A handler may touch only what needs no lock.
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<WORD>::is_always_lock_free && std::atomic<BYTE>::is_always_lock_free);

constexpr int TERMINATING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int TEMP_SLOTS = 4;  // complete-or-nothing writes open at one time

// A slot's state: free, being filled by the owner, or holding a name to remove.
enum : int { SLOT_FREE, SLOT_FILLING, SLOT_KEPT };

struct TEMP_SLOT {
  std::atomic<int> nState{SLOT_FREE};
  char aszPath[PATH_MAX];  // valid while nState is SLOT_KEPT
};

// Each item is written while its flag is false and published by setting it,
// so a signal in between sees either nothing or the complete item.
termios g_tSavedTerminal;                   // set by ShutdownKeepTerminal
std::atomic<bool> g_bTerminalKept{false};
std::atomic<WORD> g_wKeptPort{0};           // set by ShutdownKeepPortByte
std::atomic<BYTE> g_bKeptPortByte{0};
std::atomic<bool> g_bPortKept{false};
TEMP_SLOT g_aTempSlots[TEMP_SLOTS];
std::atomic<bool> g_bFromSignal{false};    // a handler is putting things back
std::atomic<bool> g_bSignalTaken{false};   // the first terminating signal arrived

void OnTerminatingSignal(int nSignal)
{
  // A second signal, also in another thread, leaves the work to the first.
  if (g_bSignalTaken.exchange(true)) return;
  g_bFromSignal.store(true);
  ShutdownRestore();
  // The usual end of this signal: the exit status tells the parent what ended it.
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(nSignal, &sa, nullptr);
  sigset_t ss;
  sigemptyset(&ss);
  sigaddset(&ss, nSignal);
  pthread_sigmask(SIG_UNBLOCK, &ss, nullptr);
  raise(nSignal);
  _exit(128 + nSignal);  // not reached
}

void RestoreAtExit() { ShutdownRestore(); }

}  // namespace

void ShutdownInstall()
{
  static bool s_bInstalled = false;
  if (s_bInstalled) return;
  s_bInstalled = true;
  std::signal(SIGXFSZ, SIG_IGN);
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnTerminatingSignal;
  sigemptyset(&sa.sa_mask);
  for (int nSignal : TERMINATING_SIGNALS) sigaddset(&sa.sa_mask, nSignal);
  sa.sa_flags = SA_RESTART;
  for (int nSignal : TERMINATING_SIGNALS) {
    // A signal ignored by whoever started us (nohup, a background job) stays so.
    struct sigaction saOld;
    if (sigaction(nSignal, nullptr, &saOld) == 0 && saOld.sa_handler == SIG_IGN) continue;
    sigaction(nSignal, &sa, nullptr);
  }
  std::atexit(RestoreAtExit);
}

void ShutdownRestore()
{
  if (g_bTerminalKept.load()) tcsetattr(STDIN_FILENO, TCSANOW, &g_tSavedTerminal);
  if (g_bPortKept.load()) PortOutByte(g_wKeptPort.load(), g_bKeptPortByte.load());
  for (TEMP_SLOT& slot : g_aTempSlots) {
    if (slot.nState.load() == SLOT_KEPT) unlink(slot.aszPath);
  }
}

void ShutdownKeepTerminal(const termios& tSaved)
{
  g_bTerminalKept.store(false);
  g_tSavedTerminal = tSaved;
  g_bTerminalKept.store(true);
}

void ShutdownForgetTerminal() { g_bTerminalKept.store(false); }

void ShutdownKeepPortByte(WORD wPort, BYTE bValue)
{
  g_bPortKept.store(false);
  g_wKeptPort.store(wPort);
  g_bKeptPortByte.store(bValue);
  g_bPortKept.store(true);
}

void ShutdownForgetPortByte() { g_bPortKept.store(false); }

int ShutdownKeepTempFile(const char* pszPath)
{
  const std::size_t nLen = std::strlen(pszPath);
  if (nLen >= PATH_MAX) return -1;  // longer than any name the kernel takes
  for (int i = 0; i < TEMP_SLOTS; ++i) {
    int nFree = SLOT_FREE;
    if (g_aTempSlots[i].nState.compare_exchange_strong(nFree, SLOT_FILLING)) {
      std::memcpy(g_aTempSlots[i].aszPath, pszPath, nLen + 1);
      g_aTempSlots[i].nState.store(SLOT_KEPT);
      return i;
    }
  }
  return -1;
}

void ShutdownForgetTempFile(int nSlot)
{
  if (nSlot >= 0 && nSlot < TEMP_SLOTS) g_aTempSlots[nSlot].nState.store(SLOT_FREE);
}

bool ShutdownFromSignal() { return g_bFromSignal.load(); }

CSignalsHeld::CSignalsHeld()
{
  sigset_t ss;
  sigemptyset(&ss);
  for (int nSignal : TERMINATING_SIGNALS) sigaddset(&ss, nSignal);
  pthread_sigmask(SIG_BLOCK, &ss, &m_ssSaved);
}

CSignalsHeld::~CSignalsHeld() { pthread_sigmask(SIG_SETMASK, &m_ssSaved, nullptr); }

CStopSignals::CStopSignals(void (*pfnHandler)(int))
{
  static_assert(sizeof TERMINATING_SIGNALS / sizeof TERMINATING_SIGNALS[0] == SIGNAL_COUNT);
  struct sigaction sa {};
  sa.sa_handler = pfnHandler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int i = 0; i < SIGNAL_COUNT; ++i) {
    m_abCaught[i] = sigaction(TERMINATING_SIGNALS[i], nullptr, &m_asaBefore[i]) == 0 && m_asaBefore[i].sa_handler != SIG_IGN;
    if (m_abCaught[i]) sigaction(TERMINATING_SIGNALS[i], &sa, nullptr);
  }
}

CStopSignals::~CStopSignals()
{
  for (int i = 0; i < SIGNAL_COUNT; ++i)
    if (m_abCaught[i]) sigaction(TERMINATING_SIGNALS[i], &m_asaBefore[i], nullptr);
}
