// The changes of a dump, as the one-thread reader and the parts read them:
// the values' levels and the one loop over the words after the header.
#pragma once

#include <cstring>
#include <string_view>

#include "capture/vcd/header.h"
#include "capture/vcd/words.h"

namespace vcd {

// Levels of value characters: 1 and H high; 0 and L low; x, z and
// std_logic's U, W and - read low, their level unknown (KindOfLevel).
inline bool LevelOf(char ch, bool& bHigh)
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

// What a value character says of its line's level.
enum LEVEL_KIND { LEVEL_LOW, LEVEL_HIGH, LEVEL_UNKNOWN, LEVEL_HIGH_Z };
inline LEVEL_KIND KindOfLevel(char ch)
{
  switch (ch) {
    case '1':
    case 'h':
    case 'H':
      return LEVEL_HIGH;
    case 'z':
    case 'Z':
      return LEVEL_HIGH_Z;
    case 'x':
    case 'X':
    case 'u':
    case 'U':
    case 'w':
    case 'W':
    case '-':
      return LEVEL_UNKNOWN;
    default:
      return LEVEL_LOW;  // 0, l, L: the caller has checked the character
  }
}

// A value word and, for vectors, reals and strings, the identifier code after
// it: its level digits and the use of its code.
struct VALUE {
  std::string_view svDigits;  // levels, the last one the value's lowest bit
  std::string_view svId;
  int nUse = -1;              // into the uses
  bool bLevels = true;        // false: a real or a string, whose text carries no level
};
enum VALUE_FAULT { VALUE_OK, VALUE_MALFORMED, VALUE_CUT, VALUE_BAD_DIGIT, VALUE_UNDECLARED };

inline VALUE_FAULT SplitValue(std::string_view sv, CVcdWords& words, const VCD_CODES& codes, VALUE& value)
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
  value.nUse = codes.Find(value.svId);
  return value.nUse < 0 ? VALUE_UNDECLARED : VALUE_OK;
}

// One value character to candidate nCand: set.SetCandidate(candidate, high)
// for a level, set.SetUnknown(candidate, high impedance) for none.
template <typename TSet>
void ApplyLevel(std::size_t nCand, char ch, TSet& set)
{
  const LEVEL_KIND eKind = KindOfLevel(ch);
  if (eKind <= LEVEL_HIGH) {
    set.SetCandidate(nCand, eKind == LEVEL_HIGH);
  } else {
    set.SetUnknown(nCand, eKind == LEVEL_HIGH_Z);
  }
}

// The levels of a value to the candidates of its use.
template <typename TSet>
void ApplyLevels(const ID_USE& use, std::string_view svDigits, TSet& set)
{
  if (use.nFirst < 0) return;
  if (!use.bVector) {
    // A one-bit value written as a vector: its last digit is the bit.
    ApplyLevel(static_cast<std::size_t>(use.nFirst), svDigits.back(), set);
    return;
  }
  // A shorter vector value is extended to the left: with 0 after a 0 or 1,
  // else with its leftmost character.
  const char chExtend = std::strchr("1hH", svDigits[0]) != nullptr ? '0' : svDigits[0];
  for (unsigned k = 0; k < use.nBits; ++k) {
    const char ch = k < svDigits.size() ? svDigits[svDigits.size() - 1 - k] : chExtend;
    ApplyLevel(static_cast<std::size_t>(use.nFirst) + k, ch, set);
  }
}

// "A0:", the first word of a line of sigrok's analog values.
inline bool IsAnalogWord(std::string_view sv)
{
  if (sv.size() < 3 || sv[0] != 'A' || sv.back() != ':') return false;
  for (std::size_t i = 1; i + 1 < sv.size(); ++i)
    if (sv[i] < '0' || sv[i] > '9') return false;
  return true;
}

// The words from where they are to the end of the dump: levels go to
// reader.SetCandidate (and reader.Started follows each value that has
// levels), a "#" to reader.Time, $dumpoff and $dumpon to reader.DumpOff and
// reader.DumpOn, a $comment and the like to reader.SkipToEnd, a line of
// sigrok's analog values to reader.Analog (which skips it), a value that
// cannot be read to reader.BadValue, which ends the loop. Time, SkipToEnd and Analog
// return false to end it. False when it was ended; true at the end of the dump.
template <typename TReader>
bool ReadChangeWords(CVcdWords& words, const VCD_CODES& codes, TReader& reader)
{
  std::string_view sv;
  while (words.Next(sv)) {
    const char ch = sv[0];
    // Most changes are a 0 or 1 and a one-character code: no further look.
    if (sv.size() == 2 && (ch == '0' || ch == '1') && sv[1] >= '!' && sv[1] <= '~') {
      if (const int nUse = codes.anUseOfCode[sv[1] - '!']; nUse >= 0) {
        const ID_USE& use = codes.aUses[static_cast<std::size_t>(nUse)];
        if (use.nFirst >= 0 && !use.bVector) {
          reader.SetCandidate(static_cast<std::size_t>(use.nFirst), ch == '1');
        } else {
          ApplyLevels(use, sv.substr(0, 1), reader);
        }
        reader.Started();
        continue;
      }
    }
    if (ch == '#') {
      if (!reader.Time(sv)) return false;
    } else if (ch == '$') {
      if (sv == "$dumpoff") {
        reader.DumpOff();
      } else if (sv == "$dumpon") {
        reader.DumpOn();
      } else if (sv != "$dumpvars" && sv != "$dumpall" && sv != "$end" && sv != "$vcdclose") {
        // $comment, and what else a writer puts between the changes
        if (!reader.SkipToEnd(sv)) return false;
      }
    } else if (ch == 'A' && IsAnalogWord(sv)) {
      // sigrok's analog values, a line each ("A0: -10.0000 V DC").
      if (!reader.Analog(sv)) return false;
    } else {
      VALUE value;
      const VALUE_FAULT eFault = SplitValue(sv, words, codes, value);
      if (eFault != VALUE_OK) {
        reader.BadValue(eFault, sv, value);
        return false;
      } else if (value.bLevels) {
        // A real or a string, even one written to a line, carries no level.
        ApplyLevels(codes.aUses[static_cast<std::size_t>(value.nUse)], value.svDigits, reader);
        reader.Started();
      }
    }
  }
  return true;
}

}  // namespace vcd
