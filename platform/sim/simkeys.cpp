// The simulated PC's scripted keys (see platform/sim/simkeys.h).
#include "platform/sim/simkeys.h"

#include <cstdio>
#include <cstdlib>

#include "platform/console.h"
#include "platform/pc.h"

void CSimKeyboard::Reset()
{
  m_awKeys.clear();
  m_iKey = 0;
  m_bPollKey = false;
  m_bInRecording = false;
}

void CSimKeyboard::QueueKeys(std::initializer_list<WORD> aCodes) { m_awKeys.insert(m_awKeys.end(), aCodes); }

void CSimKeyboard::QueueKeys(const std::vector<WORD>& aCodes)
{
  m_awKeys.insert(m_awKeys.end(), aCodes.begin(), aCodes.end());
}

void CSimKeyboard::QueueKeyAfterPolls(WORD wCode, std::uint64_t nPolls)
{
  m_bPollKey = true;
  m_wPollKey = wCode;
  m_nPollKeyAt = m_nPolls + nPolls;
  if (nPolls == 0) {
    TypeScriptedKey();
  }
}

std::size_t CSimKeyboard::PendingKeys() const { return (m_awKeys.size() - m_iKey) + (m_bPollKey ? 1 : 0); }

bool CSimKeyboard::TypeScriptedKey()
{
  if (m_bPollKey) {
    m_bPollKey = false;
    KeyboardPutCode(m_wPollKey);
    return true;
  }
  if (m_iKey < m_awKeys.size()) {
    KeyboardPutCode(m_awKeys[m_iKey++]);
    if (m_iKey == m_awKeys.size()) {
      m_awKeys.clear();
      m_iKey = 0;
    }
    return true;
  }
  return false;
}

void CSimKeyboard::PollKeyboardScript()
{
  if (m_bPollKey) {
    if (m_nPolls >= m_nPollKeyAt) {
      TypeScriptedKey();
    }
    return;
  }
  if (!m_bInRecording) {
    return;
  }
  // A recording with nothing scheduled: a queued key counts as pressed now.
  // With no key at all, only a window or the console can still end it.
  if (!TypeScriptedKey() && !KeyboardHit() && KeyboardEventSource() == nullptr && !m_bConsoleKeys) {
    NoMoreKeys();
  }
}

void CSimKeyboard::NoMoreKeys()
{
  std::fflush(stdout);
  std::fputs("simulated keyboard: no more scripted keys\n", stderr);
  std::fflush(stderr);
  std::abort();
}
