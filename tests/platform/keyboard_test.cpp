// The BIOS keyboard buffer, the 0/scan-code protocol of ConsoleGetch, scripted
// keys and the console's escape sequences.
#include <cstring>
#include <vector>

#include "platform/console.h"
#include "sim_fixture.h"

namespace {

using KeyboardTest = SimPcTest;

// One key as it goes into the buffer. The length of anExpected also sets how many times
// ConsoleGetch is called for it.
struct GETCH_CASE {
  BYTE bScan;
  BYTE bChar;
  std::vector<int> anExpected;  // what successive ConsoleGetch calls return
};

TEST_F(KeyboardTest, ConsoleGetchGivesZeroThenScanCodeForExtendedKeys)
{
  const GETCH_CASE aCases[] = {
      {0x1C, 13, {13}},          // Enter
      {0x1E, 'a', {'a'}},        // a letter with its scan code
      {0x3B, 0, {0, 0x3B}},      // F1
      {0x48, 0xE0, {0, 0x48}},   // Up of the separate block
      {0x00, 0xE0, {0xE0}},      // the character E0h typed as such
      {0x81, 0, {0, 0x81}},      // Alt+0
  };
  for (const GETCH_CASE& c : aCases) {
    KeyboardPutKey(c.bScan, c.bChar);
    std::vector<int> anGot;
    for (std::size_t i = 0; i < c.anExpected.size(); ++i) {
      anGot.push_back(ConsoleGetch());
    }
    EXPECT_EQ(anGot, c.anExpected) << "scan " << int{c.bScan} << " char " << int{c.bChar};
    // A scan code left unread would show here, and would otherwise spoil the next case.
    EXPECT_FALSE(KeyboardHit());
  }
}

TEST_F(KeyboardTest, BufferWrapsAroundItsSixteenSlotsLikeTheBios)
{
  // The slot computed at the end of the test holds only if head and tail both start at the first
  // slot.
  EXPECT_EQ(BiosReadWord(BIOS_KBD_HEAD), BIOS_KBD_BUFFER);
  EXPECT_EQ(BiosReadWord(BIOS_KBD_TAIL), BIOS_KBD_BUFFER);
  // Three keys in, three out, many times: head and tail pass the end of the
  // buffer and stay inside it.
  int nNext = 'A';
  // 36 keys pass through, 'A' (65) to 'd' (100). None is 0 or E0h, so each takes exactly one
  // ConsoleGetch.
  for (int nRound = 0; nRound < 12; ++nRound) {
    for (int i = 0; i < 3; ++i) {
      KeyboardPutKey(0, static_cast<BYTE>(nNext + i));
    }
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(ConsoleGetch(), nNext + i);
    }
    nNext += 3;
    for (WORD wOffset : {BIOS_KBD_HEAD, BIOS_KBD_TAIL}) {
      const WORD w = BiosReadWord(wOffset);
      // A key takes one word, so a valid offset is even and lies below the end of the buffer.
      EXPECT_TRUE(w >= BIOS_KBD_BUFFER && w < BIOS_KBD_BUFFER_END && (w & 1) == 0) << w;
    }
  }
  // 36 keys of 2 bytes move the head 72 bytes; 72 % 32 = 8, so it rests on the fifth slot after
  // two full turns.
  EXPECT_EQ(BiosReadWord(BIOS_KBD_HEAD), BIOS_KBD_BUFFER + (12 * 3 * 2) % 32);
}

TEST_F(KeyboardTest, FullBufferKeepsFifteenKeysAndDropsTheRest)
{
  KeyboardPutKey(0, 'x');  // start off the first slot so the full state straddles the end
  EXPECT_EQ(ConsoleGetch(), 'x');
  // Of 'a' to 't' only 'a' to 'o' stay. One of the sixteen slots remains free, since equal head
  // and tail mean an empty buffer.
  for (int i = 0; i < 20; ++i) {
    KeyboardPutKey(0, static_cast<BYTE>('a' + i));
  }
  for (int i = 0; i < 15; ++i) {
    // ASSERT rather than EXPECT: reading on with no key left and none scripted would end the whole
    // test process.
    ASSERT_TRUE(KeyboardHit());
    EXPECT_EQ(ConsoleGetch(), 'a' + i);
  }
  EXPECT_FALSE(KeyboardHit());
}

TEST_F(KeyboardTest, QueuedKeysAreTypedOneAtATimeWhenTheProgramWaits)
{
  // Three queued keys take four reads, because 0x4B00 comes out as 0 and then 4Bh.
  SimPc().m_keys.QueueKeys({'q', 0x4B00, 13});
  EXPECT_FALSE(KeyboardHit());  // nothing typed ahead
  EXPECT_EQ(SimPc().m_keys.PendingKeys(), 3u);
  EXPECT_EQ(ConsoleGetch(), 'q');
  EXPECT_EQ(ConsoleGetch(), 0);
  EXPECT_EQ(ConsoleGetch(), 0x4B);
  EXPECT_EQ(ConsoleGetch(), 13);
  EXPECT_EQ(SimPc().m_keys.PendingKeys(), 0u);
}

