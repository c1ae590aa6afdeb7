// The line editor, the file prompts' default extension and renaming a line.
#include <cstring>

#include "graph_test_util.h"

using namespace graphtest;

using LineInputTest = GraphTest;

// Simulated key presses drive the text field editor, and the tests compare its return value, the
// edited buffer and pixels on the screen with what they expect. Editing rules are checked by
// direct calls to LineInput, with the keys queued first because the editor reads them from the
// simulated PC. Renaming goes through Run instead, so the command loop, the capture's line names,
// the width of the names column and the redraw are covered together. The extension helper and the
// length limits are tested apart from that path.
TEST_F(LineInputTest, EditingKeys)
{
  struct Case {
    const char* pszName;
    const char* pszInitial;
    std::vector<WORD> aKeys;
    bool bResult;
    std::string strResult;
  };
  // Exactly as long as the limit of 40 passed below, so one more character is refused both at the
  // end and in the middle, while overwriting inside the text still works because the length stays
  // the same.
  const std::string str40(40, 'a');
  // Each call starts in insert mode with the cursor behind the text. In "overwrite then insert
  // again", Home goes to A, Insert switches to overwriting, X replaces A to give "XB", and after
  // the second Insert, Y goes in before B: "XYB".
  const Case aCases[] = {
      {"enter at once", "OLD", {KEY_ENTER}, true, "OLD"},
      {"typing inserts at the end", "", Keys({Typed("ABC"), {KEY_ENTER}}), true, "ABC"},
      {"esc keeps the buffer", "OLD", Keys({Typed("XY"), {KEY_ESC}}), false, "OLD"},
      {"insert in the middle", "AC", {KEY_LEFT, 'B', KEY_ENTER}, true, "ABC"},
      {"41st character ignored", str40.c_str(), {'b', KEY_ENTER}, true, str40},
      {"insert mode full in the middle", str40.c_str(), {KEY_HOME, 'b', KEY_ENTER}, true, str40},
      {"overwrite at the end of a full text", str40.c_str(), {KEY_INSERT, 'b', KEY_ENTER}, true, str40},
      {"overwrite in the middle replaces", str40.c_str(), {KEY_INSERT, KEY_HOME, 'b', KEY_ENTER}, true,
       "b" + std::string(39, 'a')},
      {"overwrite at the end appends", "AB", {KEY_INSERT, 'C', 'D', KEY_ENTER}, true, "ABCD"},
      {"overwrite then insert again", "AB", {KEY_HOME, KEY_INSERT, 'X', KEY_INSERT, 'Y', KEY_ENTER}, true, "XYB"},
      {"home and delete three times", "ABCDE", {KEY_HOME, KEY_DELETE, KEY_DELETE, KEY_DELETE, KEY_ENTER}, true, "DE"},
      {"end and backspace", "ABCDE", {KEY_HOME, KEY_END, KEY_BACKSPACE, KEY_ENTER}, true, "ABCD"},
      {"backspace at the start ignored", "AB", {KEY_HOME, KEY_BACKSPACE, KEY_ENTER}, true, "AB"},
      {"delete at the end ignored", "AB", {KEY_DELETE, KEY_ENTER}, true, "AB"},
      {"right at the end ignored", "AB", {KEY_RIGHT, 'C', KEY_ENTER}, true, "ABC"},
      {"left at the start ignored", "AB", {KEY_HOME, KEY_LEFT, 'C', KEY_ENTER}, true, "CAB"},
      {"characters 128 to 255 accepted", "", {0x80, 0xE6, 0xFF, KEY_ENTER}, true, "\x80\xE6\xFF"},
      {"tab and control characters ignored", "A", {KEY_TAB, 1, 31, KEY_F2, KEY_ENTER}, true, "A"},
      {"delete everything", "AB", {KEY_BACKSPACE, KEY_BACKSPACE, KEY_ENTER}, true, ""},
  };
  for (const Case& c : aCases) {
    char szText[64] = {};
    std::strcpy(szText, c.pszInitial);
    SimPc().m_keys.QueueKeys(c.aKeys);
    EXPECT_EQ(Graph().LineInput(100, 200, szText, 40), c.bResult) << c.pszName;
    EXPECT_EQ(std::string(szText), c.strResult) << c.pszName;
    // The final Enter or Esc must be the key that ends the call; a key left over would be read by
    // the next case.
    EXPECT_EQ(SimPc().m_keys.PendingKeys(), 0u) << c.pszName;
  }
}

