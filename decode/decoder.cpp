/*
 * Turns a decoder option string into a request, ties its lines to capture bits and runs the
 * decoder. The order is Parse, then ResolveLines, then Run. For our own decoders Parse sorts the
 * options into lines and values and checks them at once; for others it keeps them as text, and
 * ResolveLines picks out the lines by asking the foreign module. Parse appends to the request's
 * lists without emptying them, so it wants a fresh request. ParseBus is a second way in, rewriting
 * its text as an option string for Parse.
 */
#include "decode/decoder.h"

#include <cstring>

#include "capture/settings.h"
#include "decode/foreign.h"
#include "decode/owndecoders.h"
#include "platform/sysassert.h"

namespace {

// Whether strName is the option's name or one of its aliases.
bool NamesOption(const DECODER_OPTION& option, const std::string& strName)
{
  // The main name is tried first, then the aliases, a list of words parted by spaces.
  if (strName == option.pszName) return true;
  const char* p = option.pszAliases;
  while (*p != '\0') {
    const char* pEnd = std::strchr(p, ' ');
    const std::size_t nLength = pEnd != nullptr ? static_cast<std::size_t>(pEnd - p) : std::strlen(p);
    // Lengths must agree as well as letters, so the beginning of an alias does not pass for the
    // alias.
    if (strName.size() == nLength && strName.compare(0, nLength, p, nLength) == 0) return true;
    p += nLength;
    while (*p == ' ') ++p;
  }
  return false;
}

// "rx, tx, baudrate, ...": the lines and options, as messages list them.
std::string OptionList(const DECODER_DESCRIPTOR& descriptor)
{
  std::string str;
  for (const DECODER_LINE_ROLE& role : descriptor.aLines) str += (str.empty() ? "" : ", ") + std::string(role.pszRole);
  for (const DECODER_OPTION& option : descriptor.aOptions) str += (str.empty() ? "" : ", ") + std::string(option.pszName);
  return str;
}

}  // namespace

bool CDecoderRequest::Parse(const char* pszText, std::string& strError)
{
  m_bOutOfRange = false;
  // Messages quote the text: a control character in it would break their line.
  for (const char* p = pszText; *p != '\0'; ++p) {
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 line names, would be
    // negative and be refused as control characters.
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) {
      strError = "the decoder option string holds a control character at position " + std::to_string(p - pszText + 1);
      return false;
    }
  }
  // sigrok-cli's stack: "i2c:scl=D6:sda=D7,eeprom24xx:chip=...", the lowest first.
  const char* pszComma = std::strchr(pszText, ',');
  const std::string strBottom = pszComma != nullptr ? std::string(pszText, pszComma) : std::string(pszText);
  std::vector<std::string> aParts;
  std::string strPart;
  // The end of the string closes a part just as a colon does, so there is always a part 0.
  // "uart:rx=TXD" gives "uart" and "rx=TXD"; a trailing colon gives an empty part, refused below
  // as no <option>=<value>.
  for (const char* p = strBottom.c_str();; ++p) {
    if (*p == ':' || *p == '\0') {
      aParts.push_back(strPart);
      strPart.clear();
      if (*p == '\0') break;
    } else {
      strPart += *p;
    }
  }
  m_strId = aParts[0];
  if (m_strId.empty()) {
    strError = std::string("-P needs a decoder, as -P<decoder>:<option>=<value>:...; ours: ") + OwnDecoderNames() +
               ", e.g. -Puart:rx=TXD:baudrate=9600";
    return false;
  }
  m_pDescriptor = FindOwnDecoder(m_strId);
  // A stack runs in libsigrokdecode, which cannot take our decoders' output:
  // its lowest decoder is libsigrokdecode's of that id.
  if (m_pDescriptor == nullptr || pszComma != nullptr) m_pDescriptor = &g_descForeign;
  // p stands on the comma before a stacked decoder, whose text runs to the next comma or the end.
  // They are appended in text order, which keeps the stack lowest first.
  for (const char* p = pszComma; p != nullptr; p = std::strchr(p + 1, ',')) {
    const char* pEnd = std::strchr(p + 1, ',');
    if (!ParseStacked(pEnd != nullptr ? std::string(p + 1, pEnd) : std::string(p + 1), strError)) return false;
  }
  for (std::size_t i = 1; i < aParts.size(); ++i) {
    const std::string& str = aParts[i];
    // The first equals sign splits, so a value may hold more of them: "rx=A=B" is rx with the
    // value "A=B".
    const std::size_t nEquals = str.find('=');
    if (nEquals == std::string::npos || nEquals == 0) {
      strError = "decoder " + m_strId + ": '" + str + "' is not <option>=<value>";
      return false;
    }
    const std::string strName = str.substr(0, nEquals);
    const std::string strValue = str.substr(nEquals + 1);
    // Catches the same spelling given twice; two different names of one option are left to
    // ParseOption.
    for (const auto& option : m_aOptions) {
      if (option.first == strName) {
        strError = "decoder " + m_strId + ": option " + strName + " is given twice";
        return false;
      }
    }
    // Stored before ParseOption runs, whose search for aliases goes through m_aOptions and
    // therefore has to pass over the name being read.
    m_aOptions.emplace_back(strName, strValue);
    if (IsOurs() && !ParseOption(strName, strValue, strError)) return false;
  }
  if (!IsOurs()) return true;
  if (!CheckLines(strError)) return false;
  // The decoder's own check comes last, when the lines and values are all in place; a null
  // pfnCheck means it has none.
  return m_pDescriptor->pfnCheck == nullptr || m_pDescriptor->pfnCheck(*this, strError);
}

