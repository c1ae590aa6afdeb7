// The command loop with scripted keys: the file commands through their
// prompts, rulers and zoom, names, the menu's hot keys, Collect and the run
// from start to Exit.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "graph_test_util.h"

using namespace graphtest;

namespace {

// Bytes are read unchanged, without newline translation. A file that cannot be opened gives an
// empty string rather than an error, so two absent files would compare equal: check that a file
// exists before comparing its contents.
std::string ReadFile(const std::filesystem::path& path)
{
  std::ifstream is(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>());
}

// ASSERT_TRUE leaves only this helper, and only because it returns void. After a failed save the
// calling test is marked failed but still runs on.
void SaveStandard(const char* pszName)
{
  std::unique_ptr<CCaptureFile> pcf(NewStandardCapture());
  ASSERT_TRUE(pcf->save(pszName));
}

}  // namespace

using CommandTest = GraphTest;

TEST_F(CommandTest, OpenAddsDatToANameWithoutDotAndShowsTheCapture)
{
  // The pattern of most tests here: put files or a capture in place, feed keys through the command
  // loop with Run, then look at the graph, the message lines, the pixels or the directory.
  SaveStandard("CAPTURE.DAT");
  Run(Keys({{KEY_F3}, Typed("CAPTURE"), {KEY_ENTER}}));
  ASSERT_NE(Graph().GetCapture(), nullptr);
  EXPECT_EQ(Graph().GetCapture()->getNoOfLines(), 2);
  // The point lies halfway between the rows of the high and the low level, where a level stretch
  // of the trace does not pass. Yellow there means that the vertical edge at column 124 has been
  // drawn.
  EXPECT_EQ(getpixel(124, (BAND0_HIGH + BAND0_LOW) / 2), YELLOW) << "drawn at once";
  EXPECT_EQ(MessageLine1(), "") << "the prompt is cleared";
  // A name with a dot is used as typed.
  std::filesystem::rename("CAPTURE.DAT", "CAPTURE.BIN");
  Run(Keys({{KEY_F3}, Typed("CAPTURE.BIN"), {KEY_ENTER}}));
  EXPECT_NE(Graph().GetCapture(), nullptr);
}

// The program writes "_tmp.dat" and ships "demo.dat": a typed name without
// extension finds those too, and the name as typed when none with an
// extension is there, while an existing ".DAT" file and a typed extension
// are taken as they are.
TEST_F(CommandTest, OpenOfANameWithoutDotFallsBackToLowerCaseDat)
{
  struct CASE {
    std::vector<const char*> apszFiles;  // the standard capture under these names
    const char* pszTyped;
    int nLines;           // lines of the capture shown; 0: none
    const char* pszFailure;
  };
  const CASE aCases[] = {
      {{"demo.dat"}, "demo", 2, ""},
      {{"_tmp.dat"}, "_tmp", 2, ""},
      {{"sub/demo.dat"}, "sub/demo", 2, ""},
      {{"demo.DAT", "demo.dat"}, "demo", 1, ""},  // demo.DAT holds the one-line capture
      {{"demo.dat"}, "demo.DAT", 0, "Cannot open demo.DAT: No such file or directory"},
      {{"demo.dat"}, "DEMO", 0, "Cannot open DEMO.DAT: No such file or directory"},
      {{}, "demo", 0, "Cannot open demo.DAT: No such file or directory"},
      {{"demo"}, "demo", 2, ""},  // none with an extension: the name as typed
      {{"demo", "demo.dat"}, "demo", 2, ""},
      {{"sub"}, "sub", 0, "Cannot open sub: is a directory"},
  };
  for (const CASE& c : aCases) {
    SCOPED_TRACE(c.pszTyped);
    Graph().Attach(nullptr);  // a failed open keeps what was shown
    std::filesystem::remove_all("sub");
    std::filesystem::remove("demo.DAT");
    std::filesystem::remove("demo.dat");
    std::filesystem::remove("_tmp.dat");
    std::filesystem::remove("demo");
    std::filesystem::create_directory("sub");
    for (const char* pszFile : c.apszFiles) {
      if (std::strcmp(pszFile, "sub") == 0) continue;  // there already
      if (std::strcmp(pszFile, "demo.DAT") == 0) {
        ASSERT_TRUE(MakeCapture({{0x8000, 0}, {0x8001, 1000}, {0x8000, 2000}}, ONE_MHZ)->save(pszFile));
      } else {
        SaveStandard(pszFile);
      }
    }
    Run(Keys({{KEY_F3}, Typed(c.pszTyped), {KEY_ENTER}}));
    if (c.nLines == 0) {
      EXPECT_EQ(Graph().GetCapture(), nullptr);
    } else {
      ASSERT_NE(Graph().GetCapture(), nullptr);
      EXPECT_EQ(Graph().GetCapture()->getNoOfLines(), c.nLines);
    }
    EXPECT_EQ(Graph().GetFailure(), c.pszFailure);
  }
}

// A name typed in the window is code page 437 (0x82 is "é"); Linux gets the
// UTF-8 name a shell would give, for every file command.
TEST_F(CommandTest, TypedNamesReachTheFileSystemInUtf8)
{
  AttachStandard();
  Run(Keys({{KEY_F2}, Typed("caf\x82"), {KEY_ENTER}}));
  EXPECT_TRUE(Exists("caf\xC3\xA9.DAT"));
  EXPECT_FALSE(Exists("caf\x82.DAT"));
  Run(Keys({{KEY_ALT_F, 'p'}, Typed("caf\x82"), {KEY_ENTER}}));
  EXPECT_TRUE(Exists("caf\xC3\xA9.ASC"));
  EXPECT_FALSE(Exists("caf\x82.ASC"));
  // Without a shown capture, the non-null check after the next open can only be met by the file
  // just loaded, since a failed open would have kept the old one.
  Graph().Attach(nullptr);
  std::filesystem::rename("caf\xC3\xA9.DAT", "\xC2\xB5s.dat");
  Run(Keys({{KEY_F3}, Typed("\xE6s"), {KEY_ENTER}}));  // "µs", found as ".dat"
  ASSERT_NE(Graph().GetCapture(), nullptr);
  EXPECT_EQ(Graph().GetFailure(), "");
  // A failure says so in UTF-8 for the terminal and in code page 437 on the screen.
  Run(Keys({{KEY_F3}, Typed("\x82t\x82"), {KEY_ENTER}}));
  EXPECT_EQ(Graph().GetFailure(), "Cannot open \xC3\xA9t\xC3\xA9.DAT: No such file or directory");
  EXPECT_EQ(MessageLine1(), "Cannot open \x82t\x82.DAT: No such file or directory");
}

TEST_F(CommandTest, OpenOfAMissingNameSaysWhyOnTheFirstMessageLine)
{
  Run(Keys({{KEY_F3}, Typed("NOPE"), {KEY_ENTER}}));
  EXPECT_EQ(MessageLine1(), "Cannot open NOPE.DAT: No such file or directory");
  EXPECT_EQ(Graph().GetFailure(), "Cannot open NOPE.DAT: No such file or directory");
}

