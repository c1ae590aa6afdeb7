#include "capture/vcd/header.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace vcd {

namespace {

VAR_KIND KindOf(std::string_view svType, std::uint64_t w64Bits)
{
  // Icarus writes "$var real 1", GHDL and NVC "$var string 0": the type
  // tells a real or a string, never the size.
  for (const char* psz : {"real", "realtime", "shortreal", "real_parameter"})
    if (SameLetters(svType, psz)) return KIND_REAL;
  if (SameLetters(svType, "string")) return KIND_STRING;
  if (w64Bits == 0) return KIND_EMPTY;
  if (SameLetters(svType, "event")) return KIND_EVENT;
  if (SameLetters(svType, "parameter")) return KIND_PARAMETER;
  for (const char* psz : {"integer", "int", "shortint", "longint", "byte", "time"})
    if (SameLetters(svType, psz)) return KIND_INTEGER;
  return w64Bits == 1 ? KIND_BIT : KIND_VECTOR;
}

// "1 ns", "10ps", "100 FS", "244 ns" ... with the blanks already removed, as
// a whole factor times a power of ten of a second: the factor's powers of ten
// go into the exponent (10 ps is 1 x 10^-11 s, 250 ns 25 x 10^-8 s).
bool ParseTimescale(const std::string& strText, std::uint64_t& w64Factor, int& nExponent)
{
  std::size_t nDigits = 0;
  while (nDigits < strText.size() && strText[nDigits] >= '0' && strText[nDigits] <= '9') ++nDigits;
  const std::string strUnit = strText.substr(nDigits);
  std::uint64_t w64Number = 1;
  if (nDigits > 0 && (!ParseUnsigned(std::string_view(strText).substr(0, nDigits), w64Number) || w64Number == 0 ||
                      w64Number > MAX_TIMESCALE_FACTOR))
    return false;
  static const char* const s_apszUnits[] = {"s", "ms", "us", "ns", "ps", "fs"};  // 10^0, 10^-3 ...
  int iUnit = 0;
  while (iUnit < 6 && !SameLetters(strUnit, s_apszUnits[iUnit])) ++iUnit;
  if (iUnit == 6) return false;
  nExponent = -3 * iUnit;
  while (w64Number % 10 == 0) {
    w64Number /= 10;
    ++nExponent;
  }
  w64Factor = w64Number;
  return true;
}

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

}  // namespace

CSelection::CSelection(const std::string& strList)
{
  for (std::string& strText : SplitSelection(strList)) {
    if (strText.find('*') == std::string::npos) {
      m_mapExact[strText].push_back(m_aPatterns.size());
    } else {
      m_anWild.push_back(m_aPatterns.size());
    }
    m_aPatterns.push_back({std::move(strText), false});
  }
}

bool CSelection::ChoosesExactly(const std::string& strText)
{
  const auto it = m_mapExact.find(strText);
  if (it == m_mapExact.end()) return false;
  for (std::size_t n : it->second) m_aPatterns[n].bUsed = true;
  return true;
}

bool CSelection::Chooses(const VCD_DECL& decl, const std::string& strName)
{
  if (m_aPatterns.empty()) return false;
  // Each form of the name (alone, then with its scopes from the innermost
  // out) looked up once, whatever the number of names.
  bool bChosen = false;
  if (!m_mapExact.empty()) {
    m_strForm = strName;
    bChosen = ChoosesExactly(m_strForm);
    for (std::size_t k = decl.astrScopes.size(); k-- > 0;) {
      m_strForm.insert(0, 1, '.').insert(0, decl.astrScopes[k]);
      bChosen = ChoosesExactly(m_strForm) || bChosen;
    }
  }
  for (std::size_t n : m_anWild) {
    PATTERN& pattern = m_aPatterns[n];
    if (Names(pattern.strText, decl, strName)) {
      pattern.bUsed = true;
      bChosen = true;
    }
  }
  return bChosen;
}

