// Runs whole programs as a user would and times them side by side: the
// commands take turns, run after run, so that a change in the machine's load
// hits all of them alike. Prints per command the median wall time from exec
// and the median peak memory (resident set), and each median's ratio to the
// first command's.
//
//   sigtrace_benchrun exit  RUNS -- CMD1 ARGS -- CMD2 ARGS ...
//       time from exec until the program has ended
//   sigtrace_benchrun frame RUNS -- CMD1 ARGS -- CMD2 ARGS ...
//       time from exec until the program's windows on $DISPLAY show their
//       first complete picture: the last change of their pixels (three rows
//       and a column across each window, looked at every half millisecond)
//       before they stand still for 300 ms; the program is then ended with
//       SIGTERM
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double FRAME_TIMEOUT_MS = 10000.0;  // a program that shows nothing for this long fails
constexpr double SETTLE_MS = 300.0;          // a picture unchanged this long is complete

struct RUN_RESULT {
  double dMs;      // from exec to the event measured
  double dPeakMiB; // peak resident set of the program
};

double NowMs()
{
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

pid_t Start(const std::vector<char*>& apszArgv)
{
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(apszArgv[0], apszArgv.data());
    std::perror(apszArgv[0]);
    _exit(127);
  }
  return pid;
}

bool Finish(pid_t pid, double* pdPeakMiB)
{
  int nStatus = 0;
  rusage ru{};
  if (wait4(pid, &nStatus, 0, &ru) != pid) return false;
  *pdPeakMiB = static_cast<double>(ru.ru_maxrss) / 1024.0;
  return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) == 0 : WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGTERM;
}

bool RunToExit(const std::vector<char*>& apszArgv, RUN_RESULT& rr)
{
  const double dStart = NowMs();
  const pid_t pid = Start(apszArgv);
  if (pid < 0) return false;
  const bool bOk = Finish(pid, &rr.dPeakMiB);
  rr.dMs = NowMs() - dStart;
  return bOk;
}

// A digest of the window's picture, 0 while it is not viewable or all black.
// Three rows and one column across the whole window stand for the picture:
// reading all of it on every look would keep the X server itself busy.
unsigned long long PictureDigest(Display* pDisplay, Window w)
{
  XWindowAttributes wa;
  if (!XGetWindowAttributes(pDisplay, w, &wa) || wa.map_state != IsViewable) return 0;
  struct STRIP {
    int x, y;
    unsigned nWidth, nHeight;
  };
  const unsigned nW = static_cast<unsigned>(wa.width), nH = static_cast<unsigned>(wa.height);
  const STRIP aStrips[] = {{0, wa.height / 4, nW, 1}, {0, wa.height / 2, nW, 1}, {0, wa.height * 3 / 4, nW, 1},
                           {wa.width / 2, 0, 1, nH}};
  unsigned long long w64Digest = 14695981039346656037ull;
  bool bAllBlack = true;
  for (const STRIP& st : aStrips) {
    XImage* pImage = XGetImage(pDisplay, w, st.x, st.y, st.nWidth, st.nHeight, AllPlanes, ZPixmap);
    if (pImage == nullptr) return 0;
    for (unsigned y = 0; y < st.nHeight; ++y)
      for (unsigned x = 0; x < st.nWidth; ++x) {
        const unsigned long nPixel = XGetPixel(pImage, static_cast<int>(x), static_cast<int>(y)) & 0xFFFFFF;
        bAllBlack = bAllBlack && nPixel == 0;
        w64Digest = (w64Digest ^ nPixel) * 1099511628211ull;
      }
    XDestroyImage(pImage);
  }
  return bAllBlack ? 0 : w64Digest;
}

int IgnoreXError(Display*, XErrorEvent*) { return 0; }  // a window may vanish while looked at