// A start file's name from the command line may hold controls: the message
// line shows them as \xNN, as the terminal does.
TEST_F(CommandTest, ControlsInANameAreShownEscapedOnTheMessageLine)
{
  EXPECT_FALSE(Graph().OpenFile("no\x1b[2J\x07.DAT"));
  EXPECT_EQ(MessageLine1(), "Cannot open no\\x1b[2J\\x07.DAT: No such file or directory");
}

TEST_F(CommandTest, EscOnThePromptKeepsTheCapture)
{
  AttachStandard();
  CCaptureFile* pBefore = Graph().GetCapture();
  // No OTHER.DAT exists, so an open that went ahead would leave its failure on the first message
  // line. The same pointer together with a blank line shows that Esc dropped the typed name before
  // any file was tried.
  Run(Keys({{KEY_F3}, Typed("OTHER"), {KEY_ESC}}));
  EXPECT_EQ(Graph().GetCapture(), pBefore);
  EXPECT_EQ(MessageLine1(), "");
}

// A failed File, Open says why and loses nothing: the shown capture stays,
// with its unsaved renames, its zoom and its screen.
TEST_F(CommandTest, FailedOpenKeepsTheShownCaptureAndItsNames)
{
  struct Case {
    const char* pszName;
    std::string strContent;  // written first unless empty
    const char* pszMessage;
  };
  // Two samples of one word: nothing changes. Two words at one time: no width.
  std::string strNoChange(8 + 16, '\0'), strNoWidth(8 + 16, '\0');
  for (std::string* p : {&strNoChange, &strNoWidth}) {
    (*p)[0] = 1;
    (*p)[2] = 0x40;  // 0x40 Hz
    (*p)[6] = 2;
  }
  strNoWidth[8 + 8] = 1;  // second word differs, same (zero) time
  // A line changes, but the last sample's time lies before the first one's.
  std::string strBackwards = strNoWidth;
  strBackwards[8 + 2] = 5;
  const Case aCases[] = {
      {"MISSING.DAT", "", "Cannot open MISSING.DAT: No such file or directory"},
      {"SHORT.DAT", std::string("\x01\x00\x00", 3), "Cannot open SHORT.DAT: file is incomplete"},
      {"TEXT.DAT", "# not a capture at all\n", "Cannot open TEXT.DAT: not a capture file or value change dump"},
      {"SAME.DAT", strNoChange, "Cannot open SAME.DAT: no line changes in it"},
      {"FLAT.DAT", strNoWidth, "Cannot open FLAT.DAT: all samples have the same time"},
      {"BACK.DAT", strBackwards, "Cannot open BACK.DAT: the last sample's time is before the first one's"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    if (!c.strContent.empty()) std::ofstream(c.pszName, std::ios::binary) << c.strContent;
    AttachStandard();
    Run(Keys({{KEY_ALT_1, KEY_BACKSPACE, KEY_BACKSPACE}, Typed("CLK"), {KEY_ENTER}}));
    ASSERT_TRUE(Graph().ZoomIn(124, 324));
    Graph().Redraw();
    CCaptureFile* pBefore = Graph().GetCapture();
    const std::vector<int> anBefore = TraceArea();
    const WORD48 ttMin = Graph().Geometry().ttWindowMin, ttMax = Graph().Geometry().ttWindowMax;

    // The rename is unsaved: Y lets it go, and the failed open keeps it all the same.
    Run(Keys({{KEY_F3, 'y'}, Typed(c.pszName), {KEY_ENTER}}));
    EXPECT_EQ(Graph().GetCapture(), pBefore);
    EXPECT_STREQ(Graph().GetCapture()->getLineName(0), "CLK");
    EXPECT_STREQ(Graph().GetCapture()->getLineName(1), "D2");
    EXPECT_EQ(MessageLine1(), c.pszMessage);
    EXPECT_EQ(Graph().Geometry().ttWindowMin, ttMin);
    EXPECT_EQ(Graph().Geometry().ttWindowMax, ttMax);
    EXPECT_EQ(TraceArea(), anBefore) << "the traces are still shown";
    // The kept zoom history still leads back to the whole capture.
    Run({KEY_F7});
    EXPECT_EQ(Graph().Geometry().ttWindowMin, Graph().GetCapture()->getFirstTime());
  }
}

// At the start the graph is empty, and a failed open leaves it so.
TEST_F(CommandTest, FailedOpenOfAnEmptyGraphLeavesItEmpty)
{
  EXPECT_FALSE(Graph().OpenFile("MISSING.DAT"));
  EXPECT_EQ(Graph().GetCapture(), nullptr);
  EXPECT_EQ(MessageLine1(), "Cannot open MISSING.DAT: No such file or directory");
  // Both row bounds are inclusive: from MENU_HEIGHT + 1 to MESSAGE_TOP - 1 there are MESSAGE_TOP -
  // MENU_HEIGHT - 1 rows, each MAX_X + 1 pixels wide. All of them must be black.
  EXPECT_EQ(Pixels(0, MENU_HEIGHT + 1, MAX_X, MESSAGE_TOP - 1),
            std::vector<int>((MAX_X + 1) * (MESSAGE_TOP - MENU_HEIGHT - 1), BLACK));
}

TEST_F(CommandTest, SaveAndReopenShowTheSameTracesNamesAndRange)
{
  AttachStandard();
  Run(Keys({{KEY_ALT_1, KEY_BACKSPACE, KEY_BACKSPACE}, Typed("CLK"), {KEY_ENTER}}));
  ASSERT_TRUE(Graph().ZoomIn(124, 324));
  Graph().Redraw();
  Run(Keys({{KEY_F2}, Typed("KEPT"), {KEY_ENTER}}));
  ASSERT_TRUE(Exists("KEPT.DAT"));
  Run({KEY_F7});  // the whole capture again
  const std::vector<int> anBefore = TraceArea();
  const WORD48 ttMin = Graph().Geometry().ttWindowMin, ttMax = Graph().Geometry().ttWindowMax;
  Graph().Detach();
  Graph().Redraw();
  Run(Keys({{KEY_F3}, Typed("KEPT"), {KEY_ENTER}}));
  ASSERT_NE(Graph().GetCapture(), nullptr);
  EXPECT_STREQ(Graph().GetCapture()->getLineName(0), "CLK");
  EXPECT_STREQ(Graph().GetCapture()->getLineName(1), "D2");
  EXPECT_EQ(Graph().Geometry().ttWindowMin, ttMin);
  EXPECT_EQ(Graph().Geometry().ttWindowMax, ttMax);
  EXPECT_EQ(TraceArea(), anBefore);
}

TEST_F(CommandTest, SaveAndExportWithoutCaptureWriteNothing)
{
  Run(Keys({{KEY_F2}, Typed("NONE"), {KEY_ENTER}}));
  Run(Keys({{KEY_ALT_F, 'p'}, Typed("NONE"), {KEY_ENTER}}));
  // The directory began empty, so this catches a file under whatever name or extension, not just
  // NONE.DAT and NONE.ASC.
  EXPECT_TRUE(std::filesystem::is_empty(m_pathDir));
  EXPECT_EQ(MessageLine1(), "");
}

TEST_F(CommandTest, ExportAddsAscAndWritesTheTable)
{
  AttachStandard();
  Run(Keys({{KEY_ALT_F, 'p'}, Typed("TABLE"), {KEY_ENTER}}));
  ASSERT_TRUE(Exists("TABLE.ASC"));
  std::string strExpected;
  {
    std::unique_ptr<CCaptureFile> pcf(NewStandardCapture());
    ASSERT_TRUE(pcf->exportAscii("REF.ASC"));
  }
  // The reference comes from a second, freshly built standard capture written directly by
  // exportAscii. The test thus checks that the command adds nothing and loses nothing, not the
  // table's format. Both files are known to exist here, so two empty reads cannot match.
  EXPECT_EQ(ReadFile(m_pathDir / "TABLE.ASC"), ReadFile(m_pathDir / "REF.ASC"));
  EXPECT_NE(Graph().GetCapture(), nullptr);
}

TEST_F(CommandTest, FailedSaveAndExportSayWhyAndKeepTheOldFile)
{
  AttachStandard();
  std::ofstream("OLD.DAT", std::ios::binary) << "old";
  Run(Keys({{KEY_F2}, Typed("NODIR/X"), {KEY_ENTER}}));
  // rfind with position 0 can match only at the very start, so this is a "begins with" test. The
  // system's own reason follows the colon and is left unchecked.
  EXPECT_EQ(MessageLine1().rfind("Cannot write NODIR/X.DAT: ", 0), 0u) << MessageLine1();
  Run(Keys({{KEY_ALT_F, 'p'}, Typed("NODIR/X"), {KEY_ENTER}}));
  EXPECT_EQ(MessageLine1().rfind("Cannot export NODIR/X.ASC: ", 0), 0u) << MessageLine1();
  // A directory in the place of the file: the save fails, nothing is lost.
  std::filesystem::create_directory("D.DAT");
  Run(Keys({{KEY_F2}, Typed("D"), {KEY_ENTER}}));
  EXPECT_EQ(MessageLine1().rfind("Cannot write D.DAT: ", 0), 0u) << MessageLine1();
  EXPECT_TRUE(std::filesystem::is_directory("D.DAT"));
  EXPECT_EQ(ReadFile(m_pathDir / "OLD.DAT"), "old");
  EXPECT_NE(Graph().GetCapture(), nullptr);
}

// A capture a .DAT cannot hold (too many samples, or a counter faster than
// its 32-bit frequency, as a picosecond dump's): F2 names it .LDAT, a typed
// .DAT is refused with the name to use, F3 finds the .LDAT by the name alone.
TEST_F(CommandTest, SaveOfALargeCaptureGoesToLdatAndOpensByItsName)
{
  const struct {
    int nSamples;
    std::uint64_t w64Frequency;
    const char* pszRefusal;
  } aCases[] = {
      {7000, DEFAULT_FREQUENCY, "Cannot write BIG.DAT: 7000 samples do not fit a .DAT: name it .LDAT"},
      {100, 1000000000000u,
       "Cannot write BIG.DAT: 1000000000000 Hz is too fast for a .DAT: name it .LDAT"},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszRefusal);
    std::filesystem::remove("BIG.LDAT");
    std::vector<RAW_SAMPLE> aSamples;
    for (int i = 0; i < c.nSamples; ++i) aSamples.push_back({static_cast<WORD>(i & 3), 1000 + 50 * static_cast<std::uint64_t>(i)});
    Graph().Attach(MakeCapture(aSamples, c.w64Frequency).release());
    Graph().Redraw();
    Run(Keys({{KEY_F2}, Typed("BIG.DAT"), {KEY_ENTER}}));
    EXPECT_EQ(MessageLine1(), c.pszRefusal);
    EXPECT_FALSE(Exists("BIG.DAT"));
    Run(Keys({{KEY_F2}, Typed("BIG"), {KEY_ENTER}}));
    ASSERT_TRUE(Exists("BIG.LDAT"));
    Graph().Detach();
    Run(Keys({{KEY_F3}, Typed("BIG"), {KEY_ENTER}}));
    ASSERT_NE(Graph().GetCapture(), nullptr);
    EXPECT_EQ(Graph().GetCapture()->getNoOfInfoLines(), c.nSamples);
    EXPECT_EQ(Graph().GetCapture()->getFrequency(), c.w64Frequency);
  }
}

