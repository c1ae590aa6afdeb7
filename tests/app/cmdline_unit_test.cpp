// The pieces of the command line that have no output of their own: the number
// reader, the file name extensions, GetKey on the simulated keyboard, and -o
// against a port the process may not access.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/cmdline.h"
#include "platform/keys.h"
#include "app/convert.h"
#include "app/filenames.h"
#include "app/runmodes.h"
#include "app/sigtrace.h"
#include "capture/settings.h"
#include "platform/pc.h"
#include "platform/sim/simpc.h"
#include "tests/support/capture_builder.h"

namespace {

// A text with the value and the stopping place ReadNumber must give for it. Callers need both,
// since a stop at the start is what tells "no number" from a typed 0.
struct NUMBER_CASE {
  const char* pszText;
  long nValue;
  int nStop;  // characters read
};

// The limits are those of 32 bits even where long is wider: 2147483648 gives INT32_MAX. Digits
// beyond the limit are still read, so the pointer stops after the whole number and not in its
// middle.
TEST(ReadNumberTest, ReadsLikeStrtolWithBase0On32Bits)
{
  // Blanks, sign and prefix count as characters read: "  12,5" stops at 4, two blanks and two
  // digits. "0x" stops at 1 and leaves the x to the caller as extra input.
  static const NUMBER_CASE s_aCases[] = {
      {"888", 888, 3},
      {"0x378", 0x378, 5},
      {"0X3bC", 0x3bc, 5},
      {"010", 8, 3},            // leading 0: octal
      {"08", 0, 1},             // 8 is no octal digit
      {"0x", 0, 1},             // no hex digit: the 0 alone
      {"0", 0, 1},
      {"", 0, 0},
      {"xyz", 0, 0},            // no digit: stop at the start
      {"=X", 0, 0},
      {"  12,5", 12, 4},        // leading blanks skipped
      {"+5", 5, 2},
      {"-1", -1, 2},
      {"-", 0, 0},
      {"150M", 150, 3},
      {"2147483647", INT32_MAX, 10},
      {"2147483648", INT32_MAX, 10},  // out of range: the largest 32-bit value
      {"0xFFFFFFFF", INT32_MAX, 10},
      {"99999999999999999999999", INT32_MAX, 23},
      {"-2147483648", INT32_MIN, 11},
      {"-2147483649", INT32_MIN, 11},
  };
  for (const NUMBER_CASE& c : s_aCases) {
    const char* pEnd = nullptr;
    EXPECT_EQ(ReadNumber(c.pszText, &pEnd), c.nValue) << '"' << c.pszText << '"';
    EXPECT_EQ(pEnd - c.pszText, c.nStop) << '"' << c.pszText << '"';
  }
}

struct EXTENSION_CASE {
  const char* pszName;
  const char* pszExt;
  // True replaces the extension a name has, false leaves such a name alone; a name without one
  // gets the new extension either way.
  bool bCut;
  const char* pszResult;
};

TEST(ChangeExtensionTest, CutsTheOwnNameAtItsLastDotAndAddsTheExtensionOnlyWithoutOne)
{
  // Dots in the directory part do not count, so /x/v1.2/CAP has no extension. The lone "." is a
  // leading dot and not an extension, so it is kept and gives "..ASC".
  static const EXTENSION_CASE s_aCases[] = {
      {"CAPTURE", ".DAT", false, "CAPTURE.DAT"},
      {"CAPTURE", ".ASC", true, "CAPTURE.ASC"},
      {"CAPTURE.X", ".DAT", false, "CAPTURE.X"},
      {"CAPTURE.X", ".ASC", true, "CAPTURE.ASC"},
      {"CAPTURE.DAT", ".ASC", true, "CAPTURE.ASC"},
      // The last '.' ends the stem: two versions export to two tables.
      {"A.B.C", ".ASC", true, "A.B.ASC"},
      {"cap.v1.dat", ".ASC", true, "cap.v1.ASC"},
      {"cap.v2.dat", ".ASC", true, "cap.v2.ASC"},
      {"cap.v1.dat", ".DAT", false, "cap.v1.dat"},
      {"x.", ".ASC", true, "x.ASC"},
      {"..\\CAPTURE.DAT", ".ASC", true, "..\\CAPTURE.ASC"},  // '\\' separates nothing on Linux
      {"../CAPTURE.DAT", ".DAT", false, "../CAPTURE.DAT"},
      {"../CAPTURE.DAT", ".ASC", true, "../CAPTURE.ASC"},
      {"./CAPTURE.DAT", ".ASC", true, "./CAPTURE.ASC"},
      {"/x/v1.2/CAP.DAT", ".ASC", true, "/x/v1.2/CAP.ASC"},
      {"/x/v1.2/CAP", ".ASC", true, "/x/v1.2/CAP.ASC"},
      {"/x/v1.2/a.b.c", ".VCD", true, "/x/v1.2/a.b.VCD"},
      {"dir.d/CAPTURE", ".DAT", false, "dir.d/CAPTURE.DAT"},
      // A leading '.' marks a hidden file and starts no extension, for the
      // output and for the name read alike.
      {"dir.d/.hidden", ".ASC", true, "dir.d/.hidden.ASC"},
      {"/x/.hidden", ".VCD", true, "/x/.hidden.VCD"},
      {"/x/.hidden", ".DAT", false, "/x/.hidden.DAT"},
      {".hidden.dat", ".ASC", true, ".hidden.ASC"},
      {".hidden.dat", ".DAT", false, ".hidden.dat"},
      {"dir/", ".ASC", true, "dir/.ASC"},
      {"", ".DAT", false, ".DAT"},
      {".", ".ASC", true, "..ASC"},
  };
  for (const EXTENSION_CASE& c : s_aCases) {
    // ChangeExtension works in place, so the buffer needs room for the longest name, the four
    // characters of an extension such as ".DAT" and the terminator.
    char aszName[FILENAME_SIZE + 4] = "";
    std::strcpy(aszName, c.pszName);
    ChangeExtension(aszName, c.pszExt, c.bCut);
    EXPECT_STREQ(aszName, c.pszResult) << c.pszName << " " << c.pszExt << " cut " << c.bCut;
  }
}

// A true result means that the command line was refused. The scan goes on after a refusal, so the
// last row still delivers /a/b as the file name.
TEST(ParseCommandLineTest, AbsolutePathIsAFileNameWhileSlashLettersStayOptions)
{
  struct CASE {
    std::vector<std::string> args;
    bool bRefused;
    const char* pszFilename;
  };
  const CASE aCases[] = {
      {{"/home/user/CAPTURE.DAT"}, false, "/home/user/CAPTURE.DAT"},
      {{"-e", "/tmp/x/y.dat"}, false, "/tmp/x/y.dat"},
      {{"/x"}, true, ""},            // an option letter of nobody's
      {{"/x", "/a/b"}, true, "/a/b"},
  };
  for (const CASE& c : aCases) {
    // Built like the argv of main, with the program's name first. The pointers refer to the
    // strings in c.args, which outlive the call.
    std::vector<char*> argv{const_cast<char*>("sigtrace")};
    for (const std::string& s : c.args) argv.push_back(const_cast<char*>(s.c_str()));
    // Left unset on purpose of the check below: the parser itself has to write the empty string
    // when no name was given.
    char szName[FILENAME_SIZE];
    // -e sets this global, so it is cleared before each case, and once more after the loop for the
    // tests that follow.
    g_bExportOnly = 0;
    RUN_SETTINGS settings;
    EXPECT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), szName, settings), c.bRefused) << c.args[0];
    EXPECT_STREQ(szName, c.pszFilename) << c.args[0];
  }
  g_bExportOnly = 0;
}

