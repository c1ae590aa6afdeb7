// The large capture file: its layout, the round trip, which layout a save
// chooses, the names that would mislead, a file a recording streamed into,
// and what a machine cannot hold.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "capture/largefile.h"
#include "capture/vcd.h"
#include "capture_test_util.h"

namespace {

using captest::CaptureTest;
using captest::DirEntries;
using captest::Hex;
using captest::MakeCapture;
using captest::NameField;
using captest::ReadAll;
using captest::WriteAll;

// nSamples samples in which every line changes in a pseudo-random order,
// times growing by uneven steps across the 48-bit wrap.
std::unique_ptr<CCaptureFile> BusyCapture(int nSamples, std::uint64_t w64Frequency = 66000000)
{
  std::vector<captest::RAW_SAMPLE> aSamples;
  std::uint32_t dwSeed = 99;
  WORD wRaw = 0x1234;
  std::uint64_t w64Ticks = WORD48::MASK - 5000;
  for (int i = 0; i < nSamples; ++i) {
    aSamples.push_back({wRaw, w64Ticks});
    dwSeed = dwSeed * 1103515245u + 12345u;
    wRaw = static_cast<WORD>(wRaw ^ (1u << ((dwSeed >> 16) % LINE_COUNT)));
    w64Ticks += 1 + (dwSeed >> 22);
  }
  return MakeCapture(aSamples, w64Frequency);
}

std::string Le(std::uint64_t w64, int nBytes)
{
  std::string str;
  for (int i = 0; i < nBytes; ++i) str.push_back(static_cast<char>(w64 >> (8 * i)));
  return str;
}

// A large capture file's header: the fields, then 16 name fields.
std::string LargeHeader(std::uint64_t w64Count, std::uint64_t w64Frequency = 1000000, std::uint64_t w64Trigger = UINT64_MAX,
                        WORD wVersion = 1, WORD wOffset = 704, WORD wCaptureFormat = 1)
{
  std::string str = Hex("53 54 00 00 00 00 FF FF") + "LDAT" + Le(wVersion, 2) + Le(wOffset, 2) + Le(w64Frequency, 8) +
                    Le(w64Count, 8) + Le(w64Trigger, 8) + Le(wCaptureFormat, 2);
  str.resize(64, '\0');
  for (int b = 0; b < LINE_COUNT; ++b) str += NameField(std::string("L").append(std::to_string(b)));
  return str;
}

// Samples toggling line 0 every tick.
std::string Toggling(int nCount)
{
  std::string str;
  for (int i = 0; i < nCount; ++i) str += Le(static_cast<std::uint64_t>(i & 1) | static_cast<std::uint64_t>(i) << 16, 8);
  return str;
}

TEST_F(CaptureTest, LargeCaptureFileHasItsLayout)
{
  const auto pcf = BusyCapture(7000, 123456789);
  pcf->m_nTriggerSample = 700;
  pcf->setLineName(3, "chip select");
  const std::string strFile = Path("big.LDAT");
  std::string strReason;
  ASSERT_TRUE(pcf->save(strFile.c_str(), &strReason)) << strReason;
  const std::string strBytes = ReadAll(strFile);
  ASSERT_EQ(strBytes.size(), LARGE_HEADER_BYTES + 8u * 7000);
  // Where a .DAT has its frequency and count: 0 and 65535, which a reader of
  // the .DAT alone refuses.
  EXPECT_EQ(strBytes.substr(0, 8), Hex("53 54 00 00 00 00 FF FF"));
  EXPECT_EQ(strBytes.substr(8, 64 - 8),
            "LDAT" + Le(1, 2) + Le(704, 2) + Le(123456789, 8) + Le(7000, 8) + Le(700, 8) + Le(1, 2) + std::string(22, '\0'));
  EXPECT_EQ(strBytes.substr(64 + 40 * 3, 40), NameField("chip select"));
  EXPECT_EQ(strBytes.substr(64 + 40 * 15, 40), NameField("D15"));
  // The samples as a .DAT holds them.
  const SAMPLE& s = pcf->getSample(6999);
  EXPECT_EQ(strBytes.substr(704 + 8 * 6999), Le(s.m_wRaw, 2) + Le(s.m_ttTime.m_low, 4) + Le(s.m_ttTime.m_high, 2));
  EXPECT_EQ(DirEntries(m_strDir), std::vector<std::string>{"big.LDAT"});
}

TEST_F(CaptureTest, LargeCaptureRoundTripIsTheIdentity)
{
  const auto pcf = BusyCapture(250000);
  pcf->m_nTriggerSample = 25000;
  pcf->setLineName(0, std::string(40, 'n').c_str());
  const std::string strFirst = Path("first.LDAT");
  ASSERT_TRUE(pcf->save(strFirst.c_str()));
  std::vector<BYTE> abExpected;
  pcf->saveBuffer(abExpected);

  CCaptureFile cf;
  std::string strReason;
  ASSERT_TRUE(cf.load(strFirst.c_str(), &strReason)) << strReason;
  EXPECT_EQ(cf.getNoOfInfoLines(), 250000);
  EXPECT_EQ(cf.getTriggerSample(), 25000);
  EXPECT_EQ(cf.getFrequency(), 66000000u);
  EXPECT_EQ(cf.getNoOfLines(), 16);
  EXPECT_EQ(std::string(cf.getLineName(0)), std::string(40, 'n'));
  for (std::int64_t i : {std::int64_t{0}, std::int64_t{1}, std::int64_t{124999}, std::int64_t{249999}}) {
    EXPECT_EQ(cf.getSample(i).m_wRaw, pcf->getSample(i).m_wRaw);
    EXPECT_EQ(cf.getSample(i).m_ttTime, pcf->getSample(i).m_ttTime);
  }
  // load then save: the same bytes, from the file and from memory alike.
  const std::string strSecond = Path("second.LDAT");
  ASSERT_TRUE(cf.save(strSecond.c_str()));
  EXPECT_EQ(ReadAll(strSecond), ReadAll(strFirst));
  EXPECT_EQ(ReadAll(strFirst), std::string(abExpected.begin(), abExpected.end()));
  CCaptureFile cfMemory;
  ASSERT_TRUE(cfMemory.loadBuffer(abExpected.data(), abExpected.size()));
  std::vector<BYTE> abAgain;
  cfMemory.saveBuffer(abAgain);
  EXPECT_EQ(abAgain, abExpected);
}

TEST_F(CaptureTest, SaveChoosesTheLayoutBySizeAndByAnLdatName)
{
  struct CASE {
    int nSamples;
    const char* pszName;
    bool bLarge;  // written as a large capture file, else as a .DAT
  } aCases[] = {
      {6000, "plain", false}, {6000, "x.DAT", false}, {6000, "x.bin", false}, {6000, "x.ldat", true},
      {6001, "plain", true},  {6001, "x.bin", true},  {6001, "x.LDAT", true},
  };
  for (const CASE& c : aCases) {
    SCOPED_TRACE(std::to_string(c.nSamples) + " samples as " + c.pszName);
    const auto pcf = BusyCapture(c.nSamples);
    pcf->m_nTriggerSample = 10;
    const std::string strFile = Path(c.pszName);
    std::string strReason;
    ASSERT_TRUE(pcf->save(strFile.c_str(), &strReason)) << strReason;
    const std::string strBytes = ReadAll(strFile);
    EXPECT_EQ(strBytes.substr(0, 8) == Hex("53 54 00 00 00 00 FF FF"), c.bLarge);
    CCaptureFile cf;
    ASSERT_TRUE(cf.load(strFile.c_str(), &strReason)) << strReason;
    EXPECT_EQ(cf.getNoOfInfoLines(), c.nSamples);
    // A .DAT has no place for the trigger's mark: only the mark is dropped.
    EXPECT_EQ(cf.getTriggerSample(), c.bLarge ? 10 : -1);
    if (!c.bLarge) {
      // Today's .DAT, byte for byte.
      std::vector<BYTE> abDat;
      pcf->saveBuffer(abDat);
      EXPECT_EQ(strBytes, std::string(abDat.begin(), abDat.end()));
      EXPECT_EQ(strBytes.size(), 8u + 8u * 6000 + 40u * 16);
    }
  }
}

TEST_F(CaptureTest, LargeCaptureUnderAMisleadingNameIsRefusedWithTheNameToUse)
{
  const auto pcf = BusyCapture(6001);
  // A counter faster than a .DAT's 32 bits (a picosecond dump's), and one
  // with both: its samples are named.
  const auto pcfFast = BusyCapture(100, 1000000000000u);
  const auto pcfBoth = BusyCapture(6001, 1000000000000u);
  WriteAll(Path("old.DAT"), "old");
  const struct {
    const CCaptureFile* pcf;
    const char* pszName;
    const char* pszReason;
  } aCases[] = {
      {pcf.get(), "old.DAT", "6001 samples do not fit a .DAT: name it .LDAT"},
      {pcf.get(), "new.dat", "6001 samples do not fit a .DAT: name it .LDAT"},
      {pcf.get(), "t.ASC", "6001 samples are saved as .LDAT; Export writes .ASC, .VCD"},
      {pcf.get(), "t.vcd", "6001 samples are saved as .LDAT; Export writes .ASC, .VCD"},
      {pcfFast.get(), "old.DAT", "1000000000000 Hz is too fast for a .DAT: name it .LDAT"},
      {pcfFast.get(), "t.asc", "1000000000000 Hz captures are saved as .LDAT; Export writes .ASC, .VCD"},
      {pcfBoth.get(), "old.DAT", "6001 samples do not fit a .DAT: name it .LDAT"},
  };
  for (const auto& c : aCases) {
    std::string strReason;
    EXPECT_FALSE(c.pcf->save(Path(c.pszName).c_str(), &strReason)) << c.pszName;
    EXPECT_EQ(strReason, c.pszReason);
  }
  EXPECT_EQ(ReadAll(Path("old.DAT")), "old");
  EXPECT_EQ(DirEntries(m_strDir), std::vector<std::string>{"old.DAT"});
  // Export writes both at any size.
  ASSERT_TRUE(pcf->exportAscii(Path("t.ASC").c_str()));
  ASSERT_TRUE(pcf->exportVcd(Path("t.VCD").c_str()));
  CCaptureFile cfDump;
  std::string strReason;
  ASSERT_TRUE(cfDump.load(Path("t.VCD").c_str(), &strReason)) << strReason;
  EXPECT_EQ(cfDump.getNoOfInfoLines(), 6001);
}

// A counter faster than the .DAT's 32-bit field (a dump read in picoseconds)
// goes to a large capture file, which holds 64 bits of it; a .DAT is never
// written with a wrong frequency.
TEST_F(CaptureTest, ACounterFasterThanADatHoldsIsSavedLargeAndReadBackExactly)
{
  const struct {
    std::uint64_t w64Frequency;
    bool bLarge;  // saved under a plain name as a large capture file
  } aCases[] = {
      {1, false},
      {0xFFFFFFFFu, false},
      {std::uint64_t{1} << 32, true},
      {1000000000000u, true},  // 1 ps ticks
      {std::uint64_t{1} << 63, true},
      {UINT64_MAX, true},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(std::to_string(c.w64Frequency) + " Hz");
    const auto pcf = BusyCapture(100, c.w64Frequency);
    EXPECT_EQ(pcf->fitsDat(), !c.bLarge);
    for (const char* pszName : {"plain", "x.LDAT"}) {
      const std::string strFile = Path(pszName);
      std::string strReason;
      ASSERT_TRUE(pcf->save(strFile.c_str(), &strReason)) << strReason;
      const std::string strBytes = ReadAll(strFile);
      const bool bLarge = c.bLarge || std::string(pszName) == "x.LDAT";
      ASSERT_EQ(strBytes.substr(0, 8) == Hex("53 54 00 00 00 00 FF FF"), bLarge) << pszName;
      EXPECT_EQ(strBytes.substr(bLarge ? 16 : 2, bLarge ? 8 : 4), Le(c.w64Frequency, bLarge ? 8 : 4)) << pszName;
      // load, then save: the same bytes, the same frequency.
      CCaptureFile cf;
      ASSERT_TRUE(cf.load(strFile.c_str(), &strReason)) << strReason;
      EXPECT_EQ(cf.getFrequency(), c.w64Frequency);
      std::vector<BYTE> abAgain;
      if (bLarge) {
        cf.saveLargeBuffer(abAgain);
      } else {
        cf.saveBuffer(abAgain);
      }
      EXPECT_EQ(std::string(abAgain.begin(), abAgain.end()), strBytes) << pszName;
    }
  }
}

TEST_F(CaptureTest, AStreamedFileHoldsItsWholeSamplesWhereverItWasCut)
{
  // The count a recording streaming into the file has not written yet.
  for (const std::string& strTail : {std::string(), std::string("\x01\x02\x03", 3)}) {
    const std::string strBytes = LargeHeader(UINT64_MAX) + Toggling(9000) + strTail;
    const std::string strFile = Path("cut.LDAT");
    WriteAll(strFile, strBytes);
    CCaptureFile cf;
    std::string strReason;
    ASSERT_TRUE(cf.load(strFile.c_str(), &strReason)) << strReason;
    EXPECT_EQ(cf.getNoOfInfoLines(), 9000);
    EXPECT_EQ(cf.getLastTime(), WORD48(8999));
    EXPECT_STREQ(cf.getLineName(0), "L0");
    CCaptureFile cfMemory;
    ASSERT_TRUE(cfMemory.loadBuffer(reinterpret_cast<const BYTE*>(strBytes.data()), strBytes.size(), &strReason));
    EXPECT_EQ(cfMemory.getNoOfInfoLines(), 9000);
  }
}

TEST_F(CaptureTest, LargeCaptureFileRefusals)
{
  const struct {
    const char* pszWhat;
    std::string strBytes;
    const char* pszReason;
  } aCases[] = {
      {"header cut", LargeHeader(3).substr(0, 100), "file is incomplete"},
      {"mark without the rest", Hex("53 54 00 00 00 00 FF FF") + "LDAX" + std::string(800, '\0'), "frequency is 0"},
      {"a later layout", LargeHeader(3, 1000000, UINT64_MAX, 3) + Toggling(3), "a large capture file of layout 3, this program reads 1 and 2"},
      {"unknown levels' words missing", LargeHeader(3, 1000000, UINT64_MAX, 2) + Toggling(3), "file is incomplete"},
      {"unknown levels of a file still streamed", LargeHeader(UINT64_MAX, 1000000, UINT64_MAX, 2) + Toggling(3) + std::string(12, '\0'),
       "file is incomplete"},
      // No writer of ours puts another capture format in a large capture file.
      {"capture format 9", LargeHeader(3, 1000000, UINT64_MAX, 1, 704, 9) + Toggling(3),
       "a large capture file of capture format 9, this program reads 1"},
      {"capture format 0", LargeHeader(3, 1000000, UINT64_MAX, 1, 704, 0) + Toggling(3),
       "a large capture file of capture format 0, this program reads 1"},
      {"samples inside the header", LargeHeader(3, 1000000, UINT64_MAX, 1, 703) + Toggling(3), "malformed header"},
      {"frequency 0", LargeHeader(3, 0) + Toggling(3), "frequency is 0"},
      {"count beyond the data", LargeHeader(4) + Toggling(3), "file is incomplete"},
      {"trigger beyond the samples", LargeHeader(3, 1000000, 3) + Toggling(3), "the trigger's sample is beyond the samples"},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszWhat);
    CCaptureFile cf;
    std::string strReason;
    EXPECT_FALSE(cf.loadBuffer(reinterpret_cast<const BYTE*>(c.strBytes.data()), c.strBytes.size(), &strReason));
    EXPECT_EQ(strReason, c.pszReason);
    WriteAll(Path("bad.LDAT"), c.strBytes);
    EXPECT_FALSE(cf.load(Path("bad.LDAT").c_str(), &strReason));
    EXPECT_EQ(strReason, c.pszReason);
  }
  // Fields the program does not know yet lie between the names and the samples.
  const std::string strLater = LargeHeader(3, 1000000, 1, 1, 720) + std::string(16, 'x') + Toggling(3);
  CCaptureFile cf;
  std::string strReason;
  ASSERT_TRUE(cf.loadBuffer(reinterpret_cast<const BYTE*>(strLater.data()), strLater.size(), &strReason)) << strReason;
  EXPECT_EQ(cf.getNoOfInfoLines(), 3);
  EXPECT_EQ(cf.getTriggerSample(), 1);
}

