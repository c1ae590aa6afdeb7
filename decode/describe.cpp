/*
 * Builds the text that lists decoders and describes a single one. Descriptors of our own decoders
 * are formatted here, while for the others the loaded module is asked and hands its text back line
 * by line through AddLine, which appends to the caller's string. The list treats a missing module
 * as a remark in the text, but a description of one decoder fails with an error, since nothing can
 * then be said about that id.
 */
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
  // Ends the group being built and puts a comma before each group but the first. With nothing in
  // the group it does nothing, so the call for the first role adds no stray comma.
  const auto flush = [&str, &strGroup] {
    if (strGroup.empty()) return;
    str += (str.empty() ? "" : ", ") + strGroup;
    strGroup.clear();
  };
  for (const DECODER_LINE_ROLE& role : descriptor.aLines) {
    // Only neighbours of the same need are joined, so a descriptor has to keep its alternatives
    // next to each other. A required clk followed by mosi and miso, both LN_SOME, gives "clk, mosi
    // and/or miso"; two LN_ONE roles rx and tx give "rx or tx".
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
    // The lines may be longer than any buffer (the bus's sixteen): only the id is padded.
    char achId[32];
    std::snprintf(achId, sizeof achId, "  %-18s", pDescriptor->pszId);
    strText += achId + std::string(" lines ") + LinesText(*pDescriptor) + "\n";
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
      // The reason from ForeignModule starts with a verb, "needs ...", so the id put before it
      // makes a whole sentence.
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
    char achName[32];
    std::snprintf(achName, sizeof achName, "  %-16s", option.pszName);
    strText += achName + std::string(" (") + option.pszDefault + ") " + option.pszValid +
               (option.pszAliases[0] != '\0' ? "; also as " : "") + option.pszAliases + "\n";
  }
  if (pDescriptor->aOptions.empty()) strText += "  none\n";
  std::string strClasses;
  for (std::size_t n = 0; n < pDescriptor->aClasses.size(); ++n) {
    // A name two classes share ("error") once.
    bool bSeen = false;
    // Compares the texts, not the pointers, with each class before this one; the first of a name
    // is kept and the table's order stays.
    for (std::size_t m = 0; m < n; ++m) bSeen = bSeen || std::strcmp(pDescriptor->aClasses[m].pszName, pDescriptor->aClasses[n].pszName) == 0;
    if (!bSeen) strClasses += (strClasses.empty() ? "" : ", ") + std::string(pDescriptor->aClasses[n].pszName);
  }
  strText += "classes: " + strClasses + "\n";
  return true;
}
