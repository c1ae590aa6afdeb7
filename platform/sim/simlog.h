// What the simulated PC was asked to do, kept for the tests: the port
// writes (also as a trace file), the beeps, the requests for port access,
// whether privileges were dropped.
#pragma once

#include <cstdio>
#include <vector>

#include "platform/types.h"

struct PORT_WRITE {
  WORD wPort;   // I/O address written
  BYTE bValue;  // byte written

  friend bool operator==(const PORT_WRITE&, const PORT_WRITE&) = default;
};

struct SIM_BEEP {
  unsigned nHz;  // pitch asked for
  unsigned nMs;  // length asked for, milliseconds

  friend bool operator==(const SIM_BEEP&, const SIM_BEEP&) = default;
};

struct SIM_ACCESS_REQUEST {
  WORD wFirst;  // first port asked for
  WORD nCount;  // number of ports
};

class CSimLog {
 public:
  CSimLog() = default;
  // Closes the trace file.
  ~CSimLog();
  CSimLog(const CSimLog&) = delete;
  CSimLog& operator=(const CSimLog&) = delete;

  // The logs cleared, privileges not dropped; the trace file is kept.
  void Reset();
  const std::vector<PORT_WRITE>& PortWrites() const { return m_aWrites; }
  const std::vector<SIM_BEEP>& Beeps() const { return m_aBeeps; }
  const std::vector<SIM_ACCESS_REQUEST>& AccessRequests() const { return m_aRequests; }
  bool PrivilegesDropped() const { return m_bDropped; }
  bool RecordingPrepared() const { return m_bRecordingPrepared; }
  void ClearLogs();
  // Appends "out PPPP VV" per port write to the file (null: no trace).
  bool OpenTrace(const char* pszFilename);

  // What the machine logs as it is asked.
  void LogWrite(WORD wPort, BYTE bValue);
  void LogBeep(unsigned nHz, unsigned nMs) { m_aBeeps.push_back({nHz, nMs}); }
  void LogRequest(WORD wFirst, WORD nCount) { m_aRequests.push_back({wFirst, nCount}); }
  void LogDropped(bool bRecordingFollows)
  {
    m_bDropped = true;
    m_bRecordingPrepared = m_bRecordingPrepared || bRecordingFollows;
  }

 private:
  std::vector<PORT_WRITE> m_aWrites;
  std::vector<SIM_BEEP> m_aBeeps;
  std::vector<SIM_ACCESS_REQUEST> m_aRequests;
  bool m_bDropped = false;              // PortDropPrivileges was called
  bool m_bRecordingPrepared = false;    // ... and told that a recording may follow
  std::FILE* m_pTrace = nullptr;        // SIGTRACE_SIM_TRACE file, or null
};
