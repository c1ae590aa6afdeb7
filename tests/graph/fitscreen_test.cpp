// A resized window: the graph lays itself out on the new screen in the
// command loop, as a user resizing it mid-measurement meets it.
#include "graph_test_util.h"

#include "gfx/framebuffer.h"
#include "gfx/mouse.h"
#include "platform/pc.h"

using namespace graphtest;

namespace {

using FitScreenTest = GraphTest;

TEST_F(FitScreenTest, TheLayoutFollowsTheScreenAndTheMessageLinesKeepTheirText)
{
  AttachStandard();
  Graph().ShowMessage("first line", "second line");
  const WORD48 ttMin = Graph().Geometry().ttWindowMin, ttMax = Graph().Geometry().ttWindowMax;
  GfxWindowSized(1000, 700, true);  // 1000 x 690: 15 cells more down

  // The next round of the loop lays out anew before any key.
  EXPECT_EQ(Graph().NextCommand(), CMD_NONE);
  EXPECT_EQ(Graph().Geometry().nMaxX, 999);
  EXPECT_EQ(Graph().Geometry().nMaxY, 689);
  EXPECT_EQ(Graph().Geometry().ttWindowMin, ttMin);
  EXPECT_EQ(Graph().Geometry().ttWindowMax, ttMax);
  // Two bands share the rows between the menu bar and the message lines.
  EXPECT_EQ(Graph().Geometry().nTracePitch, (689 - MENU_HEIGHT - 34) / 2);
  EXPECT_EQ(Graph().TimeToColumn(ttMax), 999);
  // The last sample's level reaches the new right edge, the frame line too.
  const int yHigh = MENU_HEIGHT + Graph().Geometry().nTracePitch / 4;
  const int yLow = MENU_HEIGHT + Graph().Geometry().nTracePitch - Graph().Geometry().nTracePitch / 4;
  EXPECT_TRUE(getpixel(999, yHigh) != BLACK || getpixel(999, yLow) != BLACK);
  EXPECT_EQ(getpixel(999, 689 - 34), WHITE);
  EXPECT_EQ(ReadText(10, 689 - 34 + 2, 10), "first line");
  EXPECT_EQ(ReadText(10, 689 - 17 + 2, 11), "second line");

  // Back to a multiple of 640x480: every pixel as the standard screen draws it.
  GfxWindowSized(1280, 960, true);
  EXPECT_EQ(Graph().NextCommand(), CMD_NONE);
  const std::vector<BYTE> abResized(g_screen.Pixels(), g_screen.Pixels() + g_screen.Size());
  Graph().PrepareMenu();
  Graph().Redraw();
  Graph().ShowMessage("first line", "second line");
  const std::vector<BYTE> abDrawn(g_screen.Pixels(), g_screen.Pixels() + g_screen.Size());
  EXPECT_EQ(Graph().Geometry().nMaxX, MAX_X);
  EXPECT_EQ(Graph().Geometry().nTracePitch, 213);
  EXPECT_TRUE(abResized == abDrawn);
}

TEST_F(FitScreenTest, ARulerShownEndsAsEscEndsIt)
{
  AttachStandard();
  ASSERT_FALSE(Run({KEY_F8, KEY_RIGHT}));
  ASSERT_NE(Graph().Geometry().pRuler, nullptr);
  ASSERT_NE(MessageLine1(), "");
  GfxWindowSized(1000, 700, true);
  EXPECT_EQ(Graph().NextCommand(), CMD_NONE);
  EXPECT_EQ(Graph().Geometry().pRuler, nullptr) << "the ruler bounded by the old screen stays open";
  EXPECT_EQ(ReadText(10, 689 - 34 + 2, 78), "");
  EXPECT_EQ(ReadText(10, 689 - 17 + 2, 78), "");
  // The keys go to the window again: F8 shows a ruler over the new width.
  ASSERT_FALSE(Run({KEY_F8, KEY_END}));
  ASSERT_NE(Graph().Geometry().pRuler, nullptr);
  EXPECT_EQ(Graph().Geometry().pRuler->GetX(), 999);
}

TEST_F(FitScreenTest, AResizeWakesTheLoopWaitingForAKey)
{
  AttachStandard();
  // The key the window puts while the loop listens, as GetKey returns it.
  MouseListen(true);
  GfxWindowSized(800, 600, true);
  MouseListen(false);
  ASSERT_TRUE(KeyboardHit());
  SimPc().m_keys.QueueKeys({KEY_ALT_X});
  EXPECT_EQ(Graph().NextCommand(), CMD_NONE);  // laid out
  EXPECT_EQ(Graph().Geometry().nMaxX, 799);
  EXPECT_EQ(Graph().NextCommand(), CMD_NONE);  // its key, nothing more
  EXPECT_EQ(Graph().NextCommand(), CMD_EXIT);
}

}  // namespace
