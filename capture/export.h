// The table of change times (.ASC) in any unit: to a file, to an open
// stream, into a text; and what keeps a table of a unit from being true.
// The capture's own exportAscii writes it in microseconds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "capture/capturefile.h"

class CTableExport {
 public:
  // cf: the capture whose table is written, kept by the caller meanwhile.
  explicit CTableExport(const CCaptureFile& cf) : m_cf(cf) {}
  CTableExport(const CTableExport&) = delete;
  CTableExport& operator=(const CTableExport&) = delete;

  // The table with the times in units of 10^nUnitExponent s: -12 (ps), -9
  // (ns), -6 (us, as exportAscii), -3 (ms). Refused where a time in that
  // unit would not fit 64 bits.
  bool WriteFile(const char* pFilename, int nUnitExponent, std::string* pstrReason = nullptr) const;
  // The same to an open stream (standard output), as the file is; false
  // with the reason (what is written stays written).
  bool WriteTo(std::FILE* pStream, int nUnitExponent, std::string* pstrReason = nullptr) const;
  // The text exportAscii writes, into strText; the frequency must not be 0.
  void WriteText(std::string& strText, int nUnitExponent = TABLE_UNIT_EXPONENT) const;
  // Changes that fall into the unit of 10^nUnitExponent s of the change
  // before them: in a table of that unit they share its time.
  std::int64_t CountChangesSharingUnit(int nUnitExponent) const;

 private:
  // Why the table in 10^nUnitExponent s cannot be written; empty when it can.
  std::string Refusal(int nUnitExponent) const;

  const CCaptureFile& m_cf;
};
