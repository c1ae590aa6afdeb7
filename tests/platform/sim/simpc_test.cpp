// The simulated PC's own behaviour that other tests rely on: the emulated mask
// register, port scripts and time, generators, logs, the trace file, beeps.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/platform/sim_fixture.h"

namespace {

using SimulatedPcTest = SimPcTest;

TEST_F(SimulatedPcTest, MaskRegisterIsEmulatedAndLogged)
{
  // The first read comes before any write, so it shows the mask the simulated PC starts with.
  EXPECT_EQ(PortInByte(PORT_PIC1_MASK), PIC_MASK_AT_BOOT);
  PortOutByte(PORT_PIC1_MASK, 0xFD);
  EXPECT_EQ(PortInByte(PORT_PIC1_MASK), 0xFD);
  EXPECT_EQ(SimPc().PicMask(), 0xFD);
  PortOutByte(PORT_PIC1_MASK, PIC_MASK_AT_BOOT);
  EXPECT_EQ(SimPc().m_log.PortWrites(), (std::vector<PORT_WRITE>{{0x21, 0xFD}, {0x21, PIC_MASK_AT_BOOT}}));
  // A word read over the register takes its byte from the emulation too.
  SimPc().SetPortByte(0x20, 0x11);
  // Port 0x20 gives the low byte 0x11 and port 0x21 the high byte. That is 0xB8 only because the
  // mask was put back to its boot value above.
  EXPECT_EQ(PortInWord(0x20), 0xB811);
}

TEST_F(SimulatedPcTest, ScriptWordsHoldTheirTicksAndEveryReadAdvancesTheCounter)
{
  // 30 ticks last for two reads and 15 for one. The last word stays although its ticks are 0: the
  // fifth read still gives 0x3333.
  SimPc().m_words.SetPortScript({{0x1111, 30}, {0x2222, 15}, {0x3333, 0}});
  const WORD awExpected[] = {0x1111, 0x1111, 0x2222, 0x3333, 0x3333};
  for (std::size_t i = 0; i < std::size(awExpected); ++i) {
    EXPECT_EQ(PortInWord(0x378), awExpected[i]) << i;
    // Asking for the counter must not move it, or the second pass would already be off. Only the
    // word read before it adds SIM_TICKS_PER_POLL.
    EXPECT_EQ(ReadTimeStampCounter(), SIM_TICKS_PER_POLL * (i + 1));
  }
  EXPECT_EQ(SimPc().Polls(), 5u);
  // Data and status bytes read on their own, without time passing.
  EXPECT_EQ(PortInByte(0x378), 0x33);
  // The status byte is the high half of the script's current word 0x3333, the data byte its low
  // half.
  EXPECT_EQ(PortInByte(0x379), 0x33);
  EXPECT_EQ(ReadTimeStampCounter(), SIM_TICKS_PER_POLL * 5);
}

TEST_F(SimulatedPcTest, GeneratorsDriveTheLinesWithBusyInverted)
{
  struct CASE {
    const char* pszName;
    std::uint64_t w64Tick;
    WORD wLines;
  };
  // With 100 ticks a step, tick 250 is step 2 of the counter, and step 256 wraps to 0 as it counts
  // in 8 bits. The walking one reaches bit 15 at step 15 and is back at bit 0 at step 16.
  const CASE aCases[] = {{"clock", 0, 0},          {"clock", 100, 1},          {"clock", 200, 0},
                         {"counter", 250, 2},      {"counter", 100 * 256, 0},  {"walking one", 0, 1},
                         {"walking one", 1500, 0x8000}, {"walking one", 1600, 1}};
  for (const CASE& c : aCases) {
    ASSERT_TRUE(SimPc().m_words.UseGenerator(c.pszName, 100));
    // wLines is the level on the lines, while WordAt gives the port word with bit 15 flipped. The
    // walking one's 0x8000 at tick 1500 therefore arrives as 0, and an idle clock as 0x8000.
    EXPECT_EQ(SimPc().m_words.WordAt(c.w64Tick), c.wLines ^ 0x8000) << c.pszName << " at " << c.w64Tick;
  }
  EXPECT_FALSE(SimPc().m_words.UseGenerator("no such signal"));
}

TEST_F(SimulatedPcTest, DemoChangesSeveralLinesAtDifferentRates)
{
  ASSERT_TRUE(SimPc().m_words.UseGenerator("demo"));
  WORD wChanged = 0;
  int anChanges[16] = {};
  WORD wLast = SimPc().m_words.WordAt(0);
  // Steps as far apart as two polls, so only changes a recording could see are counted.
  for (std::uint64_t t = 0; t < 20 * SIM_COUNTER_HZ / 1000; t += SIM_TICKS_PER_POLL) {  // 20 ms
    const WORD w = SimPc().m_words.WordAt(t);
    for (int b = 0; b < 16; ++b) {
      // The XOR leaves a 1 for each line that differs from the step before, so the inversion of
      // bit 15 cancels out.
      anChanges[b] += ((w ^ wLast) >> b) & 1;
    }
    wChanged |= static_cast<WORD>(w ^ wLast);
    wLast = w;
  }
  EXPECT_GE(__builtin_popcount(wChanged), 6);
  EXPECT_GT(anChanges[0], anChanges[1]);
  EXPECT_GT(anChanges[1], anChanges[2]);
}

TEST_F(SimulatedPcTest, WritesGoToTheLogAndTheTraceFile)
{
  const std::string strTrace = ::testing::TempDir() + "sim_trace.txt";
  std::remove(strTrace.c_str());
  ASSERT_TRUE(SimPc().m_log.OpenTrace(strTrace.c_str()));
  PortOutByte(0x37A, 0xCB);
  PortOutByte(PORT_PIC1_MASK, 0xFD);
  PortOutByte(0x80, 0x07);
  std::ifstream is(strTrace);
  std::stringstream ss;
  ss << is.rdbuf();  // flushed per line: readable while the file is open
  // One line per write, in the order written: four hex digits of address, two of value. The mask
  // register's write is among them although that port is emulated.
  EXPECT_EQ(ss.str(), "out 037a cb\nout 0021 fd\nout 0080 07\n");
  EXPECT_EQ(SimPc().m_log.PortWrites().size(), 3u);
  EXPECT_EQ(SimPc().PortByte(0x37A), 0xCB);
  SimPc().m_log.OpenTrace(nullptr);
  std::remove(strTrace.c_str());
}

// HearBeep is handed only pitch and length, so it leaves what it hears here for the test to
// compare.
std::vector<SIM_BEEP> g_aHeard;
void HearBeep(unsigned nHz, unsigned nMs) { g_aHeard.push_back({nHz, nMs}); }

TEST_F(SimulatedPcTest, BeepsAreRecordedAndPassedToTheOutput)
{
  // No output is set yet, so this beep reaches the log alone; the 440 Hz one reaches both.
  SpeakerBeep(900, 50);
  g_aHeard.clear();
  SpeakerSetOutput(HearBeep);
  SpeakerBeep(440, 10);
  EXPECT_EQ(SimPc().m_log.Beeps(), (std::vector<SIM_BEEP>{{900, 50}, {440, 10}}));
  EXPECT_EQ(g_aHeard, (std::vector<SIM_BEEP>{{440, 10}}));
}

TEST_F(SimulatedPcTest, ResetRestoresThePowerOnState)
{
  // Each call up to Reset moves some state off its power-on value, so that the checks below can
  // fail if Reset forgets it.
  SimPc().SetLpt1Base(0x3BC);
  PortOutByte(PORT_PIC1_MASK, 0);
  KeyboardPutKey(0, 'k');
  SimPc().m_keys.QueueKeys({'z'});
  SimPc().DenyPortAccess("denied");
  PortDropPrivileges(true);
  SimPc().Reset();
  EXPECT_EQ(BiosReadWord(BIOS_LPT1_BASE), SIM_DEFAULT_LPT1);
  EXPECT_EQ(SimPc().PicMask(), PIC_MASK_AT_BOOT);
  EXPECT_FALSE(KeyboardHit());
  EXPECT_EQ(SimPc().m_keys.PendingKeys(), 0u);
  EXPECT_TRUE(SimPc().m_log.PortWrites().empty());
  EXPECT_FALSE(SimPc().m_log.PrivilegesDropped());
  EXPECT_FALSE(SimPc().m_log.RecordingPrepared());
  EXPECT_EQ(PortInByte(0x37A), SIM_CONTROL_AT_RESET);
  std::string strReason;
  // Succeeds only if Reset also lifted the denial set above.
  EXPECT_TRUE(PortRequestAccess(0x378, 3, strReason));
}

}  // namespace