// The newer options take their value from the next word too, as
// sigrok-cli's do; "--" ends the options.
TEST(ParseCommandLineTest, NewOptionsTakeTheNextWordAndTwoDashesEndTheOptions)
{
  struct CASE {
    std::vector<std::string> args;
    const char* pszFilename;
    // Looks at the one setting the row is about; null marks a row that must be refused.
    bool (*pfnCheck)(const RUN_SETTINGS& settings);
  };
  // The expected numbers are in the units of the fields: 50ms is 50000 microseconds, "ns" is the
  // exponent -9, and 0=r sets bit 0 of the rising mask. Repeated -s options are joined with a
  // comma.
  const CASE aCases[] = {
      {{"-n", "100", "f"}, "f", [](const RUN_SETTINGS& r) { return r.record.nSamples == 100; }},
      {{"-t", "0=r", "-c", "f"}, "f",
       [](const RUN_SETTINGS& r) { return r.record.trigger.wRising == 1 && r.record.strTriggerText == "0=r" && r.bRecordOnly; }},
      {{"f", "-r", "25"}, "f", [](const RUN_SETTINGS& r) { return r.record.nPreTriggerPercent == 25; }},
      {{"-l", "50ms", "f"}, "f", [](const RUN_SETTINGS& r) { return r.record.w64DurationMicros == 50000; }},
      {{"-s", "clk,top.*", "-s", "d"}, "", [](const RUN_SETTINGS& r) { return r.selection.strTerms == "clk,top.*,d"; }},
      {{"-P", "uart:rx=0", "f"}, "f", [](const RUN_SETTINGS& r) { return r.aDecoderRequests.size() == 1; }},
      {{"-O", "out.sr", "f"}, "f", [](const RUN_SETTINGS& r) { return r.strConvertTo == "out.sr"; }},
      {{"-u", "ns", "f"}, "f", [](const RUN_SETTINGS& r) { return r.nTableUnitExponent == -9; }},
      {{"-g", "1920x1080", "f"}, "f",
       [](const RUN_SETTINGS& r) { return r.nWindowWidth == 1920 && r.nWindowHeight == 1080; }},
      {{"-n100", "f"}, "f", [](const RUN_SETTINGS& r) { return r.record.nSamples == 100; }},  // attached as ever
      {{"--", "-n", "5"}, "-n", nullptr},  // "5" is a second name
      {{"-e", "--", "-weird.dat"}, "-weird.dat", [](const RUN_SETTINGS&) { return g_bExportOnly == 1; }},
  };
  for (const CASE& c : aCases) {
    std::vector<char*> argv{const_cast<char*>("sigtrace")};
    for (const std::string& str : c.args) argv.push_back(const_cast<char*>(str.c_str()));
    char szName[FILENAME_SIZE];
    g_bExportOnly = 0;
    RUN_SETTINGS settings;
    ::testing::internal::CaptureStderr();
    // The error stream is captured around the call to keep the parser's messages out of the test's
    // output; their text is not compared here.
    const bool bRefused = ParseCommandLine(static_cast<int>(argv.size()), argv.data(), szName, settings);
    ::testing::internal::GetCapturedStderr();
    // The labels read args[1], so a new row needs at least two words.
    EXPECT_EQ(bRefused, c.pfnCheck == nullptr) << c.args[0] << " " << c.args[1];
    EXPECT_STREQ(szName, c.pszFilename) << c.args[0] << " " << c.args[1];
    if (c.pfnCheck != nullptr) {
      EXPECT_TRUE(c.pfnCheck(settings)) << c.args[0] << " " << c.args[1];
    }
  }
  g_bExportOnly = 0;
  // A word that is an option is no value, and the original options keep their one word.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-n", "-c", "f"}, {"-b", "0x378", "f"}}) {
    std::vector<char*> argv{const_cast<char*>("sigtrace")};
    for (const std::string& str : args) argv.push_back(const_cast<char*>(str.c_str()));
    char szName[FILENAME_SIZE];
    RUN_SETTINGS settings;
    // A missing value ends the process instead of returning true, so the call runs in a child. The
    // expected text takes its letter from the first word, "-n" or "-b".
    EXPECT_EXIT(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), szName, settings),
                ::testing::ExitedWithCode(1), "no parameter for -" + args[0].substr(1))
        << args[0];
  }
}