bool CDecoderRequest::ParseStacked(const std::string& strText, std::string& strError)
{
  STACKED_DECODER stacked;
  std::size_t nPos = strText.find(':');
  stacked.strId = strText.substr(0, nPos);
  if (stacked.strId.empty()) {
    strError = "-P " + m_strId + ": a stacked decoder needs its id, as -P<decoder>:...,<decoder>:...";
    return false;
  }
  // nPos is the colon before the next option, and npos ends the loop, so a bare id is a stacked
  // decoder without options.
  while (nPos != std::string::npos) {
    const std::size_t nEnd = strText.find(':', nPos + 1);
    const std::string str = strText.substr(nPos + 1, nEnd == std::string::npos ? std::string::npos : nEnd - nPos - 1);
    const std::size_t nEquals = str.find('=');
    if (nEquals == std::string::npos || nEquals == 0) {
      strError = "decoder " + stacked.strId + ": '" + str + "' is not <option>=<value>";
      return false;
    }
    stacked.aOptions.emplace_back(str.substr(0, nEquals), str.substr(nEquals + 1));
    nPos = nEnd;
  }
  // Reached after all its options are read, so a refused text adds nothing to the stack.
  m_aStack.push_back(stacked);
  return true;
}

bool CDecoderRequest::ParseOption(const std::string& strName, const std::string& strValue, std::string& strError)
{
  const DECODER_DESCRIPTOR& descriptor = *m_pDescriptor;
  const std::string strWhat = "decoder " + m_strId + ": " + strName + "=" + strValue + " ";
  // Line roles are tried before options. The line is stored as text, its bit still -1, because the
  // capture's names are not known until ResolveLines.
  for (const DECODER_LINE_ROLE& role : descriptor.aLines) {
    if (strName != role.pszRole) continue;
    if (strValue.empty()) {
      strError = strWhat + "names no line; give a line number 0..15 or a line's name";
      return false;
    }
    m_aLines.push_back({strName, strValue});
    return true;
  }
  for (std::size_t n = 0; n < descriptor.aOptions.size(); ++n) {
    const DECODER_OPTION& option = descriptor.aOptions[n];
    if (!NamesOption(option, strName)) continue;
    long lValue = 0;
    if (!ReadOptionValue(option, strValue, lValue)) {
      // Tells a number beyond the range from malformed text, for callers that ask
      // RefusedOutOfRange.
      m_bOutOfRange = OptionValueOutOfRange(option, strValue);
      strError = strWhat + "is not valid; give " + option.pszValid;
      return false;
    }
    // Under another of its names, an option is given twice too.
    for (const DECODER_VALUE& value : m_aValues) {
      // A stored value for the same option means it was given before, and the inner loop finds
      // under which name, for the message. If x has the alias y, "x=1:y=2" is refused when y is
      // read.
      if (value.nOption != n) continue;
      for (const auto& given : m_aOptions) {
        if (given.first != strName && NamesOption(option, given.first)) {
          strError = "decoder " + m_strId + ": " + given.first + " and " + strName + " are the same option; give one";
          return false;
        }
      }
    }
    m_aValues.push_back({n, lValue});
    return true;
  }
  strError = "decoder " + m_strId + ": unknown option " + strName + "; options: " + OptionList(descriptor);
  return false;
}

