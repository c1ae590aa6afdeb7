// Capture files byte for byte: save, load, refused files, failed saves.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "capture_test_util.h"

namespace {

using captest::CaptureTest;
using captest::DirEntries;
using captest::Hex;
using captest::LimitFileSize;
using captest::MakeCapture;
using captest::NameField;
using captest::ReadAll;
using captest::WriteAll;

// Three samples in which bits 0 and 9 change, at the default frequency.
const char* const HEADER_AND_SAMPLES_HEX =
    "01 00  00 EC F6 08  03 00 "   // format 1, 150400000 Hz, 3 samples
    "00 00  64 00 00 00  00 00 "   // raw 0x0000 at 100
    "01 02  9A 78 56 34  12 00 "   // raw 0x0201 at 0x123456789A
    "00 00  45 23 01 EF  CD AB";  // raw 0x0000 at 0xABCDEF012345

// Bits 0 and 9 differ between the samples, so the capture shows two lines and its file carries two
// name fields. The literals repeat the records of HEADER_AND_SAMPLES_HEX and have to change
// together with them.
std::unique_ptr<CCaptureFile> ThreeSampleCapture()
{
  return MakeCapture({{0x0000, 100}, {0x0201, 0x123456789A}, {0x0000, 0xABCDEF012345}});
}

// The expected file: 8 bytes of header, three samples of 8 bytes, then one 40-byte name field for
// each line that changes, lowest bit first.
std::string ThreeSampleFile() { return Hex(HEADER_AND_SAMPLES_HEX) + NameField("D0") + NameField("D9"); }

TEST_F(CaptureTest, SaveWritesTheFileFormatByteForByte)
{
  const std::string strFile = Path("three.dat");
  std::string strReason;
  ASSERT_TRUE(ThreeSampleCapture()->save(strFile.c_str(), &strReason)) << strReason;
  const std::string strBytes = ReadAll(strFile);
  // 8 + 3 * 8 + 2 * 40 = 112.
  ASSERT_EQ(strBytes.size(), 112u);
  EXPECT_EQ(strBytes.substr(0, 8), Hex("01 00 00 EC F6 08 03 00"));
  EXPECT_EQ(strBytes, ThreeSampleFile());
  EXPECT_EQ(DirEntries(m_strDir), std::vector<std::string>{"three.dat"});  // no temporary left
}

TEST_F(CaptureTest, LoadReadsTheFileFormat)
{
  const std::string strFile = Path("three.dat");
  // Names other than the defaults D0 and D9, so a load that skipped the name section would show.
  WriteAll(strFile, Hex(HEADER_AND_SAMPLES_HEX) + NameField("clock") + NameField("data out"));
  g_dwFrequency = 1000;  // -f does not override the frequency of a file
  CCaptureFile cf;
  ASSERT_TRUE(cf.load(strFile.c_str()));
  EXPECT_EQ(cf.getFormat(), 1);
  EXPECT_EQ(cf.getFrequency(), 150400000u);
  ASSERT_EQ(cf.getNoOfInfoLines(), 3);
  EXPECT_EQ(cf.getSample(1).m_wRaw, 0x0201);
  // A time is six bytes, lowest first: 9A 78 56 34 12 00 reads as 0x123456789A.
  EXPECT_EQ(cf.getSample(1).m_ttTime.AsNative(), 0x123456789Au);
  EXPECT_EQ(cf.getSample(2).m_ttTime.AsNative(), 0xABCDEF012345u);
  EXPECT_EQ(cf.getFirstTime().AsNative(), 100u);
  EXPECT_EQ(cf.getLastTime().AsNative(), 0xABCDEF012345u);
  ASSERT_EQ(cf.getNoOfLines(), 2);
  // Lines are numbered as shown, not by bit: the second shown line is bit 9, because bits 1 to 8
  // stand still and are left out.
  EXPECT_EQ(cf.getLineMask(1), 1u << 9);
  EXPECT_STREQ(cf.getLineName(0), "clock");
  EXPECT_STREQ(cf.getLineName(1), "data out");
  // "data out" has 8 characters, "clock" only 5.
  EXPECT_EQ(cf.getMaxNameLen(), 8);
}

// A name that fills its field leaves no room for a zero byte. The reader has to end the string
// after 40 characters itself, or the next field would run into the name.
TEST_F(CaptureTest, FortyCharacterNameHasNoTerminatorAndReadsBack)
{
  const std::string str40 = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
  ASSERT_EQ(str40.size(), 40u);
  const auto pcf = ThreeSampleCapture();
  pcf->setLineName(0, str40.c_str());
  const std::string strFile = Path("long.dat");
  ASSERT_TRUE(pcf->save(strFile.c_str()));
  // The field of D9 starts directly after the last character of the long name, at byte 32 + 40 =
  // 72.
  EXPECT_EQ(ReadAll(strFile), Hex(HEADER_AND_SAMPLES_HEX) + str40 + NameField("D9"));

  CCaptureFile cf;
  ASSERT_TRUE(cf.load(strFile.c_str()));
  EXPECT_EQ(std::string(cf.getLineName(0)), str40);
  EXPECT_STREQ(cf.getLineName(1), "D9");
}

// One ending of a capture file, and the names the two shown lines must have after loading it.
struct NameSectionCase {
  const char* pszName;
  std::string strNames;  // what follows the samples
  const char* pszLine0;
  const char* pszLine1;
};

TEST_F(CaptureTest, MissingOrShortNameSectionKeepsTheDefaults)
{
  const NameSectionCase aCase[] = {
      {"no name section", "", "D0", "D9"},
      {"one field", NameField("clock"), "clock", "D9"},
      {"one field and a part", NameField("clock") + "data", "clock", "D9"},
  };
  for (const NameSectionCase& c : aCase) {
    SCOPED_TRACE(c.pszName);
    const std::string strFile = Path("names.dat");
    WriteAll(strFile, Hex(HEADER_AND_SAMPLES_HEX) + c.strNames);
    CCaptureFile cf;
    ASSERT_TRUE(cf.load(strFile.c_str()));
    EXPECT_STREQ(cf.getLineName(0), c.pszLine0);
    EXPECT_STREQ(cf.getLineName(1), c.pszLine1);
  }
}

// The refusal for content that fits neither format, as opposed to "file is incomplete" for a
// capture that stops too early.
const char* const NOT_A_CAPTURE = "not a capture file or value change dump";

// Bytes that must not load, and the exact reason the caller must get.
struct RefusedCase {
  const char* pszName;
  std::string strBytes;
  const char* pszReason;
};

// nCount sample records that are all the same, raw 0x0001 at time 0. They fill a file to a wanted
// length, 8 bytes a sample, and no line changes in them.
std::string Samples(int nCount)
{
  std::string str;
  for (int i = 0; i < nCount; ++i) str += Hex("01 00 00 00 00 00 00 00");
  return str;
}

TEST_F(CaptureTest, LoadRefusesIncompleteAndUnusableFiles)
{
  // The cases sit just beside a valid file. Three samples promised and two there give 24 bytes
  // instead of 32, which is incomplete. A count of 6001 (71 17) is no longer taken for a capture
  // at all, though its data is short too. One byte after the last name field, or after the samples
  // when no line changes and so no field is due, also makes it something else. Frequency 0 is
  // refused with all samples present.
  const RefusedCase aCase[] = {
      {"empty file", "", "file is incomplete"},
      {"short header", Hex("01 00 00 EC F6"), "file is incomplete"},
      {"count larger than the data", Hex("01 00 00 EC F6 08 03 00") + Samples(2),
       "file is incomplete"},
      {"half a sample", Hex("01 00 00 EC F6 08 01 00 00 00 64 00"), "file is incomplete"},
      // Neither a capture nor a dump: the content says so, whatever its name.
      {"6001 samples promised, 6000 there", Hex("01 00 00 EC F6 08 71 17") + Samples(6000), NOT_A_CAPTURE},
      {"a text", "# SIGTRACE\n\nSIGTRACE turns a PC's parallel port into a recorder.\n", NOT_A_CAPTURE},
      {"sigrok's metadata", "META samplerate: 1 MHz\n", NOT_A_CAPTURE},
      {"one byte beyond the name fields", Hex(HEADER_AND_SAMPLES_HEX) + NameField("a") + NameField("b") + "j",
       NOT_A_CAPTURE},
      {"one byte beyond the samples of a capture without changes",
       Hex("01 00 00 EC F6 08 01 00 00 80 00 00 00 00 00 00") + "j", NOT_A_CAPTURE},
      {"frequency 0", Hex("01 00 00 00 00 00 03 00") + Samples(3), "frequency is 0"},
  };
  for (const RefusedCase& c : aCase) {
    SCOPED_TRACE(c.pszName);
    const std::string strFile = Path("bad.dat");
    WriteAll(strFile, c.strBytes);
    CCaptureFile cf;
    std::string strReason;
    EXPECT_FALSE(cf.load(strFile.c_str(), &strReason));
    EXPECT_EQ(strReason, c.pszReason);
    // The same bytes in memory, as the fuzz targets give them.
    CCaptureFile cfMemory;
    // Without this the reason left by the file load would satisfy the check below, even if
    // loadBuffer set none.
    strReason.clear();
    EXPECT_FALSE(cfMemory.loadBuffer(reinterpret_cast<const BYTE*>(c.strBytes.data()), c.strBytes.size(), &strReason));
    EXPECT_EQ(strReason, c.pszReason);
  }
  std::string strEmpty;
  // A null pointer with length 0 is answered like an empty file.
  EXPECT_FALSE(CCaptureFile().loadBuffer(nullptr, 0, &strEmpty));
  EXPECT_EQ(strEmpty, "file is incomplete");

  std::string strReason;
  EXPECT_FALSE(CCaptureFile().load(Path("absent.dat").c_str(), &strReason));
  EXPECT_EQ(strReason, "No such file or directory");
  // strReason still holds the message of the absent file, so this load has to replace it.
  EXPECT_FALSE(CCaptureFile().load(m_strDir.c_str(), &strReason));
  EXPECT_EQ(strReason, "is a directory");
  // Neither a path nor a place for the reason: the load just returns false.
  EXPECT_FALSE(CCaptureFile().load(nullptr));
}

// Loading from memory and saving to memory must agree with the file versions. The saved bytes are
// compared, not the input: the first input has 32 + 40 + 3 = 75 bytes, but is saved with a full
// field for each of its two lines.
TEST_F(CaptureTest, BuffersHoldWhatFilesHold)
{
  // A capture file with a short name section, and a dump, which is told by its content.
  const std::string astrInputs[] = {
      Hex(HEADER_AND_SAMPLES_HEX) + NameField("clock") + "dat",
      "$timescale 1 us $end\n$var wire 1 ! clk $end\n$enddefinitions $end\n#0\n0!\n#5\n1!\n#7\n0!\n",
  };
  for (const std::string& strInput : astrInputs) {
    SCOPED_TRACE(strInput.substr(0, 12));
    const std::string strFile = Path("in.dat");
    WriteAll(strFile, strInput);
    CCaptureFile cfFile;
    ASSERT_TRUE(cfFile.load(strFile.c_str()));
    const std::string strSaved = Path("saved.dat");
    ASSERT_TRUE(cfFile.save(strSaved.c_str()));
    std::vector<BYTE> abFromFile;
    cfFile.saveBuffer(abFromFile);
    EXPECT_EQ(std::string(abFromFile.begin(), abFromFile.end()), ReadAll(strSaved));

    CCaptureFile cfMemory;  // resets the names: compare the bytes it saves
    ASSERT_TRUE(cfMemory.loadBuffer(reinterpret_cast<const BYTE*>(strInput.data()), strInput.size()));
    std::vector<BYTE> abFromMemory;
    cfMemory.saveBuffer(abFromMemory);
    EXPECT_EQ(abFromMemory, abFromFile);
  }
}

// 70 17 is 6000, the counterpart of the refused count 6001 above.
TEST_F(CaptureTest, LoadTakesAFullCapture)
{
  const std::string strFile = Path("full.dat");
  WriteAll(strFile, Hex("01 00 00 EC F6 08 70 17") + Samples(6000));
  CCaptureFile cf;
  ASSERT_TRUE(cf.load(strFile.c_str()));
  EXPECT_EQ(cf.getNoOfInfoLines(), 6000);
}

TEST_F(CaptureTest, ForeignFormatWordAndFrequencySurviveARoundTrip)
{
  std::string strBytes = ThreeSampleFile();
  // Only the first six bytes change, the format word and the frequency; 40 42 0F 00 is 0x000F4240
  // = 1000000. Count, samples and names stay valid.
  strBytes.replace(0, 6, Hex("07 00 40 42 0F 00"));  // format 7, 1000000 Hz
  const std::string strFile = Path("foreign.dat");
  WriteAll(strFile, strBytes);
  // A value unlike the file's, so a load or save that took the global setting would be noticed.
  g_dwFrequency = 5;
  CCaptureFile cf;
  ASSERT_TRUE(cf.load(strFile.c_str()));
  EXPECT_EQ(cf.getFormat(), 7);
  EXPECT_EQ(cf.getFrequency(), 1000000u);
  const std::string strCopy = Path("copy.dat");
  ASSERT_TRUE(cf.save(strCopy.c_str()));
  EXPECT_EQ(ReadAll(strCopy), strBytes);
  // A large capture file holds the one capture format it reads: the foreign
  // word stays with the .DAT.
  const std::string strLarge = Path("copy.LDAT");
  ASSERT_TRUE(cf.save(strLarge.c_str()));
  CCaptureFile cfLarge;
  std::string strReason;
  ASSERT_TRUE(cfLarge.load(strLarge.c_str(), &strReason)) << strReason;
  EXPECT_EQ(cfLarge.getFormat(), 1);
  EXPECT_EQ(cfLarge.getNoOfInfoLines(), cf.getNoOfInfoLines());
}

TEST_F(CaptureTest, SaveLoadSaveGivesTheSameBytes)
{
  std::vector<captest::RAW_SAMPLE> aSamples;
  // The odd factor stirs all 16 bits, so each line changes and gets a name field. The times given
  // start 65536 below 2^48 and step by 977, so they pass it at i = 68 (68 * 977 = 66436), while
  // the file has six bytes for a time.
  for (int i = 0; i < 500; ++i)
    aSamples.push_back({static_cast<WORD>(i * 0x9E37), 0xFFFFFFFF0000u + static_cast<std::uint64_t>(i) * 977});
  const auto pcf = MakeCapture(aSamples, 66000000);
  ASSERT_EQ(pcf->getNoOfLines(), 16);
  // With all 16 lines shown, the shown number equals the bit number. One name is shorter than its
  // field, the other fills it.
  pcf->setLineName(4, "chip select");
  pcf->setLineName(15, std::string(40, 'z').c_str());
  const std::string strFirst = Path("first.dat");
  const std::string strSecond = Path("second.dat");
  ASSERT_TRUE(pcf->save(strFirst.c_str()));

  CCaptureFile cf;
  ASSERT_TRUE(cf.load(strFirst.c_str()));
  ASSERT_TRUE(cf.save(strSecond.c_str()));
  // 8 + 4000 + 640 = 4648 bytes.
  EXPECT_EQ(ReadAll(strFirst).size(), 8u + 8u * 500 + 40u * 16);
  EXPECT_EQ(ReadAll(strSecond), ReadAll(strFirst));
}

TEST_F(CaptureTest, SaveReplacesAnOldFileAndKeepsItsMode)
{
  const std::string strFile = Path("old.dat");
  // Much longer than the 112 bytes of the new file, so an old tail left in place would show in the
  // comparison.
  WriteAll(strFile, std::string(5000, 'o'));
  // chmod ignores the umask, so the mode to be kept is known exactly.
  ASSERT_EQ(chmod(strFile.c_str(), 0640), 0);
  ASSERT_TRUE(ThreeSampleCapture()->save(strFile.c_str()));
  EXPECT_EQ(ReadAll(strFile), ThreeSampleFile());
  struct stat st;
  ASSERT_EQ(stat(strFile.c_str(), &st), 0);
  // 07777 masks off the file type bits, which st_mode holds as well.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(DirEntries(m_strDir), std::vector<std::string>{"old.dat"});
}

// Three ways a target cannot be written: its directory is absent, its parent is a regular file, or
// it is a directory itself. The reason is the system's own message, and the checks after the loop
// make sure that neither the bystanders changed nor a temporary file stayed.
TEST_F(CaptureTest, FailedSaveReportsWhyAndLeavesNothingBehind)
{
  WriteAll(Path("plain"), "a regular file");
  ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
  const struct {
    std::string strTarget;
    const char* pszReason;
  } aCase[] = {
      {Path("missing/x.dat"), "No such file or directory"},
      {Path("plain/x.dat"), "Not a directory"},
      {Path("folder"), "Is a directory"},
  };
  for (const auto& c : aCase) {
    SCOPED_TRACE(c.strTarget);
    std::string strReason;
    EXPECT_FALSE(ThreeSampleCapture()->save(c.strTarget.c_str(), &strReason));
    EXPECT_EQ(strReason, c.pszReason);
  }
  EXPECT_FALSE(ThreeSampleCapture()->save(nullptr));
  EXPECT_EQ(ReadAll(Path("plain")), "a regular file");
  EXPECT_TRUE(DirEntries(Path("folder")).empty());
  EXPECT_EQ(DirEntries(m_strDir).size(), 2u);  // "plain" and "folder" only
}

using CaptureDeathTest = CaptureTest;

// A write that fails halfway (here: the file size limit) must not cost the
// old file. Run in a child so the limit stays there.
TEST_F(CaptureDeathTest, WriteErrorKeepsTheOldFile)
{
  const std::string strFile = Path("keep.dat");
  ASSERT_TRUE(ThreeSampleCapture()->save(strFile.c_str()));
  std::vector<captest::RAW_SAMPLE> aSamples;
  // At eight bytes a sample this goes far beyond the limit of 1000 bytes set below, while bit 0
  // alternates so that one line is shown.
  for (int i = 0; i < MAX_SAMPLES; ++i) aSamples.push_back({static_cast<WORD>(i & 1), static_cast<std::uint64_t>(i)});
  const auto pcfBig = MakeCapture(aSamples);

  // The statement runs in a child process, which passes its result back through the exit code and
  // stderr, matched here against the pattern. _Exit ends the child without running the destructors
  // and exit handlers of the test program.
  EXPECT_EXIT(
      {
        LimitFileSize(1000);
        std::string strReason;
        const bool bSaved = pcfBig->save(strFile.c_str(), &strReason);
        std::fprintf(stderr, "saved=%d reason=%s\n", bSaved, strReason.c_str());
        std::_Exit(bSaved ? 0 : 1);
      },
      ::testing::ExitedWithCode(1), "saved=0 reason=File too large");
  // The child worked in the same directory, so whatever it damaged or left behind is visible here.
  EXPECT_EQ(ReadAll(strFile), ThreeSampleFile());
  EXPECT_EQ(DirEntries(m_strDir), std::vector<std::string>{"keep.dat"});
}

}  // namespace