// T puts the measuring ruler on the trigger's sample, moving the window to it
// when it lies outside; without a trigger it beeps and says so.
TEST_F(CommandTest, TheRulerJumpsToTheTrigger)
{
  std::vector<RAW_SAMPLE> aSamples;
  for (int i = 0; i < 2000; ++i) aSamples.push_back({static_cast<WORD>(i & 1), 1000 + 100 * static_cast<std::uint64_t>(i)});
  CCaptureFile* pcf = MakeCapture(aSamples).release();
  pcf->m_nTriggerSample = 1500;
  Graph().Attach(pcf);
  Graph().Redraw();
  ASSERT_TRUE(Graph().ZoomIn(124, 200));  // a window far before the trigger
  Graph().Redraw();
  Run({KEY_F8, 'T'});
  ASSERT_NE(Graph().Geometry().pRuler, nullptr);
  const WORD48 ttTrigger = CCaptureFile::getTime(pcf->getSample(1500));
  EXPECT_LE(Graph().Geometry().ttWindowMin.AsNative(), ttTrigger.AsNative());
  EXPECT_GE(Graph().Geometry().ttWindowMax.AsNative(), ttTrigger.AsNative());
  EXPECT_EQ(Graph().Geometry().pRuler->GetX(), Graph().TimeToColumn(ttTrigger));
  pcf->m_nTriggerSample = -1;
  const short x = Graph().Geometry().pRuler->GetX();
  Run({'t'});
  EXPECT_EQ(Graph().Geometry().pRuler->GetX(), x);
  EXPECT_EQ(MessageLine2(), "no trigger in this capture: T goes to the trigger of a recording with -t");
}

TEST_F(CommandTest, ZoomWithTwoEdgesAndBackOut)
{
  AttachStandard();
  // F6, Enter, Enter: first edge at the left bound, second two columns right.
  Run({KEY_F6, KEY_ENTER, KEY_ENTER});
  EXPECT_EQ(Graph().Geometry().pZoomStart, nullptr);
  EXPECT_EQ(Graph().Geometry().pZoomEnd, nullptr);
  EXPECT_EQ(Graph().Geometry().ttWindowMin, WORD48(BASE));
  EXPECT_EQ(Graph().Geometry().ttWindowMax, WORD48(BASE + 2000));
  EXPECT_EQ(MessageLine1(), "");
  EXPECT_EQ(MessageLine2(), "");
  Run({KEY_F7});
  EXPECT_EQ(Graph().Geometry().ttWindowMax, WORD48(BASE + 615000));
  Run({KEY_F7});  // empty history: only a redraw
  EXPECT_EQ(Graph().Geometry().ttWindowMax, WORD48(BASE + 615000));
}

TEST_F(CommandTest, SecondEdgeStartsLeftOfAFirstEdgeAtTheRightBound)
{
  AttachStandard();
  Run({KEY_F6, KEY_END, KEY_ENTER});
  ASSERT_NE(Graph().Geometry().pZoomEnd, nullptr);
  EXPECT_EQ(Graph().Geometry().pZoomStart->GetX(), MAX_X);
  EXPECT_EQ(Graph().Geometry().pZoomEnd->GetX(), MAX_X - 2);
  Run({KEY_ENTER});
  EXPECT_EQ(Graph().Geometry().ttWindowMin, WORD48(BASE + 613000));
  EXPECT_EQ(Graph().Geometry().ttWindowMax, WORD48(BASE + 615000));
}

