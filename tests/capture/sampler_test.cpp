// The recording: order of port operations, sample counts, stop sample, times,
// the -b override and the restoring of mask and BIOS word.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "capture/sampler.h"
#include "tests/platform/sim_fixture.h"

namespace {

// Drives the recording loop of CCaptureFile::record against the simulated PC and checks what it
// stores and what it does to the port, the interrupt mask and the keyboard. A test scripts the
// port's words and a key due at a given read, records, then compares samples, stamps, report and
// port log. The simulated counter moves 15 ticks per read, so expected times are exact products
// and not estimates. A recording ends by a key, a full buffer or the end of the stamps, and a loop
// that runs out of scripted keys ends the program. The simulated PC is shared state, so loops over
// recordings call ResetAll before each case.
class SamplerTest : public SimPcTest {
 protected:
  std::unique_ptr<CCaptureFile> m_pcf = std::make_unique<CCaptureFile>();

  // k + 1 words, each held for nHoldPolls port reads; the last holds for ever.
  static std::vector<SIM_PORT_STEP> Steps(int k, int nHoldPolls)
  {
    std::vector<SIM_PORT_STEP> aSteps;
    for (int i = 0; i <= k; ++i) {
      // Flipping the low bits by i makes neighbouring words differ, so each step must give a new
      // sample, and the word itself tells which step it came from.
      aSteps.push_back({static_cast<WORD>(0x8000 ^ i), static_cast<DWORD>(nHoldPolls * SIM_TICKS_PER_POLL)});
    }
    return aSteps;
  }
  // Keeps the low 32 bits only, enough for the short recordings here; the tests of the 48-bit
  // limit compare AsNative() instead.
  static DWORD Time(const SAMPLE& s) { return static_cast<DWORD>(s.m_ttTime.AsNative()); }
};

// The port is read once before the waiting key ends the loop, so start and stop sample hold the
// same word and the same stamp, 15 ticks. The key is only noticed, not taken: ConsoleGetch still
// returns it afterwards.
TEST_F(SamplerTest, KeyAlreadyWaitingGivesStartAndStopSampleAndLeavesTheKey)
{
  SimPc().m_words.SetPortWord(0x8001);
  KeyboardPutKey(0x1C, 13);
  m_pcf->record();
  ASSERT_EQ(m_pcf->getNoOfInfoLines(), 2);
  EXPECT_EQ(m_pcf->getSample(0).m_wRaw, 0x8001);
  EXPECT_EQ(m_pcf->getSample(1).m_wRaw, 0x8001);
  EXPECT_EQ(Time(m_pcf->getSample(0)), SIM_TICKS_PER_POLL);  // counter read just after the word
  EXPECT_EQ(Time(m_pcf->getSample(1)), SIM_TICKS_PER_POLL);
  EXPECT_EQ(SimPc().Polls(), 1u);
  EXPECT_EQ(m_pcf->getNoOfLines(), 0);
  EXPECT_EQ(m_pcf->getFormat(), 1);
  ASSERT_TRUE(KeyboardHit());
  EXPECT_EQ(ConsoleGetch(), 13);
}

TEST_F(SamplerTest, KeyAfterKChangesGivesKPlusTwoSamplesWithExactTimes)
{
  constexpr int HOLD = 3;
  // 5998 changes are the most that leave room for a stop sample: start, 5998 changes and stop fill
  // the 6000 samples exactly.
  for (int k : {1, 2, 7, 100, 5998}) {
    SimPcTest::ResetAll();
    SimPc().m_words.SetPortScript(Steps(k, HOLD));
    // Counted from 1, word k first appears at read 3k + 1, and the key comes five reads later. For
    // k = 2 the words appear at reads 1, 4 and 7, the key at read 12, and the stop sample is
    // stamped 12 * 15 = 180 ticks.
    const std::uint64_t nKeyPoll = 1 + std::uint64_t{HOLD} * k + 5;  // a little after the last change
    SimPc().m_keys.QueueKeyAfterPolls(0x011B, nKeyPoll);
    CCaptureFile cf;
    cf.record();
    ASSERT_EQ(cf.getNoOfInfoLines(), k + 2) << "k=" << k;
    for (int i = 0; i <= k; ++i) {
      ASSERT_EQ(cf.getSample(i).m_wRaw, 0x8000 ^ i) << "k=" << k << " i=" << i;
      // Word i first appears at read HOLD * i (0-based); its time is just after that read.
      ASSERT_EQ(Time(cf.getSample(i)), SIM_TICKS_PER_POLL * (HOLD * i + 1)) << "k=" << k << " i=" << i;
    }
    const SAMPLE& sStop = cf.getSample(k + 1);
    EXPECT_EQ(sStop.m_wRaw, 0x8000 ^ k);
    EXPECT_EQ(Time(sStop), SIM_TICKS_PER_POLL * nKeyPoll);  // when the key was seen
    EXPECT_EQ(SimPc().Polls(), nKeyPoll);
    EXPECT_TRUE(KeyboardHit());
  }
}

TEST_F(SamplerTest, FullCaptureHasNoStopSampleAndLeavesNoKey)
{
  // 5999 changes are 6000 words and fill the buffer with the last one; 6500 offer more than fits.
  // Both must end at the same sample, word 5999.
  for (int nChanges : {5999, 6500}) {
    SimPcTest::ResetAll();
    SimPc().m_words.SetPortScript(Steps(nChanges, 1));
    // Far beyond the 6000 reads that fill the buffer, so it cannot end the recording, yet the
    // simulated keyboard still has a key to come and does not end the program.
    SimPc().m_keys.QueueKeyAfterPolls(13, 100000);
    CCaptureFile cf;
    cf.record();
    ASSERT_EQ(cf.getNoOfInfoLines(), MAX_SAMPLES) << nChanges;
    for (int i = 1; i < MAX_SAMPLES; ++i) {
      ASSERT_NE(cf.getSample(i).m_wRaw, cf.getSample(i - 1).m_wRaw) << "sample " << i;
    }
    EXPECT_EQ(cf.getSample(MAX_SAMPLES - 1).m_wRaw, 0x8000 ^ 5999);
    EXPECT_EQ(SimPc().Polls(), std::uint64_t{MAX_SAMPLES});  // stopped at once, no further read
    EXPECT_FALSE(KeyboardHit());
    EXPECT_EQ(SimPc().m_keys.PendingKeys(), 1u);  // the user's key is still to come
    EXPECT_EQ(ConsoleGetch(), 13);
  }
}

TEST_F(SamplerTest, PortOperationsComeInOrderAndTheControlRegisterComesBack)
{
  struct CASE {
    BYTE bMaskBefore;
    BYTE bControlBefore;
    BYTE bControlWritten;
  };
  // The value written is the old one with bit 5 set, which turns the port's data lines to input:
  // 0xCC becomes 0xEC, while 0x2F has the bit already and is written unchanged.
  const CASE aCases[] = {{0xB8, 0xCC, 0xEC}, {0x00, 0x00, 0x20}, {0x9A, 0x2F, 0x2F}, {0xFF, 0xDF, 0xFF}};
  for (const CASE& c : aCases) {
    SimPcTest::ResetAll();
    PortOutByte(PORT_PIC1_MASK, c.bMaskBefore);
    SimPc().SetPortByte(0x37A, c.bControlBefore);
    // The mask written above is preparation; it must not stand in the log that is compared as a
    // whole below.
    SimPc().m_log.ClearLogs();
    KeyboardPutKey(0x01, 27);
    m_pcf->record();
    // The restoring runs in reverse order: the control register comes back while only the keyboard
    // interrupt is let through, and the old mask comes last.
    const std::vector<PORT_WRITE> aExpected = {{PORT_PIC1_MASK, PIC_MASK_KEYBOARD_ONLY},
                                               {0x37A, c.bControlWritten},
                                               {0x37A, c.bControlBefore},
                                               {PORT_PIC1_MASK, c.bMaskBefore}};
    EXPECT_EQ(SimPc().m_log.PortWrites(), aExpected) << int{c.bMaskBefore};
    EXPECT_EQ(SimPc().PicMask(), c.bMaskBefore);
    EXPECT_EQ(SimPc().PortByte(0x37A), c.bControlBefore);  // the data lines drive again if they did
  }
}

TEST_F(SamplerTest, AFullBufferAlsoGivesTheControlRegisterBack)
{
  SimPc().SetPortByte(0x37A, 0x04);
  SimPc().m_words.SetPortScript(Steps(MAX_SAMPLES, 1));
  SimPc().m_keys.QueueKeyAfterPolls(13, 100000);
  m_pcf->record();
  ASSERT_EQ(m_pcf->getNoOfInfoLines(), MAX_SAMPLES);
  EXPECT_EQ(SimPc().PortByte(0x37A), 0x04);
  EXPECT_EQ(SimPc().m_log.PortWrites().back(), (PORT_WRITE{PORT_PIC1_MASK, PIC_MASK_AT_BOOT}));
}

// --- How long the loop was blind

TEST_F(SamplerTest, GapsBetweenReadsAreMeasured)
{
  const std::uint64_t LIMIT = GapLimitTicks(SIM_COUNTER_HZ);  // 7520 ticks: 50 us
  struct CASE {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> aStalls;  // read (from 1), ticks late
    std::uint64_t w64Longest;
    DWORD dwOver;
  };
  // A gap is the stall plus the 15 ticks of the read itself. In the fourth case the stalls give
  // gaps of 115, 500015, 9015 and 35 ticks: the longest is 500015, and two exceed the limit of
  // 7520.
  const CASE aCases[] = {
      {{}, SIM_TICKS_PER_POLL, 0},                                         // reads back to back
      {{{7, LIMIT - SIM_TICKS_PER_POLL}}, LIMIT, 0},                       // exactly 50 us is no gap
      {{{7, LIMIT - SIM_TICKS_PER_POLL + 1}}, LIMIT + 1, 1},               // one tick more is
      {{{2, 100}, {30, 500000}, {31, 9000}, {90, 20}}, 500000 + SIM_TICKS_PER_POLL, 2},
      {{{2, 3 * SIM_COUNTER_HZ / 1000 + 12 * 150}}, 3 * SIM_COUNTER_HZ / 1000 + 12 * 150 + SIM_TICKS_PER_POLL, 1},
  };
  for (const CASE& c : aCases) {
    SimPcTest::ResetAll();
    SimPc().m_words.SetPortScript(Steps(3, 40));
    for (const auto& [nPoll, w64Ticks] : c.aStalls) SimPc().StallBeforePoll(nPoll, w64Ticks);
    SimPc().m_keys.QueueKeyAfterPolls(13, 100);
    CCaptureFile cf;
    cf.record();
    EXPECT_EQ(cf.m_report.w64LongestGap, c.w64Longest) << c.aStalls.size();
    EXPECT_EQ(cf.m_report.dwGapsOver, c.dwOver) << c.aStalls.size();
    EXPECT_FALSE(cf.m_report.bEndedAtWrap);
  }
}

TEST_F(SamplerTest, GapReportUsesTheRulersDurations)
{
  struct CASE {
    std::uint64_t w64Longest;
    DWORD dwOver;
    const char* pszText;
  };
  // At 150.4 ticks per microsecond the division in the second case gives 453004, just under 3012
  // microseconds; the added tick puts it just over. The last case checks the singular "gap". Byte
  // 0xE6 is the micro sign of code page 437.
  const CASE aCases[] = {
      {SIM_TICKS_PER_POLL, 0, "longest gap between reads 0\xE6s, 0 gaps over 50\xE6s"},
      {3012 * 1504 / 10 + 1, 41, "longest gap between reads 3ms 12\xE6s, 41 gaps over 50\xE6s"},
      {150400000ull * 61, 1, "longest gap between reads 1' 1\", 1 gap over 50\xE6s"},
  };
  for (const CASE& c : aCases) {
    RECORDING_REPORT report;
    report.w64LongestGap = c.w64Longest;
    report.dwGapsOver = c.dwOver;
    EXPECT_EQ(GapReportText(report, SIM_COUNTER_HZ), c.pszText);
  }
}

TEST_F(SamplerTest, StampsCountFromTheRecordingsOwnStart)
{
  // Leaves 1500 ticks before the counter wraps, which is about 100 of the 1000 reads to come. The
  // stamps must run on from 15 to 15000 across the wrap, as they count from the recording's start.
  SimPc().AdvanceTicks((std::uint64_t{1} << 48) - 100 * SIM_TICKS_PER_POLL);  // the counter wraps its 48 bits soon
  SimPc().m_words.SetPortScript(Steps(300, 2));
  SimPc().m_keys.QueueKeyAfterPolls(13, 1000);
  m_pcf->record();
  ASSERT_EQ(m_pcf->getNoOfInfoLines(), 302);
  EXPECT_EQ(Time(m_pcf->getSample(0)), SIM_TICKS_PER_POLL);
  EXPECT_EQ(m_pcf->getLastTime().AsNative(), 1000 * SIM_TICKS_PER_POLL);
  EXPECT_FALSE(m_pcf->m_report.bEndedAtWrap);
}

TEST_F(SamplerTest, ARecordingThatOutlastsTheStampsEndsAtTheirLimit)
{
  // The last change comes at read 31, well before the stall at read 50. That read finds the limit
  // passed, so the end sample gets the last stamp that fits, and the key due at read 1000 is never
  // reached.
  SimPc().m_words.SetPortScript(Steps(3, 10));
  SimPc().StallBeforePoll(50, RECORDING_TICKS_MAX);  // a day and more without a read
  SimPc().m_keys.QueueKeyAfterPolls(13, 1000);
  m_pcf->record();
  ASSERT_EQ(m_pcf->getNoOfInfoLines(), 5);  // the start, three changes, the end
  EXPECT_EQ(m_pcf->getSample(4).m_wRaw, 0x8003);
  EXPECT_EQ(m_pcf->getLastTime().AsNative(), RECORDING_TICKS_MAX - 1);
  EXPECT_TRUE(m_pcf->m_report.bEndedAtWrap);
  EXPECT_EQ(SimPc().Polls(), 50u);
  EXPECT_FALSE(KeyboardHit());
  EXPECT_EQ(m_pcf->m_report.dwGapsOver, 1u);
  EXPECT_EQ(SimPc().PortByte(0x37A), SIM_CONTROL_AT_RESET);
  // 2^48 ticks at 150.4 MHz are about 1871509.15 seconds, the duration given here.
  EXPECT_EQ(WrapEndText(SIM_COUNTER_HZ),
            "recording ended where its 48-bit time stamps end, after 21d 15h 51' 49\" 153ms 661\xE6s");
}

TEST_F(SamplerTest, TheCaptureTakesTheCountersFrequencyUnlessMinusFGivesOne)
{
  // 0 stands for no option given, so the counter's own frequency must be taken; any other value
  // takes its place.
  for (DWORD dwOption : {DWORD{0}, DWORD{2899999000u}}) {
    SimPcTest::ResetAll();
    g_dwFrequency = dwOption;
    KeyboardPutKey(0x1C, 13);
    CCaptureFile cf;
    cf.m_w64Frequency = 1;  // whatever the capture held before
    cf.record();
    EXPECT_EQ(cf.getFrequency(), dwOption != 0 ? dwOption : SIM_COUNTER_HZ);
  }
  // Global state: left set, it would give a later test's capture the wrong frequency.
  g_dwFrequency = 0;
}

TEST_F(SamplerTest, OverrideBaseIsReadAndTheBiosWordComesBack)
{
  SimPc().SetBiosWord(BIOS_LPT1_BASE, 0x3BC);  // the printer port itself stays at 0x378
  SimPc().m_words.SetPortScript(Steps(3, 2));
  SimPc().m_keys.QueueKeyAfterPolls(13, 20);
  g_wPortBase = 0x378;
  m_pcf->record();
  EXPECT_EQ(BiosReadWord(BIOS_LPT1_BASE), 0x3BC);
  EXPECT_EQ(SimPc().LastWordPort(), 0x378);
  EXPECT_EQ(m_pcf->getNoOfInfoLines(), 5);
  // The words end in 0, 1, 2 and 3, so only the two lowest bits ever change.
  EXPECT_EQ(m_pcf->getNoOfLines(), 2);  // lines 0 and 1 change
  // Entry 0 is the interrupt mask; entry 1 is the control register, at the base in use plus 2. It
  // must follow the override, not the BIOS word.
  EXPECT_EQ(SimPc().m_log.PortWrites().at(1).wPort, 0x37A);
}

TEST_F(SamplerTest, WithoutOverrideTheBiosBaseIsRead)
{
  SimPc().SetLpt1Base(0x278);
  SimPc().m_words.SetPortScript(Steps(1, 2));
  SimPc().m_keys.QueueKeyAfterPolls(13, 10);
  m_pcf->record();
  EXPECT_EQ(SimPc().LastWordPort(), 0x278);
  EXPECT_EQ(SimPc().m_log.PortWrites().at(1).wPort, 0x27A);
  EXPECT_EQ(m_pcf->getNoOfInfoLines(), 3);
  EXPECT_EQ(BiosReadWord(BIOS_LPT1_BASE), 0x278);
}

TEST_F(SamplerTest, RecordingWithNoKeyScriptedFailsLoudly)
{
  // In this style the child process runs the test program afresh instead of going on from a fork,
  // which is the dependable way once threads may exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SimPc().m_words.SetPortWord(0x8000);
  EXPECT_DEATH(m_pcf->record(), "simulated keyboard: no more scripted keys");
}

TEST_F(SamplerTest, QueuedKeyStopsARecordingAtOnce)
{
  SimPc().m_words.UseGenerator("clock", SIM_TICKS_PER_POLL);
  SimPc().m_keys.QueueKeys({0x4400});
  m_pcf->record();
  EXPECT_EQ(m_pcf->getNoOfInfoLines(), 2);
  // A key without a character comes in two calls: first 0, then its scan code, the high byte of
  // 0x4400.
  EXPECT_EQ(ConsoleGetch(), 0);
  EXPECT_EQ(ConsoleGetch(), 0x44);
}

// The loop's thread sets it at its 10th change of the walking one.
std::atomic<bool> g_bLoopRan{false};
int g_nPumps = 0;
// Puts the key only after five pumps and the loop's sign, which proves that both made progress
// side by side. Clearing the flag keeps it to one key.
void PumpKeyAfterAWhile(bool)
{
  if (++g_nPumps >= 5 && g_bLoopRan.load() && !KeyboardHit()) {
    KeyboardPutKey(0x39, ' ');
    g_bLoopRan = false;
  }
}

TEST_F(SamplerTest, WithAWindowTheLoopRunsBesideTheKeyPump)
{
  constexpr int POLLS_PER_CHANGE = 100000;  // 6000 samples would take 600 million reads
  g_nPumps = 0;
  g_bLoopRan = false;
  KeyboardSetEventSource(PumpKeyAfterAWhile);
  SimPc().m_words.UseGenerator("walking one", POLLS_PER_CHANGE * SIM_TICKS_PER_POLL);
  // The tenth change appears at read 10 * 100000 + 1, so the sign comes when eleven samples are
  // due; the stop sample makes it at least twelve.
  SimPc().CallAfterPoll(10 * POLLS_PER_CHANGE + 1, [](void*) { g_bLoopRan = true; }, nullptr);
  m_pcf->record();
  const WORD n = m_pcf->getNoOfInfoLines();
  EXPECT_GE(g_nPumps, 5);
  // The start, the ten changes before the loop's sign, the stop sample.
  ASSERT_GE(n, 12);
  ASSERT_LT(n, MAX_SAMPLES);
  EXPECT_EQ(m_pcf->getSample(n - 1).m_wRaw, m_pcf->getSample(n - 2).m_wRaw);  // stop sample
  EXPECT_EQ(ConsoleGetch(), ' ');
  EXPECT_EQ(SimPc().PicMask(), PIC_MASK_AT_BOOT);
}

// An event source that never brings a key, so that only the key queued in the simulated keyboard
// can end the recording.
void PumpNothing(bool) {}

TEST_F(SamplerTest, WithAWindowAQueuedKeyStillStopsTheRecording)
{
  KeyboardSetEventSource(PumpNothing);
  SimPc().m_words.SetPortWord(0x8000);
  SimPc().m_keys.QueueKeys({'k'});
  m_pcf->record();
  EXPECT_EQ(m_pcf->getNoOfInfoLines(), 2);
  EXPECT_EQ(ConsoleGetch(), 'k');
}

TEST_F(SamplerTest, CanRecordOnlyWithAPortThatIsReachableAndFree)
{
  struct CASE {
    WORD wBios;
    WORD wOverride;
    const char* pszDeny;  // access refusal, or ""
    const char* pszBusy;  // claim refusal, or ""
    bool bCan;
    const char* pszMessage;
  };
  const CASE aCases[] = {
      {0, 0, "", "", false, "No parallel port: none found and no -b given"},
      {0, 0x378, "", "", true, ""},
      {0x378, 0, "", "", true, ""},
      {0x378, 0, "no permission for raw port I/O", "", false, "no permission for raw port I/O"},
      {0x378, 0, "", "parallel port busy: /dev/parport0 is held by lp0", false,
       "parallel port busy: /dev/parport0 is held by lp0"},
  };
  for (const CASE& c : aCases) {
    SimPcTest::ResetAll();
    SimPc().SetBiosWord(BIOS_LPT1_BASE, c.wBios);
    SimPc().DenyPortAccess(c.pszDeny);
    SimPc().SetPortBusy(c.pszBusy);
    g_wPortBase = c.wOverride;
    // Old text that must be replaced by the refusal, or emptied when recording is possible.
    std::string strMessage = "stale";
    EXPECT_EQ(SamplerCanRecord(strMessage), c.bCan) << c.wBios << " " << c.wOverride;
    EXPECT_EQ(strMessage, c.pszMessage);
    EXPECT_EQ(SamplerPortBase(), c.wOverride != 0 ? c.wOverride : c.wBios);
    // A successful check keeps the port claimed until it is released or a recording ends; a
    // refused one holds nothing, and releasing then changes nothing.
    EXPECT_EQ(SimPc().OpenClaims(), c.bCan ? 1 : 0);
    SamplerReleasePort();
    EXPECT_EQ(SimPc().OpenClaims(), 0);
  }
}

TEST_F(SamplerTest, ThePortIsClaimedOnlyWhileTheRecordingRuns)
{
  std::string strMessage;
  ASSERT_TRUE(SamplerCanRecord(strMessage));
  KeyboardPutKey(0x1C, 13);
  m_pcf->record();
  EXPECT_EQ(SimPc().OpenClaims(), 0);
  KeyboardPutKey(0x1C, 13);
  // The first recording gave up the claim that SamplerCanRecord had made, so this one starts
  // without any and must leave none either.
  m_pcf->record();  // without asking first: it claims for itself
  EXPECT_EQ(SimPc().OpenClaims(), 0);
}

TEST_F(SamplerTest, AccessIsRequestedForTheThreeRegistersOfTheBase)
{
  g_wPortBase = 0x278;
  std::string strReason;
  EXPECT_TRUE(SamplerRequestAccess(strReason));
  ASSERT_EQ(SimPc().m_log.AccessRequests().size(), 1u);
  EXPECT_EQ(SimPc().m_log.AccessRequests()[0].wFirst, 0x278);
  // Data, status and control register: 0x278 to 0x27A.
  EXPECT_EQ(SimPc().m_log.AccessRequests()[0].nCount, 3);
  SimPc().SetBiosWord(BIOS_LPT1_BASE, 0);
  g_wPortBase = 0;
  EXPECT_FALSE(SamplerRequestAccess(strReason));
  EXPECT_EQ(SimPc().m_log.AccessRequests().size(), 1u);  // port 0 is never asked for
}

}  // namespace
