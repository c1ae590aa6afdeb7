// The words the simulated printer port presents (see platform/sim/simwords.h).
#include "platform/sim/simwords.h"

#include "platform/sim/demo_signals.h"

// Computes the port's word for a counter value, from a script of timed steps or from a named
// generator. SetPortScript and UseGenerator select the source, Reset returns to the demo, and
// WordAt reads whichever is set. Only a script keeps a position, a mutable cursor that moves on
// with the time asked for.
void CSimPortWords::Reset()
{
  m_eGenerator = GEN_DEMO;
  m_dwGenTicks = 1504;
  m_aScript.clear();
  m_iStep = 0;
  m_w64StepStart = 0;
}

void CSimPortWords::SetPortScript(const std::vector<SIM_PORT_STEP>& aSteps)
{
  m_eGenerator = GEN_SCRIPT;
  m_aScript = aSteps;
  if (m_aScript.empty()) {
    // WordAt indexes the script unchecked, so it needs at least one step.
    m_aScript.push_back({0, 0});
  }
  m_iStep = 0;
  m_w64StepStart = m_w64Now;  // the script starts now
}

bool CSimPortWords::UseGenerator(const std::string& strName, DWORD dwTicks)
{
  static const struct {
    const char* pszName;
    GENERATOR eGen;
  } s_aNames[] = {{"clock", GEN_CLOCK}, {"counter", GEN_COUNTER}, {"walking one", GEN_WALKING_ONE}, {"demo", GEN_DEMO}};
  for (const auto& n : s_aNames) {
    if (strName == n.pszName) {
      m_eGenerator = n.eGen;
      // WordAt divides by m_dwGenTicks, even for a script, so it must not become 0.
      m_dwGenTicks = dwTicks == 0 ? 1 : dwTicks;
      return true;
    }
  }
  return false;
}

WORD CSimPortWords::WordAt(std::uint64_t w64Tick) const
{
  const std::uint64_t nStep = w64Tick / m_dwGenTicks;
  WORD wLines = 0;
  switch (m_eGenerator) {
    case GEN_SCRIPT: {
      if (w64Tick < m_w64StepStart) {  // a time before the cursor: walk from the start again
        m_iStep = 0;
        m_w64StepStart = 0;
      }
      // With holds of 100 and 50 from tick 0, tick 120 passes the first step and stays in the
      // second, which as the last has no end.
      while (m_iStep + 1 < m_aScript.size() && w64Tick - m_w64StepStart >= m_aScript[m_iStep].dwHoldTicks) {
        m_w64StepStart += m_aScript[m_iStep].dwHoldTicks;
        ++m_iStep;
      }
      return m_aScript[m_iStep].wWord;  // as read, no inversion
    }
    case GEN_CLOCK:
      wLines = static_cast<WORD>(nStep & 1);
      break;
    case GEN_COUNTER:
      wLines = static_cast<WORD>(nStep & 0xFF);
      break;
    case GEN_WALKING_ONE:
      wLines = static_cast<WORD>(1u << (nStep % 16));
      break;
    case GEN_DEMO:
      wLines = DemoSignalLines(w64Tick);
      break;
  }
  // All lines low thus reads as 0x8000.
  return static_cast<WORD>(wLines ^ 0x8000);  // BUSY arrives inverted
}
