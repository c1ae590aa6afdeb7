// Complete-or-nothing writes killed midway: the temporary file goes, the old
// target stays, and the program ends as the signal ends it.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/replacefile.h"
#include "tests/capture/capture_test_util.h"
#include "platform/shutdown.h"

namespace {

using captest::CaptureTest;
using captest::DirEntries;
using captest::ReadAll;
using captest::WriteAll;

using ReplaceFileDeathTest = CaptureTest;

TEST_F(ReplaceFileDeathTest, TerminatingSignalDuringAWriteRemovesTheTemporaryFile)
{
  const std::string strTarget = Path("CAPTURE.DAT");
  for (int nSignal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(nSignal));
    WriteAll(strTarget, "old");
    EXPECT_EXIT(
        {
          ShutdownInstall();
          CReplaceFile file(strTarget.c_str());
          if (!file.IsOpen()) _exit(1);
          file.Write(std::string(100000, 'n').c_str());
          raise(nSignal);
          _exit(0);
        },
        ::testing::KilledBySignal(nSignal), "");
    EXPECT_EQ(DirEntries(m_strDir), std::vector<std::string>{"CAPTURE.DAT"});
    EXPECT_EQ(ReadAll(strTarget), "old");
  }
}

// Beyond the file-size limit a write fails like on a full disk: reported,
// nothing left behind, the program goes on.
TEST_F(ReplaceFileDeathTest, FileSizeLimitIsAFailedWriteNotTheEnd)
{
  const std::string strTarget = Path("BIG.DAT");
  WriteAll(strTarget, "old");
  EXPECT_EXIT(
      {
        ShutdownInstall();
        struct rlimit limit;
        limit.rlim_cur = limit.rlim_max = 100;
        setrlimit(RLIMIT_FSIZE, &limit);
        bool bReported = false;
        {
          CReplaceFile file(strTarget.c_str());
          file.Write(std::string(100000, 'n').c_str());
          bReported = !file.Commit(false) && file.Reason() == std::strerror(EFBIG);
        }
        std::_Exit(bReported ? 7 : 1);
      },
      ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(DirEntries(m_strDir), std::vector<std::string>{"BIG.DAT"});
  EXPECT_EQ(ReadAll(strTarget), "old");
}

}  // namespace