// A capture loaded while another is shown keeps its names to itself, in
// either format, until it becomes the shown one; then the working table
// holds them and a rename goes there.
TEST_F(CaptureTest, ACaptureWithNamesOfItsOwnLeavesTheWorkingTableUntilShown)
{
  // The ending of the name selects the format that save writes.
  for (const char* pszName : {"own.dat", "own.LDAT"}) {
    SCOPED_TRACE(pszName);
    const std::string strFile = Path(pszName);
    {
      std::unique_ptr<CCaptureFile> pcf = ThreeSampleCapture();
      pcf->setLineName(0, "clock");
      pcf->setLineName(1, "data out");
      ASSERT_TRUE(pcf->save(strFile.c_str()));
    }
    // Making a new capture puts D0 and D9 back into the working table, so "clock" can reach cf
    // only through the file.
    std::unique_ptr<CCaptureFile> pShown = ThreeSampleCapture();
    pShown->setLineName(0, "shown");
    CCaptureFile cf(true);
    ASSERT_TRUE(cf.load(strFile.c_str()));
    EXPECT_STREQ(cf.getLineName(0), "clock");
    EXPECT_STREQ(cf.getBitName(9), "data out");
    EXPECT_STREQ(g_aszCaptureNames[0], "shown") << "the shown capture's names stay";
    EXPECT_STREQ(g_aszCaptureNames[9], "D9");
    // Saved before it is shown, its own names go to the file.
    const std::string strCopy = Path((std::string("copy-") + pszName).c_str());
    ASSERT_TRUE(cf.save(strCopy.c_str()));
    // From here on the working table takes over cf's names, replacing those of pShown.
    cf.useWorkingNames();
    EXPECT_STREQ(g_aszCaptureNames[0], "clock");
    EXPECT_STREQ(g_aszCaptureNames[9], "data out");
    cf.setLineName(0, "renamed");
    EXPECT_STREQ(g_aszCaptureNames[0], "renamed");
    EXPECT_STREQ(cf.getLineName(0), "renamed");
    // The table says "renamed" by now. The copy was saved before that, so it must still give
    // "clock".
    CCaptureFile cfCopy(true);
    ASSERT_TRUE(cfCopy.load(strCopy.c_str()));
    EXPECT_STREQ(cfCopy.getLineName(0), "clock");
    EXPECT_STREQ(cfCopy.getLineName(1), "data out");
  }
}

