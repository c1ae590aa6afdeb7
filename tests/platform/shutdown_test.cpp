// What the program changed is put back however it ends: a recording killed
// midway gets the port's control register back, and a terminal left raw gets
// its mode back at exit() and at a failed assertion too.
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "capture/capturefile.h"
#include "platform/shutdown.h"
#include "platform/sysassert.h"
#include "sim_fixture.h"

namespace {

using ShutdownDeathTest = SimPcTest;

TEST_F(ShutdownDeathTest, SignalDuringARecordingPutsTheControlRegisterBack)
{
  const std::string strTrace = ::testing::TempDir() + "sigtrace_shutdown_trace_" + std::to_string(getpid());
  for (int nSignal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(nSignal));
    std::remove(strTrace.c_str());
    EXPECT_EXIT(
        {
          ShutdownInstall();
          SimPc().m_log.OpenTrace(strTrace.c_str());
          SimPc().SetPortByte(0x37A, 0x0C);
          SimPc().m_words.SetPortWord(0x1234);           // nothing changes: the loop polls until the key
          SimPc().m_keys.QueueKeyAfterPolls(' ', 1ull << 62);
          // The signal comes from the midst of the recording, its 1000th read.
          SimPc().CallAfterPoll(
              1000, [](void* pSignal) { kill(getpid(), *static_cast<const int*>(pSignal)); }, &nSignal);
          auto pcf = std::make_unique<CCaptureFile>();
          pcf->record();
          std::_Exit(0);
        },
        ::testing::KilledBySignal(nSignal), "");
    std::ifstream is(strTrace);
    const std::string strWrites((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
    EXPECT_EQ(strWrites, "out 0021 fd\nout 037a 2c\nout 037a 0c\n");
  }
  std::remove(strTrace.c_str());
}

// The terminal is raw while a key is read; an end of the program meanwhile
// must not leave it so.
TEST_F(ShutdownDeathTest, ExitAndAssertionPutTheTerminalsModeBack)
{
  int fdMaster = -1;
  int fdSlave = -1;
  ASSERT_EQ(openpty(&fdMaster, &fdSlave, nullptr, nullptr, nullptr), 0);
  termios tCooked{};
  ASSERT_EQ(tcgetattr(fdSlave, &tCooked), 0);
  const auto MakeRaw = [fdSlave] {
    dup2(fdSlave, STDIN_FILENO);
    termios t{};
    tcgetattr(STDIN_FILENO, &t);
    ShutdownKeepTerminal(t);
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    t.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
    tcsetattr(STDIN_FILENO, TCSANOW, &t);
  };
  EXPECT_EXIT(
      {
        ShutdownInstall();
        MakeRaw();
        std::exit(1);
      },
      ::testing::ExitedWithCode(1), "");
  termios tAfter{};
  tcgetattr(fdSlave, &tAfter);
  EXPECT_EQ(tAfter.c_lflag & (ICANON | ECHO), tCooked.c_lflag & (ICANON | ECHO)) << "exit()";
  EXPECT_EQ(tAfter.c_iflag & ICRNL, tCooked.c_iflag & ICRNL) << "exit()";

  EXPECT_EXIT(
      {
        MakeRaw();
        SIG_ASSERT(fdSlave < 0, "MISC");
      },
      ::testing::ExitedWithCode(3), "Assertion failed: fdSlave < 0, file MISC");
  tcgetattr(fdSlave, &tAfter);
  EXPECT_EQ(tAfter.c_lflag & (ICANON | ECHO), tCooked.c_lflag & (ICANON | ECHO)) << "assertion";
  EXPECT_EQ(tAfter.c_iflag & ICRNL, tCooked.c_iflag & ICRNL) << "assertion";
  close(fdMaster);
  close(fdSlave);
}

}  // namespace
