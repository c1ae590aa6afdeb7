// Long recordings and triggers on the simulated PC: a table of trigger
// conditions against a counter on lines 0-7, the pre-trigger share, a wait
// that a key ends, -n beyond the ring, and -l.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "capture/recording.h"
#include "capture/sampler.h"
#include "tests/platform/sim_fixture.h"

namespace {

// The counter generator steps every COUNTER_TICKS: sample i of a recording
// holds the count i (mod 256) on lines 0-7.
constexpr DWORD COUNTER_TICKS = 10 * SIM_TICKS_PER_POLL;

class RecordingTest : public SimPcTest {
 protected:
  void SetUp() override
  {
    SimPcTest::SetUp();
    SimPc().m_words.UseGenerator("counter", COUNTER_TICKS);
  }
  // The counter from 0 again, with no key before the capture is full.
  static void FreshCounter()
  {
    SimPc().Reset();
    SimPc().m_words.UseGenerator("counter", COUNTER_TICKS);
    SimPc().m_keys.QueueKeyAfterPolls(27, ~std::uint64_t{0} / 2);
  }
  static WORD Lines(const CCaptureFile& cf, std::int64_t i) { return CCaptureFile::getLines(cf.getSample(i)); }

  RECORD_SETTINGS m_settings;  // what the options would set
};

TRIGGER_TERMS Terms(WORD wLevelMask, WORD wLevelValue, WORD wRising, WORD wFalling, WORD wEither)
{
  TRIGGER_TERMS t;
  t.wLevelMask = wLevelMask;
  t.wLevelValue = wLevelValue;
  t.wRising = wRising;
  t.wFalling = wFalling;
  t.wEither = wEither;
  return t;
}

TEST_F(RecordingTest, TriggerConditionsHoldAtTheFirstSampleWhereAllTermsDo)
{
  const struct {
    const char* pszCondition;  // as -t would give it
    TRIGGER_TERMS terms;
    int nCount;  // the counter's value at the trigger
  } aCases[] = {
      {"0=0", Terms(0x0001, 0x0000, 0, 0, 0), 0},       // a level holds at the first sample
      {"0=r", Terms(0, 0, 0x0001, 0, 0), 1},
      {"0=f", Terms(0, 0, 0, 0x0001, 0), 2},
      {"1=r", Terms(0, 0, 0x0002, 0, 0), 2},
      {"3=1", Terms(0x0008, 0x0008, 0, 0, 0), 8},
      {"2=f", Terms(0, 0, 0, 0x0004, 0), 8},
      {"7=r", Terms(0, 0, 0x0080, 0, 0), 128},
      {"7=f", Terms(0, 0, 0, 0x0080, 0), 256},
      {"0=r,1=1", Terms(0x0002, 0x0002, 0x0001, 0, 0), 3},
      {"0=e,1=e", Terms(0, 0, 0, 0, 0x0003), 2},
      {"4=e,0=0", Terms(0x0001, 0x0000, 0, 0, 0x0010), 16},
      {"0=r,2=0,5=1", Terms(0x0024, 0x0020, 0x0001, 0, 0), 33},
  };
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszCondition);
    FreshCounter();
    m_settings.nSamples = 1000;
    m_settings.nPreTriggerPercent = 10;
    m_settings.trigger = c.terms;
    auto pcf = std::make_unique<CCaptureFile>();
    pcf->record(m_settings);
    // 100 samples from before the trigger (fewer when fewer came), the
    // trigger's, and the rest of the 1000 after it.
    const int nBefore = c.nCount < 100 ? c.nCount : 100;
    ASSERT_EQ(pcf->getNoOfInfoLines(), 1000);
    ASSERT_EQ(pcf->getTriggerSample(), nBefore);
    EXPECT_EQ(Lines(*pcf, nBefore), c.nCount & 0xFF);
    EXPECT_EQ(Lines(*pcf, 0), (c.nCount - nBefore) & 0xFF);
    EXPECT_EQ(Lines(*pcf, 999), (c.nCount - nBefore + 999) & 0xFF);
  }
}

TEST_F(RecordingTest, ThePreTriggerShareComesFromBeforeTheTrigger)
{
  const struct {
    int nPercent;
    int nTriggerAt;  // index of the trigger's sample in the capture
  } aCases[] = {{0, 0}, {10, 100}, {25, 250}, {50, 500}, {100, 999}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nPercent);
    FreshCounter();
    m_settings.nSamples = 1000;
    m_settings.nPreTriggerPercent = c.nPercent;
    // Line 7 high and line 0 rising: first at count 129.
    m_settings.trigger = Terms(0x0080, 0x0080, 0x0001, 0, 0);
    auto pcf = std::make_unique<CCaptureFile>();
    pcf->record(m_settings);
    ASSERT_EQ(pcf->getNoOfInfoLines(), 1000);
    const int nBefore = c.nTriggerAt < 129 ? c.nTriggerAt : 129;  // only 129 samples came before it
    EXPECT_EQ(pcf->getTriggerSample(), nBefore);
    EXPECT_EQ(Lines(*pcf, nBefore), 129);
    EXPECT_EQ(Lines(*pcf, 0), 129 - nBefore);
  }
}