TEST_F(CommandTest, ZoomOnOneColumnIsRefusedAndTheEdgesStay)
{
  AttachStandard();
  SimPc().m_log.ClearLogs();
  Run({KEY_F6, KEY_ENTER, KEY_LEFT, KEY_LEFT, KEY_ENTER});
  EXPECT_EQ(SimPc().m_log.Beeps(), (std::vector<SIM_BEEP>{{900, 50}}));
  ASSERT_NE(Graph().Geometry().pZoomStart, nullptr);
  ASSERT_NE(Graph().Geometry().pZoomEnd, nullptr);
  EXPECT_EQ(Graph().GetHistory().GetCount(), 0);
  // Keys still go to the second edge: move it and zoom.
  Run({KEY_RIGHT, KEY_ENTER});
  EXPECT_EQ(Graph().Geometry().pZoomEnd, nullptr);
  EXPECT_EQ(Graph().Geometry().ttWindowMax, WORD48(BASE + 1000));
}

TEST_F(CommandTest, EscOnTheEdgesRestoresTheScreen)
{
  AttachStandard();
  const std::vector<int> anScreen = Pixels(0, 0, MAX_X, MAX_Y);
  putpixel(300, 100, GREEN);  // a redraw would clear it
  Run({KEY_F6, KEY_RIGHT, KEY_ESC});
  EXPECT_EQ(Graph().Geometry().pZoomStart, nullptr);
  EXPECT_EQ(getpixel(300, 100), GREEN) << "no redraw after Esc on the first edge";
  putpixel(300, 100, BLACK);
  EXPECT_EQ(Pixels(0, 0, MAX_X, MAX_Y), anScreen);
  putpixel(300, 100, GREEN);
  Run({KEY_F6, KEY_ENTER, KEY_ESC});
  EXPECT_EQ(Graph().Geometry().pZoomStart, nullptr);
  EXPECT_EQ(Graph().Geometry().pZoomEnd, nullptr);
  EXPECT_EQ(Pixels(0, 0, MAX_X, MAX_Y), anScreen) << "Esc on the second edge redraws";
  EXPECT_EQ(Graph().GetHistory().GetCount(), 0);
}

TEST_F(CommandTest, MeasuringRulerEndsWithoutRedraw)
{
  AttachStandard();
  const std::vector<int> anScreen = Pixels(0, 0, MAX_X, MAX_Y);
  Run({KEY_F8, KEY_RIGHT, KEY_RIGHT});
  EXPECT_EQ(Graph().Geometry().pRuler->GetX(), 26);
  EXPECT_NE(Pixels(0, 0, MAX_X, MAX_Y), anScreen);
  Run({KEY_ENTER});
  EXPECT_EQ(Graph().Geometry().pRuler, nullptr);
  EXPECT_EQ(Pixels(0, 0, MAX_X, MAX_Y), anScreen);
}

TEST_F(CommandTest, TwentyOneZoomsThroughTheLoop)
{
  Graph().Attach(NewCapture({{0x8000, 0}, {0x8001, 300000000}, {0x8001, 615000000}}, ONE_MHZ));
  Graph().Redraw();
  std::vector<std::pair<WORD48, WORD48>> aWindows;
  for (int k = 0; k < 21; ++k) {
    aWindows.emplace_back(Graph().Geometry().ttWindowMin, Graph().Geometry().ttWindowMax);
    Run({KEY_F6, KEY_RIGHT, KEY_ENTER, KEY_END, KEY_ENTER});
    ASSERT_NE(Graph().Geometry().ttWindowMin, aWindows.back().first) << "zoom " << k;
  }
  for (int k = 19; k >= 0; --k) {
    Run({KEY_F7});
    EXPECT_EQ(Graph().Geometry().ttWindowMin, aWindows[k].first) << k;
    EXPECT_EQ(Graph().Geometry().ttWindowMax, aWindows[k].second) << k;
  }
  putpixel(300, 100, GREEN);
  Run({KEY_F7});
  EXPECT_EQ(Graph().Geometry().ttWindowMin, aWindows[0].first);
  EXPECT_NE(getpixel(300, 100), GREEN) << "the 21st zoom out redraws";
}

TEST_F(CommandTest, CommandsThatNeedACaptureDoNothingWithout)
{
  putpixel(300, 100, GREEN);
  Run({KEY_F8, KEY_F6, KEY_F7, KEY_F9, KEY_ALT_1});
  EXPECT_EQ(Graph().Geometry().pRuler, nullptr);
  EXPECT_EQ(Graph().Geometry().pZoomStart, nullptr);
  EXPECT_EQ(getpixel(300, 100), GREEN);
}

TEST_F(CommandTest, MenuHotKeys)
{
  Run({KEY_ALT_F});
  EXPECT_EQ(g_menu.GetItem(), 1) << "File opens at Open...";
  Run({KEY_ESC});
  EXPECT_FALSE(g_menu.IsActive());
  Run({KEY_ALT_Q});
  EXPECT_FALSE(g_menu.IsActive());
  Run({KEY_F10});
  EXPECT_TRUE(g_menu.IsActive());
  EXPECT_EQ(g_menu.GetItem(), -1);
  SimPc().m_keys.QueueKeys({KEY_ENTER});
  EXPECT_EQ(Graph().NextCommand(), -1);
  EXPECT_FALSE(g_menu.IsActive());
  // The separator under Collect: Enter on it is no command.
  SimPc().m_keys.QueueKeys({KEY_ALT_F, 0x5000, 0x5000, 0x5000, 0x5000, KEY_ENTER});
  for (int k = 0; k < 5; ++k) EXPECT_EQ(Graph().NextCommand(), -1);
  EXPECT_EQ(Graph().NextCommand(), -1);
  // Alt+X exits at once, from the closed bar.
  EXPECT_TRUE(Run({KEY_ALT_X}));
  // With File open the letter x chooses Exit.
  SimPc().m_keys.QueueKeys({KEY_ALT_F, 'x'});
  EXPECT_EQ(Graph().NextCommand(), -1);
  EXPECT_EQ(Graph().NextCommand(), CMD_EXIT);
}