// FILENAME_SIZE counts the terminator, so the longest name has one character less.
TEST(ExportOnlyTest, LongestFileNameLeavesRoomForTheExtension)
{
  // 127 characters without a '.': ".DAT" must still fit the working copy.
  const std::string strName = ::testing::TempDir() + std::string(FILENAME_SIZE - 1 - ::testing::TempDir().size(), 'n');
  // Without the exact length the call below would not reach the limit.
  ASSERT_EQ(strName.size(), static_cast<std::size_t>(FILENAME_SIZE - 1));
  // The 2 is a return value and not a process exit; nothing here creates a file of that name.
  EXPECT_EQ(ExportOnly(strName.c_str(), DUMP_SELECTION()), 2);
}

// A run that records nothing gives up its privileges without preparing a
// recording (on the real PC: no kernel-log read, no real-time thread).
TEST(RunModeTest, ConversionsGiveUpPrivilegesWithoutPreparingARecording)
{
  // The capture is saved once by the parent, and the child of each option reads it.
  const std::string strCapture = ::testing::TempDir() + "runmode.dat";
  ASSERT_TRUE(MakeCapture({{0x8000, 1000}, {0x8001, 2000}})->save(strCapture.c_str()));
  for (const char* pszOption : {"-e", "-v", "-p"}) {
    SCOPED_TRACE(pszOption);
    // Runs inside the child of EXPECT_EXIT, so whatever SigtraceMain changes in globals and in the
    // simulated PC is gone before the next option.
    const auto Run = [&] {
      PcInstallSimulator();
      std::vector<char*> argv{const_cast<char*>("sigtrace"), const_cast<char*>(pszOption),
                              const_cast<char*>(strCapture.c_str())};
      const int nExit = SigtraceMain(static_cast<int>(argv.size()), argv.data());
      // The child can report through its exit code alone: 10 and more is a failure of SigtraceMain
      // (1 becomes 11), 2 means privileges were kept, 3 means a recording was prepared, and 0 is
      // the wanted result.
      std::_Exit(nExit != 0 ? 10 + nExit : !SimPc().m_log.PrivilegesDropped() ? 2 : SimPc().m_log.RecordingPrepared() ? 3 : 0);
    };
    EXPECT_EXIT(Run(),
        ::testing::ExitedWithCode(0), "");
  }
}