int g_nPumpCalls = 0;
std::vector<bool> g_abPumpWaits;
// Types F10 only when the caller is waiting; a call with false just leaves its trace in
// g_abPumpWaits.
void PumpTypingF10(bool bWait)
{
  ++g_nPumpCalls;
  g_abPumpWaits.push_back(bWait);
  if (bWait) {
    KeyboardPutKey(0x44, 0);
  }
}

TEST_F(KeyboardTest, EventSourceSuppliesKeysOnceTheScriptIsEmpty)
{
  g_nPumpCalls = 0;
  g_abPumpWaits.clear();
  KeyboardSetEventSource(PumpTypingF10);
  SimPc().m_keys.QueueKeys({'s'});
  EXPECT_EQ(ConsoleGetch(), 's');  // the script first, the picture still presented
  EXPECT_EQ(g_abPumpWaits, std::vector<bool>{false});
  EXPECT_EQ(ConsoleGetch(), 0);
  EXPECT_EQ(ConsoleGetch(), 0x44);
  // The wait for F10 adds the one true. Its scan code was already due, so the third read does not
  // call the pump again.
  EXPECT_EQ(g_abPumpWaits, (std::vector<bool>{false, true}));
}

TEST_F(KeyboardTest, WaitingWithNoScriptedKeyFailsLoudly)
{
  // This style runs the test anew in a fresh process instead of continuing in a forked copy.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(ConsoleGetch(), "simulated keyboard: no more scripted keys");
}

// nUsed is the number of bytes the key takes up; what follows them belongs to the next key.
struct DECODE_CASE {
  const char* pszBytes;
  WORD wCode;
  std::size_t nUsed;
};

TEST(ConsoleDecodeTest, EscapeSequencesBecomeScanCodes)
{
  // Two arrows in a row yield only the first, 3 bytes used, and a doubled Esc yields one Esc.
  // "\x1b" "1" is split because the hex escape would otherwise swallow the digit.
  const DECODE_CASE aCases[] = {
      {"a", 'a', 1},          {"\r", 13, 1},          {"\n", 13, 1},          {"\x7f", 8, 1},
      {"\x1b", 27, 1},        {"\x1b[A", 0x4800, 3},  {"\x1b[D", 0x4B00, 3},  {"\x1bOH", 0x4700, 3},
      {"\x1b[4~", 0x4F00, 4}, {"\x1b[3~", 0x5300, 4}, {"\x1b[5~", 0x4900, 4}, {"\x1bOP", 0x3B00, 3},
      {"\x1b[21~", 0x4400, 5}, {"\x1b[[E", 0x3F00, 4}, {"\x1bx", 0x2D00, 2}, {"\x1b" "1", 0x7800, 2},
      {"\x1b" "0", 0x8100, 2}, {"\x1b[A\x1b[B", 0x4800, 3}, {"\x1b\x1b", 27, 1},
  };
  for (const DECODE_CASE& c : aCases) {
    std::size_t nUsed = 0;
    const WORD wCode =
        ConsoleDecodeKey(reinterpret_cast<const BYTE*>(c.pszBytes), std::strlen(c.pszBytes), &nUsed);
    // Skipping the first byte keeps the Esc out of the failure message; a one-byte case prints as
    // empty text.
    EXPECT_EQ(wCode, c.wCode) << c.pszBytes + 1;
    EXPECT_EQ(nUsed, c.nUsed) << c.pszBytes + 1;
  }
}

}  // namespace

#include "platform/keys.h"

namespace {

TEST_F(KeyboardTest, GetKeyJoinsTheZeroAndTheScanCode)
{
  struct CASE {
    BYTE bScan;
    BYTE bChar;
    WORD wKey;
  };
  const CASE aCases[] = {{0x1C, 13, 13},     {0x01, 27, 27},     {0x0E, 8, 8},       {0x39, ' ', ' '},
                         {0x44, 0, 0x4400},  {0x4B, 0xE0, 0x4B00}, {0x78, 0, 0x7800}, {0x81, 0, 0x8100},
                         {0x00, 0xE0, 0xE0}, {0x2D, 0, 0x2D00}};
  // All ten keys are typed before the first read, which fits the buffer's fifteen and also checks
  // that their order is kept.
  for (const CASE& c : aCases) {
    KeyboardPutKey(c.bScan, c.bChar);
  }
  for (const CASE& c : aCases) {
    EXPECT_EQ(GetKey(), c.wKey) << "scan " << int{c.bScan};
  }
  SimPc().m_keys.QueueKeys({0x4700, 'z'});  // scripted codes come back as they were given
  EXPECT_EQ(GetKey(), 0x4700);
  EXPECT_EQ(GetKey(), 'z');
}

}  // namespace
