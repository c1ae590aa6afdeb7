// The file a recording streams into while it records (-c): a large capture
// file whose count says "up to the end of the file", its samples appended
// as they come and written at least every STREAM_FLUSH_INTERVAL, so that
// whatever ends the program (kill -9, a full disk, the file-size limit)
// leaves a valid capture of all but the last moments.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "capture/capturefile.h"

inline constexpr std::chrono::milliseconds STREAM_FLUSH_INTERVAL(250);

class CStreamFile {
 public:
  CStreamFile() = default;
  ~CStreamFile();
  CStreamFile(const CStreamFile&) = delete;
  CStreamFile& operator=(const CStreamFile&) = delete;

  // Makes pszName the stream, replacing a file of that name: the header
  // with cf's format word and frequency and the names of the working copy.
  // false with the reason; nothing then is replaced. The file is this
  // recording's from then on until the object goes: another Open of the
  // same name, in any process, is refused with RecordedElsewhere().
  bool Open(const char* pszName, const CCaptureFile& cf, std::string& strReason);
  // The last Open found its name taken by a recording that runs; its
  // reason is "NAME is being recorded by process N".
  bool RecordedElsewhere() const { return m_bElsewhere; }
  // Takes n samples; they reach the file with the next flush.
  void Append(const SAMPLE* aSamples, std::int64_t n);
  // Writes what waits when STREAM_FLUSH_INTERVAL has passed since the last
  // write or much waits.
  void FlushIfDue();
  // Notes the trigger's sample in the header.
  void MarkTrigger(std::int64_t nIndex);
  // Writes what waits, with bComplete the count in the header, forces it
  // to the disk and closes; false with the reason of the first failure.
  bool Close(bool bComplete, std::string& strReason);

  // The file took no more since a write failed (Reason()).
  bool Failed() const { return m_nErrno != 0; }
  std::string Reason() const;
  // Samples and bytes in the file so far.
  std::int64_t SamplesWritten() const { return static_cast<std::int64_t>(m_w64Written / sizeof(SAMPLE)); }
  std::uint64_t BytesWritten() const;

 private:
  int m_fd = -1;                    // the stream, open for writing at its end; -1: closed
  int m_fdClaim = -1;               // the same open file, holding its lock until the object goes; -1: none
  bool m_bElsewhere = false;        // the last Open found the name another recording's
  int m_nErrno = 0;                 // errno of the first failed write, 0 while all went well
  std::vector<BYTE> m_abPending;    // sample bytes not written yet
  std::uint64_t m_w64Written = 0;   // sample bytes in the file (whole or not)
  std::chrono::steady_clock::time_point m_tpLastWrite;

  void WritePending();
};