// Resets the shared machine, the keyboard source and the port base both before and after each
// test, since they are process-wide and would otherwise leak into other tests.
class SimPortTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  static void Reset()
  {
    KeyboardSetEventSource(nullptr);
    SimPc().m_keys.UseConsoleKeys(false);
    PcInstallSimulator();
    // With 0 the base comes from the BIOS word, which is why the tests below that set neither
    // expect port 037a for offset 2.
    g_wPortBase = 0;
  }
};

TEST_F(SimPortTest, OptionOWritesTheByteThroughThePlatform)
{
  // The base set here is used instead of the BIOS one: 0x278 + 2 is 0x27A.
  g_wPortBase = 0x278;
  EXPECT_FALSE(OptionOutput("2,0xcb"));
  // An ASSERT, because the next line reads element 0.
  ASSERT_EQ(SimPc().m_log.PortWrites().size(), 1u);
  EXPECT_EQ(SimPc().m_log.PortWrites()[0], (PORT_WRITE{0x27A, 0xCB}));
}

TEST_F(SimPortTest, OptionOEndsWithCode5WhenThePortIsRefused)
{
  SimPc().DenyPortAccess("Operation not permitted");
  // The pattern is anchored at both ends, so the two lines must be the whole error output. The
  // "setting port" line comes first, as the refusal shows when the port is accessed.
  EXPECT_EXIT(OptionOutput("2,1"), ::testing::ExitedWithCode(5),
              "^setting port 037a to 01\ncannot write port 037a: Operation not permitted\n$");
  EXPECT_TRUE(SimPc().m_log.PortWrites().empty());
}

TEST_F(SimPortTest, OptionOClaimsThePortForItsWriteOnly)
{
  EXPECT_FALSE(OptionOutput("2,0x04"));
  EXPECT_EQ(SimPc().m_log.PortWrites(), (std::vector<PORT_WRITE>{{0x37A, 0x04}}));
  // The claim is given back before OptionOutput returns, so no claim outlives the write.
  EXPECT_EQ(SimPc().OpenClaims(), 0);
}

