// The ruler: bounds and beeps, callback order and arguments, the dotted line
// and the screen put back exactly.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gfx/graphics.h"
#include "menu/ruler.h"
#include "platform/pc.h"
#include "tests/menu/screen.h"

namespace {

constexpr WORD ENTER = 0x0D, ESC = 0x1B, INSERT = 0x5200;
constexpr WORD LEFT = 0x4B00, RIGHT = 0x4D00, CTRL_LEFT = 0x7300, CTRL_RIGHT = 0x7400;
constexpr WORD ALT_LEFT = 0x9B00, ALT_RIGHT = 0x9D00, PGUP = 0x4900, PGDN = 0x5100;
constexpr WORD HOME = 0x4700, END = 0x4F00;

// Rows of every ruler here: 424 rows, 26.5 periods of the dotted pattern.
constexpr int TOP = 20, BOTTOM = TOP + 16 * 26 + 7;

struct NOTIFY {
  CGraph* pcgGraph;
  short x;
  short nMode;
};
struct BEEP {
  unsigned nHz, nMs;
};

std::vector<NOTIFY> g_aNotified;  // filled by RecordNotify
std::vector<BEEP> g_aBeeps;       // filled by RecordBeep

void RecordNotify(CGraph* pcgGraph, short x, short nMode) { g_aNotified.push_back({pcgGraph, x, nMode}); }
void RecordBeep(unsigned nHz, unsigned nMs) { g_aBeeps.push_back({nHz, nMs}); }

int g_nOwner;  // stands in for the graph: the ruler only hands its address on
CGraph* const OWNER = reinterpret_cast<CGraph*>(&g_nOwner);

class RulerTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    testscreen::StartGraphics();
    ASSERT_EQ(graphresult(), grOk);
    testscreen::FillPattern();
    g_aNotified.clear();
    g_aBeeps.clear();
    SpeakerSetOutput(RecordBeep);
  }
  void TearDown() override
  {
    SpeakerSetOutput(nullptr);
    closegraph();
  }

  static std::unique_ptr<CRuler> Make(short xLeft, short xRight, short xStart, short nMode = 0)
  {
    return std::make_unique<CRuler>(xLeft, TOP, xRight, BOTTOM, xStart, OWNER, RecordNotify, nMode);
  }
};

TEST_F(RulerTest, StartsAtTheLeftBoundForANegativeStartAndNotifiesOnce)
{
  auto pRuler = Make(100, 600, -1, 3);
  EXPECT_EQ(pRuler->GetX(), 100);
  EXPECT_EQ(pRuler->GetState(), 0);
  ASSERT_EQ(g_aNotified.size(), 1u);
  EXPECT_EQ(g_aNotified[0].pcgGraph, OWNER);
  EXPECT_EQ(g_aNotified[0].x, 100);
  EXPECT_EQ(g_aNotified[0].nMode, 3);
  EXPECT_TRUE(g_aBeeps.empty());
}

struct KEYS_CASE {
  const char* pszName;
  short xLeft, xRight, xStart;
  std::vector<WORD> awKeys;
  short xEnd;                     // GetX after the keys
  size_t nBeeps;
  std::vector<short> axNotified;  // callback columns after construction
};

TEST_F(RulerTest, KeysMoveWithinTheBoundsAndBeepAtThem)
{
  const KEYS_CASE aCases[] = {
      {"Left at the left bound", 0, 639, 0, {LEFT}, 0, 1, {}},
      {"Home at the left bound", 0, 639, 0, {HOME}, 0, 0, {}},
      {"End at the right bound", 0, 639, 639, {END, RIGHT}, 639, 1, {}},
      {"PgDn 30 before the right bound, page 63", 0, 639, 609, {PGDN}, 639, 1, {639}},
      {"PgUp over the left bound", 0, 639, 40, {PGUP}, 0, 1, {0}},
      {"page step 63 inside", 0, 639, 100, {PGDN, PGUP, PGUP}, 37, 0, {163, 100, 37}},
      {"width below 10: page step 0", 100, 109, 104, {PGUP, PGDN}, 104, 0, {}},
      {"steps of 1, 5 and 10, Home, End", 0, 639, 100,
       {RIGHT, LEFT, CTRL_RIGHT, CTRL_LEFT, ALT_RIGHT, ALT_LEFT, END, HOME},
       0, 0, {101, 100, 105, 100, 110, 100, 639, 0}},
      {"Alt+Left past the left bound stops on it", 50, 500, 53, {ALT_LEFT, ALT_LEFT}, 50, 2, {50}},
      {"Ctrl+Right past the right bound stops on it", 50, 500, 498, {CTRL_RIGHT}, 500, 1, {500}},
      {"unknown keys do nothing", 0, 639, 100, {'a', 0, 0x4800, 0x5000}, 100, 0, {}},
  };
  for (const KEYS_CASE& keys : aCases) {
    SCOPED_TRACE(keys.pszName);
    auto pRuler = Make(keys.xLeft, keys.xRight, keys.xStart);
    g_aNotified.clear();
    g_aBeeps.clear();
    for (WORD wKey : keys.awKeys) EXPECT_EQ(pRuler->HandleKey(wKey), 0);
    EXPECT_EQ(pRuler->GetX(), keys.xEnd);
    EXPECT_EQ(g_aBeeps.size(), keys.nBeeps);
    std::vector<short> axNotified;
    for (const NOTIFY& notify : g_aNotified) axNotified.push_back(notify.x);
    EXPECT_EQ(axNotified, keys.axNotified);
  }
}

