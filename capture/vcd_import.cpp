// Reading a value change dump into a capture: the one-bit variables become
// lines 0.. in declaration order, every time at which their combined word
// changes a sample, times ticks of a 1 GHz counter.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "capture/capturefile.h"
#include "capture/vcd.h"

namespace {

constexpr DWORD VCD_FREQUENCY = 1000000000;            // Hz: one tick is 1 ns
constexpr std::uint64_t SPAN_LIMIT = WORD48::MASK;     // ticks a capture's stamps can hold

bool IsBlank(char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; }

// Blank-separated words of the dump, with the line they begin on.
class CVcdWords {
 public:
  CVcdWords(const char* pData, std::size_t nBytes) : m_p(pData), m_pEnd(pData + nBytes) {}

  // False at the end of the dump.
  bool Next(std::string_view& sv)
  {
    while (m_p < m_pEnd && IsBlank(*m_p)) {
      if (*m_p == '\n') ++m_nLine;
      ++m_p;
    }
    if (m_p == m_pEnd) return false;
    const char* pStart = m_p;
    while (m_p < m_pEnd && !IsBlank(*m_p)) ++m_p;
    sv = std::string_view(pStart, static_cast<std::size_t>(m_p - pStart));
    return true;
  }
  // Line of the word Next gave last, counted from 1.
  int Line() const { return m_nLine; }

 private:
  const char* m_p;     // next character to look at
  const char* m_pEnd;  // one past the last character
  int m_nLine = 1;     // line of m_p
};

struct VCD_VARIABLE {
  std::string strId;    // identifier code of its value changes
  std::string strName;  // reference with its bit select, scopes dropped
};

// Time scale as a factor or a divisor of 1 ns (one of them is 1).
struct TIMESCALE {
  std::uint64_t w64Multiply = 1;  // ticks per time unit when 1 ns or coarser
  std::uint64_t w64Divide = 1;    // time units per tick when finer than 1 ns
};

// Parses an unsigned decimal number that is the whole text; false on anything
// else or when it does not fit 64 bits.
bool ParseUnsigned(std::string_view sv, std::uint64_t& w64Value)
{
  if (sv.empty()) return false;
  std::uint64_t w64 = 0;
  for (char ch : sv) {
    if (ch < '0' || ch > '9') return false;
    const unsigned nDigit = static_cast<unsigned>(ch - '0');
    if (w64 > (UINT64_MAX - nDigit) / 10) return false;
    w64 = w64 * 10 + nDigit;
  }
  w64Value = w64;
  return true;
}

// "1 ns", "10ps", "100 fs" ... with the blanks already removed.
bool ParseTimescale(const std::string& strText, TIMESCALE& ts)
{
  std::size_t nDigits = 0;
  while (nDigits < strText.size() && std::isdigit(static_cast<unsigned char>(strText[nDigits]))) ++nDigits;
  const std::string strNumber = strText.substr(0, nDigits);
  const std::string strUnit = strText.substr(nDigits);
  int nPowerOfTen = 0;  // of the number
  if (strNumber == "1") {
    nPowerOfTen = 0;
  } else if (strNumber == "10") {
    nPowerOfTen = 1;
  } else if (strNumber == "100") {
    nPowerOfTen = 2;
  } else {
    return false;
  }
  static const char* const s_apszUnits[] = {"s", "ms", "us", "ns", "ps", "fs"};  // 10^0, 10^-3 ...
  int iUnit = 0;
  while (iUnit < 6 && strUnit != s_apszUnits[iUnit]) ++iUnit;
  if (iUnit == 6) return false;
  // Powers of ten of a time unit in nanoseconds: 9 for s down to -6 for fs.
  const int nExponent = 9 - 3 * iUnit + nPowerOfTen;
  std::uint64_t w64Power = 1;
  for (int i = 0; i < (nExponent < 0 ? -nExponent : nExponent); ++i) w64Power *= 10;
  ts = TIMESCALE();
  if (nExponent >= 0) {
    ts.w64Multiply = w64Power;
  } else {
    ts.w64Divide = w64Power;
  }
  return true;
}

class CVcdReader {
 public:
  CVcdReader(const char* pData, std::size_t nBytes, CCaptureFile& cf) : m_words(pData, nBytes), m_cf(cf)
  {
    for (signed char& n : m_anVarOfCode) n = -1;
  }