// Alt+X is Exit wherever the keys go: a ruler, a zoom edge, an open menu or
// the active bar; the menu is closed then, its screen put back.
TEST_F(CommandTest, AltXExitsFromTheRulerTheZoomEdgesAndAnOpenMenu)
{
  struct CASE {
    const char* pszWhere;
    std::vector<WORD> aBefore;
  };
  const CASE aCases[] = {
      {"nothing shown", {}},
      {"the measuring ruler", {KEY_F8, KEY_RIGHT}},
      {"the first zoom edge", {KEY_F6, KEY_RIGHT}},
      {"the second zoom edge", {KEY_F6, KEY_ENTER, KEY_RIGHT}},
      {"File open", {KEY_ALT_F}},
      {"Edit open at Line 2", {KEY_ALT_E, KEY_DOWN, KEY_DOWN}},
      {"the bar active", {KEY_F10}},
  };
  for (const CASE& c : aCases) {
    SCOPED_TRACE(c.pszWhere);
    // Each case on a graph of its own, as the program starts.
    m_pGraph.reset();
    m_pGraph = std::make_unique<CGraph>();
    Graph().PrepareMenu();
    AttachStandard();
    const std::vector<int> anMenuBar = Pixels(0, 0, MAX_X, MENU_HEIGHT + 200);
    EXPECT_FALSE(Run(c.aBefore));
    SimPc().m_keys.QueueKeys({KEY_ALT_X});
    EXPECT_EQ(Graph().NextCommand(), CMD_EXIT);
    EXPECT_FALSE(g_menu.IsActive());
    EXPECT_FALSE(g_menu.IsBoxSaved());
    if (g_menu.GetTitle() < 0 && c.aBefore.size() > 0 && c.aBefore[0] != KEY_F8 && c.aBefore[0] != KEY_F6) {
      EXPECT_EQ(Pixels(0, 0, MAX_X, MENU_HEIGHT + 200), anMenuBar) << "the box is gone, the bar as it was";
    }
    EXPECT_TRUE(Graph().Execute(CMD_EXIT));
  }
}

TEST_F(CommandTest, UnknownCommandIsAnInternalError)
{
  // EXPECT_EXIT runs the call in a child process, so the program's exit with code 3 does not end
  // the test run. The pattern is matched against the child's standard error.
  EXPECT_EXIT(Graph().Execute(7), ::testing::ExitedWithCode(3), "Assertion failed: 1==0, file GRAPHIC, line 1325");
}