TEST_F(LineInputTest, FieldShowsTheTextAndAGreenCursorOnlyInOverwriteMode)
{
  // y + h + 1 is the cursor row; the cursor of "AB" at the end spans x + 16 .. x + 24.
  char szText[64] = "AB";
  SimPc().m_keys.QueueKeys({KEY_ENTER});
  Graph().LineInput(100, 200, szText, 40);
  EXPECT_EQ(ReadText(100, 201, 3), "AB");
  // Cells are 8 pixels wide, so the cursor behind "AB" starts at 100 + 16 = 116 and column 120 is
  // inside it; row 215 is 200 + 14 + 1.
  EXPECT_EQ(getpixel(120, 215), WHITE);
  EXPECT_EQ(getpixel(108, 215), BLACK);
  SimPc().m_keys.QueueKeys({KEY_INSERT, KEY_HOME, KEY_ENTER});
  Graph().LineInput(100, 200, szText, 40);
  // Home moves the cursor to the first cell, columns 100 to 108, and Insert makes it green.
  EXPECT_EQ(getpixel(104, 215), GREEN);
  EXPECT_EQ(getpixel(120, 215), BLACK) << "the old cursor was cleared";
  EXPECT_EQ(getcolor(), WHITE);
}

// A dot anywhere in the path counts, even in a directory part, so "dir.d/name" stays as it is. The
// extension is appended in place, so the buffer needs room for it.
TEST(AddExtension, AddsOnlyWhenTheNameHasNoDot)
{
  struct Case {
    const char* pszName;
    const char* pszExt;
    const char* pszResult;
  };
  const Case aCases[] = {
      {"NAME", ".DAT", "NAME.DAT"},   {"NAME.X", ".DAT", "NAME.X"},    {"..\\NAME", ".DAT", "..\\NAME"},
      {"", ".DAT", ".DAT"},           {"OUT", ".ASC", "OUT.ASC"},      {"CAPTURE.BIN", ".DAT", "CAPTURE.BIN"},
      {"dir.d/name", ".DAT", "dir.d/name"},
  };
  for (const Case& c : aCases) {
    char szName[64];
    std::strcpy(szName, c.pszName);
    CGraph::AddExtension(szName, c.pszExt);
    EXPECT_STREQ(szName, c.pszResult) << c.pszName;
  }
}

TEST_F(LineInputTest, RenameLineEditsTheShownLinesNameInPlace)
{
  AttachStandard();
  // Line 2 is D2, the second shown line; its field lies in the middle of band 1.
  Run({KEY_ALT_2, KEY_END, KEY_BACKSPACE, KEY_BACKSPACE, 'R', 'X', 'D', '-', 'L', 'I', 'N', 'E', KEY_ENTER});
  // Alt+2 means the second shown line, which has index 1 in the capture.
  EXPECT_STREQ(Graph().GetCapture()->getLineName(1), "RXD-LINE");
  EXPECT_STREQ(Graph().GetCapture()->getLineName(0), "D0");
  // The column is as wide as the longest name plus one blank cell: 8 + 1 cells of 8 pixels, 72 in
  // all.
  EXPECT_EQ(Graph().Geometry().nNamesWidth, 9 * 8);
  EXPECT_EQ(ReadText(0, BAND1_TOP + 106, 9), "RXD-LINE");
  // Esc keeps the name, and shows a hidden names column again.
  Run({KEY_F9});
  ASSERT_EQ(Graph().Geometry().nNamesWidth, 0);
  Run({KEY_ALT_1, 'Z', KEY_ESC});
  EXPECT_STREQ(Graph().GetCapture()->getLineName(0), "D0");
  EXPECT_EQ(Graph().Geometry().nNamesWidth, 9 * 8);
  // An empty name is accepted.
  Run({KEY_ALT_1, KEY_BACKSPACE, KEY_BACKSPACE, KEY_ENTER});
  EXPECT_STREQ(Graph().GetCapture()->getLineName(0), "");
}

TEST_F(LineInputTest, RenamingALineBeyondTheShownOnesDoesNothing)
{
  AttachStandard();
  putpixel(300, 100, GREEN);  // a redraw would clear it
  Run({KEY_ALT_N});            // Line 13 of 2
  EXPECT_EQ(getpixel(300, 100), GREEN);
  Graph().Detach();
  Run({KEY_ALT_1});            // no capture at all
  EXPECT_EQ(getpixel(300, 100), GREEN);
}