// A file of a few MiB read in parts side by side (forced, as a larger one is
// read) gives what one piece gives, with the same progress, and is refused
// alike when cut or stopped; mapped in place of read, the same.
TEST_F(CaptureTest, ALargeFileReadInPartsIsWhatOnePieceReads)
{
  constexpr int SAMPLES = 700000;  // 5.3 MiB
  const auto pcf = BusyCapture(SAMPLES);
  pcf->m_nTriggerSample = 654321;
  pcf->setLineName(3, "parts");
  std::vector<BYTE> abExpected;
  pcf->saveBuffer(abExpected);
  const std::string strFile = Path("parts.LDAT");
  // As a recording leaves it when stopped: no count, a sample cut short.
  const std::string strStreamed = Path("streamed.LDAT");
  const std::string strBytes(abExpected.begin(), abExpected.end());
  WriteAll(strFile, strBytes);
  std::string strHeaderless = strBytes;
  strHeaderless.replace(LARGE_COUNT_OFFSET, 8, 8, '\xFF');
  WriteAll(strStreamed, strHeaderless.substr(0, strHeaderless.size() - 3));
  for (const auto& [bMap, nParts] : {std::pair{false, 1}, {false, 2}, {false, 3}, {false, 7}, {false, 0}, {true, 1}, {true, 3}, {true, 0}}) {
    SCOPED_TRACE(testing::Message() << (bMap ? "mapped, " : "read, ") << nParts << " parts");
    CLoadProgress lp;
    CCaptureFile cf;
    cf.m_aSamples.setFileMapping(bMap);
    cf.m_pLoadProgress = &lp;
    std::string strReason;
    ASSERT_TRUE(cf.loadInParts(strFile.c_str(), nParts, &strReason)) << strReason;
    std::vector<BYTE> abLoaded;
    cf.saveBuffer(abLoaded);
    EXPECT_TRUE(abLoaded == abExpected);
    EXPECT_EQ(lp.Total(), 8u * SAMPLES);
    EXPECT_EQ(lp.Done(), lp.Total());

    CCaptureFile cfStreamed;
    cfStreamed.m_aSamples.setFileMapping(bMap);
    ASSERT_TRUE(cfStreamed.loadInParts(strStreamed.c_str(), nParts, &strReason)) << strReason;
    EXPECT_EQ(cfStreamed.getNoOfInfoLines(), SAMPLES - 1);
    EXPECT_EQ(cfStreamed.getLastTime(), pcf->getSample(SAMPLES - 2).m_ttTime);
  }
  // The lines shown: one changing only near the end, in the last part, one
  // only at the start, the rest never; the port's bit 15 set throughout.
  std::vector<captest::RAW_SAMPLE> aFew;
  for (int i = 0; i < SAMPLES; ++i) aFew.push_back({static_cast<WORD>(0x8001 ^ (i == SAMPLES - 9 ? 0x20 : 0) ^ (i == 0 ? 0x400 : 0)), 3u * static_cast<unsigned>(i)});
  ASSERT_TRUE(MakeCapture(aFew, 1000000)->save(Path("few.LDAT").c_str()));
  for (const int nParts : {1, 4}) {
    SCOPED_TRACE(nParts);
    CCaptureFile cf;
    std::string strReason;
    ASSERT_TRUE(cf.loadInParts(Path("few.LDAT").c_str(), nParts, &strReason)) << strReason;
    ASSERT_EQ(cf.getNoOfLines(), 2);
    EXPECT_EQ(cf.getLineMask(0), 0x20);
    EXPECT_EQ(cf.getLineMask(1), 0x400);
  }
  WriteAll(strFile, strBytes.substr(0, strBytes.size() - 5));
  for (const auto& [bMap, nParts] : {std::pair{false, 1}, {false, 3}, {true, 1}, {true, 3}}) {
    SCOPED_TRACE(testing::Message() << (bMap ? "mapped, " : "read, ") << nParts << " parts");
    CCaptureFile cf;
    cf.m_aSamples.setFileMapping(bMap);
    std::string strReason;
    EXPECT_FALSE(cf.loadInParts(strFile.c_str(), nParts, &strReason));
    EXPECT_EQ(strReason, "file is incomplete");
    EXPECT_EQ(cf.getNoOfInfoLines(), 0);
    CLoadProgress lp;
    lp.Stop();
    CCaptureFile cfStopped;
    cfStopped.m_aSamples.setFileMapping(bMap);
    cfStopped.m_pLoadProgress = &lp;
    EXPECT_FALSE(cfStopped.loadInParts(strStreamed.c_str(), nParts, &strReason));
    EXPECT_EQ(strReason, LOAD_STOPPED);
    EXPECT_EQ(cfStopped.getNoOfInfoLines(), 0);
  }
}