bool CSelection::Names(const std::string& strPattern, const VCD_DECL& decl, const std::string& strName)
{
  // The name alone, and with its scopes from the innermost out: "state",
  // "fast.state", "top.fast.state", as the lines' names show them.
  if (PatternMatches(strPattern, strName)) return true;
  std::string strScoped = strName;
  for (std::size_t k = decl.astrScopes.size(); k-- > 0;) {
    strScoped = decl.astrScopes[k] + "." + strScoped;
    if (PatternMatches(strPattern, strScoped)) return true;
  }
  return false;
}

std::vector<std::string> CSelection::Unused() const
{
  std::vector<std::string> astr;
  for (const PATTERN& pattern : m_aPatterns)
    if (!pattern.bUsed) astr.push_back(pattern.strText);
  return astr;
}

namespace {

// Edits (a character put in, left out or changed) from one text to the
// other, letters compared without their case.
std::size_t EditDistance(const std::string& strFrom, const std::string& strTo)
{
  std::vector<std::size_t> anRow(strTo.size() + 1);
  for (std::size_t j = 0; j <= strTo.size(); ++j) anRow[j] = j;
  for (std::size_t i = 1; i <= strFrom.size(); ++i) {
    std::size_t nDiagonal = anRow[0];
    anRow[0] = i;
    for (std::size_t j = 1; j <= strTo.size(); ++j) {
      const std::size_t nAbove = anRow[j];
      const bool bSame = std::tolower(static_cast<unsigned char>(strFrom[i - 1])) ==
                         std::tolower(static_cast<unsigned char>(strTo[j - 1]));
      anRow[j] = std::min({anRow[j] + 1, anRow[j - 1] + 1, nDiagonal + (bSame ? 0 : 1)});
      nDiagonal = nAbove;
    }
  }
  return anRow[strTo.size()];
}

// What a variable of a kind that cannot be a line is, for "-s: 'x' is ...".
const char* KindText(const VCD_DECL& decl)
{
  switch (decl.eKind) {
    case KIND_VECTOR: return "a vector wider than 16 bits";
    case KIND_INTEGER: return decl.nBits > MAX_SPLIT_BITS ? "an integer wider than 16 bits" : "an integer";
    case KIND_REAL: return "a real";
    case KIND_STRING: return "a string";
    case KIND_EVENT: return "an event";
    case KIND_PARAMETER: return "a parameter";
    default: return "a variable of no bits";
  }
}

}  // namespace

std::string CVcdHeader::UnusedTermText(const std::string& strPattern) const
{
  for (const VCD_DECL& decl : m_aDecls)
    if (CSelection::Names(strPattern, decl, decl.strBase + decl.strSelect) || CSelection::Names(strPattern, decl, decl.strBase))
      return "-s: " + Quote(strPattern) + " is " + KindText(decl) + ", which cannot be a line";
  // The closest names, each in the form (with or without its scopes) that
  // comes closest; '*' counts for nothing.
  std::string strTerm;
  for (char ch : strPattern)
    if (ch != '*') strTerm += ch;
  // Only the closest three can be shown, so only they are kept (in the
  // order of the variables among equals, the first of a name): the search
  // costs one pass, and a form is measured only where its length alone
  // does not already put it out of reach.
  constexpr std::size_t CLOSEST_SHOWN = 3;
  std::vector<std::pair<std::size_t, std::string>> aClosest;
  const auto Reach = [&aClosest]() { return aClosest.size() < CLOSEST_SHOWN ? SIZE_MAX : aClosest.back().first; };
  const auto Measure = [&strTerm](const std::string& strName, std::size_t nBelow) {
    const std::size_t nAtLeast = strName.size() > strTerm.size() ? strName.size() - strTerm.size() : strTerm.size() - strName.size();
    return nAtLeast >= nBelow ? SIZE_MAX : EditDistance(strTerm, strName);
  };
  for (const VCD_DECL& decl : m_aDecls) {
    std::string strName = decl.strBase + decl.strSelect;
    std::pair<std::size_t, std::string> best(Measure(strName, Reach()), strName);
    for (std::size_t k = decl.astrScopes.size(); k-- > 0;) {
      strName = decl.astrScopes[k] + "." + strName;
      const std::size_t nDistance = Measure(strName, std::min(best.first, Reach()));
      if (nDistance < best.first) best = std::make_pair(nDistance, strName);  // the shorter form when as close
    }
    if (best.first >= Reach() || best.first == SIZE_MAX) continue;
    if (std::any_of(aClosest.begin(), aClosest.end(), [&best](const auto& p) { return p.second == best.second; })) continue;
    auto it = std::upper_bound(aClosest.begin(), aClosest.end(), best.first, [](std::size_t n, const auto& p) { return n < p.first; });
    aClosest.insert(it, std::move(best));
    if (aClosest.size() > CLOSEST_SHOWN) aClosest.pop_back();
  }
  std::string strText = "-s: no variable is named " + Quote(strPattern);
  // Up to three, none much farther than the closest.
  for (std::size_t n = 0; n < aClosest.size() && n < CLOSEST_SHOWN && aClosest[n].first <= aClosest[0].first + 1; ++n)
    strText += (n == 0 ? "; the closest: " : ", ") + Quote(aClosest[n].second);
  return strText;
}