// Line n beyond the shown lines says why it does nothing, and the Edit menu
// shows those entries greyed.
TEST_F(LineInputTest, ALineBeyondTheShownOnesSaysWhyAndIsGreyedInTheMenu)
{
  struct CASE {
    int nLines;  // lines the capture shows; 0: no capture
    WORD wKey;
    const char* pszMessage;
  };
  const CASE aCases[] = {
      {5, KEY_ALT_9, "Line 9: the capture shows 5 lines (Alt+1 to Alt+5)"},
      {2, KEY_ALT_N, "Line 13: the capture shows 2 lines (Alt+1 to Alt+2)"},
      {1, KEY_ALT_2, "Line 2: the capture shows one line (Alt+1)"},
      {0, KEY_ALT_1, "Line 1: no capture is shown"},
  };
  for (const CASE& c : aCases) {
    SCOPED_TRACE(c.pszMessage);
    std::vector<RAW_SAMPLE> aSamples = {{0x8000, BASE}};
    // Sample b sets bits 0 to b, as (2 << b) - 1 gives 1, 3, 7 and so on. Each line thus changes
    // once, and exactly nLines lines are shown; bit 15 stays set throughout and adds none.
    for (int b = 0; b < c.nLines; ++b) aSamples.push_back({static_cast<WORD>(0x8000 | ((2 << b) - 1)), BASE + 1000 * (b + 1)});
    Graph().Attach(c.nLines > 0 ? NewCapture(aSamples, ONE_MHZ) : nullptr);
    Graph().Redraw();
    if (c.nLines > 0) {
      ASSERT_EQ(Graph().GetCapture()->getNoOfLines(), c.nLines);
    }
    putpixel(300, 100, GREEN);  // a redraw would clear it
    Run({c.wKey});
    EXPECT_EQ(MessageLine1(), c.pszMessage);
    EXPECT_EQ(getpixel(300, 100), GREEN) << "nothing redrawn";
    // Edit, Line k: its text from row 23 + 19 k, column 54; its first letter's pixels.
    Run({KEY_ALT_E});
    for (int k = 1; k <= 13; ++k) {
      int nWhite = 0, nGrey = 0;
      EXPECT_EQ(ReadText(54, 23 + 19 * k, 4), "Line") << "Line " << k;
      // Only the 8x14 cell of the letter L is counted. Its strokes fill part of the cell, so the
      // checks ask for more than 5 pixels of the expected colour and none of the other.
      for (int y = 23 + 19 * k; y < 23 + 19 * k + 14; ++y)
        for (int x = 54; x < 62; ++x) {
          nWhite += getpixel(x, y) == WHITE;
          nGrey += getpixel(x, y) == DARKGRAY;
        }
      if (k <= c.nLines) {
        EXPECT_GT(nWhite, 5) << "Line " << k;
        EXPECT_EQ(nGrey, 0) << "Line " << k;
      } else {
        EXPECT_EQ(nWhite, 0) << "Line " << k;
        EXPECT_GT(nGrey, 5) << "Line " << k;
      }
    }
    // Closes the menu, which would otherwise still be open and take the next case's key.
    Run({KEY_ESC});
  }
}

TEST_F(LineInputTest, RenamingNamesOfFortyCharactersWidensTheColumn)
{
  AttachStandard();
  // The 41st n is dropped at the limit of 40, leaving a column of 41 cells with the blank.
  Run(Keys({{KEY_ALT_1, KEY_BACKSPACE, KEY_BACKSPACE}, Typed(std::string(41, 'n')), {KEY_ENTER}}));
  EXPECT_EQ(std::strlen(Graph().GetCapture()->getLineName(0)), 40u);
  EXPECT_EQ(Graph().Geometry().nNamesWidth, 41 * 8);
}

// The limit must be below 256, so 256 itself already fails. EXPECT_EXIT runs each call in a child
// process, which lets the test go on after the exit with code 3. The file name and line number are
// part of the expected message.
TEST_F(LineInputTest, LimitsOfTwoHundredFiftySixAreInternalErrors)
{
  char szText[300] = {};
  EXPECT_EXIT(Graph().LineInput(0, 0, szText, 256), ::testing::ExitedWithCode(3),
              "Assertion failed: nMaxLen < 256, file GRAPHIC, line 781");
  EXPECT_EXIT(Graph().Prompt("x", szText, 300), ::testing::ExitedWithCode(3),
              "Assertion failed: nMaxLen < 256, file GRAPHIC, line 900");
}