// A large file's samples are used where they lie in the file's pages; a
// writer, a truncation or the capture's growth first makes them the
// capture's own, so that what was loaded stays as it was loaded.
TEST_F(CaptureTest, AMappedCaptureOutlivesChangesToItsFile)
{
  constexpr int SAMPLES = 2200000;  // 17 MiB: mapped, and copied in two parts
  const auto pcf = BusyCapture(SAMPLES);
  std::vector<BYTE> abExpected;
  pcf->saveBuffer(abExpected);
  const std::string strFile = Path("mapped.LDAT");
  const std::string strBytes(abExpected.begin(), abExpected.end());
  const std::string strOther(strBytes.size(), 'x');
  struct CHANGE {
    const char* pszWhat;
    void (*pfnChange)(const std::string& strFile, const std::string& strOther, CCaptureFile& cf);
  };
  const CHANGE aChanges[] = {
      {"written over", [](const std::string& f, const std::string& o, CCaptureFile&) { WriteAll(f, o); }},
      {"truncated", [](const std::string& f, const std::string&, CCaptureFile&) { ASSERT_EQ(truncate(f.c_str(), 100), 0); }},
      {"written in place",
       [](const std::string& f, const std::string& o, CCaptureFile&) {
         const int nFd = open(f.c_str(), O_WRONLY);
         ASSERT_GE(nFd, 0);
         EXPECT_EQ(pwrite(nFd, o.data(), o.size(), 0), static_cast<ssize_t>(o.size()));
         close(nFd);
       }},
      {"grown", [](const std::string&, const std::string&, CCaptureFile& cf) { ASSERT_TRUE(cf.m_aSamples.reserve(3 * SAMPLES)); }},
      // A save replaces the file by a new one: the pages shown stay the old
      // file's, which no one can write any more.
      {"saved over", [](const std::string& f, const std::string&, CCaptureFile& cf) { ASSERT_TRUE(cf.save(f.c_str())); }},
  };
  for (const CHANGE& change : aChanges) {
    SCOPED_TRACE(change.pszWhat);
    WriteAll(strFile, strBytes);
    CCaptureFile cf;
    std::string strReason;
    ASSERT_TRUE(cf.load(strFile.c_str(), &strReason)) << strReason;
    if (!cf.m_aSamples.isFileMapped()) GTEST_SKIP() << "this file system gives no read lease";
    change.pfnChange(strFile, strOther, cf);
    EXPECT_EQ(cf.m_aSamples.isFileMapped(), std::string(change.pszWhat) == "saved over");
    std::vector<BYTE> abLoaded;
    cf.saveBuffer(abLoaded);
    EXPECT_TRUE(abLoaded == abExpected);
  }
  EXPECT_EQ(ReadAll(strFile), strBytes);
  // A file some writer has open cannot be leased: it is read instead.
  WriteAll(strFile, strBytes);
  const int nWriter = open(strFile.c_str(), O_WRONLY);
  ASSERT_GE(nWriter, 0);
  CCaptureFile cf;
  std::string strReason;
  ASSERT_TRUE(cf.load(strFile.c_str(), &strReason)) << strReason;
  close(nWriter);
  EXPECT_FALSE(cf.m_aSamples.isFileMapped());
  std::vector<BYTE> abLoaded;
  cf.saveBuffer(abLoaded);
  EXPECT_TRUE(abLoaded == abExpected);
}

