// What is not a regular file (a FIFO, a device, a directory) is refused at
// once by every reader of a named capture, naming it, instead of hanging on
// a FIFO without a writer or reading bytes that no size describes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;
using testsupport::CTempDir;
using testsupport::RUN_RESULT;
using testsupport::RunSigtraceSim;

TEST(NonRegularFileTest, WhatIsNoRegularFileIsRefusedAtOnceNamingIt)
{
  CTempDir dir;
  ASSERT_EQ(mkfifo((dir.Path() / "fifo.DAT").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir.Path() / "fifo.vcd").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", dir.Path() / "null.DAT");
  fs::create_directory(dir.Path() / "dir.DAT");
  struct CASE {
    std::vector<std::string> aArgsBefore;  // the file's name follows
    const char* pszVerb;                   // of the message
  };
  const CASE aReaders[] = {
      {{"-e"}, "Cannot read"},
      {{"-v"}, "Cannot read"},
      {{"-p"}, "Cannot open"},
      {{"-Puart:rx=D0:baudrate=9600", "-a"}, "Cannot read"},
  };
  for (const char* pszFile : {"fifo.DAT", "fifo.vcd", "null.DAT", "dir.DAT"}) {
    for (const CASE& c : aReaders) {
      std::vector<std::string> aArgs = c.aArgsBefore;
      aArgs.push_back(pszFile);
      SCOPED_TRACE(aArgs.front() + " " + pszFile);
      const RUN_RESULT r = RunSigtraceSim(aArgs, dir.Path());
      const char* pszWhy = std::string(pszFile) == "dir.DAT" ? "is a directory" : "not a regular file";
      EXPECT_EQ(r.strErr, std::string(c.pszVerb) + " " + pszFile + ": " + pszWhy + "\n");
      EXPECT_EQ(r.nExit, 2);
      EXPECT_EQ(r.strOut, "");
    }
  }
}

// A name without an extension: NAME.DAT when it is there, else the name as
// typed (a dump of another tool, a directory said to be one).
TEST(NonRegularFileTest, ANameWithoutExtensionIsTakenAsTypedWhenNoDatIsThere)
{
  CTempDir dir;
  std::ofstream(dir.Path() / "dumpfile") << "$var wire 1 ! a $end\n$enddefinitions $end\n#0 0!\n#5 1!\n";
  fs::create_directory(dir.Path() / "folder");
  RUN_RESULT r = RunSigtraceSim({"-e", "dumpfile"}, dir.Path());
  EXPECT_EQ(r.nExit, 0) << r.strErr;
  EXPECT_TRUE(fs::exists(dir.Path() / "dumpfile.ASC"));
  r = RunSigtraceSim({"-e", "folder"}, dir.Path());
  EXPECT_EQ(r.strErr, "Cannot read folder: is a directory\n");
  EXPECT_EQ(r.nExit, 2);
  r = RunSigtraceSim({"-e", "absent"}, dir.Path());
  EXPECT_EQ(r.strErr, "Cannot read absent.DAT: No such file or directory\n");
  // NAME.DAT comes first.
  std::ofstream(dir.Path() / "dumpfile.DAT") << "not a capture";
  r = RunSigtraceSim({"-e", "dumpfile"}, dir.Path());
  EXPECT_EQ(r.strErr, "Cannot read dumpfile.DAT: not a capture file or value change dump\n");
}

}  // namespace
