// A freshly reset simulated PC for every test, with no window attached.
#pragma once

#include <gtest/gtest.h>

#include "capture/settings.h"
#include "platform/pc.h"
#include "platform/sim/simpc.h"

class SimPcTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetAll(); }
  void TearDown() override { ResetAll(); }

  static void ResetAll()
  {
    KeyboardSetEventSource(nullptr);
    SpeakerSetOutput(nullptr);
    SimPc().m_keys.UseConsoleKeys(false);
    PcInstallSimulator();
    g_wPortBase = 0;
  }
};
