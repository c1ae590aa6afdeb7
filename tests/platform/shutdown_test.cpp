// A recording killed midway puts the port's control register back before the
// program ends as the signal ends it.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "capture/capturefile.h"
#include "platform/shutdown.h"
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
          SimPc().OpenTrace(strTrace.c_str());
          SimPc().SetPortByte(0x37A, 0x0C);
          SimPc().SetPortWord(0x1234);           // nothing changes: the loop polls until the key
          SimPc().QueueKeyAfterPolls(' ', 1ull << 62);
          std::thread([nSignal] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            kill(getpid(), nSignal);
          }).detach();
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

}  // namespace
