// Complete-or-nothing writes: killed midway, the old target stays and nothing
// is left beside it, and the program ends as the signal ends it; committed,
// the new file has the target's name and mode. Each in both ways of writing:
// the unnamed file (O_TMPFILE) and, as where a file system lacks it, the
// named temporary file.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/replacefile.h"
#include "tests/capture/capture_test_util.h"
#include "platform/shutdown.h"

namespace {

using captest::CaptureTest;
using captest::ReadAll;
using captest::WriteAll;

std::vector<std::string> SortedEntries(const std::string& strDir)
{
  std::vector<std::string> astr = captest::DirEntries(strDir);
  std::sort(astr.begin(), astr.end());
  return astr;
}

// The parameter: true for the named temporary file.
class ReplaceFileTest : public CaptureTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override
  {
    CaptureTest::SetUp();
    CReplaceFile::UseNamedTemporaries(GetParam());
  }
  void TearDown() override
  {
    CReplaceFile::UseNamedTemporaries(false);
    CaptureTest::TearDown();
  }
};

using ReplaceFileDeathTest = ReplaceFileTest;

TEST_P(ReplaceFileDeathTest, TerminatingSignalDuringAWriteLeavesTheOldFileAlone)
{
  const std::string strTarget = Path("CAPTURE.DAT");
  for (int nSignal : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    // A kill -9 gives the program no moment to remove a named file.
    if (nSignal == SIGKILL && GetParam()) continue;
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
    EXPECT_EQ(SortedEntries(m_strDir), std::vector<std::string>{"CAPTURE.DAT"});
    EXPECT_EQ(ReadAll(strTarget), "old");
  }
}

// Beyond the file-size limit a write fails like on a full disk: reported,
// nothing left behind, the program goes on.
TEST_P(ReplaceFileDeathTest, FileSizeLimitIsAFailedWriteNotTheEnd)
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
  EXPECT_EQ(SortedEntries(m_strDir), std::vector<std::string>{"BIG.DAT"});
  EXPECT_EQ(ReadAll(strTarget), "old");
}

// Commit replaces a file or makes a new one; CommitNew only makes a new one.
// The result has the old file's mode, or the one a new file gets.
TEST_P(ReplaceFileTest, CommitsGiveTheNameOnlyAsTheyPromise)
{
  struct CASE {
    const char* pszName;
    const char* pszBefore;  // the target's content, null: none
    bool bOnlyNew;          // CommitNew
    bool bCommitted;
    const char* pszAfter;
  };
  const CASE aCases[] = {
      {"replaces a file", "old", false, true, "new"},
      {"makes a file", nullptr, false, true, "new"},
      {"new only: makes a file", nullptr, true, true, "new"},
      {"new only: leaves a file alone", "old", true, false, "old"},
  };
  const std::string strTarget = Path("OUT.ASC");
  for (const CASE& c : aCases) {
    SCOPED_TRACE(c.pszName);
    unlink(strTarget.c_str());
    if (c.pszBefore != nullptr) {
      WriteAll(strTarget, c.pszBefore);
      chmod(strTarget.c_str(), 0640);
    }
    CReplaceFile file(strTarget.c_str());
    ASSERT_TRUE(file.IsOpen()) << file.Reason();
    EXPECT_GE(file.Descriptor(), 0);
    file.Write("new");
    EXPECT_EQ(c.bOnlyNew ? file.CommitNew(false) : file.Commit(true), c.bCommitted) << file.Reason();
    EXPECT_EQ(file.NameTaken(), !c.bCommitted);
    EXPECT_EQ(file.Descriptor(), -1);
    EXPECT_EQ(SortedEntries(m_strDir), std::vector<std::string>{"OUT.ASC"});
    EXPECT_EQ(ReadAll(strTarget), c.pszAfter);
    struct stat st;
    ASSERT_EQ(stat(strTarget.c_str(), &st), 0);
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, c.pszBefore != nullptr ? 0640u : 0666u & ~mask);
  }
}

TEST_P(ReplaceFileTest, AFileNeverCommittedLeavesNothing)
{
  const std::string strTarget = Path("GONE.DAT");
  {
    CReplaceFile file(strTarget.c_str());
    ASSERT_TRUE(file.IsOpen());
    file.Write("data");
  }
  EXPECT_TRUE(SortedEntries(m_strDir).empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, ReplaceFileTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Named" : "Unnamed"; });
INSTANTIATE_TEST_SUITE_P(Ways, ReplaceFileDeathTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Named" : "Unnamed"; });

}  // namespace
