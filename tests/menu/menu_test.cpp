// The menu bar: key sequences to command codes and states, the box layout,
// hot-letter underlines and the screen under a box put back exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gfx/graphics.h"
#include "graph/graph.h"
#include "menu/menu.h"
#include "platform/keys.h"
#include "tests/menu/screen.h"
#include "tests/support/screen_text.h"

// Reaches the text layout of a menu, which only the menu itself uses.
class CMenuProbe {
 public:
  // Copies the returned text into a std::string, so comparisons are by content and not by pointer.
  // Without the two out pointers a positive nLength asks for the text laid out to that width, and
  // -1 for the bare text.
  static std::string Text(CMenu& menu, short i, int nLength) { return menu.GetItemText(i, nLength); }
  // Measuring goes with a negative nLength: the text comes back without its accelerator, and the
  // lengths of the two parts arrive through pLeft and pRight.
  static std::string Measure(CMenu& menu, short i, int* pLeft, int* pRight)
  {
    return menu.GetItemText(i, -1, pLeft, pRight);
  }
  // Lets a test pass a length together with the out pointers, a mix the other two helpers cannot
  // produce and which the death test needs.
  static const char* RawText(CMenu& menu, short i, int nLength, int* pLeft, int* pRight)
  {
    return menu.GetItemText(i, nLength, pLeft, pRight);
  }
};

namespace {

// Extended keys carry their scan code in the high byte and zero in the low byte, so none of them
// can equal a plain character such as 'x', or ENTER and ESC below.
constexpr WORD F2 = 0x3C00, F3 = 0x3D00, F7 = 0x4100, F10 = 0x4400;
constexpr WORD ALT_X = 0x2D00, ALT_N = 0x3100, ALT_0 = 0x8100;
constexpr WORD UP = 0x4800, LEFT = 0x4B00, RIGHT = 0x4D00, DOWN = 0x5000;
constexpr WORD ENTER = 13, ESC = 27;

// Geometry of the 8x14 font: a bar of 19 rows, entries 19 rows apart.
constexpr int CHAR_W = 8;
// The font's 14 rows plus 5. SetUp checks the same sum against the font really loaded, because the
// pixel positions in these tests rest on it.
constexpr int BAR_H = 14 + 5;

// GoogleTest builds a new fixture for each test, so m_menu carries no highlight, command or saved
// box from one test to the next.
class MenuTest : public ::testing::Test {
 protected:
  // Graphics must start first: the text measurements and the drawing need a mode to be set. A
  // failed ASSERT here also keeps the test body from running, so no pixel is compared on a wrong
  // font.
  void SetUp() override
  {
    testscreen::StartGraphics();
    ASSERT_EQ(graphresult(), grOk);
    ASSERT_EQ(textwidth("W"), CHAR_W);
    ASSERT_EQ(textheight("W") + 5, BAR_H);
    m_menu.SetBarHeight(BAR_H);
    // Deactivate also draws the closed bar, so it comes after the height is set.
    m_menu.Deactivate();
  }
  void TearDown() override
  {
    // Draws, and therefore has to run before closegraph.
    m_menu.Deactivate();
    closegraph();
  }

