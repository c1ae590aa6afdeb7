// Reading a value change dump into a capture: what can be a line becomes one,
// what cannot is skipped and counted, and every choice the reader makes on the
// user's behalf (lines left out, times merged, a dump cut short, a dump that
// was off) is told in the capture's notes.
//
// The first pass finds which variables change and the dump's first and last
// times, and builds the samples as it goes where every candidate can be a
// line at the finest tick. Where there are more candidates than lines, or the
// span needs a coarser tick, the lines and the tick are chosen from what it
// found and a second pass builds the samples.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "capture/capturefile.h"
#include "capture/sidebyside.h"
#include "capture/vcd.h"

namespace {

constexpr std::uint64_t SPAN_LIMIT = WORD48::MASK;  // ticks a capture's stamps can hold
// A tick is a power of ten of a second: from 1 fs (10^15 Hz, the finest unit
// a dump has; a capture's frequency holds 64 bits) to 10 ms (100 Hz, the
// coarsest at which every 48-bit tick count is a 64-bit count of microseconds).
constexpr int FINEST_TICK_EXPONENT = -15;
constexpr int COARSEST_TICK_EXPONENT = -2;
constexpr unsigned MAX_SPLIT_BITS = LINE_COUNT;  // widest vector -s splits into lines
constexpr std::size_t QUOTE_CHARS = 24;           // characters of rejected text a message quotes
// A large dump's changes are read in parts side by side, one per core, each
// of at least PART_BYTES, at most MAX_PARTS.
constexpr std::size_t PART_BYTES = std::size_t{1} << 20;
constexpr std::size_t MAX_PARTS = 16;
constexpr std::size_t MAX_FORCED_PARTS = 64;  // what the tests may ask for, to put the parts' starts anywhere
constexpr std::int64_t BYTES_PER_SAMPLE_GUESS = 8;  // a one-bit change and a time take 6 bytes at the least
constexpr std::size_t DROP_BYTES = std::size_t{1} << 20;  // a mapped dump's pages read go in steps of this
constexpr std::int64_t COPY_SAMPLES = 1 << 16;             // the parts' stores go in steps of this, copied

// Classes of the dump's characters, looked up instead of isspace per
// character (a third of the reading time was in that call): the blanks of the
// "C" locale, and of them the two that can end a line.
enum CHAR_CLASS : unsigned char { CLASS_BLANK = 1, CLASS_LINE_END = 2 };
struct CHAR_CLASSES {
  unsigned char anClass[256] = {};
  constexpr CHAR_CLASSES()
  {
    for (const char ch : {' ', '\t', '\v', '\f'}) anClass[static_cast<unsigned char>(ch)] = CLASS_BLANK;
    for (const char ch : {'\n', '\r'}) anClass[static_cast<unsigned char>(ch)] = CLASS_BLANK | CLASS_LINE_END;
  }
};
constexpr CHAR_CLASSES s_classes;

unsigned ClassOf(char ch) { return s_classes.anClass[static_cast<unsigned char>(ch)]; }
bool IsBlank(char ch) { return (ClassOf(ch) & CLASS_BLANK) != 0; }

std::uint64_t PowerOfTen(int nExponent)
{
  std::uint64_t w64 = 1;
  for (int i = 0; i < nExponent; ++i) w64 *= 10;
  return w64;
}

// The rejected text as a message quotes it: cut short, in single quotes.
std::string Quote(std::string_view sv)
{
  std::string str = "'";
  str.append(sv.substr(0, QUOTE_CHARS));
  if (sv.size() > QUOTE_CHARS) str += "...";
  return str + "'";
}

std::string Plural(std::size_t n, const char* pszOne, const char* pszMany)
{
  return std::to_string(n) + " " + (n == 1 ? pszOne : pszMany);
}

// A time of 10^nExponent s units as text: "1.25 ms", "20 ns", "3 s".
std::string TimeText(std::uint64_t w64Units, int nExponent)
{
  static const char* const s_apszUnits[] = {"s", "ms", "us", "ns", "ps", "fs"};  // 10^0, 10^-3 ...
  const std::string strDigits = std::to_string(w64Units);
  const int nDigits = static_cast<int>(strDigits.size());
  // The coarsest unit in which the value has a non-zero whole part.
  int iUnit = 0;
  while (iUnit < 5 && (w64Units == 0 ? -3 * iUnit > nExponent : nDigits + nExponent + 3 * iUnit <= 0)) ++iUnit;
  const int nShift = nExponent + 3 * iUnit;  // power of ten of one unit of w64Units in the chosen unit
  std::string strWhole, strFraction;
  if (nShift >= 0) {
    strWhole = strDigits + std::string(static_cast<std::size_t>(nShift), '0');
  } else {
    const int nWhole = nDigits + nShift;
    strWhole = nWhole > 0 ? strDigits.substr(0, static_cast<std::size_t>(nWhole)) : "0";
    strFraction = nWhole >= 0 ? strDigits.substr(static_cast<std::size_t>(nWhole))
                              : std::string(static_cast<std::size_t>(-nWhole), '0') + strDigits;
    strFraction = strFraction.substr(0, 3);
    while (!strFraction.empty() && strFraction.back() == '0') strFraction.pop_back();
  }
  return strWhole + (strFraction.empty() ? "" : "." + strFraction) + " " + s_apszUnits[iUnit];
}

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
    while (m_p < m_pEnd && !IsBlank(*m_p)) ++m_p;
    sv = std::string_view(pStart, static_cast<std::size_t>(m_p - pStart));
    m_nWordLine = m_nLine;
    return true;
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

// What a variable is, as far as lines are concerned.
enum VAR_KIND { KIND_BIT, KIND_VECTOR, KIND_INTEGER, KIND_REAL, KIND_STRING, KIND_EVENT, KIND_PARAMETER, KIND_COUNT };

bool SameLetters(std::string_view sv, const char* psz)
{
  const std::size_t nLen = std::strlen(psz);
  if (sv.size() != nLen) return false;
  for (std::size_t i = 0; i < nLen; ++i)
    if (std::tolower(static_cast<unsigned char>(sv[i])) != psz[i]) return false;
  return true;
}

VAR_KIND KindOf(std::string_view svType, std::uint64_t w64Bits)
{
  // Icarus writes "$var real 1": the type tells a real, never the size.
  for (const char* psz : {"real", "realtime", "shortreal", "real_parameter"})
    if (SameLetters(svType, psz)) return KIND_REAL;
  if (SameLetters(svType, "string")) return KIND_STRING;
  if (SameLetters(svType, "event")) return KIND_EVENT;
  if (SameLetters(svType, "parameter")) return KIND_PARAMETER;
  for (const char* psz : {"integer", "int", "shortint", "longint", "byte", "time"})
    if (SameLetters(svType, psz)) return KIND_INTEGER;
  return w64Bits == 1 ? KIND_BIT : KIND_VECTOR;
}

struct VCD_DECL {
  VAR_KIND eKind = KIND_BIT;
  unsigned nBits = 1;                   // declared size; above MAX_SPLIT_BITS only counted
  std::string strId;                    // identifier code of its value changes
  std::string strBase;                  // reference without its bit select
  std::string strSelect;                // "[3]", "[7:0]" or empty
  std::vector<std::string> astrScopes;  // enclosing scopes, outermost first
  // Bit number of the value's last character and the step to the next one to
  // its left (+1 for [7:0], -1 for [0:7]).
  int nLowBit = 0;
  int nBitStep = 1;
};

// One line the dump could give: a one-bit variable, or one bit of a vector -s split.
struct CANDIDATE {
  std::size_t nDecl = 0;  // into the declarations
  unsigned nBit = 0;      // character of the value counted from its right end
  std::string strName;    // reference with its bit select, scopes dropped
  bool bLevel = false;    // level now
  bool bFirst = false;    // level in the first sample
  bool bChanged = false;  // differs from bFirst at the end of a later time
  bool bTouched = false;  // set during the current time (first pass)
  int nLine = -1;         // capture bit it becomes, -1 for none
};

// What the values of one identifier code go to.
struct ID_USE {
  std::size_t nDecl = 0; // its first declaration
  int nFirst = -1;       // first candidate (the value's last character), -1: values ignored
  unsigned nBits = 0;    // candidates from nFirst on, one per bit
  bool bVector = false;  // a split vector: every bit its own candidate
};

// Levels of value characters: 1 and H high; 0, L, x, z and std_logic's U, W
// and - low.
bool LevelOf(char ch, bool& bHigh)
{
  switch (ch) {
    case '1':
    case 'h':
    case 'H':
      bHigh = true;
      return true;
    case '0':
    case 'x':
    case 'X':
    case 'z':
    case 'Z':
    case 'u':
    case 'U':
    case 'w':
    case 'W':
    case 'l':
    case 'L':
    case '-':
      bHigh = false;
      return true;
    default:
      return false;
  }
}

// Parses an unsigned decimal number that is the whole text; false on anything
// else or when it does not fit 64 bits.
bool ParseUnsigned(std::string_view sv, std::uint64_t& w64Value)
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

// "1 ns", "10ps", "100 FS" ... with the blanks already removed, as the power
// of ten of a second that one time unit is.
bool ParseTimescale(const std::string& strText, int& nExponent)
{
  std::size_t nDigits = 0;
  while (nDigits < strText.size() && strText[nDigits] >= '0' && strText[nDigits] <= '9') ++nDigits;
  const std::string strNumber = strText.substr(0, nDigits);
  const std::string strUnit = strText.substr(nDigits);
  int nPowerOfTen = 0;  // of the number
  if (strNumber == "1" || strNumber.empty()) {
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
  while (iUnit < 6 && !SameLetters(strUnit, s_apszUnits[iUnit])) ++iUnit;
  if (iUnit == 6) return false;
  nExponent = nPowerOfTen - 3 * iUnit;
  return true;
}

// "1 ps", "10 ns", "100 s": the text of 10^nExponent s.
std::string UnitText(int nExponent) { return TimeText(1, nExponent); }

// True when the pattern, in which '*' stands for any text, is the whole text.
bool Matches(std::string_view svPattern, std::string_view svText)
{
  std::size_t p = 0, t = 0, pStar = std::string_view::npos, tStar = 0;
  while (t < svText.size()) {
    if (p < svPattern.size() && svPattern[p] == '*') {
      pStar = p++;
      tStar = t;
    } else if (p < svPattern.size() && svPattern[p] == svText[t]) {
      ++p;
      ++t;
    } else if (pStar != std::string_view::npos) {
      p = pStar + 1;
      t = ++tStar;
    } else {
      return false;
    }
  }
  while (p < svPattern.size() && svPattern[p] == '*') ++p;
  return p == svPattern.size();
}

// The -s patterns, split at commas; each remembers whether it named anything.
class CSelection {
 public:
  explicit CSelection(const std::string& strList)
  {
    std::size_t nStart = 0;
    while (nStart <= strList.size()) {
      std::size_t nComma = strList.find(',', nStart);
      if (nComma == std::string::npos) nComma = strList.size();
      if (nComma > nStart) m_aPatterns.push_back({strList.substr(nStart, nComma - nStart), false});
      nStart = nComma + 1;
    }
  }
  bool Empty() const { return m_aPatterns.empty(); }
  // True when a pattern is one of the names (each with and without its scopes).
  bool Chooses(const VCD_DECL& decl, const std::string& strName)
  {
    std::string strScopes;
    for (const std::string& str : decl.astrScopes) strScopes += str + ".";
    bool bChosen = false;
    for (PATTERN& pattern : m_aPatterns) {
      if (Matches(pattern.strText, strName) || Matches(pattern.strText, strScopes + strName)) {
        pattern.bUsed = true;
        bChosen = true;
      }
    }
    return bChosen;
  }
  bool AnyUsed() const
  {
    return std::any_of(m_aPatterns.begin(), m_aPatterns.end(), [](const PATTERN& p) { return p.bUsed; });
  }
  // The patterns that named nothing, quoted.
  std::vector<std::string> Unused() const
  {
    std::vector<std::string> astr;
    for (const PATTERN& pattern : m_aPatterns)
      if (!pattern.bUsed) astr.push_back(Quote(pattern.strText));
    return astr;
  }

 private:
  struct PATTERN {
    std::string strText;
    bool bUsed;
  };
  std::vector<PATTERN> m_aPatterns;
};

// Names of the chosen lines: the reference alone, and where two would be the
// same, just enough of their scopes or of the ends of long names to tell them
// apart; never more than MAX_NAME_LEN characters.
class CLineNames {
 public:
  void Add(const std::vector<std::string>& astrScopes, const std::string& strName)
  {
    m_aEntries.push_back({astrScopes, strName, 0, 0, 0});
  }
  std::vector<std::string> Unique()
  {
    // Scopes first, one at a time, for a reference met in another scope.
    for (bool bGrown = true; bGrown;) {
      bGrown = false;
      std::vector<std::size_t> anGrow;  // all that meet grow together
      for (std::size_t i : Colliding()) {
        const ENTRY& e = m_aEntries[i];
        bool bElsewhere = false;
        for (std::size_t k = 0; k < m_aEntries.size(); ++k)
          bElsewhere = bElsewhere || (k != i && Shown(k) == Shown(i) && m_aEntries[k].strName == e.strName &&
                                      m_aEntries[k].astrScopes != e.astrScopes);
        if (bElsewhere && e.nScopes < e.astrScopes.size()) anGrow.push_back(i);
      }
      for (std::size_t i : anGrow) ++m_aEntries[i].nScopes;
      bGrown = !anGrow.empty();
    }
    // The same name in the same scope, declared twice: numbers.
    for (std::size_t i = 0; i < m_aEntries.size(); ++i) {
      unsigned nSame = 0;
      bool bLater = false;
      for (std::size_t k = 0; k < m_aEntries.size(); ++k) {
        if (k == i || Full(k) != Full(i)) continue;
        if (k < i) ++nSame;
        bLater = bLater || k > i;
      }
      if (nSame > 0 || bLater) m_aEntries[i].nNumber = nSame + 1;
    }
    // Long names cut to the same first characters: more of their ends.
    for (std::size_t nTail = 3; nTail < MAX_NAME_LEN / 2; ++nTail) {
      const std::vector<std::size_t> anColliding = Colliding();
      if (anColliding.empty()) break;
      for (std::size_t i : anColliding) m_aEntries[i].nTail = nTail;
    }
    std::vector<std::string> astr;
    for (std::size_t i = 0; i < m_aEntries.size(); ++i) astr.push_back(Shown(i));
    return astr;
  }

 private:
  struct ENTRY {
    std::vector<std::string> astrScopes;  // outermost first
    std::string strName;                  // reference with its bit select
    std::size_t nScopes;                  // innermost scopes kept
    std::size_t nTail;                    // characters of the end kept after a '~' when cut
    unsigned nNumber;                     // 1.. for names that stay the same, 0 for none
  };
  std::vector<ENTRY> m_aEntries;

  // The name with the scopes kept, before any cut.
  std::string Full(std::size_t i) const
  {
    const ENTRY& e = m_aEntries[i];
    std::string str;
    for (std::size_t k = e.astrScopes.size() - e.nScopes; k < e.astrScopes.size(); ++k) str += e.astrScopes[k] + ".";
    return str + e.strName;
  }
  std::string Shown(std::size_t i) const
  {
    const ENTRY& e = m_aEntries[i];
    std::string str = Full(i);
    const std::string strNumber = e.nNumber > 0 ? "~" + std::to_string(e.nNumber) : "";
    const std::size_t nRoom = MAX_NAME_LEN - strNumber.size();
    if (str.size() > nRoom) {
      if (e.nTail > 0) {
        str = str.substr(0, nRoom - 1 - e.nTail) + "~" + str.substr(str.size() - e.nTail);
      } else if (e.nScopes > 0) {
        str = str.substr(str.size() - nRoom);  // the scope that tells them apart stands next to the name
      } else {
        str.resize(nRoom);
      }
    }
    return str + strNumber;
  }
  std::vector<std::size_t> Colliding() const
  {
    std::vector<std::size_t> an;
    for (std::size_t i = 0; i < m_aEntries.size(); ++i)
      for (std::size_t k = 0; k < m_aEntries.size(); ++k)
        if (k != i && Shown(k) == Shown(i)) {
          an.push_back(i);
          break;
        }
    return an;
  }
};

// A value word and, for vectors, reals and strings, the identifier code after
// it: its level digits and the use of its code.
struct VALUE {
  std::string_view svDigits;  // levels, the last one the value's lowest bit
  std::string_view svId;
  int nUse = -1;              // into the uses
  bool bLevels = true;        // false: a real or a string, whose text carries no level
};
enum VALUE_FAULT { VALUE_OK, VALUE_MALFORMED, VALUE_CUT, VALUE_BAD_DIGIT, VALUE_UNDECLARED };

VALUE_FAULT SplitValue(std::string_view sv, CVcdWords& words, const int* anUseOfCode,
                       const std::unordered_map<std::string, int>& mapUseOfId, VALUE& value)
{
  const char ch = sv[0];
  value.bLevels = ch != 'r' && ch != 'R' && ch != 's' && ch != 'S';  // reals and strings carry any text
  bool bHigh = false;
  if (!value.bLevels || ch == 'b' || ch == 'B') {
    if (sv.size() < 2) return VALUE_MALFORMED;
    if (!words.Next(value.svId)) return VALUE_CUT;
    value.svDigits = sv.substr(1);
    if (value.bLevels)
      for (char chDigit : value.svDigits)
        if (!LevelOf(chDigit, bHigh)) return VALUE_BAD_DIGIT;
  } else {
    if (sv.size() < 2 || !LevelOf(ch, bHigh)) return VALUE_MALFORMED;
    value.svDigits = sv.substr(0, 1);
    value.svId = sv.substr(1);
  }
  const std::string_view svId = value.svId;
  if (svId.size() == 1 && svId[0] >= '!' && svId[0] <= '~') {
    value.nUse = anUseOfCode[svId[0] - '!'];
  } else if (const auto it = mapUseOfId.find(std::string(svId)); it != mapUseOfId.end()) {
    value.nUse = it->second;
  }
  return value.nUse < 0 ? VALUE_UNDECLARED : VALUE_OK;
}

// The levels of a value to the candidates of its use: Set(candidate, high).
template <typename TSet>
void ApplyLevels(const ID_USE& use, std::string_view svDigits, TSet Set)
{
  if (use.nFirst < 0) return;
  bool bHigh = false;
  if (!use.bVector) {
    // A one-bit value written as a vector: its last digit is the bit.
    LevelOf(svDigits.back(), bHigh);
    Set(static_cast<std::size_t>(use.nFirst), bHigh);
    return;
  }
  // A shorter vector value is extended to the left: with 0 after a 0 or 1,
  // else with its leftmost character.
  const char chExtend = std::strchr("1hH", svDigits[0]) != nullptr ? '0' : svDigits[0];
  for (unsigned k = 0; k < use.nBits; ++k) {
    const char ch = k < svDigits.size() ? svDigits[svDigits.size() - 1 - k] : chExtend;
    LevelOf(ch, bHigh);
    Set(static_cast<std::size_t>(use.nFirst) + k, bHigh);
  }
}

// The load's progress, which all parts advance.
struct PROGRESS {
  CLoadProgress* pProgress = nullptr;   // the capture's, may be null
  std::uint64_t u64Before = 0;          // bytes read before the parts
  std::uint64_t u64Total = 0;           // bytes of the changes
  std::atomic<std::uint64_t> u64Done{0}; // bytes the parts have read
  std::atomic<bool> bStop{false};       // the load is to stop
};

// What the parts of a dump read side by side share, read only: the reader's
// identifier codes and lines, and what the serial start found.
struct PART_TABLES {
  const int* anUseOfCode = nullptr;                                 // of '!'..'~', -1 for none
  const std::unordered_map<std::string, int>* pmapUseOfId = nullptr; // other identifier codes
  const std::vector<ID_USE>* paUses = nullptr;
  std::vector<int> anLineOfCand;   // capture line of each candidate, -1 for none
  WORD wLines = 0;                 // bit k: capture line k exists
  WORD wFirst = 0;                 // the levels of sample 0
  std::uint64_t w64FirstTime = 0;  // of sample 0, in dump units
  std::uint64_t w64Multiply = 1;   // ticks of a dump unit (the tick divides none)
  PROGRESS* pProgress = nullptr;   // which they all advance
  bool bMapped = false;            // the dump is a file's mapping: the pages read can go
};

// One part of the changes, from a "#" line to the next part's, read without
// the levels the parts before it leave: it learns which lines it sets and
// stores its samples with the others' levels still open (0). Where a sample
// depends on those levels (a time that sets a line first), it is kept as a
// maybe, for the join to decide. Anything the fast reading does not follow
// (a malformed word, a time going back, words running past the part's end)
// gives the part up: the one-thread reader reads from its start again and
// says what the user is told.
class CVcdPart {
 public:
  // A sample whose being a change depends on the levels before the part.
  struct MAYBE {
    std::int64_t n;     // into the part's samples
    WORD wLevels;       // of the set lines
    WORD wKnown;        // lines set in the part by then
    bool bHadPrevious;  // an earlier time of the part ended
    WORD wPrevLevels;   // levels and set lines at the end of that time
    WORD wPrevKnown;
  };
  // From sample n on (to the next fill), the lines wKnown were set in the part.
  struct FILL {
    std::int64_t n;
    WORD wKnown;
  };
  struct DUMP_EVENT {
    std::uint64_t w64Time;
    bool bOn;  // $dumpon, else $dumpoff
  };
  enum PEEK { PEEK_NONE, PEEK_BAD, PEEK_SAME, PEEK_LATER };  // the next part's first time

  CVcdPart(const PART_TABLES& tables, const char* pBegin, const char* pEnd, const char* pDataEnd, CSampleStore& store,
           std::int64_t nFirst)
      : m_tables(tables), m_words(pBegin, static_cast<std::size_t>(pEnd - pBegin)), m_pEnd(pEnd),
        m_pDataEnd(pDataEnd), m_store(store), m_nFirst(nFirst), m_pTold(pBegin), m_pDropped(pBegin)
  {
  }
  // The first part goes on from the levels and time the serial start left.
  void StartKnown(std::uint64_t w64Time, WORD wLevels)
  {
    m_bKnownStart = true;
    m_w64Time = w64Time;
    m_wLevels = m_wPrevLevels = wLevels;
    m_wKnown = m_wPrevKnown = m_tables.wLines;
    m_bHavePrevious = true;
  }
  void Read();

  bool m_bGaveUp = false;
  std::uint64_t m_w64Time = 0;  // current time at the end
  int m_nTimeLine = 0;          // line of its last "#" in the part (from 1), 0 for none
  int m_nLineEnds = 0;          // line ends in the part
  WORD m_wLevels = 0;           // levels of the set lines now
  WORD m_wKnown = 0;            // lines set in the part
  bool m_bHavePrevious = false; // a time ended in the part (or before it, for the first)
  WORD m_wPrevLevels = 0;       // m_wLevels and m_wKnown at the end of the last time that ended
  WORD m_wPrevKnown = 0;
  bool m_bEnded = false;        // a time ended in the part
  WORD m_wKnownAtFirstEnd = 0;  // m_wKnown when the first did
  WORD m_wChanged = 0;          // set lines that differed from sample 0 at the end of a time
  std::int64_t m_nSamples = 0;  // stored from m_nFirst on
  std::vector<MAYBE> m_aMaybes;
  std::vector<FILL> m_aFills;
  std::vector<DUMP_EVENT> m_aEvents;
  PEEK m_ePeek = PEEK_NONE;
  std::uint64_t m_w64PeekTime = 0;
  std::size_t m_nPeekChars = 0;  // of the next part's first word

 private:
  const PART_TABLES& m_tables;
  CVcdWords m_words;
  const char* m_pEnd;
  const char* m_pDataEnd;
  CSampleStore& m_store;
  std::int64_t m_nFirst;  // index of the part's first sample in m_store
  bool m_bKnownStart = false;

  std::uint64_t m_u64Times = 0;  // times read, for the progress every 4096 of them
  const char* m_pTold;           // read up to here in the progress
  const char* m_pDropped;        // a mapped dump's pages before this were given back

  bool GiveUp()
  {
    m_bGaveUp = true;
    return false;
  }
  void TellProgress()
  {
    PROGRESS& progress = *m_tables.pProgress;
    const char* const p = m_words.Mark().p;
    const std::uint64_t u64Done = progress.u64Done.fetch_add(static_cast<std::uint64_t>(p - m_pTold)) +
                                  static_cast<std::uint64_t>(p - m_pTold);
    m_pTold = p;
    // A mapped dump's pages read need not stay: the dump takes no more memory than a part's step.
    if (m_tables.bMapped && p - m_pDropped >= static_cast<std::ptrdiff_t>(DROP_BYTES)) {
      const auto Page = [](const char* pc) { return reinterpret_cast<std::uintptr_t>(pc) & ~std::uintptr_t{4095}; };
      const std::uintptr_t uFrom = Page(m_pDropped + 4095), uTo = Page(p);
      if (uTo > uFrom) madvise(reinterpret_cast<void*>(uFrom), uTo - uFrom, MADV_DONTNEED);
      m_pDropped = p;
    }
    if (progress.bStop.load(std::memory_order_relaxed) ||
        !LoadProgressAt(progress.pProgress, progress.u64Before + u64Done, progress.u64Total)) {
      progress.bStop.store(true, std::memory_order_relaxed);
      GiveUp();
    }
  }
  void SetCandidate(std::size_t nCand, bool bHigh)
  {
    const int nLine = m_tables.anLineOfCand[nCand];
    if (nLine < 0) return;
    const unsigned nBit = 1u << nLine;
    m_wLevels = static_cast<WORD>((m_wLevels & ~nBit) | (bHigh ? nBit : 0u));
    m_wKnown = static_cast<WORD>(m_wKnown | nBit);
  }
  void ApplyValue(const ID_USE& use, std::string_view svDigits);
  bool ReadValue(std::string_view sv);
  bool SkipToEnd();
  void EndTime();
  void Store(bool bMaybe);
  void Peek();
};

void CVcdPart::ApplyValue(const ID_USE& use, std::string_view svDigits)
{
  ApplyLevels(use, svDigits, [this](std::size_t nCand, bool bHigh) { SetCandidate(nCand, bHigh); });
}

// As the reader's ReadValue, giving up where that one refuses.
bool CVcdPart::ReadValue(std::string_view sv)
{
  VALUE value;
  if (SplitValue(sv, m_words, m_tables.anUseOfCode, *m_tables.pmapUseOfId, value) != VALUE_OK) return GiveUp();
  if (value.bLevels) ApplyValue((*m_tables.paUses)[static_cast<std::size_t>(value.nUse)], value.svDigits);
  return true;
}

// The words of a $comment and the like, up to its $end.
bool CVcdPart::SkipToEnd()
{
  std::string_view sv;
  while (m_words.Next(sv))
    if (sv == "$end") return true;
  return GiveUp();
}

// A time ends: a sample where the levels changed, a maybe where that depends
// on levels from before the part.
void CVcdPart::EndTime()
{
  m_wChanged = static_cast<WORD>(m_wChanged | ((m_wLevels ^ m_tables.wFirst) & m_wKnown));
  if (!m_bEnded) {
    m_bEnded = true;
    m_wKnownAtFirstEnd = m_wKnown;
  }
  if (!m_bHavePrevious) {
    Store(true);
  } else if (((m_wLevels ^ m_wPrevLevels) & m_wPrevKnown) != 0) {
    Store(false);
  } else if (m_wKnown != m_wPrevKnown) {
    Store(true);
  }
  m_bHavePrevious = true;
  m_wPrevLevels = m_wLevels;
  m_wPrevKnown = m_wKnown;
}

void CVcdPart::Store(bool bMaybe)
{
  if (m_bGaveUp) return;
  const std::int64_t n = m_nFirst + m_nSamples;
  if (n == m_store.capacity() && !m_store.grow(n + 1)) {
    GiveUp();
    return;
  }
  if (m_aFills.empty() || m_aFills.back().wKnown != m_wKnown) m_aFills.push_back({m_nSamples, m_wKnown});
  if (bMaybe) m_aMaybes.push_back({m_nSamples, m_wLevels, m_wKnown, m_bHavePrevious, m_wPrevLevels, m_wPrevKnown});
  SAMPLE& s = static_cast<SAMPLE*>(m_store)[n];
  s.m_wRaw = static_cast<WORD>(m_wLevels ^ 0x8000);  // the lines not set read as 0 until the join fills them
  const std::uint64_t w64After = m_w64Time > m_tables.w64FirstTime ? m_w64Time - m_tables.w64FirstTime : 0;
  s.m_ttTime = WORD48::FromNative(w64After * m_tables.w64Multiply);
  ++m_nSamples;
}

// The next part's first word, a time: the current time ends there when it is later.
void CVcdPart::Peek()
{
  if (m_pEnd == m_pDataEnd) return;
  CVcdWords words(m_pEnd, static_cast<std::size_t>(m_pDataEnd - m_pEnd));
  std::string_view sv;
  std::uint64_t w64Time = 0;
  m_ePeek = PEEK_BAD;
  if (!words.Next(sv) || sv.data() != m_pEnd || sv[0] != '#' || !ParseUnsigned(sv.substr(1), w64Time) ||
      w64Time < m_w64Time)
    return;
  m_ePeek = w64Time > m_w64Time ? PEEK_LATER : PEEK_SAME;
  m_w64PeekTime = w64Time;
  m_nPeekChars = sv.size();
  if (m_ePeek == PEEK_LATER) EndTime();
}

void CVcdPart::Read()
{
  std::string_view sv;
  if (!m_bKnownStart) {
    // The part's first word is its "#" line, the time its changes go on from.
    if (!m_words.Next(sv) || sv[0] != '#' || !ParseUnsigned(sv.substr(1), m_w64Time)) {
      GiveUp();
      return;
    }
    m_nTimeLine = 1;
  }
  const int* const anUseOfCode = m_tables.anUseOfCode;
  const std::vector<ID_USE>& aUses = *m_tables.paUses;
  while (!m_bGaveUp && m_words.Next(sv)) {
    const char ch = sv[0];
    if (sv.size() == 2 && (ch == '0' || ch == '1') && sv[1] >= '!' && sv[1] <= '~') {
      if (const int nUse = anUseOfCode[sv[1] - '!']; nUse >= 0) {
        const ID_USE& use = aUses[static_cast<std::size_t>(nUse)];
        if (use.nFirst >= 0 && !use.bVector) {
          SetCandidate(static_cast<std::size_t>(use.nFirst), ch == '1');
        } else {
          ApplyValue(use, sv.substr(0, 1));
        }
        continue;
      }
    }
    if (ch == '#') {
      if ((++m_u64Times & 0xFFF) == 0) TellProgress();
      std::uint64_t w64Time = 0;
      if (!ParseUnsigned(sv.substr(1), w64Time) || w64Time < m_w64Time) {
        GiveUp();
        return;
      }
      if (w64Time > m_w64Time) EndTime();
      m_w64Time = w64Time;
      m_nTimeLine = m_words.Line();
    } else if (ch == '$') {
      if (sv == "$dumpoff") {
        m_aEvents.push_back({m_w64Time, false});
      } else if (sv == "$dumpon") {
        m_aEvents.push_back({m_w64Time, true});
      } else if (sv != "$dumpvars" && sv != "$dumpall" && sv != "$end" && sv != "$vcdclose") {
        SkipToEnd();
      }
    } else {
      ReadValue(sv);
    }
  }
  if (m_bGaveUp) return;
  m_nLineEnds = m_words.Mark().nLine - 1;
  TellProgress();
  Peek();
}

class CVcdReader {
 public:
  CVcdReader(const char* pData, std::size_t nBytes, CCaptureFile& cf, const std::string& strSelect, int nParts,
             bool bMapped)
      : m_words(pData, nBytes), m_pDataEnd(pData + nBytes), m_nParts(nParts), m_bMapped(bMapped), m_cf(cf),
        m_selection(strSelect)
  {
    for (int& n : m_anUseOfCode) n = -1;
  }

  bool Read();
  const std::string& Reason() const { return m_strReason; }
  const std::vector<std::string>& Notes() const { return m_astrNotes; }

 private:
  CVcdWords m_words;
  const char* m_pDataEnd;                // one past the dump's last character
  int m_nParts;                          // parts to read side by side: 0 by the size, 1 none
  std::uint64_t m_u64Text = 0;           // bytes of the changes, for the progress
  bool m_bMapped;                        // the dump is a file's mapping (its pages read may go)
  CCaptureFile& m_cf;
  CSelection m_selection;                // -s
  std::string m_strReason;               // why the dump is refused
  std::vector<std::string> m_astrNotes;  // what the capture leaves out or changes
  std::vector<VCD_DECL> m_aDecls;        // every variable, in declaration order
  std::vector<std::string> m_astrScopes; // scopes open while the header is read
  std::vector<CANDIDATE> m_aCands;       // the possible lines, in declaration order
  std::vector<ID_USE> m_aUses;           // one per identifier code
  std::unordered_map<std::string, int> m_mapUseOfId;  // identifier code -> m_aUses
  // Use of each one-character identifier code from '!' to '~', -1 for none:
  // the codes most writers use, found without hashing.
  int m_anUseOfCode['~' - '!' + 1];
  std::vector<std::size_t> m_anTouched;  // candidates set during the current time (first pass)
  CVcdWords::MARK m_markChanges{};       // where the value changes begin
  bool m_bSecondPass = false;            // the changes are read again
  bool m_bBuilding = false;              // samples are stored while the changes are read

  int m_nUnitExponent = -9;              // one dump time unit is 10^this s: 1 ns unless it says otherwise
  std::uint64_t m_w64Time = 0;           // current time in the dump's units
  bool m_bStarted = false;               // a time or a value was seen: the current time counts
  bool m_bHaveFirst = false;             // the first time has ended
  std::uint64_t m_w64FirstTime = 0;      // of sample 0, in dump units
  int m_nTimeLine = 1;                   // line of the current time's "#"

  // Chosen after the first pass: ticks = (time - first) * m_w64Multiply / m_w64Divide.
  int m_nTickExponent = -9;
  std::uint64_t m_w64Multiply = 1;
  std::uint64_t m_w64Divide = 1;

  WORD m_wLevels = 0;                    // bit k: level of capture line k now (while building)
  std::size_t m_nMerged = 0;             // times whose changes fell into the tick of an earlier change
  std::size_t m_nRounded = 0;            // times with a change that lie between two ticks
  WORD m_wStepLevels = 0;                // m_wLevels at the end of the time before
  std::uint64_t m_w64StepTicks = 0;      // ticks of the last time with a change
  bool m_bStepChanged = false;           // a time with a change was stored
  bool m_bFull = false;                  // the capture was full before the dump's end
  std::string m_strFullReason;           // why it could not grow
  std::uint64_t m_w64FullTime = 0;       // time of the first change left out then
  int m_nFullLine = 0;                   // its line

  struct DUMP_OFF {
    std::uint64_t w64From;  // dump time of $dumpoff
    std::uint64_t w64To;    // of the $dumpon after it
    bool bOn;               // a $dumpon came
  };
  std::vector<DUMP_OFF> m_aOffs;         // first pass

  bool Fail(const std::string& strReason)
  {
    m_strReason = strReason;
    return false;
  }
  bool FailAtLine(const std::string& strWhat, int nLine)
  {
    return Fail(strWhat + " at line " + std::to_string(nLine));
  }
  // A malformed word: at the very end of the text, the last line was cut off.
  bool FailWord(const std::string& strWhat, std::string_view svWord)
  {
    if (m_words.AtCutEnd()) return FailAtLine("truncated file: the last line " + Quote(svWord) + " is cut off", m_words.Line());
    return FailAtLine(strWhat + " " + Quote(svWord), m_words.Line());
  }
  // Collects the words up to "$end" (not included); false at the end of the dump.
  bool WordsToEnd(std::string_view svKeyword, std::vector<std::string_view>& aWords);
  bool ReadHeader();
  bool ReadVariable();
  void AddCandidates();
  bool ReadChanges();
  bool RunChanges(bool bStopAtFirst, bool& bStopped);
  bool ReadInParts();
  bool ReadValue(std::string_view sv);
  void ApplyValue(const ID_USE& use, std::string_view svDigits);
  void SetCandidate(std::size_t nCand, bool bHigh);
  bool EndTime(bool bClosing);
  bool ChooseLines(bool bAssigned);
  bool ChooseTick();
  int FinestTick() const { return std::clamp(m_nUnitExponent, FINEST_TICK_EXPONENT, COARSEST_TICK_EXPONENT); }
  void SetTick(int nExponent)
  {
    m_nTickExponent = nExponent;
    m_w64Multiply = m_nUnitExponent >= nExponent ? PowerOfTen(m_nUnitExponent - nExponent) : 1;
    m_w64Divide = m_nUnitExponent >= nExponent ? 1 : PowerOfTen(nExponent - m_nUnitExponent);
  }
  bool StoreSample(bool bClosing);
  void NoteDumpOffs();
  std::uint64_t TicksOf(std::uint64_t w64Time) const
  {
    const std::uint64_t w64After = w64Time > m_w64FirstTime ? w64Time - m_w64FirstTime : 0;
    // Most dumps' unit is the tick: no division per time.
    return m_w64Divide == 1 ? w64After * m_w64Multiply : w64After * m_w64Multiply / m_w64Divide;
  }
  std::string TickText(std::uint64_t w64Ticks) const { return TimeText(w64Ticks, m_nTickExponent); }
  // How far the changes' u64Text bytes are read, the second pass the second half; false: stop.
  bool TellProgress(std::uint64_t u64Text) const
  {
    const std::uint64_t u64Done = u64Text - m_words.Left();
    return LoadProgressAt(m_cf.m_pLoadProgress, m_bSecondPass ? u64Text + u64Done : u64Done, m_bSecondPass ? 2 * u64Text : u64Text);
  }
};

bool CVcdReader::WordsToEnd(std::string_view svKeyword, std::vector<std::string_view>& aWords)
{
  aWords.clear();
  const int nLine = m_words.Line();
  std::string_view sv;
  while (m_words.Next(sv)) {
    if (sv == "$end") return true;
    aWords.push_back(sv);
  }
  return Fail("truncated file: " + std::string(svKeyword.substr(0, QUOTE_CHARS)) + " at line " + std::to_string(nLine) +
              " has no $end");
}

bool CVcdReader::ReadVariable()
{
  std::vector<std::string_view> aWords;
  if (!WordsToEnd("$var", aWords)) return false;
  // type, size, identifier code, reference and an optional bit select
  std::uint64_t w64Size = 0;
  if (aWords.size() < 4 || !ParseUnsigned(aWords[1], w64Size) || w64Size == 0) {
    std::string strText;
    for (std::string_view sv : aWords) strText += (strText.empty() ? "" : " ") + std::string(sv);
    return FailAtLine("malformed $var " + Quote(strText), m_words.Line());
  }
  VCD_DECL decl;
  decl.eKind = KindOf(aWords[0], w64Size);
  decl.nBits = w64Size > MAX_SPLIT_BITS ? MAX_SPLIT_BITS + 1 : static_cast<unsigned>(w64Size);
  decl.strId = aWords[2];
  // A Verilog escaped identifier's backslash is no part of the name.
  decl.strBase = aWords[3].size() > 1 && aWords[3][0] == '\\' ? aWords[3].substr(1) : aWords[3];
  if (aWords.size() == 5 && aWords[4][0] == '[') {
    decl.strSelect = aWords[4];
  } else if (aWords.size() >= 5) {
    // Logic analyzers name channels with blanks ("Channel 0").
    for (std::size_t k = 4; k < aWords.size(); ++k) decl.strBase.append(" ").append(aWords[k]);
  } else if (const std::size_t nOpen = decl.strBase.find('['); nOpen != std::string::npos && nOpen > 0 &&
                                                                 decl.strBase.back() == ']') {
    decl.strSelect = decl.strBase.substr(nOpen);  // GHDL and others write "data[7:0]" as one word
    decl.strBase.resize(nOpen);
  }
  // "[msb:lsb]" numbers the bits; without one they count down to 0.
  decl.nLowBit = 0;
  decl.nBitStep = 1;
  constexpr long BIT_NUMBER_LIMIT = 1000000;  // larger bit numbers are taken as no range
  long nMsb = 0, nLsb = 0;
  char chClose = 0;
  if (decl.nBits > 1 &&
      std::sscanf(decl.strSelect.c_str(), "[%ld:%ld%c", &nMsb, &nLsb, &chClose) == 3 && chClose == ']' &&
      std::labs(nMsb) < BIT_NUMBER_LIMIT && std::labs(nLsb) < BIT_NUMBER_LIMIT &&
      (nMsb >= nLsb ? nMsb - nLsb : nLsb - nMsb) + 1 == static_cast<long>(decl.nBits)) {
    decl.nLowBit = static_cast<int>(nLsb);
    decl.nBitStep = nMsb >= nLsb ? 1 : -1;
  }
  decl.astrScopes = m_astrScopes;
  m_aDecls.push_back(std::move(decl));
  return true;
}

// The candidates: every one-bit variable, or with -s the chosen ones and the
// bits of the chosen vectors of up to 16 bits. An identifier code declared
// again is the same signal seen elsewhere: its first declaration counts.
void CVcdReader::AddCandidates()
{
  const bool bSelect = !m_selection.Empty();
  for (std::size_t d = 0; d < m_aDecls.size(); ++d) {
    const VCD_DECL& decl = m_aDecls[d];
    if (m_mapUseOfId.count(decl.strId) != 0) continue;
    ID_USE use;
    use.nDecl = d;
    const bool bSplittable = (decl.eKind == KIND_VECTOR || decl.eKind == KIND_INTEGER) && decl.nBits <= MAX_SPLIT_BITS;
    if (decl.eKind == KIND_BIT && (!bSelect || m_selection.Chooses(decl, decl.strBase + decl.strSelect) ||
                                   m_selection.Chooses(decl, decl.strBase))) {
      use.nFirst = static_cast<int>(m_aCands.size());
      use.nBits = 1;
      CANDIDATE cand;
      cand.nDecl = d;
      cand.strName = decl.strBase + decl.strSelect;
      m_aCands.push_back(cand);
    } else if (bSplittable && bSelect) {
      const bool bWhole = m_selection.Chooses(decl, decl.strBase + decl.strSelect) || m_selection.Chooses(decl, decl.strBase);
      for (unsigned k = 0; k < decl.nBits; ++k) {
        const std::string strBit = decl.strBase + "[" + std::to_string(decl.nLowBit + decl.nBitStep * static_cast<int>(k)) + "]";
        if (!m_selection.Chooses(decl, strBit) && !bWhole) continue;
        if (use.nFirst < 0) {
          use.nFirst = static_cast<int>(m_aCands.size());
          use.bVector = true;
        }
        // Bits not chosen keep their place, unchosen, so that bit k stays nFirst + k.
        while (m_aCands.size() < static_cast<std::size_t>(use.nFirst) + k) {
          CANDIDATE gap;
          gap.nDecl = d;
          gap.nBit = static_cast<unsigned>(m_aCands.size() - static_cast<std::size_t>(use.nFirst));
          gap.strName.clear();
          m_aCands.push_back(gap);
        }
        CANDIDATE cand;
        cand.nDecl = d;
        cand.nBit = k;
        cand.strName = strBit;
        m_aCands.push_back(cand);
        use.nBits = k + 1;
      }
    }
    m_mapUseOfId.emplace(decl.strId, static_cast<int>(m_aUses.size()));
    if (decl.strId.size() == 1 && decl.strId[0] >= '!' && decl.strId[0] <= '~')
      m_anUseOfCode[decl.strId[0] - '!'] = static_cast<int>(m_aUses.size());
    m_aUses.push_back(use);
  }
  // -s meant for another dump: this one is read as without it.
  if (bSelect && !m_selection.AnyUsed()) {
    m_astrNotes.push_back("-s names no variable of this dump: it is read without -s");
    m_selection = CSelection(std::string());
    m_aCands.clear();
    m_aUses.clear();
    m_mapUseOfId.clear();
    for (int& n : m_anUseOfCode) n = -1;
    AddCandidates();
  }
}

bool CVcdReader::ReadHeader()
{
  std::string_view sv;
  std::vector<std::string_view> aWords;
  while (m_words.Next(sv)) {
    if (sv == "$var") {
      if (!ReadVariable()) return false;
    } else if (sv == "$timescale") {
      const int nLine = m_words.Line();
      if (!WordsToEnd(sv, aWords)) return false;
      std::string strText;
      for (std::string_view svPart : aWords) strText += svPart;
      if (!ParseTimescale(strText, m_nUnitExponent)) return FailAtLine("malformed $timescale " + Quote(strText), nLine);
    } else if (sv == "$scope") {
      if (!WordsToEnd(sv, aWords)) return false;
      m_astrScopes.emplace_back(aWords.size() >= 2 ? aWords[1] : std::string_view());
    } else if (sv == "$upscope") {
      if (!WordsToEnd(sv, aWords)) return false;
      if (!m_astrScopes.empty()) m_astrScopes.pop_back();
    } else if (sv == "$enddefinitions") {
      // Some writers leave out its $end: what follows is then a value change.
      const CVcdWords::MARK mark = m_words.Mark();
      if (!m_words.Next(sv) || sv != "$end") m_words.Reset(mark);
      m_markChanges = m_words.Mark();
      return true;
    } else if (sv.size() > 1 && sv[0] == '$') {
      // $date, $version, $comment and what other tools add
      if (!WordsToEnd(sv, aWords)) return false;
    } else {
      return FailAtLine("unexpected " + Quote(sv) + " in the header", m_words.Line());
    }
  }
  return Fail("truncated file: it ends before $enddefinitions");
}

inline void CVcdReader::SetCandidate(std::size_t nCand, bool bHigh)
{
  CANDIDATE& cand = m_aCands[nCand];
  cand.bLevel = bHigh;
  if (m_bBuilding && cand.nLine >= 0) {
    const unsigned nBit = 1u << cand.nLine;
    m_wLevels = static_cast<WORD>((m_wLevels & ~nBit) | (bHigh ? nBit : 0u));
  }
  // A candidate that changed stays changed: the first pass need not follow it.
  if (!m_bSecondPass && !cand.bTouched && !cand.bChanged) {
    cand.bTouched = true;
    m_anTouched.push_back(nCand);
  }
}

void CVcdReader::ApplyValue(const ID_USE& use, std::string_view svDigits)
{
  ApplyLevels(use, svDigits, [this](std::size_t nCand, bool bHigh) { SetCandidate(nCand, bHigh); });
}

bool CVcdReader::ReadValue(std::string_view sv)
{
  VALUE value;
  switch (SplitValue(sv, m_words, m_anUseOfCode, m_mapUseOfId, value)) {
    case VALUE_MALFORMED:
      return FailWord("malformed value", sv);
    case VALUE_CUT:
      return FailWord("", sv);
    case VALUE_BAD_DIGIT:
      return FailAtLine("malformed value " + Quote(sv), m_words.Line());
    case VALUE_UNDECLARED:
      if (m_words.AtCutEnd()) return FailWord("", value.svId);
      return FailAtLine("undeclared identifier code " + Quote(value.svId), m_words.Line());
    case VALUE_OK:
      break;
  }
  // A real or a string, even one written to a line, carries no level.
  if (!value.bLevels) return true;
  ApplyValue(m_aUses[static_cast<std::size_t>(value.nUse)], value.svDigits);
  m_bStarted = true;
  return true;
}

bool CVcdReader::ReadChanges()
{
  m_words.Reset(m_markChanges);
  m_w64Time = 0;
  m_bStarted = false;
  m_nTimeLine = 1;
  m_u64Text = m_words.Left();
  bool bStopped = false;
  // The first pass of a dump whose samples it builds at its own unit can be
  // read in parts side by side once sample 0 stands.
  const bool bInParts = !m_bSecondPass && m_bBuilding && m_w64Divide == 1 && m_nParts != 1;
  if (!RunChanges(bInParts, bStopped)) return false;
  return !bStopped || ReadInParts();
}

// The changes from where the words are to the end of the dump, or with
// bStopAtFirst to the end of the first time (bStopped then).
bool CVcdReader::RunChanges(bool bStopAtFirst, bool& bStopped)
{
  bStopped = false;
  std::uint64_t u64Times = 0;  // times read, for the progress every 4096 of them
  std::string_view sv;
  std::vector<std::string_view> aWords;
  while (m_words.Next(sv)) {
    const char ch = sv[0];
    // Most changes are a 0 or 1 and a one-character code: no further look.
    if (sv.size() == 2 && (ch == '0' || ch == '1') && sv[1] >= '!' && sv[1] <= '~') {
      if (const int nUse = m_anUseOfCode[sv[1] - '!']; nUse >= 0) {
        const ID_USE& use = m_aUses[static_cast<std::size_t>(nUse)];
        if (use.nFirst >= 0 && !use.bVector) {
          SetCandidate(static_cast<std::size_t>(use.nFirst), ch == '1');
        } else {
          ApplyValue(use, sv.substr(0, 1));
        }
        m_bStarted = true;
        continue;
      }
    }
    if (ch == '#') {
      if ((++u64Times & 0xFFF) == 0 && !TellProgress(m_u64Text)) return Fail(LOAD_STOPPED);
      std::uint64_t w64Time = 0;
      if (!ParseUnsigned(sv.substr(1), w64Time)) {
        if (sv.size() > 1 && std::all_of(sv.begin() + 1, sv.end(), [](char c) { return c >= '0' && c <= '9'; }))
          return FailAtLine("time " + Quote(sv) + " is too large", m_words.Line());
        return FailWord("malformed time", sv);
      }
      if (w64Time < m_w64Time)
        return FailAtLine("time " + Quote(sv) + " goes back from #" + std::to_string(m_w64Time), m_words.Line());
      // EndTime fails only when the capture is full: the samples so far are kept.
      if (w64Time > m_w64Time && m_bStarted && !EndTime(false)) return true;
      m_w64Time = w64Time;
      m_nTimeLine = m_words.Line();
      m_bStarted = true;
      if (bStopAtFirst && m_bHaveFirst) {
        bStopped = true;
        return true;
      }
    } else if (ch == '$') {
      if (sv == "$dumpoff") {
        if (!m_bSecondPass && (m_aOffs.empty() || m_aOffs.back().bOn)) m_aOffs.push_back({m_w64Time, 0, false});
      } else if (sv == "$dumpon") {
        if (!m_bSecondPass && !m_aOffs.empty() && !m_aOffs.back().bOn) m_aOffs.back() = {m_aOffs.back().w64From, m_w64Time, true};
      } else if (sv != "$dumpvars" && sv != "$dumpall" && sv != "$end" && sv != "$vcdclose") {
        // $comment, and what else a writer puts between the changes
        if (!WordsToEnd(sv, aWords)) return false;
      }
    } else if (!ReadValue(sv)) {
      return false;
    }
  }
  if (m_bStarted) EndTime(true);
  return TellProgress(m_u64Text) || Fail(LOAD_STOPPED);
}

// The changes after the serial start, in parts side by side: each part's
// samples, then the join, which fills in the levels each part did not know,
// drops the maybes that changed nothing and copies the parts after the first
// behind it. Where a part gave up, the one-thread reader goes on from there.
bool CVcdReader::ReadInParts()
{
  const CVcdWords::MARK markStart = m_words.Mark();
  const char* const pBegin = markStart.p;
  const char* const pEnd = m_pDataEnd;
  const std::size_t nBytes = static_cast<std::size_t>(pEnd - pBegin);
  int nParts = m_nParts;
  if (nParts == 0) {
    const unsigned nCores = std::max(1u, std::thread::hardware_concurrency());
    nParts = static_cast<int>(std::min<std::size_t>({nCores, MAX_PARTS, nBytes / PART_BYTES}));
  }
  nParts = std::min(nParts, static_cast<int>(MAX_FORCED_PARTS));
  if (nParts < 2) {
    bool bStopped = false;
    return RunChanges(false, bStopped);
  }
  // Each part after the first begins with a "#" at the start of a line.
  std::vector<const char*> apStarts{pBegin};
  for (int k = 1; k < nParts; ++k) {
    const char* p = std::max(pBegin + nBytes / static_cast<std::size_t>(nParts) * static_cast<std::size_t>(k), apStarts.back());
    while (p < pEnd) {
      const void* pLineEnd = std::memchr(p, '\n', static_cast<std::size_t>(pEnd - p));
      if (pLineEnd == nullptr) {
        p = pEnd;
        break;
      }
      p = static_cast<const char*>(pLineEnd) + 1;
      if (p < pEnd && *p == '#') break;
    }
    if (p >= pEnd) break;
    apStarts.push_back(p);
  }
  const std::size_t nCount = apStarts.size();

  PART_TABLES tables;
  tables.anUseOfCode = m_anUseOfCode;
  tables.pmapUseOfId = &m_mapUseOfId;
  tables.paUses = &m_aUses;
  for (const CANDIDATE& cand : m_aCands) {
    tables.anLineOfCand.push_back(cand.nLine);
    if (cand.nLine >= 0) tables.wLines = static_cast<WORD>(tables.wLines | (1u << cand.nLine));
    if (cand.nLine >= 0 && cand.bFirst) tables.wFirst = static_cast<WORD>(tables.wFirst | (1u << cand.nLine));
  }
  tables.w64FirstTime = m_w64FirstTime;
  tables.w64Multiply = m_w64Multiply;
  PROGRESS progress;
  progress.pProgress = m_cf.m_pLoadProgress;
  progress.u64Total = m_u64Text;
  progress.u64Before = m_u64Text - nBytes;
  tables.pProgress = &progress;
  tables.bMapped = m_bMapped;

  // The first part stores into the capture itself, the others into their own.
  m_cf.m_aSamples.setHugePages(false);
  std::vector<std::unique_ptr<CSampleStore>> apStores;
  std::vector<std::unique_ptr<CVcdPart>> apParts;
  for (std::size_t k = 0; k < nCount; ++k) {
    const char* const pPartEnd = k + 1 < nCount ? apStarts[k + 1] : pEnd;
    CSampleStore* pStore = &m_cf.m_aSamples;
    if (k > 0) {
      apStores.push_back(std::make_unique<CSampleStore>());
      pStore = apStores.back().get();
      pStore->setHugePages(false);
      // About what a dump of one-bit changes holds; more grows, less costs no memory.
      pStore->reserve(static_cast<std::int64_t>(pPartEnd - apStarts[k]) / BYTES_PER_SAMPLE_GUESS);
    }
    apParts.push_back(std::make_unique<CVcdPart>(tables, apStarts[k], pPartEnd, pEnd, *pStore, k > 0 ? 0 : m_cf.m_nSamples));
  }
  apParts[0]->StartKnown(m_w64Time, m_wLevels);
  RunSideBySide(0, nCount, [&apParts](std::size_t k) { apParts[k]->Read(); });
  if (progress.bStop.load()) return Fail(LOAD_STOPPED);

  // The join, first without touching the reader: per part, the levels before
  // it, where its samples go and which maybes go.
  struct JOIN {
    WORD wBefore = 0;              // levels at the part's start
    WORD wStoredBefore = 0;        // levels of the last sample before it
    std::int64_t nAt = 0;          // index of its first sample in the capture
    std::vector<std::int64_t> an;  // its maybes that changed nothing
    int nFirstLine = 0;            // line of its first character
  };
  std::vector<JOIN> aJoins(nCount + 1);
  aJoins[0].wBefore = aJoins[0].wStoredBefore = m_wLevels;
  aJoins[0].nAt = m_cf.m_nSamples;
  aJoins[0].nFirstLine = markStart.nLine;
  std::size_t nJoined = 0;  // parts that join
  for (; nJoined < nCount; ++nJoined) {
    const CVcdPart& part = *apParts[nJoined];
    JOIN& join = aJoins[nJoined];
    if (part.m_bGaveUp) break;
    const WORD wBefore = join.wBefore;
    const auto Actual = [wBefore](WORD wLevels, WORD wKnown) { return static_cast<WORD>(wLevels | (wBefore & ~wKnown)); };
    for (const CVcdPart::MAYBE& maybe : part.m_aMaybes) {
      const WORD wPrevious = maybe.bHadPrevious ? Actual(maybe.wPrevLevels, maybe.wPrevKnown) : join.wStoredBefore;
      if (Actual(maybe.wLevels, maybe.wKnown) == wPrevious) join.an.push_back(maybe.n);
    }
    JOIN& next = aJoins[nJoined + 1];
    next.wBefore = Actual(part.m_wLevels, part.m_wKnown);
    next.wStoredBefore = part.m_bHavePrevious ? Actual(part.m_wPrevLevels, part.m_wPrevKnown) : join.wStoredBefore;
    next.nAt = join.nAt + part.m_nSamples - static_cast<std::int64_t>(join.an.size());
    next.nFirstLine = join.nFirstLine + part.m_nLineEnds;
    // A time going back at the next part's start: the one-thread reader says so.
    if (nJoined + 1 < nCount && part.m_ePeek == CVcdPart::PEEK_BAD) {
      ++nJoined;
      break;
    }
  }
  if (nJoined > 1 && !m_cf.m_aSamples.reserve(aJoins[nJoined].nAt)) nJoined = 1;  // the rest as the machine allows
  if (nJoined == 0) {
    // The parts' memory goes first: the one-thread reader may need all there is.
    apParts.clear();
    apStores.clear();
    bool bStopped = false;
    return RunChanges(false, bStopped);
  }

  // The samples of the later parts behind the first's, with the levels filled in.
  m_cf.m_nSamples = aJoins[1].nAt;
  {
    SAMPLE* const aSamples = m_cf.m_aSamples;
    const auto Copy = [&](std::size_t k) {
      const CVcdPart& part = *apParts[k];
      const JOIN& join = aJoins[k];
      CSampleStore& from = *apStores[k - 1];
      const SAMPLE* const aFrom = from;
      std::int64_t nReleased = 0;  // the store's samples before this are given back: the copy takes their place
      std::int64_t nTo = join.nAt;
      std::size_t iDropped = 0;
      for (std::size_t f = 0; f < part.m_aFills.size(); ++f) {
        const std::int64_t nEnd = f + 1 < part.m_aFills.size() ? part.m_aFills[f + 1].n : part.m_nSamples;
        const WORD wFill = static_cast<WORD>(join.wBefore & ~part.m_aFills[f].wKnown);
        for (std::int64_t n = part.m_aFills[f].n; n < nEnd; ++n) {
          if (iDropped < join.an.size() && join.an[iDropped] == n) {
            ++iDropped;
            continue;
          }
          SAMPLE& s = aSamples[nTo++];
          s = aFrom[n];
          s.m_wRaw = static_cast<WORD>(s.m_wRaw ^ wFill);
          if (n - nReleased == COPY_SAMPLES) {
            from.release(nReleased, n);
            nReleased = n;
          }
        }
      }
    };
    RunSideBySide(1, nJoined, Copy);
  }
  m_cf.m_nSamples = aJoins[nJoined].nAt;

  // The reader as if it had read up to the end of the last part joined.
  WORD wChanged = 0;
  for (std::size_t k = 0; k < nJoined; ++k) {
    const CVcdPart& part = *apParts[k];
    wChanged = static_cast<WORD>(wChanged | part.m_wChanged);
    if (part.m_bEnded) wChanged = static_cast<WORD>(wChanged | ((aJoins[k].wBefore ^ tables.wFirst) & ~part.m_wKnownAtFirstEnd & tables.wLines));
    for (const CVcdPart::DUMP_EVENT& event : part.m_aEvents) {
      if (!event.bOn && (m_aOffs.empty() || m_aOffs.back().bOn)) m_aOffs.push_back({event.w64Time, 0, false});
      if (event.bOn && !m_aOffs.empty() && !m_aOffs.back().bOn) m_aOffs.back() = {m_aOffs.back().w64From, event.w64Time, true};
    }
    m_w64Time = part.m_w64Time;
    if (part.m_nTimeLine > 0) m_nTimeLine = aJoins[k].nFirstLine + part.m_nTimeLine - 1;
  }
  const CVcdPart& last = *apParts[nJoined - 1];
  m_wLevels = aJoins[nJoined].wBefore;
  if (m_cf.m_nSamples > 0) {
    const SAMPLE& s = m_cf.m_aSamples[m_cf.m_nSamples - 1];
    m_bStepChanged = m_bStepChanged || m_cf.m_nSamples > aJoins[0].nAt;
    m_wStepLevels = CCaptureFile::getLines(s);
    m_w64StepTicks = CCaptureFile::getTime(s).AsNative();
  }
  m_bStarted = true;
  for (CANDIDATE& cand : m_aCands) {
    if (cand.nLine < 0) continue;
    const unsigned nBit = 1u << cand.nLine;
    cand.bLevel = (m_wLevels & nBit) != 0;
    cand.bChanged = cand.bChanged || (wChanged & nBit) != 0;
    cand.bTouched = false;
  }
  // The last part's time may still be open: its next end compares every line.
  m_anTouched.clear();
  for (std::size_t c = 0; c < m_aCands.size(); ++c) {
    if (m_aCands[c].nLine < 0 || m_aCands[c].bChanged) continue;
    m_aCands[c].bTouched = true;
    m_anTouched.push_back(c);
  }
  if (nJoined == nCount) {
    m_words.Reset({pEnd, aJoins[nCount].nFirstLine});
    EndTime(true);
    return TellProgress(m_u64Text) || Fail(LOAD_STOPPED);
  }
  // The one-thread reader from the part that did not join, or from its first
  // time where that came after the part before.
  CVcdWords::MARK mark{apStarts[nJoined], aJoins[nJoined].nFirstLine};
  if (last.m_ePeek == CVcdPart::PEEK_LATER || last.m_ePeek == CVcdPart::PEEK_SAME) {
    m_w64Time = last.m_w64PeekTime;
    m_nTimeLine = mark.nLine;
    mark.p += last.m_nPeekChars;
  }
  m_words.Reset(mark);
  apParts.clear();
  apStores.clear();
  bool bStopped = false;
  return RunChanges(false, bStopped);
}

// The current time ends: the first pass learns which candidates changed, and
// both store a sample while they build. False when the dump cannot go on (the
// capture is full).
bool CVcdReader::EndTime(bool bClosing)
{
  if (m_bSecondPass) return StoreSample(bClosing);
  if (!m_bHaveFirst) {
    m_bHaveFirst = true;
    m_w64FirstTime = m_w64Time;
    for (CANDIDATE& cand : m_aCands) {
      cand.bFirst = cand.bLevel;
      cand.bTouched = false;
    }
  } else {
    for (std::size_t n : m_anTouched) {
      CANDIDATE& cand = m_aCands[n];
      cand.bChanged = cand.bChanged || cand.bLevel != cand.bFirst;
      cand.bTouched = false;
    }
  }
  m_anTouched.clear();
  // Full already in the first pass: the second finds where.
  if (m_bBuilding && !StoreSample(bClosing)) m_bBuilding = false;
  return true;
}

// Stores the levels at the current time as a sample when they differ from the
// last sample's (or at the dump's closing time, when there is room). Times
// finer than a tick can meet in one tick: the last levels of a tick stand for
// it. False when the capture is full.
bool CVcdReader::StoreSample(bool bClosing)
{
  const std::uint64_t w64Ticks = TicksOf(m_w64Time);
  if (m_wLevels != m_wStepLevels) {
    // What the tick costs in detail: changes between ticks, and in the tick of another.
    if (m_w64Divide > 1 && (m_w64Time - m_w64FirstTime) % m_w64Divide != 0) ++m_nRounded;
    if (m_bStepChanged && w64Ticks == m_w64StepTicks) ++m_nMerged;
    m_bStepChanged = true;
    m_w64StepTicks = w64Ticks;
    m_wStepLevels = m_wLevels;
  }
  const std::int64_t nSamples = m_cf.m_nSamples;
  const WORD48 ttTime = WORD48::FromNative(w64Ticks);
  if (nSamples > 0) {
    SAMPLE& last = m_cf.m_aSamples[nSamples - 1];
    if (CCaptureFile::getTime(last) == ttTime) {
      if (CCaptureFile::getLines(last) == m_wLevels) return true;
      last.m_wRaw = static_cast<WORD>(m_wLevels ^ 0x8000);
      // Back to the levels before: the tick changed nothing.
      if (nSamples > 1 && CCaptureFile::getLines(m_cf.m_aSamples[nSamples - 2]) == m_wLevels)
        m_cf.m_nSamples = nSamples - 1;
      return true;
    }
    if (CCaptureFile::getLines(last) == m_wLevels && !bClosing) return true;
  }
  // The closing time costs no sample where it would make the capture too
  // large for a .DAT: the capture then ends at its last change.
  const bool bOnlyClosing = nSamples > 0 && CCaptureFile::getLines(m_cf.m_aSamples[nSamples - 1]) == m_wLevels;
  if (bOnlyClosing && nSamples == MAX_SAMPLES) return true;
  if (nSamples == m_cf.m_aSamples.capacity()) {
    std::string strReason;
    if (!m_cf.m_aSamples.grow(nSamples + 1, &strReason)) {
      if (bOnlyClosing) return true;
      // The machine holds no more: the first samples, and where they end.
      m_bFull = true;
      m_strFullReason = strReason;
      m_w64FullTime = m_w64Time;
      m_nFullLine = m_nTimeLine;
      return false;
    }
  }
  SAMPLE& s = m_cf.m_aSamples[nSamples];
  s.m_wRaw = static_cast<WORD>(m_wLevels ^ 0x8000);  // as the port presents line 15
  s.m_ttTime = ttTime;
  m_cf.m_nSamples = nSamples + 1;
  return true;
}

// The lines: up to 16 candidates that change, in declaration order (already
// bAssigned to all of them when there are no more than 16).
bool CVcdReader::ChooseLines(bool bAssigned)
{
  std::size_t anSkipped[KIND_COUNT] = {};
  std::size_t nSmallVectors = 0;
  for (const ID_USE& use : m_aUses) {
    const VCD_DECL& decl = m_aDecls[use.nDecl];
    // A one-bit variable -s did not choose is no skip of the reader's.
    if (use.nFirst >= 0 || decl.eKind == KIND_BIT) continue;
    ++anSkipped[decl.eKind];
    if ((decl.eKind == KIND_VECTOR || decl.eKind == KIND_INTEGER) && decl.nBits <= MAX_SPLIT_BITS) ++nSmallVectors;
  }
  static const char* const s_apszOne[] = {"", "vector", "integer", "real", "string", "event", "parameter"};
  static const char* const s_apszMany[] = {"", "vectors", "integers", "reals", "strings", "events", "parameters"};
  std::string strSkipped;
  for (int k = KIND_VECTOR; k < KIND_COUNT; ++k)
    if (anSkipped[k] > 0) strSkipped += (strSkipped.empty() ? "" : ", ") + Plural(anSkipped[k], s_apszOne[k], s_apszMany[k]);

  for (const std::string& strPattern : m_selection.Unused()) m_astrNotes.push_back("-s: no variable is named " + strPattern);
  std::size_t nNamed = 0;
  for (const CANDIDATE& cand : m_aCands)
    if (!cand.strName.empty()) ++nNamed;
  if (nNamed == 0) {
    std::string strWhy = m_selection.Empty() ? "no one-bit variable" : "-s chooses no variable that can be a line";
    if (!strSkipped.empty()) strWhy += ", " + strSkipped;
    if (nSmallVectors > 0 && m_selection.Empty())
      strWhy += nSmallVectors == 1 && strSkipped.find(',') == std::string::npos ? ": -s<name> takes its bits"
                                                                                 : ": -s<name> takes a vector's bits";
    return Fail(strWhy);
  }
  if (!strSkipped.empty()) m_astrNotes.insert(m_astrNotes.begin(), "skipped " + strSkipped);

  std::size_t nChanging = 0;
  int nLines = 0;
  CLineNames names;
  std::vector<std::size_t> anChosen;
  for (std::size_t c = 0; c < m_aCands.size(); ++c) {
    CANDIDATE& cand = m_aCands[c];
    if (cand.strName.empty() || !cand.bChanged) continue;
    ++nChanging;
    if (nLines == LINE_COUNT) continue;
    ++nLines;
    if (!bAssigned) cand.nLine = nLines - 1;
    anChosen.push_back(c);
    names.Add(m_aDecls[cand.nDecl].astrScopes, cand.strName);
  }
  if (nChanging > static_cast<std::size_t>(LINE_COUNT)) {
    m_astrNotes.push_back(std::to_string(nChanging) +
                          (m_selection.Empty() ? " one-bit variables change; at most 16 can be shown: choose with -s; "
                                               : " chosen lines change; at most 16 can be shown; ") +
                          std::to_string(nChanging - LINE_COUNT) + " left out");
  }
  const std::vector<std::string> astrNames = names.Unique();
  for (std::size_t n = 0; n < anChosen.size(); ++n) m_aCands[anChosen[n]].strName = astrNames[n];
  return true;
}

// The tick: the dump's time unit where a capture's frequency holds it and the
// span fits 48 bits, else the finest power of ten of a second that does.
bool CVcdReader::ChooseTick()
{
  const std::uint64_t w64Span = m_w64Time - m_w64FirstTime;  // m_w64Time: the dump's last time
  for (int nExponent = FinestTick();; ++nExponent) {
    SetTick(nExponent);
    if (w64Span / m_w64Divide <= SPAN_LIMIT / m_w64Multiply) break;
    if (nExponent == COARSEST_TICK_EXPONENT)
      return Fail("the dump spans " + TimeText(w64Span, m_nUnitExponent) + ", more than a capture holds (" +
                  TimeText(SPAN_LIMIT, COARSEST_TICK_EXPONENT) + ")");
  }
  m_cf.m_w64Frequency = PowerOfTen(-m_nTickExponent);
  return true;
}

void CVcdReader::NoteDumpOffs()
{
  if (m_aOffs.empty()) return;
  const auto Period = [this](const DUMP_OFF& off) {
    return "from " + TickText(TicksOf(off.w64From)) + " to " + (off.bOn ? TickText(TicksOf(off.w64To)) : "the end");
  };
  if (m_aOffs.size() == 1) {
    m_astrNotes.push_back("dump off " + Period(m_aOffs[0]));
  } else {
    m_astrNotes.push_back("dump off " + std::to_string(m_aOffs.size()) + " times, first " + Period(m_aOffs[0]) +
                          ", last " + Period(m_aOffs.back()));
  }
}

bool CVcdReader::Read()
{
  if (!ReadHeader()) return false;
  AddCandidates();
  // Most dumps have lines for all their candidates and a span that the
  // finest tick holds: their samples are built in the first pass already.
  SetTick(FinestTick());
  std::size_t nNamed = 0;
  for (const CANDIDATE& cand : m_aCands)
    if (!cand.strName.empty()) ++nNamed;
  m_bBuilding = nNamed > 0 && nNamed <= static_cast<std::size_t>(LINE_COUNT);
  const bool bBuiltFirst = m_bBuilding;
  if (m_bBuilding) {
    int nLine = 0;
    for (CANDIDATE& cand : m_aCands)
      if (!cand.strName.empty()) cand.nLine = nLine++;
  }
  if (!ReadChanges() || !ChooseLines(bBuiltFirst) || !ChooseTick()) return false;
  const std::uint64_t w64LastTime = m_w64Time;
  if (!m_bBuilding || m_nTickExponent != FinestTick()) {
    m_bSecondPass = m_bBuilding = true;
    for (CANDIDATE& cand : m_aCands) cand.bLevel = false;
    m_cf.m_nSamples = 0;
    m_wLevels = m_wStepLevels = 0;
    m_nMerged = m_nRounded = 0;
    m_bStepChanged = m_bFull = false;
    if (!ReadChanges()) return false;
  }
  m_cf.m_wFormat = 1;
  m_cf.analyse();
  for (int j = 0; j < m_cf.getNoOfLines(); ++j) {
    int k = 0;
    while ((m_cf.getLineMask(j) >> k) != 1) ++k;
    for (const CANDIDATE& cand : m_aCands)
      if (cand.nLine == k) m_cf.setLineName(j, cand.strName.c_str());
  }
  // Every unit a dump has is a tick, so only a span beyond 48 bits of it rounds.
  if (m_nRounded > 0 || m_nMerged > 0) {
    m_astrNotes.push_back(UnitText(m_nUnitExponent) + " times rounded to " + UnitText(m_nTickExponent) +
                          " for a span of " + TimeText(w64LastTime - m_w64FirstTime, m_nUnitExponent) + ": " +
                          (m_nMerged == 0 ? std::string("no change merged") : Plural(m_nMerged, "change", "changes") + " merged"));
  }
  if (m_bFull) {
    m_astrNotes.push_back("read up to " + TickText(TicksOf(m_w64FullTime)) + " (line " + std::to_string(m_nFullLine) +
                          ") of " + TickText(TicksOf(w64LastTime)) + ": " + m_strFullReason);
  }
  NoteDumpOffs();
  return true;
}

}  // namespace

bool LooksLikeVcd(const char* pData, std::size_t nBytes)
{
  std::size_t i = nBytes >= 3 && std::memcmp(pData, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
  while (i < nBytes && IsBlank(pData[i])) ++i;
  return i < nBytes && pData[i] == '$';
}

bool CaptureFromVcd(const char* pData, std::size_t nBytes, CCaptureFile& cf, std::string* pstrReason)
{
  return CaptureFromVcdInParts(pData, nBytes, cf, 0, pstrReason);
}

namespace {

bool ReadDump(const char* pData, std::size_t nBytes, CCaptureFile& cf, int nParts, bool bMapped, std::string* pstrReason)
{
  cf.m_nSamples = 0;
  cf.m_astrNotes.clear();
  CVcdReader reader(pData, nBytes, cf, g_strSelect, nParts, bMapped);
  if (reader.Read()) {
    cf.m_astrNotes = reader.Notes();
    return true;
  }
  if (pstrReason != nullptr) *pstrReason = reader.Reason();
  cf.m_nSamples = 0;
  cf.analyse();
  return false;
}

}  // namespace

bool CaptureFromVcdInParts(const char* pData, std::size_t nBytes, CCaptureFile& cf, int nParts, std::string* pstrReason)
{
  return ReadDump(pData, nBytes, cf, nParts, false, pstrReason);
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
  const bool bRead = ReadDump(static_cast<const char*>(pData), nBytes, cf, 0, true, pstrReason);
  munmap(pData, nBytes);
  return bRead;
}
