// F12: the screen as shown goes to the first free sigtrace-N.png of the
// working directory, the first message line says so (or why not), and
// nothing else changes: not the picture, not the ruler or menu that is open.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "graph_test_util.h"
#include "tests/menu/screen.h"

using namespace graphtest;

namespace {

std::string ReadFile(const std::filesystem::path& path)
{
  std::ifstream is(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>());
}

// Rows of the first message line (between the frame line and the second line).
constexpr int LINE1_TOP = MESSAGE_TOP + 1;
constexpr int LINE1_BOTTOM = MAX_Y - 17;

}  // namespace

using PictureTest = GraphTest;

TEST_F(PictureTest, F12WritesTheScreenAsShownAndChangesOnlyTheFirstMessageLine)
{
  AttachStandard();
  // Both zoom edges shown: readouts on both message lines, two ruler lines.
  Run({KEY_F6, KEY_RIGHT, KEY_ENTER, KEY_RIGHT});
  ASSERT_NE(Graph().Geometry().pZoomEnd, nullptr);
  const std::string strLine2 = MessageLine2();
  ASSERT_NE(strLine2, "");
  ASSERT_TRUE(GfxSavePng("expected.png"));
  const std::vector<int> anBefore = testscreen::Snapshot();

  Run({KEY_F12});
  ASSERT_TRUE(Exists("sigtrace-1.png"));
  EXPECT_TRUE(ReadFile(m_pathDir / "sigtrace-1.png") == ReadFile(m_pathDir / "expected.png"));
  EXPECT_EQ(MessageLine1(), "Screen saved to sigtrace-1.png");
  EXPECT_EQ(MessageLine2(), strLine2);
  const std::vector<int> anAfter = testscreen::Snapshot();
  for (int y = 0; y <= MAX_Y; ++y) {
    if (y >= LINE1_TOP && y <= LINE1_BOTTOM) continue;
    for (int x = 0; x <= MAX_X; ++x)
      ASSERT_EQ(anAfter[static_cast<size_t>(y * (MAX_X + 1) + x)], anBefore[static_cast<size_t>(y * (MAX_X + 1) + x)])
          << "pixel " << x << "," << y;
  }
  // The ruler did not see the key: it is still at its place and still moves.
  const short xEdge = Graph().Geometry().pZoomEnd->GetX();
  Run({KEY_RIGHT});
  EXPECT_EQ(Graph().Geometry().pZoomEnd->GetX(), xEdge + 1);
}

TEST_F(PictureTest, F12KeepsAnOpenMenuOpen)
{
  AttachStandard();
  Run({KEY_ALT_F});
  ASSERT_TRUE(GfxSavePng("expected.png"));
  Run({KEY_F12});
  EXPECT_TRUE(ReadFile(m_pathDir / "sigtrace-1.png") == ReadFile(m_pathDir / "expected.png"));
  // Still open: Down and Enter choose its second entry, Save.
  SimPc().m_keys.QueueKeys({KEY_DOWN, KEY_ENTER});
  EXPECT_EQ(Graph().NextCommand(), CMD_NONE);
  EXPECT_EQ(Graph().NextCommand(), CMD_SAVE);
}

TEST_F(PictureTest, TheFirstFreeNumberIsTaken)
{
  struct CASE {
    std::vector<const char*> apszTaken;  // files there before
    const char* pszFirst;                // the first F12's picture
    const char* pszSecond;               // the second's
  };
  const CASE aCases[] = {
      {{}, "sigtrace-1.png", "sigtrace-2.png"},
      {{"sigtrace-1.png"}, "sigtrace-2.png", "sigtrace-3.png"},
      {{"sigtrace-1.png", "sigtrace-2.png", "sigtrace-4.png"}, "sigtrace-3.png", "sigtrace-5.png"},
      {{"sigtrace-2.png"}, "sigtrace-1.png", "sigtrace-3.png"},
      {{"sigtrace-01.png", "sigtrace-1.PNG", "sigtrace-1.png.tmp"}, "sigtrace-1.png", "sigtrace-2.png"},
  };
  AttachStandard();
  for (const CASE& c : aCases) {
    for (const auto& e : std::filesystem::directory_iterator(m_pathDir)) std::filesystem::remove_all(e.path());
    for (const char* psz : c.apszTaken) std::ofstream(m_pathDir / psz) << "taken";
    Run({KEY_F12});
    EXPECT_EQ(MessageLine1(), std::string("Screen saved to ") + c.pszFirst);
    Run({KEY_F12});
    EXPECT_EQ(MessageLine1(), std::string("Screen saved to ") + c.pszSecond);
    for (const char* psz : c.apszTaken) EXPECT_EQ(ReadFile(m_pathDir / psz), "taken") << psz;
  }
}

TEST_F(PictureTest, ANameTakenByADirectoryOrALinkIsSkipped)
{
  std::filesystem::create_directory(m_pathDir / "sigtrace-1.png");
  ASSERT_EQ(symlink("nowhere/at/all", (m_pathDir / "sigtrace-2.png").c_str()), 0);
  Run({KEY_F12});
  EXPECT_EQ(MessageLine1(), "Screen saved to sigtrace-3.png");
  EXPECT_TRUE(std::filesystem::is_directory(m_pathDir / "sigtrace-1.png"));
  EXPECT_FALSE(std::filesystem::exists(m_pathDir / "nowhere"));
}

TEST_F(PictureTest, APictureThatCannotBeWrittenSaysWhy)
{
  AttachStandard();
  // The working directory is gone: nothing can be created in it.
  std::filesystem::remove_all(m_pathDir);
  Run({KEY_F12});
  EXPECT_EQ(MessageLine1(), "Screen not saved: cannot write sigtrace-1.png: No such file or directory");
  EXPECT_EQ(getpixel(124, (BAND0_HIGH + BAND0_LOW) / 2), YELLOW) << "the traces stay";
}
