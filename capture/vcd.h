// Value change dumps (IEEE 1364 VCD), the format of GTKWave, PulseView and
// sigrok: a capture written as one, and one read into a capture.
#pragma once

#include <cstddef>
#include <string>

class CCaptureFile;

// A dump's first non-blank character (after a UTF-8 byte-order mark) is '$';
// a capture file's never is for the files this program writes (they begin
// with the format word 1).
bool LooksLikeVcd(const char* pData, std::size_t nBytes);

// The dump of cf: timescale 1 ns (finer, down to 1 fs, for a counter faster
// than a .DAT holds, so that no tick is merged), one one-bit wire per shown line, pszDate as
// its $date. False with a reason when cf's times cannot be written in order or
// its frequency is 0.
bool VcdFromCapture(const CCaptureFile& cf, const char* pszDate, std::string& strVcd,
                    std::string* pstrReason = nullptr);

// Reads the dump pData[0..nBytes) into the fresh capture cf: up to 16 of its
// one-bit variables that change (or those -s chooses, cf.m_selection) become
// lines 0.. in declaration order (without a one-bit variable, the bits of its
// vectors); the capture's tick is the dump's time unit's power of ten (1 ps: a
// 10^12 Hz capture) where 48 bits of it hold the span, 10 ms at the coarsest. What was skipped, left out or merged
// goes to cf.m_astrNotes. False with a short reason when the dump is refused;
// cf is then to be thrown away.
bool CaptureFromVcd(const char* pData, std::size_t nBytes, CCaptureFile& cf, std::string* pstrReason = nullptr);
// The same, for the tests: nParts 1 reads the changes in one pass of one
// thread; 2 or more splits them into up to that many parts at their "#" lines,
// read side by side and joined; 0 chooses as CaptureFromVcd does (by the
// dump's size and the machine's cores). The capture is the same in every case.
bool CaptureFromVcdInParts(const char* pData, std::size_t nBytes, CCaptureFile& cf, int nParts,
                           std::string* pstrReason = nullptr);
// The same for the dump in the file pszName.
bool CaptureFromVcdFile(const char* pszName, CCaptureFile& cf, std::string* pstrReason = nullptr);

// True when pszName ends in ".VCD" in any case: File, Export writes a dump then.
bool HasVcdExtension(const char* pszName);