TEST_F(RulerTest, BeepIs900HzFor50Ms)
{
  Beep();
  ASSERT_EQ(g_aBeeps.size(), 1u);
  EXPECT_EQ(g_aBeeps[0].nHz, 900u);
  EXPECT_EQ(g_aBeeps[0].nMs, 50u);
}

TEST_F(RulerTest, EnterAndEscSetTheStateForOneKeyOnly)
{
  auto pRuler = Make(0, 639, 200);
  g_aNotified.clear();
  const std::vector<int> anShown = testscreen::Snapshot();
  pRuler->HandleKey(ENTER);
  EXPECT_EQ(pRuler->GetState(), 1);
  EXPECT_EQ(pRuler->GetX(), 200);
  EXPECT_TRUE(g_aNotified.empty());
  EXPECT_EQ(testscreen::CountDifferences(anShown, testscreen::Snapshot()), 0);
  pRuler->HandleKey(RIGHT);
  EXPECT_EQ(pRuler->GetState(), 0);
  pRuler->HandleKey(ESC);
  EXPECT_EQ(pRuler->GetState(), 2);
  pRuler->HandleKey('a');
  EXPECT_EQ(pRuler->GetState(), 0);
  EXPECT_EQ(pRuler->GetX(), 201);  // still usable after Esc
}

TEST_F(RulerTest, InsertTwiceNotifiesTwiceAtTheSameColumnWithoutRedraw)
{
  auto pRuler = Make(0, 639, 300, 5);
  g_aNotified.clear();
  const std::vector<int> anShown = testscreen::Snapshot();
  pRuler->HandleKey(INSERT);
  pRuler->HandleKey(INSERT);
  ASSERT_EQ(g_aNotified.size(), 2u);
  EXPECT_EQ(g_aNotified[0].x, 300);
  EXPECT_EQ(g_aNotified[0].nMode, 6);
  EXPECT_EQ(g_aNotified[1].x, 300);
  EXPECT_EQ(g_aNotified[1].nMode, 7);
  EXPECT_EQ(testscreen::CountDifferences(anShown, testscreen::Snapshot()), 0);
  // The new mode stays for later moves.
  pRuler->HandleKey(RIGHT);
  EXPECT_EQ(g_aNotified.back().nMode, 7);
}

// True when the column at x shows the dotted line in nColor over the pattern,
// with the drawn half of each 16-row period first (nPhase 0) or second (1).
bool IsDotted(int x, int nColor, int nPhase)
{
  for (int y = TOP; y <= BOTTOM; ++y) {
    const bool bDrawn = ((y - TOP) / 8 + nPhase) % 2 == 0;
    if (getpixel(x, y) != (bDrawn ? nColor : testscreen::PatternColor(x, y))) return false;
  }
  return true;
}

TEST_F(RulerTest, LineIsDottedEightOnEightOffInTheCurrentColour)
{
  const int x = 321;
  for (int nColor : {YELLOW, GREEN}) {
    SCOPED_TRACE(nColor);
    setcolor(nColor);
    auto pRuler = Make(0, 639, x);
    EXPECT_TRUE(IsDotted(x, nColor, 0) || IsDotted(x, nColor, 1));
    // Nothing beside the column, nothing above or below the bounds.
    for (int y : {TOP - 1, BOTTOM + 1}) EXPECT_EQ(getpixel(x, y), testscreen::PatternColor(x, y));
    for (int y = TOP; y <= BOTTOM; ++y) {
      EXPECT_EQ(getpixel(x - 1, y), testscreen::PatternColor(x - 1, y));
      EXPECT_EQ(getpixel(x + 1, y), testscreen::PatternColor(x + 1, y));
    }
  }
  // The style is solid again for whatever is drawn next.
  line(10, 5, 40, 5);
  for (int xLine = 10; xLine <= 40; ++xLine) EXPECT_EQ(getpixel(xLine, 5), GREEN);
}