// A .DAT writes a dump's unknown levels low: the line that only becomes
// unknown stands still there, so the file names only the line that changes
// and loads again with it.
TEST_F(CaptureTest, ADatOfUnknownLevelsNamesTheLinesItsLevelsChange)
{
  // clk goes 0, 1, 0 at times 0, 5 and 9; rst is 0 and becomes unknown at 5.
  const std::string strDump =
      "$timescale 1ns $end\n$var wire 1 ! clk $end\n$var wire 1 \" rst $end\n$enddefinitions $end\n"
      "#0\n0!\n0\"\n#5\n1!\nx\"\n#9\n0!\n";
  CCaptureFile cf;
  std::string strReason;
  ASSERT_TRUE(cf.loadBuffer(reinterpret_cast<const BYTE*>(strDump.data()), strDump.size(), &strReason)) << strReason;
  ASSERT_TRUE(cf.hasUnknown());
  // In the dump the step of rst from 0 to unknown counts as a change, so both lines are shown.
  ASSERT_EQ(cf.getNoOfLines(), 2);
  std::vector<BYTE> abSaved;
  cf.saveBuffer(abSaved);
  CCaptureFile cfAgain;
  ASSERT_TRUE(cfAgain.loadBuffer(abSaved.data(), abSaved.size(), &strReason)) << strReason;
  // Written low, rst is 0 in all three samples and is no longer a changing line. A name field for
  // it would be 40 bytes more than the levels call for, and the load would refuse the file as it
  // does the one with a byte too many.
  ASSERT_EQ(cfAgain.getNoOfLines(), 1);
  EXPECT_STREQ(cfAgain.getLineName(0), "clk");
}
