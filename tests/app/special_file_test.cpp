// What is not a regular file (a FIFO, a device, a directory) is refused at
// once by every reader of a named capture, naming it, instead of hanging on
// a FIFO without a writer or reading bytes that no size describes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;
using testsupport::CTempDir;
using testsupport::RUN_RESULT;
using testsupport::RunSigtraceSim;

TEST(SpecialFileTest, WhatIsNoRegularFileIsRefusedAtOnceNamingIt)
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
      EXPECT_EQ(r.strErr, std::string(c.pszVerb) + " " + pszFile + ": not a regular file\n");
      EXPECT_EQ(r.nExit, 2);
      EXPECT_EQ(r.strOut, "");
    }
  }
}

}  // namespace