bool CDecoderRequest::CheckLines(std::string& strError) const
{
  // Every line the decoder cannot do without: the required ones in order,
  // then one of those it needs one or more of, then one of those it takes exactly one of.
  const std::span<const DECODER_LINE_ROLE> aRoles = m_pDescriptor->aLines;
  std::string strSome, strOne;
  int nSome = 0, nSomeRoles = 0, nOne = 0;
  const char* pszOneGiven = nullptr;
  // One pass settles the required roles and a second line of the one-of kind; whether a some-of or
  // one-of group was left empty is known only after the last role.
  for (const DECODER_LINE_ROLE& role : aRoles) {
    bool bGiven = false;
    for (const DECODER_LINE& line : m_aLines) bGiven = bGiven || line.strRole == role.pszRole;
    if (role.bNeed == LN_REQUIRED && !bGiven) {
      strError = "decoder " + m_strId + ": give " + role.pszRole + "=<line>";
      return false;
    }
    if (role.bNeed == LN_SOME) {
      strSome += (strSome.empty() ? "" : " or ") + std::string(role.pszRole) + "=<line>";
      ++nSomeRoles;
      nSome += bGiven ? 1 : 0;
    }
    if (role.bNeed == LN_ONE) {
      if (bGiven && pszOneGiven != nullptr) {
        strError = "decoder " + m_strId + ": decodes one line, " + pszOneGiven + " or " + role.pszRole + ", not both";
        return false;
      }
      if (bGiven) pszOneGiven = role.pszRole;
      // The message suggests the first role of the group, though any one of them would do.
      if (strOne.empty()) strOne = std::string(role.pszRole) + "=<line>";
      ++nOne;
    }
  }
  if (nSomeRoles > 0 && nSome == 0) {
    strError = "decoder " + m_strId + ": give " + strSome + (nSomeRoles > 1 ? " (or both)" : "");
    return false;
  }
  if (nOne > 0 && pszOneGiven == nullptr) {
    strError = "decoder " + m_strId + ": give " + strOne;
    return false;
  }
  return true;
}

