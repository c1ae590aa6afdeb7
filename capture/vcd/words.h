// The words of a value change dump and the texts of the reader's messages:
// what the header, the one-thread reader and the parts share below the dump's
// meaning.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vcd {

constexpr std::size_t QUOTE_CHARS = 24;           // characters of rejected text a message quotes

// Classes of the dump's characters, looked up instead of isspace per
// character (a third of the reading time was in that call): the blanks of the
// "C" locale, and of them the two that can end a line; a NUL byte, which no
// dump holds, is a word of its own (a sparse file's run of them is not read
// as one word of gigabytes).
enum CHAR_CLASS : unsigned char { CLASS_BLANK = 1, CLASS_LINE_END = 2, CLASS_NUL = 4 };
struct CHAR_CLASSES {
  unsigned char anClass[256] = {};
  constexpr CHAR_CLASSES()
  {
    anClass[0] = CLASS_NUL;
    for (const char ch : {' ', '\t', '\v', '\f'}) anClass[static_cast<unsigned char>(ch)] = CLASS_BLANK;
    for (const char ch : {'\n', '\r'}) anClass[static_cast<unsigned char>(ch)] = CLASS_BLANK | CLASS_LINE_END;
  }
};
inline constexpr CHAR_CLASSES s_classes;

inline unsigned ClassOf(char ch) { return s_classes.anClass[static_cast<unsigned char>(ch)]; }
inline bool IsBlank(char ch) { return (ClassOf(ch) & CLASS_BLANK) != 0; }

// Blank-separated words of the dump, with the line they begin on. A line ends
// with LF, CR LF or a CR alone.
class CVcdWords {
 public:
  CVcdWords(const char* pData, std::size_t nBytes) : m_p(pData), m_pEnd(pData + nBytes)
  {
    // A UTF-8 byte-order mark is no part of the dump.
    if (nBytes >= 3 && std::memcmp(pData, "\xEF\xBB\xBF", 3) == 0) m_p += 3;
  }

  // False at the end of the dump.
  bool Next(std::string_view& sv)
  {
    while (m_p < m_pEnd) {
      const unsigned nClass = ClassOf(*m_p);
      if ((nClass & CLASS_BLANK) == 0) break;
      if ((nClass & CLASS_LINE_END) != 0 && (*m_p == '\n' || m_p + 1 == m_pEnd || m_p[1] != '\n')) ++m_nLine;
      ++m_p;
    }
    if (m_p == m_pEnd) return false;
    const char* pStart = m_p;
    do {
      ++m_p;
    } while (m_p < m_pEnd && (ClassOf(*m_p) & (CLASS_BLANK | CLASS_NUL)) == 0);
    sv = std::string_view(pStart, static_cast<std::size_t>(m_p - pStart));
    m_nWordLine = m_nLine;
    return true;
  }
  // Skips the rest of the line of the word Next gave last.
  void SkipLine()
  {
    while (m_p < m_pEnd && (ClassOf(*m_p) & CLASS_LINE_END) == 0) ++m_p;
  }
  // Line of the word Next gave last, counted from 1.
  int Line() const { return m_nWordLine; }
  // True when the word Next gave last ends the text, no line end after it:
  // a malformed word there is a cut-off last line.
  bool AtCutEnd() const { return m_p == m_pEnd; }
  // Bytes not read yet.
  std::size_t Left() const { return static_cast<std::size_t>(m_pEnd - m_p); }

  struct MARK {
    const char* p;
    int nLine;
  };
  MARK Mark() const { return {m_p, m_nLine}; }
  void Reset(const MARK& mark)
  {
    m_p = mark.p;
    m_nLine = mark.nLine;
  }

 private:
  const char* m_p;      // next character to look at
  const char* m_pEnd;   // one past the last character
  int m_nLine = 1;      // line of m_p
  int m_nWordLine = 1;  // line of the last word
};

// Parses an unsigned decimal number that is the whole text; false on anything
// else or when it does not fit 64 bits.
inline bool ParseUnsigned(std::string_view sv, std::uint64_t& w64Value)
{
  if (sv.empty()) return false;
  std::uint64_t w64 = 0;
  // Up to 19 digits always fit: no overflow test per digit.
  constexpr std::size_t SAFE_DIGITS = 19;
  if (sv.size() <= SAFE_DIGITS) {
    for (char ch : sv) {
      const unsigned nDigit = static_cast<unsigned char>(ch) - static_cast<unsigned>('0');
      if (nDigit > 9) return false;
      w64 = w64 * 10 + nDigit;
    }
    w64Value = w64;
    return true;
  }
  for (char ch : sv) {
    if (ch < '0' || ch > '9') return false;
    const unsigned nDigit = static_cast<unsigned>(ch - '0');
    if (w64 > (UINT64_MAX - nDigit) / 10) return false;
    w64 = w64 * 10 + nDigit;
  }
  w64Value = w64;
  return true;
}

// True when the text equals psz (lower case) in any case.
bool SameLetters(std::string_view sv, const char* psz);

std::uint64_t PowerOfTen(int nExponent);

// The rejected text as a message quotes it: cut short, in single quotes.
std::string Quote(std::string_view sv);
std::string Plural(std::size_t n, const char* pszOne, const char* pszMany);
// A time of 10^nExponent s units as text: "1.25 ms", "20 ns", "3 s".
std::string TimeText(std::uint64_t w64Units, int nExponent);
// "1 ps", "10 ns", "100 s": the text of 10^nExponent s.
inline std::string UnitText(int nExponent) { return TimeText(1, nExponent); }

// What a reading ends with: why the dump is refused, or what the capture
// leaves out or changes.
struct VCD_REPORT {
  std::string strReason;
  std::vector<std::string> astrNotes;

  bool Fail(const std::string& strWhy)
  {
    strReason = strWhy;
    return false;
  }
  bool FailAtLine(const std::string& strWhat, int nLine) { return Fail(strWhat + " at line " + std::to_string(nLine)); }
  // A NUL byte: what follows is no dump (a sparse file's hole, a file cut
  // short while it was mapped).
  bool FailNul(int nLine) { return Fail("line " + std::to_string(nLine) + " is no dump: it holds NUL bytes"); }
};

// Collects the words up to "$end" (not included); false at the end of the
// dump, the reason in report.
bool WordsToEnd(CVcdWords& words, std::string_view svKeyword, std::vector<std::string_view>& aWords,
                VCD_REPORT& report);

}  // namespace vcd
