// Capture files: the header, the samples and the names of the shown lines, all
// little-endian and written field by field so the layout does not depend on the
// compiler or the machine.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "capture/capturefile.h"
#include "platform/replacefile.h"
#include "capture/vcd.h"

namespace {

constexpr std::size_t HEADER_BYTES = 8;  // format word, frequency, sample count
constexpr std::size_t SAMPLE_BYTES = 8;  // port word, time stamp low 32, high 16

void PutWord(BYTE* p, WORD w)
{
  p[0] = static_cast<BYTE>(w);
  p[1] = static_cast<BYTE>(w >> 8);
}

void PutDword(BYTE* p, DWORD dw)
{
  PutWord(p, static_cast<WORD>(dw));
  PutWord(p + 2, static_cast<WORD>(dw >> 16));
}

WORD GetWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

DWORD GetDword(const BYTE* p) { return GetWord(p) | (static_cast<DWORD>(GetWord(p + 2)) << 16); }

void SetReason(std::string* pstrReason, const char* pszReason)
{
  if (pstrReason != nullptr) *pstrReason = pszReason;
}

// Closes the file on every way out of load.
class CInputFile {
 public:
  explicit CInputFile(const char* pszName) : m_pFile(std::fopen(pszName, "rb")) {}
  ~CInputFile()
  {
    if (m_pFile != nullptr) std::fclose(m_pFile);
  }
  CInputFile(const CInputFile&) = delete;
  CInputFile& operator=(const CInputFile&) = delete;

  bool IsOpen() const { return m_pFile != nullptr; }
  // True when all nBytes could be read.
  bool Read(void* pData, std::size_t nBytes)
  {
    errno = 0;
    const bool bRead = std::fread(pData, 1, nBytes, m_pFile) == nBytes;
    if (!bRead && std::ferror(m_pFile)) m_nErrno = errno != 0 ? errno : EIO;
    return bRead;
  }
  // True when the first non-blank character is '$': the file is a value change
  // dump. Reading starts over from the beginning afterwards.
  bool IsVcd()
  {
    unsigned char abStart[3] = {};
    const bool bMark = std::fread(abStart, 1, 3, m_pFile) == 3 && abStart[0] == 0xEF && abStart[1] == 0xBB && abStart[2] == 0xBF;
    // A UTF-8 byte-order mark may stand before it.
    std::rewind(m_pFile);
    if (bMark) std::fseek(m_pFile, 3, SEEK_SET);
    int ch = 0;
    do {
      ch = std::fgetc(m_pFile);
    } while (ch != EOF && std::isspace(ch));
    std::rewind(m_pFile);
    return ch == '$';
  }
  // Why the last short read came up short: a read error, or the end of the file.
  const char* ShortReadReason() const { return m_nErrno != 0 ? std::strerror(m_nErrno) : "file is incomplete"; }

 private:
  std::FILE* m_pFile;  // open for binary reading, or null
  int m_nErrno = 0;    // errno of a failed read, 0 when none failed
};

// Reads from a block of memory exactly as CInputFile reads from a file.
class CInputBytes {
 public:
  CInputBytes(const BYTE* pbData, std::size_t nBytes) : m_pbData(pbData), m_nLeft(pbData != nullptr ? nBytes : 0) {}

  // True when all nBytes could be read; a short read takes what is left.
  bool Read(void* pData, std::size_t nBytes)
  {
    const std::size_t nTaken = nBytes < m_nLeft ? nBytes : m_nLeft;
    if (nTaken > 0) std::memcpy(pData, m_pbData, nTaken);
    m_pbData += nTaken;
    m_nLeft -= nTaken;
    return nTaken == nBytes;
  }
  const char* ShortReadReason() const { return "file is incomplete"; }