bool CVcdHeader::ReadVariable(CVcdWords& words)
{
  std::vector<std::string_view> aWords;
  if (!WordsToEnd(words, "$var", aWords, m_report)) return false;
  // type, size, identifier code, reference and an optional bit select
  std::uint64_t w64Size = 0;
  if (aWords.size() < 4 || !ParseUnsigned(aWords[1], w64Size)) {
    std::string strText;
    for (std::string_view sv : aWords) strText += (strText.empty() ? "" : " ") + std::string(sv);
    return m_report.FailAtLine("malformed $var " + Quote(strText), words.Line());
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
      static_cast<std::uint64_t>(nMsb >= nLsb ? nMsb - nLsb : nLsb - nMsb) + 1 == w64Size) {
    decl.nLowBit = static_cast<int>(nLsb);
    decl.nBitStep = nMsb >= nLsb ? 1 : -1;
  }
  decl.astrScopes = m_astrScopes;
  m_aDecls.push_back(std::move(decl));
  return true;
}

// An identifier code declared again is the same signal seen elsewhere: its
// first declaration counts.
bool CVcdHeader::AddCandidates()
{
  const bool bSelect = !m_selection.Empty();
  for (std::size_t d = 0; d < m_aDecls.size(); ++d) {
    const VCD_DECL& decl = m_aDecls[d];
    if (m_codes.mapUseOfId.count(decl.strId) != 0) continue;
    ID_USE use;
    use.nDecl = d;
    // -s splits vectors and integers of up to 16 bits; without a one-bit
    // variable, the low 16 bits of every vector are taken.
    const bool bSplittable = m_bVectorBits ? decl.eKind == KIND_VECTOR
                                           : (decl.eKind == KIND_VECTOR || decl.eKind == KIND_INTEGER) &&
                                                 decl.nBits <= MAX_SPLIT_BITS;
    if (decl.eKind == KIND_BIT && (!bSelect || m_selection.Chooses(decl, decl.strBase + decl.strSelect) ||
                                   m_selection.Chooses(decl, decl.strBase))) {
      use.nFirst = static_cast<int>(m_aCands.size());
      use.nBits = 1;
      CANDIDATE cand;
      cand.nDecl = d;
      cand.strName = decl.strBase + decl.strSelect;
      m_aCands.push_back(cand);
    } else if (bSplittable && (bSelect || m_bVectorBits)) {
      const bool bWhole = m_bVectorBits || m_selection.Chooses(decl, decl.strBase + decl.strSelect) ||
                          m_selection.Chooses(decl, decl.strBase);
      for (unsigned k = 0; k < std::min(decl.nBits, MAX_SPLIT_BITS); ++k) {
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
    m_codes.mapUseOfId.emplace(decl.strId, static_cast<int>(m_codes.aUses.size()));
    if (decl.strId.size() == 1 && decl.strId[0] >= '!' && decl.strId[0] <= '~')
      m_codes.anUseOfCode[decl.strId[0] - '!'] = static_cast<int>(m_codes.aUses.size());
    m_codes.aUses.push_back(use);
  }
  // A term that chooses nothing is a mistake (a typo, a name of another
  // dump): reading the dump without it would give other lines than asked for.
  const std::vector<std::string> astrUnused = m_selection.Unused();
  if (!astrUnused.empty()) {
    std::string strWhy;
    // Each term told costs a pass over the variables: a list of thousands
    // (a script's typo in a long -s) tells its first few and counts the rest.
    constexpr std::size_t TERMS_TOLD = 8;
    for (std::size_t n = 0; n < astrUnused.size() && n < TERMS_TOLD; ++n)
      strWhy += (strWhy.empty() ? "" : "; ") + UnusedTermText(astrUnused[n]);
    if (astrUnused.size() > TERMS_TOLD)
      strWhy += "; and " + std::to_string(astrUnused.size() - TERMS_TOLD) + " more terms choose no variable";
    return m_report.Fail(strWhy);
  }
  // Without a one-bit variable, the vectors' bits are the candidates, as
  // -s would split them.
  if (!bSelect && !m_bVectorBits && m_aCands.empty() &&
      std::any_of(m_aDecls.begin(), m_aDecls.end(), [](const VCD_DECL& d) { return d.eKind == KIND_VECTOR; })) {
    m_bVectorBits = true;
    m_codes.Clear();
    return AddCandidates();
  }
  return true;
}

bool CVcdHeader::Read(CVcdWords& words)
{
  std::string_view sv;
  std::vector<std::string_view> aWords;
  CVcdWords::MARK markWord = words.Mark();
  for (; words.Next(sv); markWord = words.Mark()) {
    if (sv == "$var") {
      if (!ReadVariable(words)) return false;
    } else if (sv == "$timescale") {
      const int nLine = words.Line();
      if (!WordsToEnd(words, sv, aWords, m_report)) return false;
      std::string strText;
      for (std::string_view svPart : aWords) strText += svPart;
      if (!ParseTimescale(strText, m_w64UnitFactor, m_nUnitExponent)) return m_report.FailAtLine("malformed $timescale " + Quote(strText), nLine);
    } else if (sv == "$scope") {
      if (!WordsToEnd(words, sv, aWords, m_report)) return false;
      m_astrScopes.emplace_back(aWords.size() >= 2 ? aWords[1] : std::string_view());
    } else if (sv == "$upscope") {
      if (!WordsToEnd(words, sv, aWords, m_report)) return false;
      if (!m_astrScopes.empty()) m_astrScopes.pop_back();
    } else if (sv == "$enddefinitions") {
      // Some writers leave out its $end: what follows is then a value change.
      const CVcdWords::MARK mark = words.Mark();
      if (!words.Next(sv) || sv != "$end") words.Reset(mark);
      return true;
    } else if (sv.size() > 1 && sv[0] == '$') {
      // $date, $version, $comment and what other tools add
      if (!WordsToEnd(words, sv, aWords, m_report)) return false;
    } else if (std::uint64_t w64Time = 0; sv[0] == '#' && ParseUnsigned(sv.substr(1), w64Time)) {
      // An old Migen writes its first time before $enddefinitions: the
      // changes begin there, and the $enddefinitions among them is skipped.
      words.Reset(markWord);
      return true;
    } else {
      return m_report.FailAtLine("unexpected " + Quote(sv) + " in the header", words.Line());
    }
  }
  return m_report.Fail("truncated file: it ends before $enddefinitions");
}

std::size_t CVcdHeader::NamedCount() const
{
  std::size_t nNamed = 0;
  for (const CANDIDATE& cand : m_aCands)
    if (!cand.strName.empty()) ++nNamed;
  return nNamed;
}

std::string CVcdHeader::PathOf(const CANDIDATE& cand) const
{
  const VCD_DECL& decl = m_aDecls[cand.nDecl];
  std::string strPath;
  for (const std::string& strScope : decl.astrScopes) strPath.append(strScope).append(1, '.');
  if (decl.eKind == KIND_BIT) return strPath + decl.strBase + decl.strSelect;
  return strPath + decl.strBase + "[" + std::to_string(decl.nLowBit + decl.nBitStep * static_cast<int>(cand.nBit)) + "]";
}

bool CVcdHeader::ChooseLines(bool bAssigned)
{
  std::size_t anSkipped[KIND_COUNT] = {};
  std::size_t nSmallVectors = 0;
  for (const ID_USE& use : m_codes.aUses) {
    const VCD_DECL& decl = m_aDecls[use.nDecl];
    // A one-bit variable -s did not choose is no skip of the reader's.
    if (use.nFirst >= 0 || decl.eKind == KIND_BIT) continue;
    ++anSkipped[decl.eKind];
    if ((decl.eKind == KIND_VECTOR || decl.eKind == KIND_INTEGER) && decl.nBits <= MAX_SPLIT_BITS) ++nSmallVectors;
  }
  static const char* const s_apszOne[] = {"", "vector", "integer", "real", "string", "event", "parameter",
                                          "zero-width variable"};
  static const char* const s_apszMany[] = {"", "vectors", "integers", "reals", "strings", "events", "parameters",
                                           "zero-width variables"};
  std::string strSkipped;
  for (int k = KIND_VECTOR; k < KIND_COUNT; ++k)
    if (anSkipped[k] > 0) strSkipped += (strSkipped.empty() ? "" : ", ") + Plural(anSkipped[k], s_apszOne[k], s_apszMany[k]);
  if (m_nAnalogChannels > 0)
    strSkipped += (strSkipped.empty() ? "" : ", ") + Plural(m_nAnalogChannels, "analog channel", "analog channels");

  if (NamedCount() == 0) {
    std::string strWhy = m_selection.Empty() ? "no one-bit variable" : "-s chooses no variable that can be a line";
    if (!strSkipped.empty()) strWhy += ", " + strSkipped;
    if (nSmallVectors > 0 && m_selection.Empty())
      strWhy += nSmallVectors == 1 && strSkipped.find(',') == std::string::npos ? ": -s<name> takes its bits"
                                                                                 : ": -s<name> takes a vector's bits";
    return m_report.Fail(strWhy);
  }
  if (!strSkipped.empty()) m_report.astrNotes.insert(m_report.astrNotes.begin(), "skipped " + strSkipped);

  std::size_t nChanging = 0;
  for (const CANDIDATE& cand : m_aCands) nChanging += !cand.strName.empty() && cand.bChanged ? 1 : 0;
  // Where nothing changes, the lines are shown as they stand.
  m_bStillLines = nChanging == 0;
  int nLines = 0;
  CLineNames names;
  std::vector<std::size_t> anChosen;
  std::vector<std::size_t> anVectors;  // declarations whose bits are shown, without -s
  for (std::size_t c = 0; c < m_aCands.size() && nLines < LINE_COUNT; ++c) {
    CANDIDATE& cand = m_aCands[c];
    if (cand.strName.empty() || (!cand.bChanged && !m_bStillLines)) continue;
    ++nLines;
    if (!bAssigned) cand.nLine = nLines - 1;
    anChosen.push_back(c);
    names.Add(m_aDecls[cand.nDecl].astrScopes, cand.strName);
    if (anVectors.empty() || anVectors.back() != cand.nDecl) anVectors.push_back(cand.nDecl);
  }
  if (m_bVectorBits) {
    std::string strVectors;
    for (std::size_t d : anVectors) strVectors += (strVectors.empty() ? "" : ", ") + m_aDecls[d].strBase;
    m_report.astrNotes.push_back("no one-bit variable: the lines are bits of " + strVectors +
                                 (nChanging > static_cast<std::size_t>(LINE_COUNT)
                                      ? " (16 of " + std::to_string(nChanging) + " bits that change)"
                                      : std::string()) +
                                 "; -s<name> chooses others");
  } else if (nChanging > static_cast<std::size_t>(LINE_COUNT)) {
    m_report.astrNotes.push_back(std::to_string(nChanging) +
                          (m_selection.Empty() ? " one-bit variables change; at most 16 can be shown: choose with -s; "
                                               : " chosen lines change; at most 16 can be shown; ") +
                          std::to_string(nChanging - LINE_COUNT) + " left out");
  }
  const std::vector<std::string> astrNames = names.Unique();
  for (std::size_t n = 0; n < anChosen.size(); ++n) m_aCands[anChosen[n]].strName = astrNames[n];
  return true;
}

}  // namespace vcd