  bool Read();
  const std::string& Reason() const { return m_strReason; }

 private:
  CVcdWords m_words;
  CCaptureFile& m_cf;
  std::string m_strReason;              // why the dump is refused
  std::vector<VCD_VARIABLE> m_aVars;    // the lines, in declaration order
  // Variable of each one-character identifier code from '!' to '~', -1 for
  // none: the codes most writers use, found without comparing strings.
  signed char m_anVarOfCode['~' - '!' + 1];
  TIMESCALE m_ts;                       // 1 ns unless the dump says otherwise
  std::uint64_t m_w64Time = 0;          // current time in the dump's units
  std::uint64_t m_w64FirstTicks = 0;    // ticks of sample 0
  WORD m_wLevels = 0;                   // bit k: level of variable k now
  bool m_bStarted = false;              // a time or a value was seen: the current time counts
  int m_nTimeLine = 1;                  // line of the current time's "#"

  bool Fail(const std::string& strReason)
  {
    m_strReason = strReason;
    return false;
  }
  bool FailAtLine(const std::string& strWhat, int nLine)
  {
    return Fail(strWhat + " at line " + std::to_string(nLine));
  }
  bool FailAtLine(const std::string& strWhat) { return FailAtLine(strWhat, m_words.Line()); }
  // Collects the words up to "$end" (not included); false at the end of the dump.
  bool WordsToEnd(std::string_view svKeyword, std::vector<std::string_view>& aWords);
  bool ReadHeader();
  bool ReadVariable();
  bool ReadChanges();
  bool SetLevel(std::string_view svId, char chValue);
  bool TicksOf(std::uint64_t w64Time, std::uint64_t& w64Ticks);
  bool StoreSample(bool bAlways);
};

bool CVcdReader::WordsToEnd(std::string_view svKeyword, std::vector<std::string_view>& aWords)
{
  aWords.clear();
  std::string_view sv;
  while (m_words.Next(sv)) {
    if (sv == "$end") return true;
    aWords.push_back(sv);
  }
  return Fail(std::string(svKeyword) + " without $end");
}

bool CVcdReader::ReadVariable()
{
  std::vector<std::string_view> aWords;
  if (!WordsToEnd("$var", aWords)) return false;
  // type, size, identifier code, reference and an optional bit select
  std::uint64_t w64Size = 0;
  if (aWords.size() < 4 || aWords.size() > 5 || !ParseUnsigned(aWords[1], w64Size) || w64Size == 0)
    return FailAtLine("malformed $var");
  std::string strName(aWords[3]);
  if (aWords.size() == 5) strName += aWords[4];
  if (w64Size != 1) return Fail("variable " + strName + " is a vector of " + std::string(aWords[1]) + " bits");
  // A second variable with the same code is the same signal seen elsewhere.
  for (const VCD_VARIABLE& var : m_aVars)
    if (var.strId == aWords[2]) return true;
  if (m_aVars.size() == LINE_COUNT) return Fail("more than 16 one-bit variables");
  if (aWords[2].size() == 1 && aWords[2][0] >= '!' && aWords[2][0] <= '~')
    m_anVarOfCode[aWords[2][0] - '!'] = static_cast<signed char>(m_aVars.size());
  m_aVars.push_back({std::string(aWords[2]), strName});
  return true;
}

bool CVcdReader::ReadHeader()
{
  std::string_view sv;
  std::vector<std::string_view> aWords;
  while (m_words.Next(sv)) {
    if (sv == "$var") {
      if (!ReadVariable()) return false;
    } else if (sv == "$timescale") {
      if (!WordsToEnd(sv, aWords)) return false;
      std::string strText;
      for (std::string_view svPart : aWords) strText += svPart;
      if (!ParseTimescale(strText, m_ts)) return FailAtLine("malformed $timescale");
    } else if (sv == "$enddefinitions") {
      return WordsToEnd(sv, aWords);
    } else if (sv.size() > 1 && sv[0] == '$') {
      // $date, $version, $comment, $scope, $upscope and what other tools add
      if (!WordsToEnd(sv, aWords)) return false;
    } else {
      return FailAtLine("malformed header: " + std::string(sv.substr(0, 20)));
    }
  }
  return Fail("no $enddefinitions");
}

bool CVcdReader::TicksOf(std::uint64_t w64Time, std::uint64_t& w64Ticks)
{
  if (w64Time > UINT64_MAX / m_ts.w64Multiply) return FailAtLine("time beyond 2^48 ticks", m_nTimeLine);
  w64Ticks = w64Time * m_ts.w64Multiply / m_ts.w64Divide;
  return true;
}

// Stores the levels at the current time as a sample when they differ from the
// last sample's (or bAlways, for the end of the span); false when they cannot
// be held. Times finer than a tick can meet in one tick: the last levels of a
// tick stand for it, as a dump written at 1 ns would have them.
bool CVcdReader::StoreSample(bool bAlways)
{
  std::uint64_t w64Ticks = 0;
  if (!TicksOf(m_w64Time, w64Ticks)) return false;
  const std::int64_t nSamples = m_cf.m_nSamples;
  if (nSamples == 0) m_w64FirstTicks = w64Ticks;
  if (w64Ticks - m_w64FirstTicks > SPAN_LIMIT) return FailAtLine("span beyond 2^48 ticks", m_nTimeLine);
  const WORD48 ttTime = WORD48::FromNative(w64Ticks - m_w64FirstTicks);
  if (nSamples > 0) {
    SAMPLE& last = m_cf.m_aSamples[nSamples - 1];
    if (CCaptureFile::getTime(last) == ttTime) {
      last.m_wRaw = static_cast<WORD>(m_wLevels ^ 0x8000);
      // Back to the levels before: the tick changed nothing.
      if (nSamples > 1 && CCaptureFile::getLines(m_cf.m_aSamples[nSamples - 2]) == m_wLevels)
        m_cf.m_nSamples = nSamples - 1;
      return true;
    }
    if (CCaptureFile::getLines(last) == m_wLevels && !bAlways) return true;
  }
  if (nSamples == m_cf.m_aSamples.capacity()) {
    std::string strReason;
    if (!m_cf.m_aSamples.grow(nSamples + 1, &strReason)) return FailAtLine(strReason, m_nTimeLine);
  }
  SAMPLE& s = m_cf.m_aSamples[nSamples];
  s.m_wRaw = static_cast<WORD>(m_wLevels ^ 0x8000);  // as the port presents line 15
  s.m_ttTime = ttTime;
  m_cf.m_nSamples = nSamples + 1;
  return true;
}

bool CVcdReader::SetLevel(std::string_view svId, char chValue)
{
  bool bHigh = false;
  switch (chValue) {
    case '1':
      bHigh = true;
      break;
    case '0':
    case 'x':
    case 'X':
    case 'z':
    case 'Z':
      break;
    default:
      return FailAtLine("malformed value");
  }
  int nVar = -1;
  if (svId.size() == 1 && svId[0] >= '!' && svId[0] <= '~') {
    nVar = m_anVarOfCode[svId[0] - '!'];
  } else {
    for (std::size_t k = 0; k < m_aVars.size() && nVar < 0; ++k)
      if (m_aVars[k].strId == svId) nVar = static_cast<int>(k);
  }
  if (nVar >= 0) {
    const WORD wBit = static_cast<WORD>(1u << nVar);
    m_wLevels = static_cast<WORD>(bHigh ? m_wLevels | wBit : m_wLevels & ~wBit);
    m_bStarted = true;
    return true;
  }
  return FailAtLine("unknown identifier code " + std::string(svId.substr(0, 20)));
}

bool CVcdReader::ReadChanges()
{
  std::string_view sv;
  std::vector<std::string_view> aWords;
  while (m_words.Next(sv)) {
    const char ch = sv[0];
    if (ch == '#') {
      std::uint64_t w64Time = 0;
      if (!ParseUnsigned(sv.substr(1), w64Time)) return FailAtLine("malformed time");
      if (w64Time < m_w64Time) return FailAtLine("time going backwards");
      if (w64Time > m_w64Time && m_bStarted && !StoreSample(false)) return false;
      m_w64Time = w64Time;
      m_nTimeLine = m_words.Line();
      m_bStarted = true;
    } else if (ch == '$') {
      if (sv == "$comment") {
        if (!WordsToEnd(sv, aWords)) return false;
      } else if (sv != "$dumpvars" && sv != "$dumpall" && sv != "$dumpon" && sv != "$dumpoff" && sv != "$end") {
        return FailAtLine("unexpected " + std::string(sv.substr(0, 20)));
      }
    } else if (ch == 'b' || ch == 'B') {
      // A one-bit value written as a vector: its last digit is the bit.
      std::string_view svId;
      if (sv.size() < 2 || !m_words.Next(svId)) return FailAtLine("malformed value");
      for (char chDigit : sv.substr(1))
        if (std::strchr("01xXzZ", chDigit) == nullptr) return FailAtLine("malformed value");
      if (!SetLevel(svId, sv.back())) return false;
    } else {
      if (sv.size() < 2) return FailAtLine("malformed value");
      if (!SetLevel(sv.substr(1), ch)) return false;
    }
  }
  if (!m_bStarted) return true;
  return StoreSample(true);
}

bool CVcdReader::Read()
{
  if (!ReadHeader() || !ReadChanges()) return false;
  m_cf.m_wFormat = 1;
  m_cf.m_dwFrequency = VCD_FREQUENCY;
  m_cf.analyse();
  for (int j = 0; j < m_cf.getNoOfLines(); ++j) {
    int k = 0;
    while ((m_cf.getLineMask(j) >> k) != 1) ++k;
    m_cf.setLineName(j, m_aVars[static_cast<std::size_t>(k)].strName.c_str());
  }
  return true;
}

}  // namespace