TEST_F(RecordingTest, AKeyEndsTheWaitKeepingWhatWasSeen)
{
  SimPc().m_keys.QueueKeyAfterPolls(13, 5000);  // 500 counts, line 8 never rises
  m_settings.nSamples = 300;
  m_settings.trigger = Terms(0, 0, 0x0100, 0, 0);
  auto pcf = std::make_unique<CCaptureFile>();
  pcf->record(m_settings);
  EXPECT_EQ(pcf->getTriggerSample(), -1);
  // The last 300 samples seen, the stop sample last.
  ASSERT_EQ(pcf->getNoOfInfoLines(), 300);
  EXPECT_EQ(pcf->getSample(299).m_wRaw, pcf->getSample(298).m_wRaw);
  EXPECT_EQ(Lines(*pcf, 298), (Lines(*pcf, 0) + 298) & 0xFF);
  EXPECT_TRUE(KeyboardHit()) << "the key stays for the caller";
}

TEST_F(RecordingTest, ACountBeyondTheRingIsDrainedWhileTheLoopRuns)
{
  SimPc().m_keys.QueueKeyAfterPolls(27, ~std::uint64_t{0} / 2);
  m_settings.nSamples = 400000;
  auto pcf = std::make_unique<CCaptureFile>();
  pcf->record(m_settings);
  ASSERT_EQ(pcf->getNoOfInfoLines(), 400000);
  for (std::int64_t i = 1; i < 400000; ++i) {
    ASSERT_EQ(Lines(*pcf, i), (Lines(*pcf, i - 1) + 1) & 0xFF) << i;
    ASSERT_EQ(pcf->getSample(i).m_ttTime.AsNative() - pcf->getSample(i - 1).m_ttTime.AsNative(), COUNTER_TICKS) << i;
  }
  EXPECT_EQ(SimPc().Polls(), 1u + 399999u * 10u);  // full: not one read more
}

TEST_F(RecordingTest, ADurationEndsTheRecordingInItsOwnTime)
{
  SimPc().m_keys.QueueKeyAfterPolls(27, ~std::uint64_t{0} / 2);
  m_settings.nSamples = 1000000;
  m_settings.w64DurationMicros = 1000;  // 150 400 ticks
  auto pcf = std::make_unique<CCaptureFile>();
  pcf->record(m_settings);
  EXPECT_TRUE(pcf->m_report.bEndedAtDuration);
  // The stop sample exactly the duration after the first (which the first
  // read stamps 15 ticks after the recording's start).
  EXPECT_EQ(pcf->getFirstTime(), WORD48(SIM_TICKS_PER_POLL));
  EXPECT_EQ((pcf->getLastTime() - pcf->getFirstTime()).AsNative(), 150400u);
  EXPECT_EQ(pcf->getNoOfInfoLines(), 150400 / COUNTER_TICKS + 2);
  // With a trigger the duration counts from it.
  FreshCounter();
  m_settings.trigger = Terms(0, 0, 0x0080, 0, 0);
  m_settings.nPreTriggerPercent = 0;
  auto pcfTriggered = std::make_unique<CCaptureFile>();
  pcfTriggered->record(m_settings);
  ASSERT_EQ(pcfTriggered->getTriggerSample(), 0);
  EXPECT_EQ((pcfTriggered->getLastTime() - pcfTriggered->getFirstTime()).AsNative(), 150400u);
}

TEST_F(RecordingTest, WhatCannotBeHeldIsRefusedBeforeAnythingRecords)
{
  m_settings.nSamples = std::int64_t{1} << 45;
  EXPECT_EQ(RecordingRoomRefusal(m_settings, true).rfind("35184372088832 samples need ", 0), 0u) << RecordingRoomRefusal(m_settings, true);
  EXPECT_EQ(RecordingRoomRefusal(m_settings, false), "");  // a stream needs no room for them
  m_settings.trigger = Terms(0, 0, 1, 0, 0);           // ... unless a trigger's ring waits
  EXPECT_NE(RecordingRoomRefusal(m_settings, false), "");
  EXPECT_EQ(SimPc().Polls(), 0u);
}

}  // namespace

namespace {

// The progress line of -c and of Collect's message line 2.
TEST(RecordingProgressTest, TellsSamplesTimeBytesRateAndTheTriggersState)
{
  auto pRing = std::make_unique<RECORDING_RING>();
  pRing->w64Stored.store(12345);
  pRing->w64LastTicks.store(150400000u * 3 / 2);  // 1.5 s at the simulated PC's counter
  pRing->w64Reads.store(15000000);
  EXPECT_EQ(RecordingProgressText(*pRing, 150400000, 98765, ""),
            "12345 samples, 1\" 500ms, 98765 bytes written, 10.0M reads/s");
  EXPECT_EQ(RecordingProgressText(*pRing, 150400000, -1, ""), "12345 samples, 1\" 500ms, 10.0M reads/s");
  pRing->trigger.wRising = 1;
  EXPECT_EQ(RecordingProgressText(*pRing, 150400000, -1, "0=r"),
            "12345 samples, 1\" 500ms, 10.0M reads/s, waiting for trigger 0=r");
  pRing->nTrigger.store(7);
  EXPECT_EQ(RecordingProgressText(*pRing, 150400000, -1, "0=r"), "12345 samples, 1\" 500ms, 10.0M reads/s, triggered");
}

}  // namespace