  // Constructed with the fixture, before SetUp has started graphics.
  CMenu m_menu{g_apszMenuItems, g_awMenuAccelerators};
};

// One step of a key sequence and what the menu must show after it.
struct STEP {
  char cAction;        // 'K' HandleKey(wKey), 'H' HotKey(pszHot), 'A' Activate
  WORD wKey;           // for 'K'
  const char* pszHot;  // for 'H'
  int nResult;         // 'K': the key returned; 'H': 1 if an entry was selected
  short nCommand;      // 'K': GetCommand afterwards
  short nTitle;        // highlighted title, -1 none
  short nItem;         // highlighted entry, -1 no box
};

// Also the start value of nResult in the step loop. It lies outside the keys and the 0 or 1 that
// real steps expect, so it cannot hide a wrong result.
constexpr int ANY = -99;  // result not checked

STEP Key(WORD wKey, int nResult, short nCommand, short nTitle, short nItem)
{
  return {'K', wKey, nullptr, nResult, nCommand, nTitle, nItem};
}
// The -1 for nCommand only fills the field, since the loop reads the command after 'K' steps
// alone.
STEP Hot(const char* pszHot, int nResult, short nTitle, short nItem)
{
  return {'H', 0, pszHot, nResult, -1, nTitle, nItem};
}
// Activating highlights the first title, 0, and opens no box, hence -1 for the entry.
STEP Act() { return {'A', 0, nullptr, ANY, -1, 0, -1}; }

struct SEQUENCE {
  const char* pszName;
  std::vector<STEP> aSteps;
};

// Titles, entries and commands share one numbering, the index into the item table: File is 0 with
// entries 1 to 6, Edit is 8 with 9 to 22, View is 24 with 25 to 35. Choosing entry 6 thus reports
// command 6. An entry added in the middle shifts the numbers after it in these cases.
TEST_F(MenuTest, KeySequencesGiveCommandsAndStates)
{
  // Steps build on each other inside a sequence. In the Alt+X case the key itself comes back and
  // moves nothing; HotKey("X") then moves the highlight from 1 to 6 and returns 1, and only the
  // plain 'x' reports command 6 and closes the box.
  const SEQUENCE aCases[] = {
      {"F3 while inactive reports Open and passes the key on",
       {Key(F3, F3, 1, -1, -1)}},
      {"accelerators of other menus", {Key(F2, F2, 2, -1, -1), Key(ALT_0, ALT_0, 19, -1, -1),
                                       Key(ALT_N, ALT_N, 22, -1, -1), Key(F7, F7, 28, -1, -1),
                                       Key(ALT_X, ALT_X, 6, -1, -1), Key(F10, F10, -1, -1, -1)}},
      {"Alt+F opens File at Open, Enter reports Open and closes",
       {Hot("F", 0, 0, 1), Key(ENTER, 0, 1, -1, -1)}},
      {"F10 then Enter reports nothing and deactivates",
       {Act(), Key(ENTER, 0, -1, -1, -1)}},
      {"plain x in File chooses Exit", {Hot("F", 0, 0, 1), Key('x', 0, 6, -1, -1)}},
      {"plain p in File chooses Export", {Hot("f", 0, 0, 1), Key('p', 0, 3, -1, -1)}},
      {"Right opens the next menus and wraps, Left wraps back",
       {Hot("F", 0, 0, 1), Key(RIGHT, RIGHT, -1, 8, 9), Key(RIGHT, RIGHT, -1, 24, 25),
        Key(RIGHT, RIGHT, -1, 0, 1), Key(LEFT, LEFT, -1, 24, 25), Key(LEFT, LEFT, -1, 8, 9)}},
      {"Down and Up in View rest on the separator and wrap past the items added at its end",
       {Hot("V", 0, 24, 25), Key(DOWN, DOWN, -1, 24, 26), Key(DOWN, DOWN, -1, 24, 27),
        Key(DOWN, DOWN, -1, 24, 28), Key(DOWN, DOWN, -1, 24, 29), Key(DOWN, DOWN, -1, 24, 30),
        Key(DOWN, DOWN, -1, 24, 31), Key(DOWN, DOWN, -1, 24, 32), Key(DOWN, DOWN, -1, 24, 33),
        Key(DOWN, DOWN, -1, 24, 34), Key(DOWN, DOWN, -1, 24, 35), Key(DOWN, DOWN, -1, 24, 25),
        Key(UP, UP, -1, 24, 35)}},
      {"Enter on a separator reports nothing and closes",
       {Hot("F", 0, 0, 1), Key(UP, UP, -1, 0, 6), Key(UP, UP, -1, 0, 5), Key(ENTER, 0, -1, -1, -1)}},
      {"letters while inactive report nothing",
       {Key('x', 'x', -1, -1, -1), Key('F', 'F', -1, -1, -1), Key('3', '3', -1, -1, -1)}},
      {"Alt+X with File open only moves, plain x chooses",
       {Hot("F", 0, 0, 1), Key(ALT_X, ALT_X, -1, 0, 1), Hot("X", 1, 0, 6), Key('x', 0, 6, -1, -1)}},
      {"key 0 never reports a command",
       {Key(0, 0, -1, -1, -1), Act(), Key(0, 0, -1, 0, -1), Hot("F", 0, 0, 1), Key(0, 0, -1, 0, 1)}},
      {"Esc closes and is passed on", {Hot("E", 0, 8, 9), Key(ESC, ESC, -1, -1, -1)}},
      {"bar active: Left and Right move the title, Up nothing, Down opens",
       {Act(), Key(LEFT, LEFT, -1, 24, -1), Key(RIGHT, RIGHT, -1, 0, -1), Key(RIGHT, RIGHT, -1, 8, -1),
        Key(UP, UP, -1, 8, -1), Key(DOWN, DOWN, -1, 8, 9)}},
      {"a title letter while the bar is active opens that menu, not a command",
       {Act(), Key('e', 0, -1, 8, 9), Key('0', 0, 19, -1, -1)}},
      {"an unknown letter while active is swallowed",
       {Act(), Key('q', 0, -1, 0, -1), Hot("F", 0, 0, 1), Key('q', 0, -1, 0, 1)}},
      {"Alt with another title's letter switches menus", {Hot("E", 0, 8, 9), Hot("F", 0, 0, 1)}},
      {"an entry's letter is unknown while its box is closed", {Hot("X", 0, -1, -1), Act(), Hot("X", 0, 0, -1)}},
      {"Edit entries by digit and letter",
       {Hot("E", 0, 8, 9), Key('9', 0, 18, -1, -1), Hot("E", 0, 8, 9), Key('I', 0, 21, -1, -1)}},
      {"View entries: o is Zoom out, n is Names",
       {Hot("V", 0, 24, 25), Key('o', 0, 28, -1, -1), Hot("V", 0, 24, 25), Key('n', 0, 25, -1, -1)}},
      {"View entries added: t is Time axis, f is Zoom to fit; Alt+T and Alt+Z while inactive",
       {Hot("V", 0, 24, 25), Key('t', 0, 29, -1, -1), Hot("V", 0, 24, 25), Key('f', 0, 30, -1, -1),
        Key(KEY_ALT_T, KEY_ALT_T, 29, -1, -1), Key(KEY_ALT_Z, KEY_ALT_Z, 30, -1, -1)}},
      {"View, Decode at the end: d, and Alt+D while inactive",
       {Hot("V", 0, 24, 25), Key('d', 0, 31, -1, -1), Key(KEY_ALT_D, KEY_ALT_D, 31, -1, -1)}},
      {"View, Reload after it: r, and Ctrl+R while inactive",
       {Hot("V", 0, 24, 25), Key('r', 0, 32, -1, -1), Key(KEY_CTRL_R, KEY_CTRL_R, 32, -1, -1)}},
      {"View, Save view: s", {Hot("V", 0, 24, 25), Key('s', 0, 33, -1, -1)}},
      {"View, Group: g, and Alt+G while inactive",
       {Hot("V", 0, 24, 25), Key('g', 0, 34, -1, -1), Key(KEY_ALT_G, KEY_ALT_G, 34, -1, -1)}},
      {"View, Lines last: l", {Hot("V", 0, 24, 25), Key('l', 0, 35, -1, -1)}},
  };

  for (const SEQUENCE& sequence : aCases) {
    SCOPED_TRACE(sequence.pszName);
    // Some sequences end with a box open, so each one starts from the closed bar.
    m_menu.Deactivate();
    int nStep = 0;
    for (const STEP& step : sequence.aSteps) {
      SCOPED_TRACE("step " + std::to_string(nStep++));
      int nResult = ANY;
      if (step.cAction == 'K') {
        nResult = m_menu.HandleKey(step.wKey);
        // Read right after the key it belongs to; -1 means that this key reported nothing.
        EXPECT_EQ(m_menu.GetCommand(), step.nCommand);
      } else if (step.cAction == 'H') {
        nResult = m_menu.HotKey(step.pszHot) ? 1 : 0;
      } else {
        m_menu.Activate();
      }
      if (step.nResult != ANY) {
        EXPECT_EQ(nResult, step.nResult);
      }
      EXPECT_EQ(m_menu.GetTitle(), step.nTitle);
      EXPECT_EQ(m_menu.GetItem(), step.nItem);
      // The two flags must agree with the numbers after each step: active exactly when a title is
      // highlighted, a saved screen exactly when an entry is. A box left open or closed too early
      // shows up at the step that caused it.
      EXPECT_EQ(m_menu.IsActive(), step.nTitle >= 0);
      EXPECT_EQ(m_menu.IsBoxSaved(), step.nItem >= 0);
    }
  }
}

// Fifteen characters hold the longest left part, "Open..." with 7, one blank, and the longest
// right part, "<Alt+X>" with 7. "Exit" therefore gets 15 - 4 - 7 = 4 blanks. Entries without an
// accelerator are not padded, and a separator is filled with dashes to the full width.
TEST_F(MenuTest, FileEntriesAreLaidOutFifteenCharactersWide)
{
  struct ENTRY {
    short i;
    const char* pszText;
  };
  const ENTRY aEntries[] = {
      {1, "Open...    <F3>"}, {2, "Save...    <F2>"}, {3, "Export"},
      {4, "Collect"},         {5, "---------------"}, {6, "Exit    <Alt+X>"},
  };
  for (const ENTRY& entry : aEntries) {
    SCOPED_TRACE(entry.i);
    EXPECT_EQ(CMenuProbe::Text(m_menu, entry.i, 15), entry.pszText);
  }
  // Measuring: the parts before and after the TAB; entries without TAB keep 0.
  int nLeft = 0, nRight = 0;
  EXPECT_EQ(CMenuProbe::Measure(m_menu, 6, &nLeft, &nRight), "Exit");
  EXPECT_EQ(nLeft, 4);
  // The angle brackets count: "<Alt+X>" is 7 characters.
  EXPECT_EQ(nRight, 7);
  // Clears the 4 and 7 left by "Exit"; otherwise the sum checked for "Export" could be 11 without
  // the call having written anything.
  nLeft = nRight = 0;
  EXPECT_EQ(CMenuProbe::Measure(m_menu, 3, &nLeft, &nRight), "Export");
  EXPECT_EQ(nLeft + nRight, 0);
  EXPECT_EQ(CMenuProbe::Measure(m_menu, 5, &nLeft, &nRight), "");
  EXPECT_EQ(CMenuProbe::Text(m_menu, 0, -1), "File");
  EXPECT_EQ(CMenuProbe::Text(m_menu, 19, 15), "Line 10 <Alt+0>");
}

TEST_F(MenuTest, LayoutNeverRunsPastTheTextBuffer)
{
  // No menu is that wide; the line is cut at the buffer instead of overrunning it.
  EXPECT_EQ(CMenuProbe::Text(m_menu, 5, 500).size(), 79u);
  // The accelerator still ends the line, at 75 + 4 = 79, so the width is limited before the right
  // part is placed. Cutting a finished line of 500 characters would have lost "<F3>".
  const std::string strLine = CMenuProbe::Text(m_menu, 1, 500);
  EXPECT_EQ(strLine.size(), 79u);
  EXPECT_EQ(strLine.substr(0, 7), "Open...");
  EXPECT_EQ(strLine.substr(75), "<F3>");
}

TEST_F(MenuTest, FileBoxFrameHasDoubledRightAndBottomSides)
{
  // The pattern covers the whole screen, bar included, so Deactivate follows to draw the bar again
  // before the box opens.
  testscreen::FillPattern();
  m_menu.Deactivate();
  m_menu.HotKey("F");
  // Left at the File title (5), right = 5 + 15 chars + 13, bottom = 19 * (6 + 1) + 4.
  const int xLeft = 5, yTop = BAR_H, xRight = 5 + 15 * CHAR_W + 13, yBottom = 19 * 7 + 4;
  // Points well away from the corners, so that a sample on one side cannot hit another side. With
  // right = 138 and bottom = 137 they are x = 71 and y = 100.
  const int xMid = (xLeft + xRight) / 2, yMid = 100;
  struct PIXEL {
    int x, y, nColor;
  };
  // On the right, columns 138 and 136 are white with 137 black between them; at the bottom, rows
  // 137 and 135 are white with 136 black. The left side is a single line, so column 6 is already
  // black. The pattern must begin again one pixel outside the frame.
  const PIXEL aPixels[] = {
      {xLeft, yTop, WHITE},        {xRight, yTop, WHITE},           {xLeft, yBottom, WHITE},
      {xRight, yBottom, WHITE},    {xRight - 2, yMid, WHITE},       {xMid, yBottom - 2, WHITE},
      {xRight - 1, yMid, BLACK},   {xMid, yBottom - 1, BLACK},      {xLeft + 1, yMid, BLACK},
      {xRight + 1, yMid, testscreen::PatternColor(xRight + 1, yMid)},
      {xMid, yBottom + 1, testscreen::PatternColor(xMid, yBottom + 1)},
  };
  for (const PIXEL& pixel : aPixels) {
    SCOPED_TRACE(::testing::Message() << "(" << pixel.x << ", " << pixel.y << ")");
    EXPECT_EQ(getpixel(pixel.x, pixel.y), pixel.nColor);
  }
}

TEST_F(MenuTest, MovingTheHighlightRedrawsOnlyTheEntries)
{
  const int xFrame = 5 + 15 * CHAR_W + 13, yFrame = 100;
  m_menu.HotKey("F");
  // Light gray is not the frame's colour, so the mark survives only as long as the frame is not
  // drawn again.
  putpixel(xFrame, yFrame, LIGHTGRAY);  // a mark on the frame
  m_menu.HandleKey(DOWN);
  m_menu.HandleKey(UP);
  m_menu.HotKey("X");
  EXPECT_EQ(getpixel(xFrame, yFrame), LIGHTGRAY);
  // Away and back: the box is drawn anew.
  m_menu.HandleKey(RIGHT);
  // Right has closed File and opened Edit; Left opens File again with a new frame, which paints
  // over the mark.
  m_menu.HandleKey(LEFT);
  EXPECT_EQ(m_menu.GetTitle(), 0);
  EXPECT_EQ(getpixel(xFrame, yFrame), WHITE);
}

TEST_F(MenuTest, ScreenUnderTheBoxIsPutBackExactly)
{
  testscreen::FillPattern();
  m_menu.Deactivate();
  // Taken after Deactivate, so the closed bar belongs to the picture that must come back,
  // including the title without its highlight.
  const std::vector<int> anBefore = testscreen::Snapshot();

  struct CLOSE {
    const char* pszName;
    std::vector<WORD> awKeys;  // after Alt+F
  };
  const CLOSE aCases[] = {
      {"Enter", {ENTER}},
      {"Esc", {ESC}},
      {"through every menu", {RIGHT, RIGHT, LEFT, DOWN, UP, ESC}},
      {"plain letter of an entry", {RIGHT, 'r'}},
  };
  for (const CLOSE& close : aCases) {
    SCOPED_TRACE(close.pszName);
    m_menu.HotKey("F");
    // Proves that a box was really drawn. Without this the comparison with zero differences below
    // would also pass for a menu that opened nothing. The File box covers 134 by 119 pixels, far
    // more than 1000.
    EXPECT_GT(testscreen::CountDifferences(anBefore, testscreen::Snapshot()), 1000);
    for (WORD wKey : close.awKeys) m_menu.HandleKey(wKey);
    EXPECT_FALSE(m_menu.IsBoxSaved());
    EXPECT_EQ(testscreen::CountDifferences(anBefore, testscreen::Snapshot()), 0);
  }
}

// Entry rows count n from 0. For the p of "Export", the third letter of entry n = 1 + 1 = 2 in
// those rows, x is 7 + 4 + 16 = 27 and y is 21 + 38 + 17 = 76.
TEST_F(MenuTest, HotLettersAreUnderlinedBelowTheirCharacter)
{
  struct UNDERLINE {
    const char* pszName;
    const char* pszOpen;  // menu opened first, null for the closed bar
    int xLetter;          // left column of the hot letter's cell
    int y;                // row of the underline
    int nColor;
  };
  // Titles: File at 5, Edit at 47, View at 89; text at x + 5, underline from x + 4.
  // File entries: x = 7, the n-th entry's y = 21 + 19 n, underline at y + 17.
  const UNDERLINE aCases[] = {
      {"File title, closed bar", nullptr, 9, 17, WHITE},
      {"View title, highlighted", "V", 89 + 4, 17, GREEN},
      {"Open, highlighted", "F", 7 + 4, 21 + 17, GREEN},
      {"the p of Export", "F", 7 + 4 + 2 * CHAR_W, 21 + 2 * 19 + 17, WHITE},
      {"the x of Exit", "F", 7 + 4 + 1 * CHAR_W, 21 + 5 * 19 + 17, WHITE},
  };
  for (const UNDERLINE& underline : aCases) {
    SCOPED_TRACE(underline.pszName);
    m_menu.Deactivate();
    if (underline.pszOpen != nullptr) m_menu.HotKey(underline.pszOpen);
    // Checks CHAR_W + 1 = 9 pixels, both ends included. For "Open..." these are columns 11 to 19
    // of row 38.
    for (int x = underline.xLetter; x <= underline.xLetter + CHAR_W; ++x)
      EXPECT_EQ(getpixel(x, underline.y), underline.nColor) << "x " << x;
    // The pixels on both sides must differ, so an underline that is too long or runs along the
    // whole text fails as well.
    EXPECT_NE(getpixel(underline.xLetter - 1, underline.y), underline.nColor);
    EXPECT_NE(getpixel(underline.xLetter + CHAR_W + 1, underline.y), underline.nColor);
  }
}

// The titles stand 42 pixels apart: four letters of 8 pixels plus 10. The fourth divider, at 131,
// closes the last title.
TEST_F(MenuTest, BarIsClearedAndTitlesDividedInWhite)
{
  testscreen::FillPattern();
  m_menu.Deactivate();
  // Dividers at the titles' x and after the last one, full bar height.
  for (int x : {5, 47, 89, 131}) {
    SCOPED_TRACE(x);
    EXPECT_EQ(getpixel(x, 0), WHITE);
    // Dividers reach one row further than the cleared area: row 19 is white here, while beside the
    // titles the clearing ends at row 18 and row 19 still shows the pattern.
    EXPECT_EQ(getpixel(x, BAR_H), WHITE);
  }
  EXPECT_EQ(getpixel(3, 5), BLACK);
  EXPECT_EQ(getpixel(600, BAR_H - 1), BLACK);
  EXPECT_EQ(getpixel(600, BAR_H), testscreen::PatternColor(600, BAR_H));
}

// The key an accelerator's text names ("F3", "Alt+X", "Alt+1", "Ctrl+R").
WORD KeyNamed(const std::string& strName)
{
  if (strName == "Ctrl+R") return KEY_CTRL_R;
  // Function keys lie 0x100 apart, so "F3" gives KEY_F2 + 0x100. Digits must follow the F, since
  // std::stoi throws on anything else.
  if (strName.size() >= 2 && strName[0] == 'F') return static_cast<WORD>(KEY_F2 + 0x100 * (std::stoi(strName.substr(1)) - 2));
  if (strName.size() == 5 && strName.compare(0, 4, "Alt+") == 0) {
    const char ch = strName[4];
    // Zero needs its own case: '0' - '1' is -1, which would give the code one step below Alt+1.
    if (ch == '0') return KEY_ALT_0;
    if (ch >= '1' && ch <= '9') return static_cast<WORD>(KEY_ALT_1 + 0x100 * (ch - '1'));
    // Letter scan codes follow the keyboard's rows and not the alphabet (Alt+X is 0x2D00, Alt+N
    // 0x3100), so they are looked up and not computed. A menu entry with a new Alt letter needs a
    // line here.
    const struct {
      char ch;
      WORD wKey;
    } aLetters[] = {{'D', KEY_ALT_D}, {'G', KEY_ALT_G}, {'I', KEY_ALT_I}, {'L', KEY_ALT_L}, {'N', KEY_ALT_N},
                    {'T', KEY_ALT_T}, {'X', KEY_ALT_X}, {'Z', KEY_ALT_Z}};
    for (const auto& letter : aLetters)
      if (letter.ch == ch) return letter.wKey;
  }
  ADD_FAILURE() << "a key the test does not know: " << strName;
  return 0;
}

// What a user sees in each box is what the graph does: every entry, reached
// with Down and chosen with Enter, reports the command its label names, and
// the key its label shows reports the same command while the menu is closed.
TEST_F(MenuTest, EveryEntryShownRunsTheCommandItsLabelNames)
{
  struct ENTRY {
    const char* pszLabel;  // as shown, without the accelerator; null: "Line n" of its command
    short nCommand;        // the graph's command, CMD_NONE for a separator
  };
  struct BOX {
    const char* pszTitle;  // its hot letter
    int xTitle;            // where its title stands in the bar
    std::vector<ENTRY> aEntries;
  };
  // The Edit box is the ruler followed by thirteen lines with consecutive commands. Their null
  // labels are turned into "Line n" from the command number in the loop below.
  std::vector<ENTRY> aEdit = {{"Ruler", CMD_RULER}};
  for (int n = 1; n <= 13; ++n)
    aEdit.push_back({nullptr, static_cast<short>(CMD_LINE_FIRST + n - 1)});  // "Line n", below
  const BOX aBoxes[] = {
      {"F", 5, {{"Open...", CMD_OPEN}, {"Save...", CMD_SAVE}, {"Export", CMD_EXPORT},
                {"Collect", CMD_COLLECT}, {"a separator", CMD_NONE}, {"Exit", CMD_EXIT}}},
      {"E", 47, aEdit},
      {"V", 89, {{"Names", CMD_NAMES}, {"a separator", CMD_NONE}, {"Zoom in", CMD_ZOOM_IN},
                 {"Zoom out", CMD_ZOOM_OUT}, {"Time axis", CMD_TIME_AXIS}, {"Zoom to fit", CMD_ZOOM_FIT},
                 {"Decode...", CMD_DECODE}, {"Reload", CMD_RELOAD}, {"Save view", CMD_SAVE_VIEW}, {"Group...", CMD_GROUP},
                 {"Lines...", CMD_LINES}}},
  };
  for (const BOX& box : aBoxes) {
    // One lap of Down more than the box has entries: the last wraps to the first.
    for (size_t k = 0; k <= box.aEntries.size(); ++k) {
      // The remainder maps the extra step back to the first entry: with File's six entries, k = 6
      // expects "Open..." again after six Downs.
      const ENTRY& entry = box.aEntries[k % box.aEntries.size()];
      const std::string strLabel =
          entry.pszLabel != nullptr ? entry.pszLabel : "Line " + std::to_string(entry.nCommand - CMD_LINE_FIRST + 1);
      SCOPED_TRACE(strLabel);
      // Each entry is reached from a newly opened box, so k Downs count from the first entry
      // whatever the previous round left behind.
      m_menu.Deactivate();
      m_menu.HotKey(box.pszTitle);
      for (size_t d = 0; d < k; ++d) m_menu.HandleKey(DOWN);
      // The entry's cells up to the box's frame.
      std::string strShown =
          ReadScreenText(box.xTitle + 7, BAR_H + 4 + static_cast<int>(k % box.aEntries.size()) * BAR_H, 30);
      // Cuts at the first cell read as '?', where the entry ends. When there is none, find gives
      // npos, and std::min turns it into the size, because erase would throw for a position past
      // the end.
      strShown.erase(std::min(strShown.find('?'), strShown.size()));
      const size_t nKeyAt = strShown.find('<');
      // Drops the blanks before the accelerator: in "Open...    <F3>" the '<' is at 11, the last
      // non-blank before it at 6, and 7 characters remain. Without a '<' the search start is npos
      // - 1, which still covers the whole string.
      const std::string strText = strShown.substr(0, strShown.find_last_not_of(' ', nKeyAt - 1) + 1);
      if (entry.nCommand == CMD_NONE) {
        EXPECT_EQ(strText.find_first_not_of('-'), std::string::npos) << strShown;  // the box's width of dashes
        // An empty text would pass the dashes check too, so the length is checked as well.
        EXPECT_GE(strText.size(), 15u);
      } else {
        EXPECT_EQ(strText, strLabel) << strShown;
      }
      m_menu.HandleKey(ENTER);
      // Holds for separators also: Enter on one reports CMD_NONE and still closes the menu.
      EXPECT_EQ(m_menu.GetCommand(), entry.nCommand);
      EXPECT_FALSE(m_menu.IsActive());
      if (nKeyAt == std::string::npos) continue;
      // Takes the name between the brackets: with '<' at 11 and '>' at 14 the length is 14 - 11 -
      // 1 = 2, giving "F3".
      const WORD wKey = KeyNamed(strShown.substr(nKeyAt + 1, strShown.find('>') - nKeyAt - 1));
      // Enter has closed the menu, so this takes the inactive path: the key is handed back
      // unchanged and the command is reported beside it.
      EXPECT_EQ(m_menu.HandleKey(wKey), wKey);
      EXPECT_EQ(m_menu.GetCommand(), entry.nCommand);
    }
  }
}

// Does without the fixture, so this test starts no graphics mode; the global menu has to answer an
// accelerator without one.
TEST(GlobalMenu, IsBuiltFromTheTablesAndStartsInactive)
{
  EXPECT_FALSE(g_menu.IsActive());
  EXPECT_FALSE(g_menu.IsBoxSaved());
  EXPECT_EQ(g_menu.HandleKey(0x4300), 0x4300);  // F9, drawing nothing while inactive
  EXPECT_EQ(g_menu.GetCommand(), 25);
}

using MenuDeathTest = MenuTest;

// GoogleTest runs suites whose names end in DeathTest before the others. Each check needs both
// exit code 3 and a matching message on stderr, so ending for another reason does not pass.
TEST_F(MenuDeathTest, InternalChecksEndTheProgramWithTheirText)
{
  // In this style the child process starts the test program again and runs this test up to the
  // statement, SetUp included, instead of continuing from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  int nLeft = 0, nRight = 0;
  EXPECT_EXIT(m_menu.HotKey(nullptr), ::testing::ExitedWithCode(3),
              "Assertion failed: what, file MENU, line [0-9]+");
  // Out pointers mean measuring, which demands a negative length; 15 breaks that rule.
  EXPECT_EXIT(CMenuProbe::RawText(m_menu, 1, 15, &nLeft, &nRight), ::testing::ExitedWithCode(3),
              "Assertion failed: nLength < 0, file MENU");
  // Without out pointers, a length of 0 is neither the -1 for bare text nor a width to lay out.
  EXPECT_EXIT(CMenuProbe::RawText(m_menu, 1, 0, nullptr, nullptr), ::testing::ExitedWithCode(3),
              "Assertion failed: nLength > 0, file MENU");
  // This menu has items but no accelerator table. It is built inside the statement, so it exists
  // only in the child process.
  EXPECT_EXIT(
      {
        CMenu menu(g_apszMenuItems, nullptr);
        menu.HandleKey(F3);
      },
      ::testing::ExitedWithCode(3), "Assertion failed: m_pMenuAccelerator, file MENU");
}

}  // namespace
