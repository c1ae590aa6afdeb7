// The simulated PC's scripted keys (GetKey codes: the character, or scan
// code * 256), typed one at a time whenever the program waits for a key, or
// after the printer port's word has been read so many times more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/types.h"

class CSimKeyboard {
 public:
  // nPolls: the machine's count of printer-port word reads since reset.
  explicit CSimKeyboard(const std::uint64_t& nPolls) : m_nPolls(nPolls) {}
  CSimKeyboard(const CSimKeyboard&) = delete;
  CSimKeyboard& operator=(const CSimKeyboard&) = delete;

  // No key scripted, no recording under way; the console setting is kept.
  void Reset();
  void QueueKeys(std::initializer_list<WORD> aCodes);
  void QueueKeys(const std::vector<WORD>& aCodes);
  void QueueKeyAfterPolls(WORD wCode, std::uint64_t nPolls);
  std::size_t PendingKeys() const;  // scripted keys not yet typed
  // Keys come from the console when nothing is scripted (sigtrace-sim).
  void UseConsoleKeys(bool bConsole) { m_bConsoleKeys = bConsole; }
  bool UsesConsoleKeys() const { return m_bConsoleKeys; }
  // Types the next scripted key; false when none is left.
  bool TypeScriptedKey();
  // After a read of the port's word: an after-polls key whose time came, or
  // in a recording the next queued key.
  void PollKeyboardScript();
  // The recording loop runs and polls the key script (the machine's RunMasked).
  void SetInRecording(bool bIn) { m_bInRecording = bIn; }
  // A key is needed and none is scripted: says so and aborts.
  [[noreturn]] static void NoMoreKeys();

 private:
  const std::uint64_t& m_nPolls;        // the machine's printer-port word reads since reset
  std::vector<WORD> m_awKeys;           // QueueKeys codes not yet typed
  std::size_t m_iKey = 0;               // next of m_awKeys
  bool m_bPollKey = false;              // an after-polls key is pending
  WORD m_wPollKey = 0;                  // its code
  std::uint64_t m_nPollKeyAt = 0;       // m_nPolls value at which it is pressed
  bool m_bConsoleKeys = false;          // fall back to the console; UseConsoleKeys
  bool m_bInRecording = false;          // inside RunMasked: the loop polls the key script
};
