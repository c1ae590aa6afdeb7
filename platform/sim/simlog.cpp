// What the simulated PC was asked to do (see platform/sim/simlog.h).
#include "platform/sim/simlog.h"

#include <unistd.h>

#include "platform/shutdown.h"

CSimLog::~CSimLog()
{
  if (m_pTrace != nullptr) {
    std::fclose(m_pTrace);
  }
}

void CSimLog::Reset()
{
  m_bDropped = false;
  m_bRecordingPrepared = false;
  ClearLogs();
}

void CSimLog::ClearLogs()
{
  m_aWrites.clear();
  m_aBeeps.clear();
  m_aRequests.clear();
}

bool CSimLog::OpenTrace(const char* pszFilename)
{
  if (m_pTrace != nullptr) {
    std::fclose(m_pTrace);
    m_pTrace = nullptr;
  }
  if (pszFilename == nullptr || *pszFilename == '\0') {
    return true;
  }
  m_pTrace = std::fopen(pszFilename, "a");
  return m_pTrace != nullptr;
}

void CSimLog::LogWrite(WORD wPort, BYTE bValue)
{
  // A terminating signal's putting back writes ports too: then no allocation
  // and no stdio, only the trace line by write().
  if (!ShutdownFromSignal()) m_aWrites.push_back({wPort, bValue});
  if (m_pTrace != nullptr) {
    static const char s_achHex[] = "0123456789abcdef";
    char achLine[] = "out pppp vv\n";
    for (int i = 0; i < 4; ++i) achLine[4 + i] = s_achHex[(wPort >> (12 - 4 * i)) & 0xF];
    achLine[9] = s_achHex[bValue >> 4];
    achLine[10] = s_achHex[bValue & 0xF];
    const ssize_t nWritten = write(fileno(m_pTrace), achLine, sizeof achLine - 1);
    static_cast<void>(nWritten);  // a trace that cannot be written is no failure of the machine
  }
}
