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
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "capture/capturefile.h"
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

class CVcdReader {
 public:
  CVcdReader(const char* pData, std::size_t nBytes, CCaptureFile& cf, const std::string& strSelect)
      : m_words(pData, nBytes), m_cf(cf), m_selection(strSelect)
  {
    for (int& n : m_anUseOfCode) n = -1;
  }

  bool Read();
  const std::string& Reason() const { return m_strReason; }
  const std::vector<std::string>& Notes() const { return m_astrNotes; }

 private:
  CVcdWords m_words;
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
  if (use.nFirst < 0) return;
  bool bHigh = false;
  if (!use.bVector) {
    // A one-bit value written as a vector: its last digit is the bit.
    LevelOf(svDigits.back(), bHigh);
    SetCandidate(static_cast<std::size_t>(use.nFirst), bHigh);
    return;
  }
  // A shorter vector value is extended to the left: with 0 after a 0 or 1,
  // else with its leftmost character.
  const char chExtend = std::strchr("1hH", svDigits[0]) != nullptr ? '0' : svDigits[0];
  for (unsigned k = 0; k < use.nBits; ++k) {
    const char ch = k < svDigits.size() ? svDigits[svDigits.size() - 1 - k] : chExtend;
    LevelOf(ch, bHigh);
    SetCandidate(static_cast<std::size_t>(use.nFirst) + k, bHigh);
  }
}

bool CVcdReader::ReadValue(std::string_view sv)
{
  const char ch = sv[0];
  std::string_view svDigits, svId;
  const bool bLevels = ch != 'r' && ch != 'R' && ch != 's' && ch != 'S';  // reals and strings carry any text
  if (!bLevels || ch == 'b' || ch == 'B') {
    if (sv.size() < 2) return FailWord("malformed value", sv);
    const std::string_view svValue = sv;
    if (!m_words.Next(svId)) return FailWord("", svValue);
    svDigits = svValue.substr(1);
    if (bLevels) {
      bool bHigh = false;
      for (char chDigit : svDigits)
        if (!LevelOf(chDigit, bHigh)) return FailAtLine("malformed value " + Quote(svValue), m_words.Line());
    }
  } else {
    bool bHigh = false;
    if (sv.size() < 2 || !LevelOf(ch, bHigh)) return FailWord("malformed value", sv);
    svDigits = sv.substr(0, 1);
    svId = sv.substr(1);
  }
  int nUse = -1;
  if (svId.size() == 1 && svId[0] >= '!' && svId[0] <= '~') {
    nUse = m_anUseOfCode[svId[0] - '!'];
  } else if (const auto it = m_mapUseOfId.find(std::string(svId)); it != m_mapUseOfId.end()) {
    nUse = it->second;
  }
  if (nUse < 0) {
    if (m_words.AtCutEnd()) return FailWord("", svId);
    return FailAtLine("undeclared identifier code " + Quote(svId), m_words.Line());
  }
  const ID_USE& use = m_aUses[static_cast<std::size_t>(nUse)];
  // A real or a string, even one written to a line, carries no level.
  if (!bLevels) return true;
  ApplyValue(use, svDigits);
  m_bStarted = true;
  return true;
}

bool CVcdReader::ReadChanges()
{
  m_words.Reset(m_markChanges);
  m_w64Time = 0;
  m_bStarted = false;
  m_nTimeLine = 1;
  const std::uint64_t u64Text = m_words.Left();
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
      if ((++u64Times & 0xFFF) == 0 && !TellProgress(u64Text)) return Fail(LOAD_STOPPED);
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
  return TellProgress(u64Text) || Fail(LOAD_STOPPED);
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
  cf.m_nSamples = 0;
  cf.m_astrNotes.clear();
  CVcdReader reader(pData, nBytes, cf, g_strSelect);
  if (reader.Read()) {
    cf.m_astrNotes = reader.Notes();
    return true;
  }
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
