// tools/setup.sh's job count: every core unless JOBS says otherwise, for the
// build and the tests alike. The script runs on a copy of itself with stand-in
// commands (dpkg-query, nproc, cmake, ctest) that log what they were asked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;
using testsupport::CChildProcess;
using testsupport::CHILD_OPTIONS;
using testsupport::CTempDir;
using testsupport::ReadWholeFile;

void WriteScript(const fs::path& path, const std::string& strBody)
{
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n" << strBody;
  fs::permissions(path, fs::perms::owner_all);
}

TEST(SetupTest, JobsSetsTheJobsOfTheBuildAndTheTests)
{
  struct CASE {
    const char* pszJobs;  // JOBS=...; null: not set
    int nExit;
    const char* pszLog;   // what cmake and ctest were asked
    const char* pszErr;   // the error stream
  };
  const CASE aCases[] = {
      {nullptr, 0, "cmake --build build -j 7\nctest --test-dir build --output-on-failure -j 7\n", ""},
      {"", 0, "cmake --build build -j 7\nctest --test-dir build --output-on-failure -j 7\n", ""},
      {"3", 0, "cmake --build build -j 3\nctest --test-dir build --output-on-failure -j 3\n", ""},
      {"0", 2, "", "tools/setup.sh: JOBS must be a number of jobs above 0, not \"0\"\n"},
      {"x", 2, "", "tools/setup.sh: JOBS must be a number of jobs above 0, not \"x\"\n"},
      {"-j4", 2, "", "tools/setup.sh: JOBS must be a number of jobs above 0, not \"-j4\"\n"},
  };
  for (const CASE& c : aCases) {
    SCOPED_TRACE(c.pszJobs != nullptr ? c.pszJobs : "(unset)");
    CTempDir dir;
    const fs::path pathTree = dir.Path() / "tree";
    fs::create_directories(pathTree / "tools" / "vm");
    fs::copy_file(fs::path(SIGTRACE_SOURCE_DIR) / "tools" / "setup.sh", pathTree / "tools" / "setup.sh");
    WriteScript(pathTree / "tools" / "vm" / "fetch-kernel.sh", "exit 0\n");
    const fs::path pathBin = dir.Path() / "bin";
    const std::string strLog = (dir.Path() / "log").string();
    WriteScript(pathBin / "dpkg-query", "echo 'install ok installed'\n");
    WriteScript(pathBin / "nproc", "echo 7\n");
    // Configuring says nothing of jobs: only the build and the tests are logged.
    WriteScript(pathBin / "cmake", "[ \"$1\" = --build ] && echo \"cmake $*\" >> '" + strLog + "'\nexit 0\n");
    WriteScript(pathBin / "ctest", "echo \"ctest $*\" >> '" + strLog + "'\n");

    CHILD_OPTIONS opt;
    opt.aArgv = {"/bin/bash", "tools/setup.sh", "--test"};
    opt.pathWork = pathTree;
    opt.bInheritEnvironment = false;  // no JOBS of ours
    opt.aEnv = {"PATH=" + pathBin.string() + ":/usr/bin:/bin"};
    if (c.pszJobs != nullptr) opt.aEnv.push_back(std::string("JOBS=") + c.pszJobs);
    CChildProcess run(opt);
    EXPECT_EQ(run.Wait(), c.nExit) << run.Err();
    EXPECT_EQ(ReadWholeFile(strLog), c.pszLog);
    EXPECT_EQ(run.Err(), c.pszErr);
  }
}

}  // namespace
