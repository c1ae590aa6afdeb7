// A dump's header: its variables, scopes and time unit, the -s selection, and
// which variables (or bits of them) can become lines and which do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "capture/settings.h"
#include "capture/vcd/words.h"

namespace vcd {

constexpr unsigned MAX_SPLIT_BITS = LINE_COUNT;  // widest vector -s splits into lines

// What a variable is, as far as lines are concerned.
enum VAR_KIND {
  KIND_BIT, KIND_VECTOR, KIND_INTEGER, KIND_REAL, KIND_STRING, KIND_EVENT, KIND_PARAMETER, KIND_EMPTY, KIND_COUNT
};
// A timescale's factor above this is taken for a damaged header.
constexpr std::uint64_t MAX_TIMESCALE_FACTOR = 1000000000;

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

// The identifier codes and what their values go to.
struct VCD_CODES {
  std::vector<ID_USE> aUses;                         // one per identifier code
  std::unordered_map<std::string, int> mapUseOfId;   // identifier code -> aUses
  // Use of each one-character identifier code from '!' to '~', -1 for none:
  // the codes most writers use, found without hashing.
  int anUseOfCode['~' - '!' + 1];

  VCD_CODES() { Clear(); }
  void Clear()
  {
    aUses.clear();
    mapUseOfId.clear();
    for (int& n : anUseOfCode) n = -1;
  }
  // The use of the code svId, -1 for an undeclared one.
  int Find(std::string_view svId) const
  {
    if (svId.size() == 1 && svId[0] >= '!' && svId[0] <= '~') return anUseOfCode[svId[0] - '!'];
    const auto it = mapUseOfId.find(std::string(svId));
    return it != mapUseOfId.end() ? it->second : -1;
  }
};

// The -s patterns, split at commas; each remembers whether it named anything.
// Names without a '*' are found through a hash, so that thousands of them
// cost no more a variable than a few.
class CSelection {
 public:
  explicit CSelection(const std::string& strList);
  bool Empty() const { return m_aPatterns.empty(); }
  // True when a pattern is one of the names (each alone and with its scopes
  // from the innermost out), which marks the pattern used.
  bool Chooses(const VCD_DECL& decl, const std::string& strName);
  // True when strPattern is strName of decl, alone or with its scopes.
  static bool Names(const std::string& strPattern, const VCD_DECL& decl, const std::string& strName);
  // The patterns that named nothing.
  std::vector<std::string> Unused() const;

 private:
  struct PATTERN {
    std::string strText;
    bool bUsed;
  };
  std::vector<PATTERN> m_aPatterns;
  std::unordered_map<std::string, std::vector<std::size_t>> m_mapExact;  // text -> the patterns without '*'
  std::vector<std::size_t> m_anWild;  // the patterns with a '*'
  std::string m_strForm;              // the name being matched with some of its scopes, kept for its memory

  bool ChoosesExactly(const std::string& strText);
};

// The header as read, and the lines chosen from it.
class CVcdHeader {
 public:
  CVcdHeader(const std::string& strSelect, VCD_REPORT& report) : m_report(report), m_selection(strSelect) {}

  // Reads up to $enddefinitions; the words are then at the first change.
  bool Read(CVcdWords& words);
  // The candidates: every one-bit variable, or with -s the chosen ones and
  // the bits of the chosen vectors of up to 16 bits. False, the reason in
  // the report, when a term of -s chooses none.
  bool AddCandidates();
  // Candidates with a name: those that can be lines.
  std::size_t NamedCount() const;
  // The candidate's variable as -s names it with all its scopes, its bit
  // with it for a vector's: "top.cpu.data[1]"; UTF-8 as in the dump.
  std::string PathOf(const CANDIDATE& cand) const;
  // The lines: up to 16 candidates that change, in declaration order (already
  // bAssigned to all of them when there are no more than 16).
  bool ChooseLines(bool bAssigned);

  std::vector<VCD_DECL> m_aDecls;   // every variable, in declaration order
  std::vector<CANDIDATE> m_aCands;  // the possible lines, in declaration order
  VCD_CODES m_codes;
  bool m_bStillLines = false;       // no candidate changes: the lines chosen stand still
  std::size_t m_nAnalogChannels = 0;  // sigrok's analog channels among the changes, set by the reader
  // One dump time unit is m_w64UnitFactor x 10^m_nUnitExponent s, 1 ns unless
  // $timescale says otherwise; the factor has no power of ten in it.
  std::uint64_t m_w64UnitFactor = 1;
  int m_nUnitExponent = -9;

 private:
  VCD_REPORT& m_report;
  CSelection m_selection;                 // -s
  std::vector<std::string> m_astrScopes;  // scopes open while the header is read
  bool m_bVectorBits = false;             // no one-bit variable: the vectors' bits are the candidates

  bool ReadVariable(CVcdWords& words);
  // Why the -s term strPattern chose nothing: the variable it names cannot
  // be a line, or no variable has that name, and which come closest.
  std::string UnusedTermText(const std::string& strPattern) const;
};

}  // namespace vcd
