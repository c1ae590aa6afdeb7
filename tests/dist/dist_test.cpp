// What an installation brings besides the programs: the manual pages, judged
// by mandoc and groff, complete against the usage text; the version that the
// build, the pages and the package's changelog agree on; the bash completion,
// run in bash as the shell runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/peers.h"

namespace fs = std::filesystem;

namespace {

using testsupport::CTempDir;
using testsupport::RUN_RESULT;
using testsupport::RunSigtraceSim;

const char* const PAGES[] = {"sigtrace", "sigtrace-sim"};

std::string ReadText(const fs::path& path)
{
  std::ifstream is(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
}

fs::path PagePath(const char* pszPage) { return fs::path(SIGTRACE_BINARY_DIR) / "man" / (std::string(pszPage) + ".1"); }

// The options the usage text of --help names, as typed: "-f" of "-f<freq>".
std::vector<std::string> UsageOptions()
{
  CTempDir dir;
  const RUN_RESULT r = RunSigtraceSim({"--help"}, dir.Path());
  std::vector<std::string> astrOptions;
  std::istringstream is(r.strOut);
  for (std::string strLine; std::getline(is, strLine);) {
    if (strLine.size() < 2 || strLine[0] != '\t' || strLine[1] != '-') continue;
    const std::size_t nEnd = strLine.find_first_of(" <,.", 1);
    astrOptions.push_back(strLine.substr(1, nEnd - 1));
  }
  return astrOptions;
}

// The roff of an option as a tag of the page writes it: every '-' escaped.
std::string Roff(const std::string& strOption)
{
  std::string str;
  for (char ch : strOption) str += ch == '-' ? std::string("\\-") : std::string(1, ch);
  return str;
}

}  // namespace

TEST(ManPageTest, MandocAndGroffFindNothingToWarnAbout)
{
  REQUIRE_PEER("mandoc");
  REQUIRE_PEER("groff");
  for (const char* pszPage : PAGES) {
    const std::string strPage = peers::Quoted(PagePath(pszPage).string());
    ASSERT_TRUE(fs::exists(PagePath(pszPage))) << pszPage;
    const peers::PEER_RESULT rLint = peers::RunPeer("mandoc -Tlint " + strPage + " 2>&1");
    EXPECT_EQ(rLint.nExit, 0) << pszPage << "\n" << rLint.strOut;
    EXPECT_EQ(rLint.strOut, "") << pszPage;
    const peers::PEER_RESULT rGroff = peers::RunPeer("groff -man -ww -z " + strPage + " 2>&1");
    EXPECT_EQ(rGroff.nExit, 0) << pszPage;
    EXPECT_EQ(rGroff.strOut, "") << pszPage;
  }
}

// A new option in the usage text needs its entry in the page: a tag line
// (.TP, then .B, .BI or .BR) that begins with it.
TEST(ManPageTest, SigtraceDescribesEveryOptionOfTheUsageText)
{
  const std::vector<std::string> astrOptions = UsageOptions();
  ASSERT_GE(astrOptions.size(), 10u);
  const std::string strPage = ReadText(PagePath("sigtrace"));
  for (const std::string& strOption : astrOptions) {
    bool bTagged = false;
    std::istringstream is(strPage);
    std::string strPrevious;
    for (std::string strLine; std::getline(is, strLine) && !bTagged; strPrevious = strLine) {
      if (strPrevious != ".TP") continue;
      for (const char* pszMacro : {".B ", ".BI ", ".BR "})
        if (strLine.rfind(pszMacro + Roff(strOption), 0) == 0) bTagged = true;
    }
    EXPECT_TRUE(bTagged) << strOption << " has no entry under OPTIONS in dist/man/sigtrace.1.in";
  }
}

// The build's project version is the one of --version, of the pages and of
// the package's changelog.
TEST(ManPageTest, BuildPagesAndChangelogAgreeOnTheVersion)
{
  CTempDir dir;
  EXPECT_EQ(RunSigtraceSim({"--version"}, dir.Path()).strOut, std::string("sigtrace ") + SIGTRACE_VERSION + "\n");
  for (const char* pszPage : PAGES)
    EXPECT_NE(ReadText(PagePath(pszPage)).find(std::string("\"sigtrace ") + SIGTRACE_VERSION + "\""), std::string::npos)
        << pszPage;
  const std::string strChangelog = ReadText(fs::path(SIGTRACE_SOURCE_DIR) / "debian" / "changelog");
  EXPECT_EQ(strChangelog.substr(0, strChangelog.find('\n')).substr(0, strChangelog.find(')') + 1),
            std::string("sigtrace (") + SIGTRACE_VERSION + ")");
}

// The completion in bash: COMPREPLY for the words typed so far, one a line.
class CompletionTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    for (const char* pszFile : {"a.DAT", "b.ldat", "c.vcd", "d.txt", "e f.VCD", "g.sr", "h.srx"}) std::ofstream(m_dir.Path() / pszFile);
    fs::create_directory(m_dir.Path() / "sub");
  }

  std::string Complete(const std::vector<std::string>& astrWords)
  {
    std::string strWords;
    for (const std::string& str : astrWords) strWords += " " + peers::Quoted(str);
    const std::string strScript =
        "cd " + peers::Quoted(m_dir.Path().string()) + " && PATH=" + peers::Quoted(SIGTRACE_BINARY_DIR) +
        ":\"$PATH\" && . " + peers::Quoted(std::string(SIGTRACE_SOURCE_DIR) + "/dist/bash-completion/sigtrace") +
        " && COMP_WORDS=(" + strWords + ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _sigtrace && " +
        "printf '%s\\n' \"${COMPREPLY[@]}\" | LC_ALL=C sort";
    const peers::PEER_RESULT r = peers::RunPeer("bash -c " + peers::Quoted(strScript));
    EXPECT_EQ(r.nExit, 0) << strScript;
    return r.strOut;
  }

  CTempDir m_dir;
};