// The child's port writes are lost with it: each refusal shows in the
// messages, and the write would come after the "setting port" line.
TEST_F(SimPortTest, OptionONeverWritesWithoutItsPort)
{
  struct CASE {
    // 0 means that the BIOS found no parallel port.
    WORD wBios;
    WORD wBase;  // -b
    const char* pszBusy;
    const char* pszArg;
    const char* pszMessage;
  };
  // The first three rows fail while the address is worked out and so print no "setting port" line.
  // In the third, -b takes precedence over the BIOS base, and 0xFFFE + 3 gives 10001. The busy
  // port has a valid address and is refused after that line. The parentheses are escaped because
  // the messages are regular expressions.
  const CASE aCases[] = {
      {0, 0, "", "2,1", "^cannot write port 0002: no parallel port \\(none found and no -b given\\)\n$"},
      {0, 0, "", "0,0xff", "^cannot write port 0000: no parallel port \\(none found and no -b given\\)\n$"},
      {0x378, 0xFFFE, "", "3,1", "^cannot write port 10001: it lies beyond the last port\n$"},
      {0x378, 0, "parallel port busy: /dev/parport0 is held by lp0", "2,1",
       "^setting port 037a to 01\ncannot write port 037a: parallel port busy: /dev/parport0 is held by lp0\n$"},
  };
  for (const CASE& c : aCases) {
    // Has to come before the settings of the case, since it sets g_wPortBase back to 0.
    Reset();
    SimPc().SetBiosWord(BIOS_LPT1_BASE, c.wBios);
    g_wPortBase = c.wBase;
    SimPc().SetPortBusy(c.pszBusy);
    EXPECT_EXIT(OptionOutput(c.pszArg), ::testing::ExitedWithCode(5), c.pszMessage) << c.pszArg;
  }
}

// Addresses from 4 up need no base, so a PC without a parallel port does not stop them, unlike the
// offsets 0 and 2 in the test above.
TEST_F(SimPortTest, OptionOReachesAbsolutePortsAboveThreeWithoutABase)
{
  SimPc().SetBiosWord(BIOS_LPT1_BASE, 0);
  EXPECT_FALSE(OptionOutput("4,0x11"));
  EXPECT_FALSE(OptionOutput("0x3bc,0x22"));
  EXPECT_EQ(SimPc().m_log.PortWrites(), (std::vector<PORT_WRITE>{{0x004, 0x11}, {0x3BC, 0x22}}));
}

}  // namespace

