// File names completed as a shell completes them, and the listing of the
// choices on a message line.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "view/completion.h"

namespace {

namespace fs = std::filesystem;

// Runs file name completion against a small directory tree on disk, checking both the completed
// text and the choices offered, then checks how a list of choices is cut to a number of cells.
// SetUp moves the process into a scratch directory and fills it, so the relative names in the
// cases resolve there, and TearDown moves back before deleting it. The listing cases need no files
// and run outside the fixture.
class CompletionTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    m_pathOld = fs::current_path();
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char szTemplate[] = "/tmp/sigtrace-complete-XXXXXX";
    ASSERT_NE(mkdtemp(szTemplate), nullptr);
    m_pathDir = szTemplate;
    fs::current_path(m_pathDir);
    for (const char* pszFile : {"alpha.DAT", "alpine.VCD", "beta.dat", ".hidden", "sub/x.dat", "sub/y.dat", "caf\xC3\xA9.dat"}) {
      // "alpha.DAT" has an empty parent path, replaced by "." here; "sub/x.dat" gets sub made
      // before its file is opened.
      fs::create_directories(fs::path(pszFile).parent_path().empty() ? "." : fs::path(pszFile).parent_path());
      std::ofstream(pszFile) << "x";
    }
  }
  void TearDown() override
  {
    fs::current_path(m_pathOld);
    std::error_code ec;
    fs::remove_all(m_pathDir, ec);
  }
  fs::path m_pathOld, m_pathDir;
};

TEST_F(CompletionTest, TheTypedNameGrowsAsFarAsTheChoicesAgree)
{
  struct CASE {
    std::string strTyped;
    std::string strCompleted;
    std::vector<std::string> astrChoices;
  };
  const std::string strDir = m_pathDir.string() + "/";
  const CASE aCases[] = {
      {"al", "alp", {"alpha.DAT", "alpine.VCD"}},
      {"alph", "alpha.DAT", {"alpha.DAT"}},
      {"alpha.DAT", "alpha.DAT", {"alpha.DAT"}},
      {"s", "sub/", {"sub/"}},
      {"sub/", "sub/", {"x.dat", "y.dat"}},
      {"sub/x", "sub/x.dat", {"x.dat"}},
      {"z", "z", {}},
      {"nodir/x", "nodir/x", {}},
      {"", "", {"alpha.DAT", "alpine.VCD", "beta.dat", "caf\xC3\xA9.dat", "sub/"}},  // no hidden names
      {".h", ".hidden", {".hidden"}},
      {"caf", "caf\xC3\xA9.dat", {"caf\xC3\xA9.dat"}},
      {strDir + "b", strDir + "beta.dat", {"beta.dat"}},  // a whole path
  };
  for (const CASE& c : aCases) {
    SCOPED_TRACE(c.strTyped);
    const NAME_COMPLETION completion = CompleteFileName(c.strTyped);
    EXPECT_EQ(completion.strCompleted, c.strCompleted);
    EXPECT_EQ(completion.astrChoices, c.astrChoices);
  }
}

TEST(ChoicesListingTest, AsManyNamesAsFitThenHowManyMore)
{
  struct CASE {
    std::vector<std::string> astrChoices;
    std::size_t nCells;
    std::string strListing;
  };
  // Names are joined by two spaces: three of five letters take 5+2+5+2+5 = 19 cells and just fit
  // in 19. In 18, two names and their count would need 12+2+8 = 22, so one name and "(2 more)" are
  // left, 15 cells.
  const CASE aCases[] = {
      {{"a.dat", "b.dat"}, 40, "a.dat  b.dat"},
      {{"a.dat", "b.dat", "c.dat", "d.dat"}, 24, "a.dat  b.dat  (2 more)"},
      {{"a.dat", "b.dat", "c.dat"}, 19, "a.dat  b.dat  c.dat"},
      {{"a.dat", "b.dat", "c.dat"}, 18, "a.dat  (2 more)"},
      {{"verylongname.dat"}, 8, "(1 more)"},
  };
  for (const CASE& c : aCases) {
    SCOPED_TRACE(c.strListing);
    const std::string strListing = ChoicesListing(c.astrChoices, c.nCells);
    EXPECT_EQ(strListing, c.strListing);
    EXPECT_LE(strListing.size(), c.nCells);
  }
}

}  // namespace