bool CDecoderRequest::ResolveLines(const char* const apszNames[16], WORD wShown, std::string& strError)
{
  m_bOutOfRange = false;
  // Once the lines are split off, m_aLines is no longer empty, so a repeated call skips this and
  // just resolves them again. A decoder for which no option names a channel keeps no lines and
  // passes through.
  if (!IsOurs() && m_aLines.empty()) {
    // Which options are lines only the decoder knows.
    std::string strReason;
    const FOREIGN_MODULE* pModule = ForeignModule(strReason);
    if (pModule == nullptr) {
      strError = "decoder " + m_strId + " " + strReason;
      return false;
    }
    char achList[FOREIGN_TEXT_SIZE] = "";
    if (!pModule->pfnChannels(m_strId.c_str(), achList)) {
      strError = achList;
      return false;
    }
    // The commas around list and name make the match a whole word: in ",scl,sda," the option sda
    // is found and sd is not.
    const std::string strList = std::string(",") + achList + ",";
    std::vector<std::pair<std::string, std::string>> aOthers;
    for (const auto& option : m_aOptions) {
      if (strList.find("," + option.first + ",") != std::string::npos) {
        m_aLines.push_back({option.first, option.second});
      } else {
        aOthers.push_back(option);
      }
    }
    // What is left are true options, no longer mixed with the lines.
    m_aOptions = aOthers;
  }
  for (DECODER_LINE& line : m_aLines) {
    int nBit = -1;
    long lValue = 0;
    if (ReadWholeNumber(line.strLine, lValue)) {
      // A number from 0 to 15 wins over a line that has that number as its name; a larger one
      // leaves nBit at -1 and is tried as a name below.
      if (lValue <= 15) nBit = static_cast<int>(lValue);
    }
    // The first match ends the search, so of two lines with the same name the lower bit is taken.
    // The names are compared as strings, so none of the sixteen may be null.
    for (int b = 0; b < 16 && nBit < 0; ++b)
      if (line.strLine == apszNames[b]) nBit = b;
    // A -d name the file's own names replaced names its line all the same.
    for (int b = 0; b < LINE_COUNT && nBit < 0; ++b)
      if (line.strLine == g_aszLineNames[b]) nBit = b;
    if (nBit < 0) {
      // A number names no line by name, so it is one beyond the lines.
      m_bOutOfRange = IsWholeNumberText(line.strLine);
      std::string strNames;
      for (int b = 0; b < 16; ++b) {
        // Lists only the lines that change: wShown 0x0005 names bits 0 and 2.
        if (!(wShown & (1u << b))) continue;
        strNames += strNames.empty() ? "" : ", ";
        strNames += apszNames[b];
      }
      strError = "decoder " + m_strId + ": no line " + line.strLine + " for " + line.strRole +
                 "; give a number 0..15" + (strNames.empty() ? std::string() : " or a name: " + strNames);
      return false;
    }
    // Compares bits, not texts, so a line given once by number and once by name is still found to
    // be the same.
    for (const DECODER_LINE& other : m_aLines) {
      if (&other != &line && other.nBit == nBit) {
        strError = "decoder " + m_strId + ": " + other.strRole + " and " + line.strRole + " are the same line " +
                   line.strLine;
        return false;
      }
    }
    line.nBit = nBit;
  }
  return true;
}

bool CDecoderRequest::Run(const CChangeList& changes, ANNOTATIONS& aOut, std::string& strNote, std::string& strError)
{
  // Parse must have succeeded first, as it sets the descriptor whose pfnRun is called below.
  SIG_ASSERT(m_pDescriptor != nullptr, "DECODE");
  // What an earlier run left is cleared, so a request can run again; aOut is not emptied here.
  strNote.clear();
  m_astrForeign.clear();
  m_strWarning.clear();
  DECODE_RUN run{changes, aOut, m_astrForeign, strNote, m_strWarning, strError, m_pnPerMille, m_pbCancel, m_pfnTell,
                 m_pTellContext, m_pfnDrain, m_pDrainContext};
  const bool bDone = m_pDescriptor->pfnRun(*this, run);
  m_bNoProgress = run.bNoProgress;
  // Called whether or not the run succeeded, so annotations found before a stop are not held back.
  DrainRun(run);
  return bDone;
}

bool ParseBus(const std::string& strText, CDecoderRequest& request, std::string& strError)
{
  const std::size_t nEquals = strText.find('=');
  // The name and the lines must both be there: "=1" and "A=" are refused.
  if (nEquals == std::string::npos || nEquals == 0 || nEquals + 1 == strText.size()) {
    strError = "-B needs a name and its lines, as -B<name>=<line>,<line>... (the first the least significant bit)";
    return false;
  }
  // The bus decoder's lines d0, d1, ... in the order given.
  std::string strRequest = "bus";
  std::size_t nFrom = nEquals + 1;
  // "A=D3,D1" becomes "bus:d0=D3:d1=D1". Nothing is checked here: an empty item becomes a line
  // without a value and a seventeenth becomes d16, and Parse refuses both.
  for (int k = 0;; ++k) {
    const std::size_t nComma = strText.find(',', nFrom);
    strRequest += ":d" + std::to_string(k) + "=" + strText.substr(nFrom, nComma == std::string::npos ? std::string::npos : nComma - nFrom);
    if (nComma == std::string::npos) break;
    nFrom = nComma + 1;
  }
  if (!request.Parse(strRequest.c_str(), strError)) {
    strError = "-B" + strText.substr(0, nEquals) + ": " + strError;
    return false;
  }
  // Set after Parse has accepted the lines; from then on ShownId gives this name in place of
  // "bus".
  request.m_strName = strText.substr(0, nEquals);
  return true;
}