// The time of the last change of the pictures of the program's top-level
// windows before they stood still for SETTLE_MS: the first complete picture.
bool RunToFrame(Display* pDisplay, const std::vector<char*>& apszArgv, RUN_RESULT& rr)
{
  const Window wRoot = DefaultRootWindow(pDisplay);
  XSelectInput(pDisplay, wRoot, SubstructureNotifyMask);
  XSync(pDisplay, True);
  const double dStart = NowMs();
  const pid_t pid = Start(apszArgv);
  if (pid < 0) return false;
  std::vector<Window> aw;                    // top-level windows mapped since the start
  std::vector<unsigned long long> aw64Last;  // their last digests
  double dLastChange = -1.0;
  for (;;) {
    const double dNow = NowMs();
    if (dNow - dStart > FRAME_TIMEOUT_MS || (dLastChange >= 0 && dNow - dLastChange > SETTLE_MS)) break;
    while (XPending(pDisplay) > 0) {
      XEvent e;
      XNextEvent(pDisplay, &e);
      if (e.type == MapNotify && e.xmap.event == wRoot) {
        aw.push_back(e.xmap.window);
        aw64Last.push_back(0);
      }
    }
    for (size_t i = 0; i < aw.size(); ++i) {
      const unsigned long long w64 = PictureDigest(pDisplay, aw[i]);
      if (w64 != aw64Last[i]) {
        aw64Last[i] = w64;
        if (w64 != 0) dLastChange = dNow;
      }
    }
    usleep(500);
  }
  rr.dMs = dLastChange - dStart;
  XSelectInput(pDisplay, wRoot, NoEventMask);
  XSync(pDisplay, True);
  kill(pid, SIGTERM);
  return Finish(pid, &rr.dPeakMiB) && dLastChange >= 0;
}

double Median(std::vector<double> ad)
{
  std::sort(ad.begin(), ad.end());
  const size_t n = ad.size();
  return n == 0 ? 0.0 : (n % 2 ? ad[n / 2] : (ad[n / 2 - 1] + ad[n / 2]) / 2.0);
}

}  // namespace

int main(int argc, char** argv)
{
  if (argc < 5 || (std::strcmp(argv[1], "exit") != 0 && std::strcmp(argv[1], "frame") != 0) ||
      std::strcmp(argv[3], "--") != 0) {
    std::fprintf(stderr, "usage: sigtrace_benchrun exit|frame RUNS -- CMD ARGS [-- CMD ARGS ...]\n");
    return 2;
  }
  const bool bFrame = std::strcmp(argv[1], "frame") == 0;
  const int nRuns = std::max(1, std::atoi(argv[2]));
  std::vector<std::vector<char*>> aCommands;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) aCommands.emplace_back();
    else aCommands.back().push_back(argv[i]);
  }
  for (auto& a : aCommands) {
    if (a.empty()) {
      std::fprintf(stderr, "sigtrace_benchrun: an empty command\n");
      return 2;
    }
    a.push_back(nullptr);
  }
  Display* pDisplay = nullptr;
  if (bFrame) {
    pDisplay = XOpenDisplay(nullptr);
    if (pDisplay == nullptr) {
      std::fprintf(stderr, "sigtrace_benchrun: cannot open the display\n");
      return 2;
    }
    XSetErrorHandler(IgnoreXError);
  }
  std::vector<std::vector<double>> aadMs(aCommands.size()), aadMiB(aCommands.size());
  for (int nRun = 0; nRun < nRuns; ++nRun) {
    for (size_t c = 0; c < aCommands.size(); ++c) {
      RUN_RESULT rr{};
      const bool bOk = bFrame ? RunToFrame(pDisplay, aCommands[c], rr) : RunToExit(aCommands[c], rr);
      if (!bOk) {
        std::fprintf(stderr, "sigtrace_benchrun: %s failed\n", aCommands[c][0]);
        return 1;
      }
      aadMs[c].push_back(rr.dMs);
      aadMiB[c].push_back(rr.dPeakMiB);
    }
  }
  const double dBase = Median(aadMs[0]);
  for (size_t c = 0; c < aCommands.size(); ++c) {
    std::string strCommand;
    for (char* psz : aCommands[c])
      if (psz != nullptr) strCommand += std::string(strCommand.empty() ? "" : " ") + psz;
    const double dMs = Median(aadMs[c]);
    std::printf("%9.2f ms  %7.1f MiB peak  %6.2fx  %s\n", dMs, Median(aadMiB[c]), dMs / dBase, strCommand.c_str());
  }
  if (pDisplay != nullptr) XCloseDisplay(pDisplay);
  return 0;
}
