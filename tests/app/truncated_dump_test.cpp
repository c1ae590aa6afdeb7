// A dump cut short while the program reads it (a simulator run again
// truncates its dump so): the writer is held back until the reading is
// done, and where it cannot be, the reading ends with a message instead of
// SIGBUS. Each runs sigtrace-sim on a file the test cuts while it is read.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/child_process.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

// A dump of nTimes times, each changing 4 of 16 wires: large enough that its
// reading takes many milliseconds.
void WriteBigDump(const fs::path& path, int nTimes)
{
  std::string str = "$timescale 1 us $end\n$scope module top $end\n";
  for (int k = 0; k < 16; ++k) str += "$var wire 1 " + std::string(1, static_cast<char>('!' + k)) + " w" + std::to_string(k) + " $end\n";
  str += "$upscope $end\n$enddefinitions $end\n";
  unsigned nLevels = 0;
  for (int t = 0; t < nTimes; ++t) {
    str += "#" + std::to_string(t * 10) + "\n";
    for (int k = 0; k < 4; ++k) {
      const unsigned nBit = static_cast<unsigned>((t * 5 + k * 3) % 16);
      nLevels ^= 1u << nBit;
      str += ((nLevels >> nBit) & 1u) != 0 ? '1' : '0';
      str += static_cast<char>('!' + nBit);
      str += '\n';
    }
  }
  std::ofstream(path, std::ios::binary) << str;
}

// Whether the process has the file mapped: the sign that it is reading it.
bool Maps(pid_t pid, const fs::path& path)
{
  std::ifstream is("/proc/" + std::to_string(pid) + "/maps");
  for (std::string strLine; std::getline(is, strLine);)
    if (strLine.find(path.string()) != std::string::npos) return true;
  return false;
}

constexpr int TIMES = 1500000;  // about 25 MB of dump

}  // namespace

// The dump's own file: the program takes a lease on it, so a truncating
// writer waits until the reading is done, and the table is whole.
TEST(TruncatedDumpTest, AWriterIsHeldBackUntilTheDumpIsRead)
{
  CTempDir dir;
  WriteBigDump(dir.Path() / "ref.vcd", TIMES);
  ASSERT_EQ(RunSigtraceSim({"-e", "ref.vcd"}, dir.Path()).nExit, 0);
  fs::copy_file(dir.Path() / "ref.vcd", dir.Path() / "big.vcd");
  CChildProcess child(SimOptions({"-e", "big.vcd"}, dir.Path()));
  const std::string strPath = (dir.Path() / "big.vcd").string();
  // The sign: the dump is mapped (its lease is taken before); a writer's
  // open is then refused.
  const auto tEnd = std::chrono::steady_clock::now() + SIGN_TIMEOUT;
  while (!Maps(child.Pid(), dir.Path() / "big.vcd") && !fs::exists(dir.Path() / "big.ASC") &&
         std::chrono::steady_clock::now() < tEnd) {
  }
  const int fdTry = open(strPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_LT(fdTry, 0) << "the dump was read before a writer could try";
  EXPECT_EQ(errno, EWOULDBLOCK) << std::strerror(errno);
  // Held back until the reading is done, then the file is cut.
  const int fd = open(strPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  close(fd);
  EXPECT_EQ(child.Wait(), 0) << child.Err();
  EXPECT_EQ(child.Err(), "");
  EXPECT_TRUE(ReadWholeFile(dir.Path() / "big.ASC") == ReadWholeFile(dir.Path() / "ref.ASC"));
}

// Another user's dump, read without the right to lease it: the program is
// stopped while it reads, the dump cut to its first page, and the reading
// ends with the message, not with SIGBUS. Cut so short, every part but the
// first meets vanished pages however far the reading got before the stop,
// and the dump is twice the other test's so that the reading is not over
// before the stop even on a loaded machine.
TEST(TruncatedDumpTest, ADumpCutWhileItIsReadWithoutALeaseEndsTheReadWithAMessage)
{
  if (geteuid() != 0 || access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "needs root and setpriv to read without a lease";
  CTempDir dir;
  const fs::path path = dir.Path() / "big.vcd";
  WriteBigDump(path, 2 * TIMES);
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  CHILD_OPTIONS opt = SimOptions({"-e", "big.vcd"}, dir.Path());
  opt.aArgv.insert(opt.aArgv.begin(), {"/usr/bin/setpriv", "--bounding-set", "-lease", "--"});
  CChildProcess child(opt);
  const auto tEnd = std::chrono::steady_clock::now() + SIGN_TIMEOUT;
  while (!Maps(child.Pid(), path) && !fs::exists(dir.Path() / "big.ASC") && std::chrono::steady_clock::now() < tEnd) {
  }
  ASSERT_EQ(kill(child.Pid(), SIGSTOP), 0);
  ASSERT_TRUE(Maps(child.Pid(), path)) << "the dump was read before it could be cut";
  ASSERT_EQ(truncate(path.c_str(), 4096), 0);
  ASSERT_EQ(kill(child.Pid(), SIGCONT), 0);
  EXPECT_EQ(child.Wait(), 2) << child.Err();
  EXPECT_EQ(child.Err(), "Cannot read big.vcd: big.vcd changed while it was read\n");
  EXPECT_FALSE(fs::exists(dir.Path() / "big.ASC"));
}
