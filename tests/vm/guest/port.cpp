// Port helpers of the guest: a strober that drives real changes into a
// recording, a second ppdev user that holds the port, a raw-I/O probe, a
// register read, a byte of the CMOS memory and the exit through QEMU's
// isa-debug-exit device. Plus the host's strober that
// writes the port through QEMU's monitor, for a guest that may not.
#include <fcntl.h>
#include <grp.h>
#include <linux/ppdev.h>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tests/vm/guest/vmtool.h"

namespace {

constexpr int CONTROL_STROBE = 0x01;
constexpr int CONTROL_PRINTER = 0x0C;  // INIT (not reset) and SELECT IN: the printer takes strobes

void AddMicros(timespec& ts, long lMicros)
{
  ts.tv_nsec += lMicros * 1000;
  while (ts.tv_nsec >= 1000000000) {
    ts.tv_nsec -= 1000000000;
    ++ts.tv_sec;
  }
}

double Seconds(const timespec& ts) { return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9; }

}  // namespace

int VmStrobe(const ARGS& aArgs)
{
  if (aArgs.size() != 3) return 2;
  const unsigned short wBase = static_cast<unsigned short>(VmNumber(aArgs[0]));
  const long lPeriod = VmNumber(aArgs[1]);
  const long lMillis = VmNumber(aArgs[2]);
  const unsigned short wControl = static_cast<unsigned short>(wBase + 2);
  if (ioperm(wBase, 3, 1) != 0) {
    std::fprintf(stderr, "strobe: ioperm: %s\n", std::strerror(errno));
    return 1;
  }
  timespec tsStart;
  clock_gettime(CLOCK_MONOTONIC, &tsStart);
  timespec tsNext = tsStart;
  long lPulses = 0;
  std::vector<double> adPeriods;  // between the pulses as given, us
  double dFirst = 0;  // the first pulse, s
  double dLast = 0;
  for (; lPulses < lMillis * 1000 / lPeriod; ++lPulses) {
    AddMicros(tsNext, lPeriod);
    // A strober that lost the processor for a period or more (a busy host
    // stalls the virtual CPUs) starts its schedule anew instead of catching
    // up with a burst of pulses closer than the period.
    timespec tsNow;
    clock_gettime(CLOCK_MONOTONIC, &tsNow);
    if (Seconds(tsNow) - Seconds(tsNext) > lPeriod / 1e6) {
      tsNext = tsNow;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &tsNext, nullptr);
    // Keep what the recorder set (the direction bit) and pulse STROBE.
    const int nControl = (inb(wControl) & ~CONTROL_STROBE) | CONTROL_PRINTER;
    outb(static_cast<unsigned char>(nControl | CONTROL_STROBE), wControl);
    timespec tsPulse;
    clock_gettime(CLOCK_MONOTONIC, &tsPulse);
    outb(static_cast<unsigned char>(nControl), wControl);
    if (lPulses > 0) adPeriods.push_back((Seconds(tsPulse) - dLast) * 1e6);
    else dFirst = Seconds(tsPulse);
    dLast = Seconds(tsPulse);
  }
  timespec tsEnd;
  clock_gettime(CLOCK_MONOTONIC, &tsEnd);
  // The median as the guest's clock saw the pulses, and the span from the
  // first pulse to the last: what a recording of them must show, also where
  // a busy host stalled this strober.
  std::sort(adPeriods.begin(), adPeriods.end());
  std::printf("strobe: %ld pulses, mean period %.1f us, median period %.1f us, span %.1f us\n", lPulses,
              lPulses > 0 ? (Seconds(tsEnd) - Seconds(tsStart)) * 1e6 / lPulses : 0.0,
              adPeriods.empty() ? 0.0 : adPeriods[adPeriods.size() / 2], (dLast - dFirst) * 1e6);
  return 0;
}

int VmClaim(const ARGS& aArgs)
{
  if (aArgs.size() != 2) return 2;
  const int fd = open(aArgs[0].c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0 || ioctl(fd, PPCLAIM) != 0) {
    std::fprintf(stderr, "claim: %s: %s\n", aArgs[0].c_str(), std::strerror(errno));
    return 1;
  }
  std::printf("claimed\n");
  std::fflush(stdout);
  sleep(static_cast<unsigned>(VmNumber(aArgs[1])));
  ioctl(fd, PPRELEASE);
  close(fd);
  return 0;
}

int VmRawProbe(const ARGS& aArgs)
{
  if (aArgs.size() != 1) return 2;
  if (ioperm(static_cast<unsigned long>(VmNumber(aArgs[0])), 3, 1) != 0) {
    std::printf("raw port I/O refused: %s\n", std::strerror(errno));
    return 1;
  }
  std::printf("raw port I/O allowed\n");
  return 0;
}

int VmInb(const ARGS& aArgs)
{
  if (aArgs.size() != 1) return 2;
  const unsigned short wPort = static_cast<unsigned short>(VmNumber(aArgs[0]));
  if (ioperm(wPort, 1, 1) != 0) {
    std::fprintf(stderr, "inb: ioperm: %s\n", std::strerror(errno));
    return 1;
  }
  std::printf("0x%02x\n", inb(wPort));
  return 0;
}