 private:
  const BYTE* m_pbData;  // next byte to read
  std::size_t m_nLeft;   // bytes not read yet
};

// The one reader of the format, for files and for memory alike: fills the
// fresh capture, or leaves it as it is and gives the reason.
template <class TInput>
bool LoadFrom(CCaptureFile& cf, TInput& input, std::string* pstrReason)
{
  BYTE abHeader[HEADER_BYTES];
  if (!input.Read(abHeader, sizeof abHeader)) {
    SetReason(pstrReason, input.ShortReadReason());
    return false;
  }
  const WORD wFormat = GetWord(abHeader);
  const DWORD dwFrequency = GetDword(abHeader + 2);
  const WORD nSamples = GetWord(abHeader + 6);
  // The sample array holds MAX_SAMPLES, and no time can be converted at 0 Hz.
  if (nSamples > MAX_SAMPLES) {
    SetReason(pstrReason, "too many samples");
    return false;
  }
  if (dwFrequency == 0) {
    SetReason(pstrReason, "frequency is 0");
    return false;
  }

  std::vector<BYTE> abSamples(SAMPLE_BYTES * nSamples);
  if (!input.Read(abSamples.data(), abSamples.size())) {
    SetReason(pstrReason, input.ShortReadReason());
    return false;
  }
  cf.m_wFormat = wFormat;
  cf.m_dwFrequency = dwFrequency;
  cf.m_nSamples = nSamples;
  for (int i = 0; i < nSamples; ++i) {
    const BYTE* p = &abSamples[SAMPLE_BYTES * i];
    cf.m_aSamples[i].m_wRaw = GetWord(p);
    cf.m_aSamples[i].m_ttTime = WORD48(GetDword(p + 2), GetWord(p + 6));
  }
  cf.analyse();

  // The name section may be missing or short: lines without a field keep
  // their default names. A 40-character name has no terminator.
  for (int j = 0; j < cf.getNoOfLines(); ++j) {
    char szName[MAX_NAME_LEN + 1] = {};
    if (!input.Read(szName, MAX_NAME_LEN)) break;
    cf.setLineName(j, szName);
  }
  return true;
}

}  // namespace

bool CCaptureFile::load(const char* pFilename, std::string* pstrReason)
{
  if (pFilename == nullptr) {
    SetReason(pstrReason, "no file name");
    return false;
  }
  CInputFile file(pFilename);
  if (!file.IsOpen()) {
    SetReason(pstrReason, std::strerror(errno));
    return false;
  }
  if (file.IsVcd()) return CaptureFromVcdFile(pFilename, *this, pstrReason);
  return LoadFrom(*this, file, pstrReason);
}

bool CCaptureFile::loadBuffer(const BYTE* pbData, std::size_t nBytes, std::string* pstrReason)
{
  if (pbData != nullptr && LooksLikeVcd(reinterpret_cast<const char*>(pbData), nBytes))
    return CaptureFromVcd(reinterpret_cast<const char*>(pbData), nBytes, *this, pstrReason);
  CInputBytes input(pbData, nBytes);
  return LoadFrom(*this, input, pstrReason);
}

void CCaptureFile::saveBuffer(std::vector<BYTE>& abData) const
{
  abData.assign(HEADER_BYTES + SAMPLE_BYTES * m_nSamples + MAX_NAME_LEN * static_cast<std::size_t>(getNoOfLines()), 0);
  BYTE* p = abData.data();
  PutWord(p, m_wFormat);
  PutDword(p + 2, m_dwFrequency);
  PutWord(p + 6, m_nSamples);
  p += HEADER_BYTES;

  for (int i = 0; i < m_nSamples; ++i) {
    PutWord(p, m_aSamples[i].m_wRaw);
    PutDword(p + 2, m_aSamples[i].m_ttTime.m_low);
    PutWord(p + 6, m_aSamples[i].m_ttTime.m_high);
    p += SAMPLE_BYTES;
  }

  // Zero-filled fields: the bytes after a name's end stay 0.
  for (int j = 0; j < getNoOfLines(); ++j) {
    const char* pszName = getLineName(j);
    std::memcpy(p, pszName, strnlen(pszName, MAX_NAME_LEN));
    p += MAX_NAME_LEN;
  }
}

bool CCaptureFile::save(const char* pFilename, std::string* pstrReason) const
{
  if (pFilename == nullptr) {
    SetReason(pstrReason, "no file name");
    return false;
  }
  CReplaceFile file(pFilename);
  if (!file.IsOpen()) {
    SetReason(pstrReason, file.Reason().c_str());
    return false;
  }

  std::vector<BYTE> abData;
  saveBuffer(abData);
  file.Write(abData.data(), abData.size());

  // A capture is worth the wait for the disk: the old file is replaced only
  // once the new one is safely there.
  if (!file.Commit(true)) {
    SetReason(pstrReason, file.Reason().c_str());
    return false;
  }
  return true;
}