namespace {

// -n, -t, -r and -l: what each takes, and what each refuses with which code.
TEST(RecordingOptionsTest, CountTriggerShareAndDurationAreReadOrRefused)
{
  RECORD_SETTINGS settings;
  OptionCount("10M", settings);
  EXPECT_EQ(settings.nSamples, 10000000);
  // The K multiplies a hex number by 1000 as well: 16 * 1000.
  OptionCount("0x10K", settings);
  EXPECT_EQ(settings.nSamples, 16000);
  OptionShare("25", settings);
  EXPECT_EQ(settings.nPreTriggerPercent, 25);
  OptionDuration("1.5ms", settings);
  EXPECT_EQ(settings.w64DurationMicros, 1500u);
  OptionDuration("2h", settings);
  // Two hours are 7200 seconds, and in microseconds that no longer fits in 32 bits.
  EXPECT_EQ(settings.w64DurationMicros, 7200000000u);
  std::strcpy(g_aszLineNames[7], "TOP");
  OptionTrigger("0=r,9=1,TOP=f,3=e,15=0", settings);
  EXPECT_EQ(settings.trigger.wRising, 0x0001);
  EXPECT_EQ(settings.trigger.wFalling, 0x0080);
  EXPECT_EQ(settings.trigger.wEither, 0x0008);
  EXPECT_EQ(settings.trigger.wLevelMask, 0x8200);
  EXPECT_EQ(settings.trigger.wLevelValue, 0x0200);
  EXPECT_EQ(settings.strTriggerText, "0=r,9=1,TOP=f,3=e,15=0");
  // Puts the name back for later tests; the EXPECTs above let this line run even when one fails.
  std::strcpy(g_aszLineNames[7], "D7");

  // Code 1 is for an absent value, 2 for one that cannot be read and 4 for one that is read but
  // not allowed. So -l5 fails with 2 for want of a unit, while -l0 is too short in every unit and
  // gives 4. Unit names are case-sensitive, as -uNS shows.
  const struct {
    const char* pszWord;  // the option as typed
    int nExit;
    const char* pszMessage;
  } aCases[] = {
      {"-n", 1, "no parameter for -n"},
      {"-n0", 4, "-n needs a count from 1 to"},
      {"-n12x", 2, "extra input for -n"},
      {"-r101", 4, "-r needs a share from 0 to 100 percent"},
      {"-r%", 4, "-r needs a share from 0 to 100 percent"},  // no number is no share of 0
      {"-r10%x", 2, "extra input for -r"},
      {"-l5", 2, "wrong parameter for -l"},
      {"-l0s", 4, "-l needs a duration from 1us to a year"},
      {"-t0=x", 2, "wrong state 'x' for -t"},
      {"-t0", 2, "wrong term '0' for -t"},
      {"-t16=1", 4, "no line 16 for -t"},
      {"-tNOPE=1", 4, "no line NOPE for -t"},
      {"-t0=1,0=r", 4, "line 0 has two terms in -t"},
      {"-l0", 4, "-l needs a duration from 1us to a year"},    // a 0 needs no unit to be too short
      {"-l-5ms", 4, "-l needs a duration from 1us to a year"},
      {"-l1e999h", 4, "-l needs a duration from 1us to a year"},
      {"-lxs", 2, "wrong parameter for -l"},
      {"-P", 1, "-P needs a decoder"},
      {"-Puart:rx", 2, "is not <option>=<value>"},
      {"-A", 1, "-A needs a decoder"},
      {"-s", 1, "no parameter for -s"},
      {"-O", 1, "no parameter for -O"},
      {"-u", 1, "no parameter for -u"},
      {"-ufs", 2, "wrong parameter for -u"},
      {"-uNS", 2, "wrong parameter for -u"},
  };
  for (const auto& c : aCases) {
    RUN_SETTINGS run;
    // The message is a pattern searched for in the child's error output, so a characteristic part
    // of it is enough.
    EXPECT_EXIT(HandleOption(c.pszWord, run), ::testing::ExitedWithCode(c.nExit), c.pszMessage) << c.pszWord;
  }
}

// The bounds are inclusive, and the rows for code 4 miss them by one pixel. A text of the wrong
// shape ends with 2, and so does a number with too many digits.
TEST(WindowSizeOptionTest, GTakesDecimalWidthAndHeightWithinTheScreensThereAre)
{
  RUN_SETTINGS run;
  EXPECT_FALSE(HandleOption("-g0640x0480", run));  // decimal: a leading 0 is no octal
  EXPECT_EQ(run.nWindowWidth, 640);
  EXPECT_EQ(run.nWindowHeight, 480);
  EXPECT_FALSE(HandleOption("-g7680x4320", run));
  EXPECT_EQ(run.nWindowWidth, 7680);
  const struct {
    const char* pszWord;
    int nExit;
    const char* pszMessage;
  } aCases[] = {
      {"-g", 1, "no parameter for -g"},
      {"-g1920", 2, "wrong parameter for -g"},
      {"-g1920x", 2, "wrong parameter for -g"},
      {"-gx1080", 2, "wrong parameter for -g"},
      {"-g0x500x600", 2, "wrong parameter for -g"},
      {"-g1920x1080x", 2, "wrong parameter for -g"},
      {"-g-800x600", 2, "wrong parameter for -g"},
      {"-g1920X1080", 2, "wrong parameter for -g"},
      {"-g639x480", 4, "-g639x480 is out of range: from 640x480 to 7680x4320 pixels"},
      {"-g640x479", 4, "is out of range"},
      {"-g7681x4320", 4, "is out of range"},
      {"-g99999999999x600", 2, "wrong parameter for -g"},
  };
  for (const auto& c : aCases) {
    // The option runs in a child, so run keeps the size set above.
    EXPECT_EXIT(HandleOption(c.pszWord, run), ::testing::ExitedWithCode(c.nExit), c.pszMessage) << c.pszWord;
  }
}

}  // namespace