int VmExit(const ARGS& aArgs)
{
  if (aArgs.size() != 1) return 2;
  if (ioperm(0xF4, 1, 1) != 0) {
    std::fprintf(stderr, "exit: ioperm: %s\n", std::strerror(errno));
    return 1;
  }
  outb(static_cast<unsigned char>(VmNumber(aArgs[0])), 0xF4);
  return 1;  // still here: no exit device
}

int VmMonitorStrobe(const ARGS& aArgs)
{
  if (aArgs.size() != 3) return 2;
  const long lBase = VmNumber(aArgs[1]);
  const long lPeriod = VmNumber(aArgs[2]);
  // The monitor may not be listening yet while QEMU starts.
  int fd = -1;
  for (int nTry = 0; nTry < 200 && fd < 0; ++nTry) {
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::snprintf(sa.sun_path, sizeof sa.sun_path, "%s", aArgs[0].c_str());
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
      close(fd);
      fd = -1;
      usleep(50000);
    }
  }
  if (fd < 0) {
    std::fprintf(stderr, "monitor-strobe: cannot connect to %s\n", aArgs[0].c_str());
    return 1;
  }
  // Until QEMU ends: input mode kept (0x20), as a recorder sets it.
  char szOn[64];
  char szOff[64];
  std::snprintf(szOn, sizeof szOn, "o /b 0x%lx 0x%x\n", lBase + 2, 0x20 | CONTROL_PRINTER | CONTROL_STROBE);
  std::snprintf(szOff, sizeof szOff, "o /b 0x%lx 0x%x\n", lBase + 2, 0x20 | CONTROL_PRINTER);
  timespec tsNext;
  clock_gettime(CLOCK_MONOTONIC, &tsNext);
  char abDrain[4096];
  for (;;) {
    AddMicros(tsNext, lPeriod);
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &tsNext, nullptr);
    if (write(fd, szOn, std::strlen(szOn)) < 0 || write(fd, szOff, std::strlen(szOff)) < 0) break;
    while (recv(fd, abDrain, sizeof abDrain, MSG_DONTWAIT) > 0) {
    }
  }
  close(fd);
  return 0;
}

int VmAs(const ARGS& aArgs)
{
  if (aArgs.size() < 4) return 2;
  std::vector<gid_t> aGroups;
  for (std::size_t n = 0; aArgs[2] != "-" && n != std::string::npos;) {
    const std::size_t nComma = aArgs[2].find(',', n);
    aGroups.push_back(static_cast<gid_t>(VmNumber(aArgs[2].substr(n, nComma == std::string::npos ? nComma : nComma - n))));
    n = nComma == std::string::npos ? nComma : nComma + 1;
  }
  const gid_t gid = static_cast<gid_t>(VmNumber(aArgs[1]));
  const uid_t uid = static_cast<uid_t>(VmNumber(aArgs[0]));
  if (setgroups(aGroups.size(), aGroups.data()) != 0 || setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0) {
    std::fprintf(stderr, "as: %s\n", std::strerror(errno));
    return 1;
  }
  std::vector<char*> apszArgv;
  for (std::size_t n = 3; n < aArgs.size(); ++n) apszArgv.push_back(const_cast<char*>(aArgs[n].c_str()));
  apszArgv.push_back(nullptr);
  execv(apszArgv[0], apszArgv.data());
  std::fprintf(stderr, "as: %s: %s\n", apszArgv[0], std::strerror(errno));
  return 127;
}

int VmDma0(const ARGS& aArgs)
{
  // Channel 0's address register of the DMA controller (ports 0 and 0x0c):
  // set to a known word, or printed, so that a write to port 0 shows.
  if (aArgs.empty() || ioperm(0x00, 1, 1) != 0 || ioperm(0x0C, 1, 1) != 0) return 2;
  outb(0, 0x0C);  // byte flip-flop to the low byte
  if (aArgs[0] == "set" && aArgs.size() == 2) {
    const long l = VmNumber(aArgs[1]);
    outb(static_cast<unsigned char>(l), 0x00);
    outb(static_cast<unsigned char>(l >> 8), 0x00);
    return 0;
  }
  const int nLow = inb(0x00);
  const int nHigh = inb(0x00);
  std::printf("0x%04x\n", nLow | (nHigh << 8));
  return 0;
}

int VmCmos(const ARGS& aArgs)
{
  // One byte of the CMOS memory behind the clock's index (0x70) and data
  // (0x71) registers; "set" leaves that index selected, so that a stray write
  // to the data register lands on the byte that was set.
  if (aArgs.size() < 2 || ioperm(0x70, 2, 1) != 0) return 2;
  const long lIndex = VmNumber(aArgs[1]);
  if (lIndex < 0x0E || lIndex > 0x7F) return 2;  // clock registers and the NMI bit stay alone
  outb(static_cast<unsigned char>(lIndex), 0x70);
  if (aArgs[0] == "set" && aArgs.size() == 3) {
    outb(static_cast<unsigned char>(VmNumber(aArgs[2])), 0x71);
    return 0;
  }
  if (aArgs[0] != "get" || aArgs.size() != 2) return 2;
  std::printf("0x%02x\n", inb(0x71));
  return 0;
}
