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

  BYTE abHeader[HEADER_BYTES];
  if (!file.Read(abHeader, sizeof abHeader)) {
    SetReason(pstrReason, file.ShortReadReason());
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
  if (!file.Read(abSamples.data(), abSamples.size())) {
    SetReason(pstrReason, file.ShortReadReason());
    return false;
  }
  m_wFormat = wFormat;
  m_dwFrequency = dwFrequency;
  m_nSamples = nSamples;
  for (int i = 0; i < nSamples; ++i) {
    const BYTE* p = &abSamples[SAMPLE_BYTES * i];
    m_aSamples[i].m_wRaw = GetWord(p);
    m_aSamples[i].m_ttTime = WORD48(GetDword(p + 2), GetWord(p + 6));
  }
  analyse();

  // The name section may be missing or short: lines without a field keep
  // their default names. A 40-character name has no terminator.
  for (int j = 0; j < getNoOfLines(); ++j) {
    char szName[MAX_NAME_LEN + 1] = {};
    if (!file.Read(szName, MAX_NAME_LEN)) break;
    setLineName(j, szName);
  }
  return true;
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

  BYTE abHeader[HEADER_BYTES];
  PutWord(abHeader, m_wFormat);
  PutDword(abHeader + 2, m_dwFrequency);
  PutWord(abHeader + 6, m_nSamples);
  file.Write(abHeader, sizeof abHeader);

  for (int i = 0; i < m_nSamples; ++i) {
    BYTE abSample[SAMPLE_BYTES];
    PutWord(abSample, m_aSamples[i].m_wRaw);
    PutDword(abSample + 2, m_aSamples[i].m_ttTime.m_low);
    PutWord(abSample + 6, m_aSamples[i].m_ttTime.m_high);
    file.Write(abSample, sizeof abSample);
  }

  for (int j = 0; j < getNoOfLines(); ++j) {
    char achField[MAX_NAME_LEN] = {};
    const char* pszName = getLineName(j);
    std::memcpy(achField, pszName, strnlen(pszName, MAX_NAME_LEN));
    file.Write(achField, sizeof achField);
  }

  // A capture is worth the wait for the disk: the old file is replaced only
  // once the new one is safely there.
  if (!file.Commit(true)) {
    SetReason(pstrReason, file.Reason().c_str());
    return false;
  }
  return true;
}
