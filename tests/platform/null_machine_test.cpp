// What answers while no machine is installed: nothing behind the ports, no
// keyboard, and no access for anyone.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc.h"
#include "platform/pcmachine.h"
#include "platform/sim/simpc.h"

namespace {

class NullMachineTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    KeyboardSetEventSource(nullptr);
    PcInstallMachine(nullptr, 0x378);
  }
  void TearDown() override { PcInstallSimulator(); }
};

TEST_F(NullMachineTest, PortsReadTheFloatingBusAndAccessIsRefusedWithTheReason)
{
  ASSERT_EQ(PcInstalledMachine(), nullptr);
  std::string strReason;
  EXPECT_FALSE(PortRequestAccess(0x378, 3, strReason));
  EXPECT_EQ(strReason, "no access to port 0x0378: no machine is installed");
  strReason.clear();
  EXPECT_FALSE(PortIsAccessible(0x27A, 1, strReason));
  EXPECT_EQ(strReason, "no access to port 0x027a: no machine is installed");
  strReason.clear();
  EXPECT_FALSE(PortClaim(0x378, 3, strReason));
  EXPECT_FALSE(strReason.empty());

  PortOutByte(0x378, 0x55);  // goes nowhere
  EXPECT_EQ(PortInByte(0x378), 0xFF);
  EXPECT_EQ(PortInWord(0x378), 0xFFFF);
  EXPECT_EQ(PcTakeRecordingNotice(), "");
}

// What pc.cpp shares among machines stays its own on the null machine too.
TEST_F(NullMachineTest, BiosAndMaskRegisterAreTheSharedOnes)
{
  EXPECT_EQ(BiosReadWord(BIOS_LPT1_BASE), 0x378);
  EXPECT_EQ(PortInByte(PORT_PIC1_MASK), PIC_MASK_AT_BOOT);
  PortOutByte(PORT_PIC1_MASK, PIC_MASK_KEYBOARD_ONLY);
  EXPECT_EQ(PortInByte(PORT_PIC1_MASK), PIC_MASK_KEYBOARD_ONLY);
}

// Without a window a wait for a key ends with Esc, as the console's end of
// input does; a key already typed comes first.
TEST_F(NullMachineTest, AWaitForAKeyGetsTheTypedKeyThenEsc)
{
  KeyboardPutKey(0, 'a');
  EXPECT_EQ(ConsoleGetch(), 'a');
  EXPECT_EQ(ConsoleGetch(), 27);
  EXPECT_FALSE(KeyboardHit());
}

TEST_F(NullMachineTest, TheCounterAdvances)
{
  const std::uint64_t w64First = ReadTimeStampCounter();
  std::uint64_t w64Now = w64First;
  while (w64Now == w64First) w64Now = ReadTimeStampCounter();
  EXPECT_GT(w64Now, w64First);
  EXPECT_EQ(CounterFrequency(), 1000000000u);
}

}  // namespace