TEST_F(RulerTest, MovingPutsTheOldColumnBackAndDestructionTheLast)
{
  setcolor(WHITE);
  const std::vector<int> anBefore = testscreen::Snapshot();
  auto pRuler = Make(0, 639, 10);
  EXPECT_TRUE(IsDotted(10, WHITE, 0) || IsDotted(10, WHITE, 1));
  for (WORD wKey : {RIGHT, CTRL_RIGHT, ALT_RIGHT, END, PGUP, HOME, END}) pRuler->HandleKey(wKey);
  for (int y = TOP; y <= BOTTOM; ++y) ASSERT_EQ(getpixel(10, y), testscreen::PatternColor(10, y));
  EXPECT_TRUE(IsDotted(639, WHITE, 0) || IsDotted(639, WHITE, 1));
  // Only the line's own column differs.
  const std::vector<int> anShown = testscreen::Snapshot();
  for (size_t i = 0; i < anShown.size(); ++i) {
    if (i % 640 != 639) {
      ASSERT_EQ(anShown[i], anBefore[i]) << "pixel " << i;
    }
  }
  pRuler.reset();
  EXPECT_EQ(testscreen::CountDifferences(anBefore, testscreen::Snapshot()), 0);
}

// Drawn by the callback at the new column in a gap of the dotted line.
constexpr int MARK_COLOR = 9;
std::vector<int> g_anOldColumn;  // what the callback saw at the previous column

void MarkNotify(CGraph*, short x, short)
{
  if (x > 0) {
    g_anOldColumn.clear();
    for (int y = TOP; y <= BOTTOM; ++y) g_anOldColumn.push_back(getpixel(x - 1, y));
  }
  putpixel(x, TOP + 8, MARK_COLOR);
}

TEST_F(RulerTest, CallbackRunsAfterTheOldColumnIsBackAndBeforeTheNewOneIsSaved)
{
  {
    CRuler ruler(0, TOP, 639, BOTTOM, 50, OWNER, MarkNotify, 0);
    ruler.HandleKey(RIGHT);
    ASSERT_EQ(g_anOldColumn.size(), static_cast<size_t>(BOTTOM - TOP + 1));
    // Column 50 as the first callback left it: the pattern and its mark, no line.
    for (int y = TOP; y <= BOTTOM; ++y) {
      EXPECT_EQ(g_anOldColumn[y - TOP], y == TOP + 8 ? MARK_COLOR : testscreen::PatternColor(50, y)) << y;
    }
  }
  // What the callback drew was saved with the column, so it stays after the ruler.
  EXPECT_EQ(getpixel(50, TOP + 8), MARK_COLOR);
  EXPECT_EQ(getpixel(51, TOP + 8), MARK_COLOR);
}

TEST_F(RulerTest, WithoutGraphOrCallbackItMovesAndCallsNothing)
{
  CRuler rulerNoGraph(0, TOP, 639, BOTTOM, 5, nullptr, RecordNotify, 0);
  rulerNoGraph.HandleKey(RIGHT);
  rulerNoGraph.HandleKey(INSERT);
  EXPECT_EQ(rulerNoGraph.GetX(), 6);
  CRuler rulerNoCallback(0, TOP, 639, BOTTOM, 400, OWNER, nullptr, 0);
  rulerNoCallback.HandleKey(LEFT);
  EXPECT_EQ(rulerNoCallback.GetX(), 399);
  EXPECT_TRUE(g_aNotified.empty());
}

TEST_F(RulerTest, LeftBoundOffTheScreenStillSavesEveryColumnOnIt)
{
  // The column buffer must hold any column the line can reach, not just the
  // left bound's on-screen part (none here).
  const std::vector<int> anBefore = testscreen::Snapshot();
  {
    CRuler ruler(-20, TOP, 100, BOTTOM, 10, OWNER, RecordNotify, 0);
    EXPECT_TRUE(IsDotted(10, getcolor(), 0) || IsDotted(10, getcolor(), 1));
    ruler.HandleKey(RIGHT);
    for (int y = TOP; y <= BOTTOM; ++y) ASSERT_EQ(getpixel(10, y), testscreen::PatternColor(10, y));
  }
  EXPECT_EQ(testscreen::CountDifferences(anBefore, testscreen::Snapshot()), 0);
}

}  // namespace
