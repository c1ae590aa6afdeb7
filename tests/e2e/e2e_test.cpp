// End to end, as a user would: the real programs in a window under Xvfb, keys
// typed with xdotool, the screen captured with xwd. Only what the user sees and
// the files the program writes are checked.
//
// sigtrace itself is run on the demo capture only: it opens files and a
// window and never reaches a port unless asked to record. Recording is tried
// with sigtrace-sim, which never touches hardware.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "capture/capturefile.h"
#include "tests/support/peers.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool OnPath(const char* pszTool)
{
  const std::string strCmd = std::string("command -v ") + pszTool + " > /dev/null 2>&1";
  return std::system(strCmd.c_str()) == 0;
}

// A started child process with its own environment.
class CChild {
 public:
  // nFd3: a descriptor the child gets as its fd 3, or -1.
  CChild(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& cwd,
         const fs::path& log, int nFd3 = -1)
  {
    std::vector<char*> argv, envp;
    for (const auto& s : args) argv.push_back(const_cast<char*>(s.c_str()));
    argv.push_back(nullptr);
    for (const auto& s : env) envp.push_back(const_cast<char*>(s.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    if (nFd3 >= 0) posix_spawn_file_actions_adddup2(&fa, nFd3, 3);
    const fs::path old = fs::current_path();
    fs::current_path(cwd);
    if (posix_spawn(&m_pid, args[0].c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
    fs::current_path(old);
    posix_spawn_file_actions_destroy(&fa);
  }
  ~CChild()
  {
    if (m_pid > 0 && !m_bReaped) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  bool Started() const { return m_pid > 0; }
  // The exit code, or -1 when the process did not end in time.
  int Wait(std::chrono::milliseconds timeout)
  {
    if (m_bReaped) return m_nExit;
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_bReaped = true;
        m_nExit = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return m_nExit;
      }
      if (std::chrono::steady_clock::now() >= end) return -1;
      std::this_thread::sleep_for(50ms);
    }
  }

 private:
  pid_t m_pid = -1;
  bool m_bReaped = false;
  int m_nExit = -1;
};

std::string ReadFile(const fs::path& p)
{
  std::ifstream in(p, std::ios::binary);
  std::ostringstream os;
  os << in.rdbuf();
  return os.str();
}

bool WaitForFile(const fs::path& p, std::chrono::milliseconds timeout)
{
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (fs::exists(p) && fs::file_size(p) > 0) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// Counts the pixels of one colour in an XWD screen dump of a true-colour
// screen (Xvfb at depth 24 stores 4 bytes a pixel, whatever bits_per_pixel says).
long CountPixels(const std::string& xwd, unsigned char r, unsigned char g, unsigned char b)
{
  auto be32 = [&](size_t i) {
    return (static_cast<unsigned>(static_cast<unsigned char>(xwd[i])) << 24) |
           (static_cast<unsigned>(static_cast<unsigned char>(xwd[i + 1])) << 16) |
           (static_cast<unsigned>(static_cast<unsigned char>(xwd[i + 2])) << 8) |
           static_cast<unsigned char>(xwd[i + 3]);
  };
  if (xwd.size() < 100) return -1;
  const unsigned nHeaderSize = be32(0), nWidth = be32(16), nHeight = be32(20), nByteOrder = be32(28);
  const unsigned nBitsPerPixel = be32(44), nBytesPerLine = be32(48), nColors = be32(76);
  const unsigned nRedMask = be32(56), nGreenMask = be32(60), nBlueMask = be32(64);
  if (nWidth == 0 || nBytesPerLine / nWidth != 4 || nBitsPerPixel < 24) return -1;
  const size_t nData = nHeaderSize + static_cast<size_t>(nColors) * 12;
  if (xwd.size() < nData + static_cast<size_t>(nBytesPerLine) * nHeight) return -1;
  auto channel = [](unsigned px, unsigned mask) {
    while (mask && !(mask & 1)) {
      mask >>= 1;
      px >>= 1;
    }
    return static_cast<unsigned char>(px & mask);
  };
  long nCount = 0;
  for (unsigned y = 0; y < nHeight; ++y) {
    for (unsigned x = 0; x < nWidth; ++x) {
      const size_t i = nData + static_cast<size_t>(y) * nBytesPerLine + x * 4;
      unsigned px;
      if (nByteOrder == 0)  // LSBFirst
        px = static_cast<unsigned char>(xwd[i]) | (static_cast<unsigned char>(xwd[i + 1]) << 8) |
             (static_cast<unsigned char>(xwd[i + 2]) << 16) |
             (static_cast<unsigned>(static_cast<unsigned char>(xwd[i + 3])) << 24);
      else
        px = be32(i);
      if (channel(px, nRedMask) == r && channel(px, nGreenMask) == g && channel(px, nBlueMask) == b) ++nCount;
    }
  }
  return nCount;
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override
  {
    for (const char* pszTool : {"Xvfb", "xdotool", "xwd"})
      if (!OnPath(pszTool)) GTEST_SKIP() << pszTool << " is not installed (tools/setup.sh installs it)";
    m_dir = fs::path(::testing::TempDir()) / ("sigtrace-e2e-" + std::to_string(getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_dir);
    fs::create_directories(m_dir);
    // Xvfb picks a free display itself and tells its number on fd 3: tests
    // that run at the same time never share a screen.
    int anPipe[2];
    ASSERT_EQ(pipe2(anPipe, O_CLOEXEC), 0);
    m_pXvfb = std::make_unique<CChild>(
        std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "1400x1100x24", "-nolisten", "tcp"},
        std::vector<std::string>{}, m_dir, m_dir / "xvfb.log", anPipe[1]);
    close(anPipe[1]);
    std::string strNumber;
    pollfd pfd{anPipe[0], POLLIN, 0};
    while (strNumber.find('\n') == std::string::npos && poll(&pfd, 1, 20000) == 1) {
      char ach[16];
      const ssize_t n = read(anPipe[0], ach, sizeof ach);
      if (n <= 0) break;
      strNumber.append(ach, static_cast<size_t>(n));
    }
    close(anPipe[0]);
    ASSERT_NE(strNumber.find('\n'), std::string::npos) << "Xvfb did not start: " << ReadFile(m_dir / "xvfb.log");
    m_strDisplay = std::string(":").append(strNumber, 0, strNumber.find('\n'));
  }

  void TearDown() override
  {
    m_pProgram.reset();
    m_pXvfb.reset();
    if (!HasFailure() && !m_dir.empty()) fs::remove_all(m_dir);
  }

  std::vector<std::string> Environment() const
  {
    // Leak reports of the window system's libraries would change the exit
    // code of a sanitizer build; the unit tests cover leaks of our own code.
    return {"DISPLAY=" + m_strDisplay, "PATH=/usr/bin:/bin", "HOME=" + m_dir.string(), "SDL_AUDIODRIVER=dummy",
            "ASAN_OPTIONS=detect_leaks=0"};
  }

  int Shell(const std::string& strCmd) const
  {
    const std::string strFull = "DISPLAY=" + m_strDisplay + " " + strCmd + " >> '" + (m_dir / "tools.log").string() + "' 2>&1";
    return std::system(strFull.c_str());
  }

  void Start(const std::string& strProgram, const std::vector<std::string>& args)
  {
    std::vector<std::string> argv{std::string(SIGTRACE_BINARY_DIR) + "/" + strProgram};
    argv.insert(argv.end(), args.begin(), args.end());
    m_pProgram = std::make_unique<CChild>(argv, Environment(), m_dir, m_dir / "program.log");
    ASSERT_TRUE(m_pProgram->Started());
    // The window appears and gets the keyboard focus.
    ASSERT_EQ(Shell("timeout 20 xdotool search --sync --name '^SIGTRACE( - .*)?$' windowfocus --sync"), 0)
        << ReadFile(m_dir / "program.log") << ReadFile(m_dir / "tools.log");
    std::this_thread::sleep_for(500ms);
  }

  // Keys by their X names (F8, Right, alt+x, Return ...), as a user presses them.
  void Keys(const std::string& strKeys)
  {
    ASSERT_EQ(Shell("xdotool key --delay 40 " + strKeys), 0) << ReadFile(m_dir / "tools.log");
    std::this_thread::sleep_for(300ms);
  }
  void Type(const std::string& strText)
  {
    ASSERT_EQ(Shell("xdotool type --delay 40 '" + strText + "'"), 0) << ReadFile(m_dir / "tools.log");
    std::this_thread::sleep_for(300ms);
  }
  std::string Screen()
  {
    const fs::path p = m_dir / "screen.xwd";
    EXPECT_EQ(Shell("xwd -root -silent -out '" + p.string() + "'"), 0);
    return ReadFile(p);
  }
  int Finish()
  {
    Keys("alt+x");
    return m_pProgram->Wait(10s);
  }

  fs::path m_dir;
  std::string m_strDisplay;
  std::unique_ptr<CChild> m_pXvfb;
  std::unique_ptr<CChild> m_pProgram;
};

TEST_F(EndToEnd, DemoIsMeasuredZoomedRenamedSavedAndExported)
{
  if (fs::exists("/proc/sys/dev/parport/parport0"))
    GTEST_SKIP() << "this machine has a parallel port; sigtrace runs only where it cannot reach one";
  fs::copy_file(fs::path(SIGTRACE_BINARY_DIR) / "demo.dat", m_dir / "demo.dat");
  Start("sigtrace", {"demo.dat"});

  // The diagram is shown: yellow traces (palette 14) fill part of the window.
  const long nYellow = CountPixels(Screen(), 0xFF, 0xFF, 0x55);
  EXPECT_GT(nYellow, 1000);

  // Measure: the ruler shows its readout, Insert switches its format.
  Keys("F8 Right Right Right ctrl+Right alt+Right Insert");
  Keys("Escape");
  // Zoom in between two edges, then back out.
  Keys("F6 Return alt+Right alt+Right alt+Right Return");
  Keys("F7");
  // Rename line 1: clear the old name, type the new one.
  Keys("alt+1 End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace");
  Type("CLK");
  Keys("Return");
  // Save and export under a name without extension.
  Keys("F2");
  Type("saved");
  Keys("Return");
  Keys("alt+f p");
  Type("saved");
  Keys("Return");

  ASSERT_TRUE(WaitForFile(m_dir / "saved.DAT", 5s)) << ReadFile(m_dir / "program.log");
  ASSERT_TRUE(WaitForFile(m_dir / "saved.ASC", 5s)) << ReadFile(m_dir / "program.log");
  EXPECT_EQ(Finish(), 0) << ReadFile(m_dir / "program.log");

  CCaptureFile cfSaved;
  ASSERT_TRUE(cfSaved.load((m_dir / "saved.DAT").c_str()));
  ASSERT_GT(cfSaved.getNoOfLines(), 0);
  EXPECT_STREQ(cfSaved.getLineName(0), "CLK");
  const std::string strAsc = ReadFile(m_dir / "saved.ASC");
  EXPECT_EQ(strAsc.rfind("CLK\t", 0), 0u) << strAsc.substr(0, 80);
}

TEST_F(EndToEnd, SimulatorCollectsUntilAKeyIsPressed)
{
  Start("sigtrace-sim", {});
  Keys("alt+f c");
  std::this_thread::sleep_for(1s);
  Keys("space");
  ASSERT_TRUE(WaitForFile(m_dir / "_tmp.dat", 10s)) << ReadFile(m_dir / "program.log");
  // The recording is shown.
  EXPECT_GT(CountPixels(Screen(), 0xFF, 0xFF, 0x55), 1000);
  EXPECT_EQ(Finish(), 0) << ReadFile(m_dir / "program.log");

  CCaptureFile cfRecorded;
  ASSERT_TRUE(cfRecorded.load((m_dir / "_tmp.dat").c_str()));
  EXPECT_GT(cfRecorded.getNoOfInfoLines(), 2);
  EXPECT_GT(cfRecorded.getNoOfLines(), 0);
}

// F12 on the window's first screen and -p of the same file draw the same picture.
TEST_F(EndToEnd, F12InTheWindowWritesWhatMinusPDraws)
{
  fs::copy_file(fs::path(SIGTRACE_BINARY_DIR) / "demo.dat", m_dir / "demo.dat");
  std::ofstream(m_dir / "sigtrace-1.png") << "taken";
  Start("sigtrace-sim", {"demo.dat"});
  Keys("F12");
  ASSERT_TRUE(WaitForFile(m_dir / "sigtrace-2.png", 5s)) << ReadFile(m_dir / "program.log");
  EXPECT_EQ(Finish(), 0) << ReadFile(m_dir / "program.log");
  EXPECT_EQ(ReadFile(m_dir / "sigtrace-1.png"), "taken");

  CChild picture({std::string(SIGTRACE_BINARY_DIR) + "/sigtrace-sim", "-p", "demo.dat"}, {}, m_dir,
                 m_dir / "picture.log");
  ASSERT_TRUE(picture.Started());
  EXPECT_EQ(picture.Wait(10s), 0) << ReadFile(m_dir / "picture.log");
  EXPECT_TRUE(ReadFile(m_dir / "demo.PNG") == ReadFile(m_dir / "sigtrace-2.png"));
}

// File, Export to a ".vcd" name writes a dump that the program shows again as
// its start file and that sigrok's UART decoder reads the demo's text from.
TEST_F(EndToEnd, DumpExportedFromTheWindowOpensAgainAndSigrokDecodesIt)
{
  fs::copy_file(fs::path(SIGTRACE_BINARY_DIR) / "demo.dat", m_dir / "demo.dat");
  Start("sigtrace-sim", {"demo.dat"});
  Keys("alt+f p");
  Type("trace.vcd");
  Keys("Return");
  ASSERT_TRUE(WaitForFile(m_dir / "trace.vcd", 5s)) << ReadFile(m_dir / "program.log");
  EXPECT_EQ(Finish(), 0) << ReadFile(m_dir / "program.log");

  Start("sigtrace-sim", {"trace.vcd"});
  EXPECT_GT(CountPixels(Screen(), 0xFF, 0xFF, 0x55), 1000) << "the dump is shown";
  EXPECT_EQ(Finish(), 0) << ReadFile(m_dir / "program.log");

  REQUIRE_PEER("sigrok-cli");
  const peers::PEER_RESULT r = peers::RunPeer("sigrok-cli -i " + peers::Quoted((m_dir / "trace.vcd").string()) +
                                              " -I vcd:downsample=20 -P uart:rx=TXD:baudrate=9600 -A uart=rx-data 2>&1");
  EXPECT_EQ(r.nExit, 0);
  EXPECT_EQ(r.strOut, "uart-1: 53\nuart-1: 49\nuart-1: 47\nuart-1: 54\nuart-1: 52\nuart-1: 41\nuart-1: 43\nuart-1: 45\n")
      << "S I G T R A C E";
}

}  // namespace
