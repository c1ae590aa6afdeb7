#include "decode/describe.h"

#include <cstdio>
#include <cstring>

#include "decode/foreign.h"
#include "decode/owndecoders.h"

namespace {

// "rx or tx", "clk, mosi and/or miso, cs (may be left out)": the lines as a sentence says them.
std::string LinesText(const DECODER_DESCRIPTOR& descriptor)
{
  std::string str, strGroup;
  BYTE bGroup = LN_REQUIRED;
  const auto flush = [&str, &strGroup] {
    if (strGroup.empty()) return;
    str += (str.empty() ? "" : ", ") + strGroup;
    strGroup.clear();
  };
  for (const DECODER_LINE_ROLE& role : descriptor.aLines) {
    const bool bJoin = (role.bNeed == LN_SOME || role.bNeed == LN_ONE) && role.bNeed == bGroup && !strGroup.empty();
    if (!bJoin) flush();
    if (bJoin) strGroup += role.bNeed == LN_SOME ? " and/or " : " or ";
    strGroup += role.pszRole;
    if (role.bNeed == LN_OPTIONAL) strGroup += " (may be left out)";
    bGroup = role.bNeed;
  }
  flush();
  return str;
}

void AddLine(void* pContext, const char* pszLine)
{
  std::string& strText = *static_cast<std::string*>(pContext);
  strText += pszLine;
  strText += '\n';
}

}  // namespace

void ListDecoders(std::string& strText)
{
  strText = "Decoders of our own (-P<decoder>:help tells one's options):\n";
  for (const DECODER_DESCRIPTOR* pDescriptor : OwnDecoders()) {
    char ach[200];
    std::snprintf(ach, sizeof ach, "  %-18s lines %s\n", pDescriptor->pszId, LinesText(*pDescriptor).c_str());
    strText += ach;
  }
  std::string strReason;
  const FOREIGN_MODULE* pModule = ForeignModule(strReason);
  if (pModule == nullptr) {
    strText += "Other decoders need libsigrokdecode (Debian's libsigrokdecode4)\n";
    return;
  }
  strText += "libsigrokdecode's:\n";
  char achError[FOREIGN_TEXT_SIZE] = "";
  if (!pModule->pfnDescribe(nullptr, &strText, AddLine, achError)) strText += std::string(achError) + "\n";
}

bool DescribeDecoder(const std::string& strId, std::string& strText, std::string& strError)
{
  strText.clear();
  const DECODER_DESCRIPTOR* pDescriptor = FindOwnDecoder(strId);
  if (pDescriptor == nullptr) {
    const FOREIGN_MODULE* pModule = ForeignModule(strError);
    if (pModule == nullptr) {
      strError = "decoder " + strId + " " + strError;
      return false;
    }
    char achError[FOREIGN_TEXT_SIZE] = "";
    if (pModule->pfnDescribe(strId.c_str(), &strText, AddLine, achError)) return true;
    strError = achError;
    return false;
  }
  strText = strId + ": ours\nlines: " + LinesText(*pDescriptor) + "\noptions:\n";
  for (const DECODER_OPTION& option : pDescriptor->aOptions) {
    char ach[300];
    std::snprintf(ach, sizeof ach, "  %-16s (%s) %s%s%s\n", option.pszName, option.pszDefault, option.pszValid,
                  option.pszAliases[0] != '\0' ? "; also as " : "", option.pszAliases);
    strText += ach;
  }
  if (pDescriptor->aOptions.empty()) strText += "  none\n";
  std::string strClasses;
  for (std::size_t n = 0; n < pDescriptor->aClasses.size(); ++n) {
    // A name two classes share ("error") once.
    bool bSeen = false;
    for (std::size_t m = 0; m < n; ++m) bSeen = bSeen || std::strcmp(pDescriptor->aClasses[m].pszName, pDescriptor->aClasses[n].pszName) == 0;
    if (!bSeen) strClasses += (strClasses.empty() ? "" : ", ") + std::string(pDescriptor->aClasses[n].pszName);
  }
  strText += "classes: " + strClasses + "\n";
  return true;
}