bool LooksLikeVcd(const char* pData, std::size_t nBytes)
{
  std::size_t i = 0;
  while (i < nBytes && IsBlank(pData[i])) ++i;
  return i < nBytes && pData[i] == '$';
}

bool CaptureFromVcd(const char* pData, std::size_t nBytes, CCaptureFile& cf, std::string* pstrReason)
{
  cf.m_nSamples = 0;
  CVcdReader reader(pData, nBytes, cf);
  if (reader.Read()) return true;
  if (pstrReason != nullptr) *pstrReason = reader.Reason();
  cf.m_nSamples = 0;
  cf.analyse();
  return false;
}

bool CaptureFromVcdFile(const char* pszName, CCaptureFile& cf, std::string* pstrReason)
{
  const auto Refuse = [pstrReason](const char* pszReason) {
    if (pstrReason != nullptr) *pstrReason = pszReason;
    return false;
  };
  if (pszName == nullptr) return Refuse("no file name");
  // The dump is read where the kernel keeps it, whatever its size: no copy.
  const int fd = open(pszName, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Refuse(std::strerror(errno));
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    const int nErrno = errno;
    close(fd);
    return Refuse(std::strerror(nErrno));
  }
  const auto nBytes = static_cast<std::size_t>(st.st_size);
  if (nBytes == 0) {
    close(fd);
    return CaptureFromVcd("", 0, cf, pstrReason);
  }
  void* pData = mmap(nullptr, nBytes, PROT_READ, MAP_PRIVATE, fd, 0);
  const int nErrno = errno;
  close(fd);
  if (pData == MAP_FAILED) return Refuse(std::strerror(nErrno));
  madvise(pData, nBytes, MADV_SEQUENTIAL);
  const bool bRead = CaptureFromVcd(static_cast<const char*>(pData), nBytes, cf, pstrReason);
  munmap(pData, nBytes);
  return bRead;
}