TEST_F(CaptureTest, ACaptureBeyondTheMachinesMemoryIsRefusedUnread)
{
  // 2^37 samples, a terabyte, in a sparse file.
  const std::uint64_t w64Samples = std::uint64_t{1} << 37;
  const std::string strFile = Path("huge.LDAT");
  WriteAll(strFile, LargeHeader(w64Samples));
  ASSERT_EQ(truncate(strFile.c_str(), static_cast<off_t>(LARGE_HEADER_BYTES + 8 * w64Samples)), 0);
  CCaptureFile cf;
  std::string strReason;
  EXPECT_FALSE(cf.load(strFile.c_str(), &strReason));
  EXPECT_EQ(strReason.rfind("137438953472 samples need 1048576 MiB, more than the ", 0), 0u) << strReason;
  EXPECT_NE(strReason.find(" MiB this machine has available"), std::string::npos) << strReason;
  EXPECT_EQ(cf.getNoOfInfoLines(), 0);
}

TEST_F(CaptureTest, DatFilesBeyond6000SamplesLoad)
{
  // The .DAT's count has 16 bits; only the array of 6000 stopped it.
  const std::string strBytes = Hex("01 00 40 42 0F 00 FF FF") + Toggling(65535) + NameField("only");
  WriteAll(Path("wide.DAT"), strBytes);
  CCaptureFile cf;
  std::string strReason;
  ASSERT_TRUE(cf.load(Path("wide.DAT").c_str(), &strReason)) << strReason;
  EXPECT_EQ(cf.getNoOfInfoLines(), 65535);
  EXPECT_STREQ(cf.getLineName(0), "only");
}

TEST_F(CaptureTest, DumpsBeyondTheOld64MiBLoad)
{
  std::string strVcd = "$comment " + std::string(65u << 20, 'c') + " $end\n";
  strVcd += "$timescale 1 ns $end\n$var wire 1 ! a $end\n$enddefinitions $end\n#0 0!\n#5 1!\n#9 0!\n";
  WriteAll(Path("long.VCD"), strVcd);
  CCaptureFile cf;
  std::string strReason;
  ASSERT_TRUE(cf.load(Path("long.VCD").c_str(), &strReason)) << strReason;
  EXPECT_EQ(cf.getNoOfInfoLines(), 3);
}

}  // namespace
