#include "capture/filelease.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>

namespace {

std::atomic<PFN_LEASE_BROKEN> g_pfnBroken{nullptr};  // FileLeaseOnBreak
std::atomic<pid_t> g_tidWatcher{0};                   // the watcher's thread; -1 when none could start

// The kernel tells a lease's breaking by this signal, sent to the watcher's
// thread alone; the watcher keeps it blocked and takes it with sigwaitinfo,
// so no other thread ever sees it.
int LeaseSignal() { return SIGRTMIN + 5; }

void IgnoreStray(int) {}

void Watch(std::promise<pid_t>* pStarted)
{
  sigset_t ss;
  sigemptyset(&ss);
  sigaddset(&ss, LeaseSignal());
  // Blocked before the thread is named as the signal's target: unblocked,
  // the signal would end the process.
  pthread_sigmask(SIG_BLOCK, &ss, nullptr);
  pStarted->set_value(static_cast<pid_t>(syscall(SYS_gettid)));
  for (;;) {
    siginfo_t si;
    if (sigwaitinfo(&ss, &si) < 0) continue;  // EINTR: a stop and continue of the process
    const PFN_LEASE_BROKEN pfn = g_pfnBroken.load();
    if (pfn != nullptr) pfn(si.si_fd);
  }
}

bool StartWatcher()
{
  static std::once_flag s_once;
  std::call_once(s_once, [] {
    // Should the signal ever reach the process as a whole, it is not to end it.
    struct sigaction saOld {};
    if (sigaction(LeaseSignal(), nullptr, &saOld) == 0 && saOld.sa_handler == SIG_DFL) {
      struct sigaction sa {};
      sa.sa_handler = IgnoreStray;
      sigemptyset(&sa.sa_mask);
      sa.sa_flags = SA_RESTART;
      sigaction(LeaseSignal(), &sa, nullptr);
    }
    std::promise<pid_t> started;
    std::future<pid_t> tid = started.get_future();
    try {
      std::thread(Watch, &started).detach();
      g_tidWatcher = tid.get();
    } catch (const std::system_error&) {
      g_tidWatcher = -1;
    }
  });
  return g_tidWatcher.load() > 0;
}

}  // namespace

void FileLeaseOnBreak(PFN_LEASE_BROKEN pfnBroken) { g_pfnBroken = pfnBroken; }

bool FileLeaseTake(int nFd)
{
  if (!StartWatcher()) return false;
  f_owner_ex owner{};
  owner.type = F_OWNER_TID;
  owner.pid = g_tidWatcher.load();
  return fcntl(nFd, F_SETOWN_EX, &owner) == 0 && fcntl(nFd, F_SETSIG, LeaseSignal()) == 0 &&
         fcntl(nFd, F_SETLEASE, F_RDLCK) == 0;
}

void FileLeaseDrop(int nFd) { fcntl(nFd, F_SETLEASE, F_UNLCK); }