TEST_F(CommandTest, UnknownCommandIsReportedOnStandardOutput)
{
  // A death test matches standard error only, so the child sends its standard output to a file,
  // which the parent reads once the child has ended. The parent's own output is not redirected.
  EXPECT_EXIT(
      {
        std::freopen("unknown.txt", "w", stdout);
        Graph().Execute(50);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(ReadFile(m_pathDir / "unknown.txt"), "UNKNOWN nCommand 50 encountered!!!\n");
}

// --- Nothing lost without asking

std::string g_strAsked;  // message line 1 when the program first waited for a key; AskedPump
void AskedPump(bool)
{
  const std::string strLine = MessageLine1();
  if (g_strAsked.empty() && strLine.size() > 5 && strLine.compare(strLine.size() - 5, 5, "(Y/N)") == 0) g_strAsked = strLine;
}

// Alt+X, File, Open and File, Collect ask before unsaved changes go (renames,
// a recording kept only in _tmp.dat); N keeps them, Y lets them go, and
// with nothing unsaved they act at once.
TEST_F(CommandTest, UnsavedChangesAreDiscardedOnlyAfterAYes)
{
  const std::vector<WORD> aRename = Keys({{KEY_ALT_1, KEY_BACKSPACE, KEY_BACKSPACE}, Typed("CLK"), {KEY_ENTER}});
  SaveStandard("OTHER.DAT");
  AttachStandard();
  EXPECT_TRUE(Run({KEY_ALT_X})) << "nothing unsaved: at once";
  Run(aRename);
  EXPECT_TRUE(Graph().m_confirm.HasUnsavedChanges());
  KeyboardSetEventSource(AskedPump);
  g_strAsked.clear();
  EXPECT_FALSE(Run({KEY_ALT_X, 'n'}));
  KeyboardSetEventSource(nullptr);
  EXPECT_EQ(g_strAsked, "Discard the unsaved changes? (Y/N)");
  EXPECT_FALSE(Run({KEY_ALT_X, KEY_ESC}));
  Run(Keys({{KEY_F3, 'n'}}));
  EXPECT_STREQ(Graph().GetCapture()->getLineName(0), "CLK") << "N: no prompt, nothing opened";
  Run(Keys({{KEY_F3, 'y'}, Typed("OTHER"), {KEY_ENTER}}));
  EXPECT_STREQ(Graph().GetCapture()->getLineName(0), "D0") << "Y: the other capture";
  EXPECT_FALSE(Graph().m_confirm.HasUnsavedChanges());
  // A recording is unsaved until saved; a second Collect asks first.
  SimPc().m_words.UseGenerator("clock", 1504);
  SimPc().m_keys.QueueKeyAfterPolls(' ', 10000);
  Graph().Execute(CMD_COLLECT);
  ASSERT_NE(Graph().GetCapture(), nullptr);
  EXPECT_TRUE(Graph().m_confirm.HasUnsavedChanges());
  const std::int64_t nRecorded = Graph().GetCapture()->getNoOfInfoLines();
  SimPc().m_keys.QueueKeys({'n'});
  Graph().Execute(CMD_COLLECT);
  EXPECT_EQ(Graph().GetCapture()->getNoOfInfoLines(), nRecorded) << "N keeps the first recording";
  Run(Keys({{KEY_F2}, Typed("KEPT"), {KEY_ENTER}}));
  EXPECT_FALSE(Graph().m_confirm.HasUnsavedChanges());
  EXPECT_EQ(MessageLine1(), "Saved KEPT.DAT (" + std::to_string(nRecorded) + " samples)");
  EXPECT_TRUE(Run({KEY_ALT_X}));
}

// A Save or Export that would replace a capture file, dump or session file
// with another kind asks first; N keeps the file. A Save under a dump's
// name writes a dump.
TEST_F(CommandTest, ReplacingAFileOfAnotherKindAsksFirst)
{
  const std::string strDump = "$timescale 1 us $end\n$var wire 1 ! a $end\n$enddefinitions $end\n#0 0!\n#5 1!\n";
  struct CASE {
    const char* pszExisting;  // the standard capture under this name, or the dump when it ends in .VCD
    std::vector<WORD> aCommand;  // F2 or Alt+F, p
    const char* pszTyped;
    const char* pszAsked;  // empty: no question
    WORD wAnswer;
    const char* pszBegins;  // what the file then begins with: "\x01" a capture file, "$" a dump, "D0" a table
  };
  const CASE aCases[] = {
      {"victim.dat", {KEY_ALT_F, 'p'}, "victim.dat", "victim.dat is a capture file: replace it with a table? (Y/N)", 'n',
       "\x01"},
      {"victim.dat", {KEY_ALT_F, 'p'}, "victim.dat", "victim.dat is a capture file: replace it with a table? (Y/N)", 'y',
       "D0"},
      {"their.VCD", {KEY_F2}, "their.x", "", 0, "\x01"},  // another name: nothing to ask
      {"their.VCD", {KEY_F2}, "their.VCD", "", 0, "$"},    // a dump over a dump
      {"dump.DAT.VCD", {KEY_ALT_F, 'p'}, "dump.DAT.VCD", "", 0, "$"},
      {"table.VCD", {KEY_ALT_F, 'p'}, "table.ASC", "", 0, "D0"},  // a table over nothing of ours
  };
  for (const CASE& c : aCases) {
    SCOPED_TRACE(std::string(c.pszExisting) + " " + c.pszTyped + " " + static_cast<char>(c.wAnswer));
    for (const char* psz : {"victim.dat", "their.VCD", "their.x", "dump.DAT.VCD", "table.ASC"}) std::filesystem::remove(psz);
    if (std::string(c.pszExisting).find(".VCD") != std::string::npos) {
      std::ofstream(c.pszExisting, std::ios::binary) << strDump;
    } else {
      SaveStandard(c.pszExisting);
    }
    AttachStandard();
    std::vector<WORD> aKeys = Keys({c.aCommand, Typed(c.pszTyped), {KEY_ENTER}});
    if (c.wAnswer != 0) aKeys.push_back(c.wAnswer);
    KeyboardSetEventSource(AskedPump);
    g_strAsked.clear();
    Run(aKeys);
    KeyboardSetEventSource(nullptr);
    EXPECT_EQ(std::string(c.pszAsked).empty() ? "" : g_strAsked, c.pszAsked);
    EXPECT_EQ(ReadFile(c.pszTyped).rfind(c.pszBegins, 0), 0u) << ReadFile(c.pszTyped).substr(0, 20);
  }
}

// --- Collect

TEST_F(CommandTest, CollectStoppedByAKeyShowsAndKeepsTheRecording)
{
  SimPc().m_words.UseGenerator("clock", 1504);
  AttachStandard();
  SimPc().m_keys.QueueKeys({KEY_ALT_F});
  ASSERT_EQ(Graph().NextCommand(), -1);
  SimPc().m_keys.QueueKeys({'c'});
  const short nCommand = Graph().NextCommand();
  ASSERT_EQ(nCommand, CMD_COLLECT);
  SimPc().m_keys.QueueKeyAfterPolls(' ', 10000);
  Graph().Execute(nCommand);
  ASSERT_NE(Graph().GetCapture(), nullptr);
  const CCaptureFile& cf = *Graph().GetCapture();
  EXPECT_GT(cf.getNoOfInfoLines(), 2);
  EXPECT_LT(cf.getNoOfInfoLines(), MAX_SAMPLES);
  EXPECT_EQ(cf.getSample(cf.getNoOfInfoLines() - 1).m_wRaw, cf.getSample(cf.getNoOfInfoLines() - 2).m_wRaw)
      << "a key stop ends with the stop sample";
  EXPECT_EQ(SimPc().m_keys.PendingKeys(), 0u) << "the stopping key was read";
  EXPECT_EQ(MessageLine1(), "");
  ASSERT_TRUE(Exists(COLLECT_FILENAME));
  CCaptureFile cfCopy;
  ASSERT_TRUE(cfCopy.load(COLLECT_FILENAME));
  EXPECT_EQ(cfCopy.getNoOfInfoLines(), cf.getNoOfInfoLines());
  EXPECT_EQ(cfCopy.getLastTime(), cf.getLastTime());
  EXPECT_EQ(Graph().Geometry().ttWindowMin, cf.getFirstTime());
}

TEST_F(CommandTest, CollectWithAKeyWaitingGivesAnEmptyGraphAndNoCopy)
{
  AttachStandard();
  // Nothing scheduled: the next queued key counts as pressed at once.
  SimPc().m_keys.QueueKeys({' '});
  Graph().Execute(CMD_COLLECT);
  EXPECT_EQ(Graph().GetCapture(), nullptr);
  EXPECT_FALSE(Exists(COLLECT_FILENAME));
  EXPECT_EQ(SimPc().m_keys.PendingKeys(), 0u);
  EXPECT_EQ(Pixels(0, MENU_HEIGHT + 1, MAX_X, MESSAGE_TOP - 1),
            std::vector<int>((MAX_X + 1) * (MESSAGE_TOP - MENU_HEIGHT - 1), BLACK));
}

TEST_F(CommandTest, CollectNearTheCountersTopKeepsTheRecording)
{
  SimPc().AdvanceTicks((std::uint64_t{1} << 48) - 100 * SIM_TICKS_PER_POLL);
  SimPc().m_words.UseGenerator("clock", 10 * SIM_TICKS_PER_POLL);
  SimPc().m_keys.QueueKeyAfterPolls(' ', 1000);
  Graph().Execute(CMD_COLLECT);
  ASSERT_NE(Graph().GetCapture(), nullptr);
  EXPECT_LT(Graph().GetCapture()->getFirstTime(), Graph().GetCapture()->getLastTime());
  EXPECT_TRUE(Exists(COLLECT_FILENAME));
}

TEST_F(CommandTest, CollectReportsTheGapsBetweenReadsOnLineTwo)
{
  SimPc().m_words.UseGenerator("clock", 10 * SIM_TICKS_PER_POLL);
  SimPc().StallBeforePoll(100, 3012 * 1504 / 10 + 1 - SIM_TICKS_PER_POLL);  // 3ms 12us between two reads
  for (std::uint64_t n = 200; n < 240; ++n) SimPc().StallBeforePoll(n, 60 * 150);
  SimPc().m_keys.QueueKeyAfterPolls(' ', 1000);
  Graph().Execute(CMD_COLLECT);
  ASSERT_NE(Graph().GetCapture(), nullptr);
  EXPECT_EQ(MessageLine1(), "");
  // The reads: 1000 in 1000 * 15 ticks and the stalls' 3ms 12us and 40 * 60us.
  EXPECT_EQ(MessageLine2(), "longest gap 3ms 12\xE6s, 41 gaps over 50\xE6s; 181.6K reads/s, shortest 100ns");
}

TEST_F(CommandTest, CollectThatReachesTheStampsLimitSaysSo)
{
  SimPc().m_words.UseGenerator("clock", 10 * SIM_TICKS_PER_POLL);
  SimPc().StallBeforePoll(500, std::uint64_t{1} << 48);
  SimPc().m_keys.QueueKeyAfterPolls(' ', 100000);  // a key long after the end
  Graph().Execute(CMD_COLLECT);
  ASSERT_NE(Graph().GetCapture(), nullptr);
  EXPECT_EQ(Graph().GetCapture()->getLastTime().AsNative(), (std::uint64_t{1} << 48) - 1);
  EXPECT_EQ(MessageLine1().rfind("recording ended where its 48-bit time stamps end, after 21d", 0), 0u)
      << MessageLine1();
  EXPECT_EQ(SimPc().m_keys.PendingKeys(), 1u) << "shown at once, the key left for later";
}

std::string g_strLine2WhileRecording;  // set by the pump below when it first runs
void PumpReadsLine2ThenStops(bool)
{
  // The brackets keep the stored text from being empty even when the message line is. So "[]"
  // means that the pump ran and saw nothing, and the emptiness test lets only its first call in a
  // recording store the line.
  if (g_strLine2WhileRecording.empty()) g_strLine2WhileRecording = std::string("[").append(MessageLine2()).append("]");
  // The key ends the recording that is polling the keyboard. It is put in only when none is
  // waiting, so repeated pump calls do not pile up keys for later.
  if (!KeyboardHit()) KeyboardPutKey(0x39, ' ');
}

TEST_F(CommandTest, CollectTellsWhatStandsInTheWayOnceWhileItRecords)
{
  SimPc().SetRecordingNotice("recording without real-time priority: Operation not permitted");
  KeyboardSetEventSource(PumpReadsLine2ThenStops);
  // The notice is set once, before both recordings. The first must show it and the second must
  // not, though the condition has not changed.
  for (const char* pszSeen : {"[recording without real-time priority: Operation not permitted]", "[]"}) {
    g_strLine2WhileRecording.clear();
    Graph().Execute(CMD_COLLECT);
    EXPECT_EQ(g_strLine2WhileRecording, pszSeen);
  }
  // The event source is set for the whole process, so it has to be taken out again, or later tests
  // would get spaces they never queued.
  KeyboardSetEventSource(nullptr);
}

// A recording that ends by itself (full, its -n, its -l) is shown at once
// and says why; no key is waited for.
TEST_F(CommandTest, CollectThatFillsTheBufferEndsByItself)
{
  const struct {
    std::int64_t nCount;      // -n
    std::uint64_t w64Micros;  // -l, 0: none
    const char* pszLine1;
  } aCases[] = {
      {MAX_SAMPLES, 0, "capture full: 6000 samples"},
      {500, 0, "capture full: 500 samples"},
      {MAX_SAMPLES, 100, "duration over: 503 samples"},  // 15040 ticks: a change every 30, and the stop sample
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszLine1);
    SimPc().Reset();
    SimPc().m_words.UseGenerator("clock", 30);
    SimPc().m_keys.QueueKeyAfterPolls(' ', 100000000);
    RECORD_SETTINGS settings;
    settings.nSamples = c.nCount;
    settings.w64DurationMicros = c.w64Micros;
    Graph().UseRecordSettings(settings);
    Graph().Attach(nullptr);  // nothing unsaved to ask about
    Graph().Execute(CMD_COLLECT);
    ASSERT_NE(Graph().GetCapture(), nullptr);
    EXPECT_EQ(SimPc().m_keys.PendingKeys(), 1u) << "no key waited for";
    EXPECT_TRUE(Exists(COLLECT_FILENAME));
    EXPECT_EQ(MessageLine1(), c.pszLine1);
    EXPECT_EQ(MessageLine2(), "longest gap 0\xE6s, 0 gaps over 50\xE6s; 10.0M reads/s, shortest 100ns");
  }
}

// A recording stopped by its key before the buffer is full says nothing of it.
TEST_F(CommandTest, CollectStoppedByAKeyDoesNotCallTheCaptureFull)
{
  SimPc().m_words.UseGenerator("clock", 30);
  SimPc().m_keys.QueueKeyAfterPolls(' ', 3000);
  Graph().Execute(CMD_COLLECT);
  ASSERT_NE(Graph().GetCapture(), nullptr);
  ASSERT_LT(Graph().GetCapture()->getNoOfInfoLines(), MAX_SAMPLES);
  EXPECT_EQ(MessageLine1(), "");
  EXPECT_EQ(MessageLine2(), "longest gap 0\xE6s, 0 gaps over 50\xE6s; 10.0M reads/s, shortest 100ns");
}

// A trigger that never held: the recording before it is kept, and line 1 says so.
TEST_F(CommandTest, CollectWhoseTriggerNeverHeldSaysSo)
{
  SimPc().m_words.UseGenerator("clock", 30);  // line 0 only: line 7 never rises
  RECORD_SETTINGS settings;
  settings.trigger.wRising = 0x0080;
  settings.strTriggerText = "7=r";
  Graph().UseRecordSettings(settings);
  SimPc().m_keys.QueueKeyAfterPolls(' ', 3000);
  Graph().Execute(CMD_COLLECT);
  ASSERT_NE(Graph().GetCapture(), nullptr);
  EXPECT_EQ(Graph().GetCapture()->getTriggerSample(), -1);
  EXPECT_EQ(MessageLine1(), "trigger 7=r not reached");
}

TEST_F(CommandTest, CollectWithoutThePortSaysSoAndKeepsTheShownCapture)
{
  struct CASE {
    const char* pszDeny;
    const char* pszBusy;
    const char* pszMessage;
  };
  const CASE aCases[] = {
      {"no access to the printer port", "", "no access to the printer port"},
      {"", "parallel port busy: /dev/parport0 is held by ppdev0", "parallel port busy: /dev/parport0 is held by ppdev0"},
  };
  for (const CASE& c : aCases) {
    AttachStandard();
    CCaptureFile* pBefore = Graph().GetCapture();
    SimPc().DenyPortAccess(c.pszDeny);
    SimPc().SetPortBusy(c.pszBusy);
    // An unchanged poll count shows that the port was not read at all, and the claim count of 0
    // below that a refused recording holds on to nothing.
    const std::uint64_t nPolls = SimPc().Polls();
    Graph().Execute(CMD_COLLECT);
    EXPECT_EQ(Graph().GetCapture(), pBefore);
    EXPECT_EQ(getpixel(124, (BAND0_HIGH + BAND0_LOW) / 2), YELLOW) << "still drawn";
    EXPECT_EQ(SimPc().Polls(), nPolls);
    EXPECT_FALSE(Exists(COLLECT_FILENAME));
    EXPECT_EQ(MessageLine1(), c.pszMessage);
    EXPECT_EQ(SimPc().OpenClaims(), 0);
    // The simulated machine keeps these settings, so both are cleared before the next case;
    // otherwise the denial of the first would still apply when the busy port is tried.
    SimPc().DenyPortAccess("");
    SimPc().SetPortBusy("");
  }
}

TEST_F(CommandTest, CollectWhoseCopyCannotBeWrittenStillShowsTheCapture)
{
  std::filesystem::create_directory(COLLECT_FILENAME);
  SimPc().m_words.UseGenerator("clock", 1504);
  SimPc().m_keys.QueueKeyAfterPolls(' ', 10000);
  Graph().Execute(CMD_COLLECT);
  EXPECT_NE(Graph().GetCapture(), nullptr);
  EXPECT_EQ(MessageLine1().rfind("Cannot write _tmp.dat: ", 0), 0u) << MessageLine1();
}

// --- The whole run

TEST_F(CommandTest, RunCommandsShowsTheMenuBarAndEndsOnExit)
{
  SaveStandard("DEMO.DAT");
  SimPc().m_keys.QueueKeys(Keys({{KEY_F3}, Typed("DEMO"), {KEY_ENTER, KEY_F8, KEY_RIGHT, KEY_ESC, KEY_ALT_X}}));
  EXPECT_TRUE(Graph().RunCommands());
  EXPECT_EQ(SimPc().m_keys.PendingKeys(), 0u);
  EXPECT_NE(Graph().GetCapture(), nullptr);
  int nWhite = 0;
  for (int y = 0; y < MENU_HEIGHT; ++y)
    for (int x = 0; x < 200; ++x) nWhite += getpixel(x, y) == WHITE;
  EXPECT_GT(nWhite, 0) << "the menu bar is drawn";
}

using RunInteractiveTest = GraphTest;

TEST_F(RunInteractiveTest, EndsWithZeroAfterExit)
{
  m_pGraph.reset();
  SaveStandard("GOOD");
  SimPc().m_keys.QueueKeys({KEY_F9, KEY_ALT_X});
  EXPECT_EQ(RunInteractive("GOOD"), 0);
  SimPc().m_keys.QueueKeys({KEY_ALT_X});
  EXPECT_EQ(RunInteractive(""), 0);
  EXPECT_EQ(SimPc().m_keys.PendingKeys(), 0u);
}

TEST_F(RunInteractiveTest, NameThatCannotBeOpenedEndsWithTwoAndItsReason)
{
  m_pGraph.reset();
  // With CAPTURE.DAT present, the failure on plain CAPTURE shows that the start name gets no
  // extension, unlike a name typed at the F3 prompt.
  SaveStandard("CAPTURE.DAT");
  // The name is taken exactly: no extension is added.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunInteractive("CAPTURE"), 2);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Cannot open CAPTURE: No such file or directory\n");
}

TEST_F(RunInteractiveTest, GraphicsThatCannotStartEndTheProgramAfterAKey)
{
  m_pGraph.reset();
  EXPECT_EXIT(
      {
        setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
        std::freopen("graphics.txt", "w", stdout);
        GfxUseWindow();
        SimPc().m_keys.QueueKeys({' '});
        CGraph g;
      },
      ::testing::ExitedWithCode(1), "");
  const std::string strOut = ReadFile(m_pathDir / "graphics.txt");
  EXPECT_EQ(strOut.rfind("Graphics error: ", 0), 0u) << strOut;
  const std::string strTail = "\nPress any key to halt:";
  ASSERT_GE(strOut.size(), strTail.size());
  EXPECT_EQ(strOut.substr(strOut.size() - strTail.size()), strTail) << strOut;
}

// F1 shows the keys over whatever is shown; the next key, whichever it is,
// only closes it, and the screen is as it was, the ruler still there.
TEST_F(CommandTest, F1ShowsTheKeysUntilAnyKeyAndPutsTheScreenBack)
{
  AttachStandard();
  Run({KEY_F8, KEY_RIGHT, KEY_RIGHT});
  const std::vector<int> anBefore = Pixels(0, 0, MAX_X, MAX_Y);
  SimPc().m_keys.QueueKeys({KEY_F1});
  ASSERT_EQ(Graph().NextCommand(), CMD_KEYS);
  // The keys' screen waits for its key: Alt+X, which would exit elsewhere.
  SimPc().m_keys.QueueKeys({KEY_ALT_X});
  EXPECT_FALSE(Graph().Execute(CMD_KEYS));
  EXPECT_EQ(SimPc().m_keys.PendingKeys(), 0u);
  EXPECT_EQ(Pixels(0, 0, MAX_X, MAX_Y), anBefore);
  EXPECT_NE(Graph().Geometry().pRuler, nullptr);
  // What it showed: the keys, one a line, the last one whole on the screen.
  Graph().m_keysScreen.DrawKeys();
  EXPECT_EQ(ReadText(8, 4, 13), "SIGTRACE keys");
  EXPECT_EQ(ReadText(8, 4 + 14 * 5, 5), "Alt+X");
  EXPECT_EQ(ReadText(8, 4 + 14 * 25, 31), "Alt+V, L        View, Lines...:");
  EXPECT_EQ(ReadText(8, 4 + 14 * 28, 2), "F1");
  EXPECT_EQ(ReadText(8, 4 + 14 * 33, 11), "Line editor");
}

// Save offers the shown capture's file: Enter writes it there again, a name
// typed replaces it, End keeps it to edit. The file prompts complete a name
// with Tab.
TEST_F(CommandTest, SaveOffersTheShownFileAndTabCompletesANameInTheFilePrompts)
{
  SaveStandard("CAPTURE.DAT");
  Run(Keys({{KEY_F3}, Typed("CAPTURE"), {KEY_ENTER}}));
  ASSERT_NE(Graph().GetCapture(), nullptr);
  Run(Keys({{KEY_ALT_1, KEY_BACKSPACE, KEY_BACKSPACE}, Typed("CLK"), {KEY_ENTER}}));
  struct CASE {
    std::vector<WORD> aKeys;  // after F2
    const char* pszWritten;
  };
  const CASE aCases[] = {
      {{KEY_ENTER}, "CAPTURE.DAT"},
      {Keys({Typed("OTHER"), {KEY_ENTER}}), "OTHER.DAT"},
      {Keys({{KEY_BACKSPACE}, Typed("NEW"), {KEY_ENTER}}), "NEW.DAT"},
      // Each save makes its file the shown one, offered next.
      {Keys({{KEY_END, KEY_BACKSPACE, KEY_BACKSPACE, KEY_BACKSPACE}, Typed("BAK"), {KEY_ENTER}}), "NEW.BAK"},
      {Keys({{KEY_HOME, KEY_DELETE}, Typed("F"), {KEY_ENTER}}), "FEW.BAK"},
  };
  for (const CASE& c : aCases) {
    SCOPED_TRACE(c.pszWritten);
    std::filesystem::remove(c.pszWritten);
    Run(Keys({{KEY_F2}, c.aKeys}));
    ASSERT_TRUE(Exists(c.pszWritten));
    CCaptureFile cf;
    ASSERT_TRUE(cf.load(c.pszWritten));
    EXPECT_STREQ(cf.getLineName(0), "CLK");
  }
  // Without a capture there is nothing to offer: the prompt starts empty.
  Graph().Attach(nullptr);
  Run(Keys({{KEY_F2}, Typed("EMPTY"), {KEY_ENTER}}));
  EXPECT_FALSE(Exists("CAPTURE.DATEMPTY.DAT"));

  // Tab: ZE becomes ZEBRA.DAT, the one name so begun; CA becomes CAP (two
  // names go on so), a second Tab lists them and the prompt goes on.
  SaveStandard("ZEBRA.DAT");
  SaveStandard("CAPSULE.DAT");
  std::filesystem::create_directory("sub");
  SaveStandard("sub/DEEP.DAT");
  struct TAB_CASE {
    std::vector<WORD> aKeys;  // after F3, ending in Enter
    bool bOpened;
  };
  const TAB_CASE aTabCases[] = {
      {Keys({Typed("ZE"), {KEY_TAB, KEY_ENTER}}), true},
      {Keys({Typed("s"), {KEY_TAB}, Typed("D"), {KEY_TAB, KEY_ENTER}}), true},  // sub/ then DEEP.DAT
      {Keys({Typed("CA"), {KEY_TAB, KEY_TAB}, Typed("TURE"), {KEY_TAB, KEY_ENTER}}), true},
      {Keys({Typed("CA"), {KEY_TAB, KEY_ENTER}}), false},  // CAP.DAT: not there
      {Keys({Typed("Q"), {KEY_TAB, KEY_ENTER}}), false},
  };
  for (const TAB_CASE& c : aTabCases) {
    Graph().Attach(nullptr);
    Run(Keys({{KEY_F3}, c.aKeys}));
    EXPECT_EQ(Graph().GetCapture() != nullptr, c.bOpened) << Graph().GetFailure();
  }
}

// Alt+X from the ruler with a line renamed takes Exit's way: it asks first;
// N keeps the ruler where it was, Y ends.
TEST_F(CommandTest, AltXFromTheRulerAsksBeforeDiscardingUnsavedChanges)
{
  AttachStandard();
  Run(Keys({{KEY_ALT_1, KEY_BACKSPACE, KEY_BACKSPACE}, Typed("CLK"), {KEY_ENTER, KEY_F8, KEY_RIGHT}}));
  ASSERT_NE(Graph().Geometry().pRuler, nullptr);
  EXPECT_FALSE(Run({KEY_ALT_X, 'n'}));
  EXPECT_NE(Graph().Geometry().pRuler, nullptr);
  EXPECT_TRUE(Run({KEY_ALT_X, 'y'}));
}