TEST_F(CompletionTest, OffersEveryOptionOfTheUsageText)
{
  const std::string strOffered = "\n" + Complete({"sigtrace-sim", "-"});
  for (const std::string& strOption : UsageOptions())
    EXPECT_NE(strOffered.find("\n" + strOption + "\n"), std::string::npos) << strOption << " not in" << strOffered;
  EXPECT_EQ(Complete({"sigtrace", "--v"}), "--version\n");
}

TEST_F(CompletionTest, OffersTheDecodersOfTheProgramForP)
{
  EXPECT_EQ(Complete({"sigtrace-sim", "-Pua"}), "-Puart:\n");
  const std::string strAll = "\n" + Complete({"sigtrace-sim", "-P"});
  for (const char* pszId : {"uart", "spi", "i2c"})
    EXPECT_NE(strAll.find(std::string("\n-P") + pszId + ":\n"), std::string::npos) << pszId;
  // libsigrokdecode's, through the decoder module where it is built.
  if (fs::exists(fs::path(SIGTRACE_BINARY_DIR) / "sigtrace-srd.so")) {
    EXPECT_EQ(Complete({"sigtrace-sim", "-Pcoun"}), "-Pcounter:\n");
  }
}

TEST_F(CompletionTest, OffersWindowSizesForG)
{
  EXPECT_EQ(Complete({"sigtrace", "-g19"}), "-g1920x1080\n-g1920x1440\n");
}

TEST_F(CompletionTest, OffersTheFilesTheModeReads)
{
  // Captures, dumps and sessions to open or convert; -c writes a capture file.
  EXPECT_EQ(Complete({"sigtrace", ""}), "a.DAT\nb.ldat\nc.vcd\ne f.VCD\ng.sr\nsub\n");
  EXPECT_EQ(Complete({"sigtrace", "-e", "e"}), "e f.VCD\n");
  EXPECT_EQ(Complete({"sigtrace", "-c", ""}), "a.DAT\nb.ldat\nsub\n");
}
