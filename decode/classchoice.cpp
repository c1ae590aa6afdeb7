/*
 * Reads -A texts into choices, checks them against the decoders that ran, and drops the results
 * they leave out. ClassChosen holds the rule for what is shown, and KeepChosenClasses applies it
 * to annotations and warnings alike. Several choices for one decoder add up, and once there is any
 * choice, a decoder that none of them names is hidden.
 */
#include "decode/classchoice.h"

#include <cstring>

namespace {

// A doubt about a decoder's result (DECODED::strWarning) is shown under this class.
constexpr const char* WARNING_CLASS = "warning";

}  // namespace

bool ParseClassChoice(const std::string& strText, CLASS_CHOICE& choice, std::string& strError)
{
  choice = CLASS_CHOICE();
  const std::size_t nEquals = strText.find('=');
  // Without an equals sign nEquals is npos and the whole text is the name: "uart" leaves the class
  // list empty, which stands for all classes.
  choice.strDecoder = strText.substr(0, nEquals);
  if (choice.strDecoder.empty()) {
    strError = "-A needs a decoder, as -A<decoder>=<class>[:<class>...], e.g. -Auart=data:error";
    return false;
  }
  if (nEquals == std::string::npos) return true;
  // For "uart=data:error" the rounds start at 5 and 10 and give "data" and "error". A text ending
  // in '=' or ':' gives an empty last class and is refused.
  for (std::size_t nPos = nEquals + 1;;) {
    const std::size_t nColon = strText.find(':', nPos);
    const std::string strClass = strText.substr(nPos, nColon == std::string::npos ? std::string::npos : nColon - nPos);
    if (strClass.empty()) {
      strError = "-A" + strText + ": an empty class; give -A<decoder>=<class>[:<class>...]";
      return false;
    }
    choice.astrClasses.push_back(strClass);
    if (nColon == std::string::npos) return true;
    nPos = nColon + 1;
  }
}

bool CheckClassChoices(const std::vector<CLASS_CHOICE>& aChoices, const std::vector<DECODED>& aDecoded,
                       std::string& strError)
{
  for (const CLASS_CHOICE& choice : aChoices) {
    const DECODED* pDecoded = nullptr;
    std::string strNames;
    for (const DECODED& decoded : aDecoded) {
      strNames += (strNames.empty() ? "" : ", ") + decoded.strName;
      if (decoded.strName == choice.strDecoder) pDecoded = &decoded;
    }
    if (pDecoded == nullptr) {
      strError = "-A" + choice.strDecoder + ": no such decoder among -P's; give " + strNames;
      return false;
    }
    const DECODER_DESCRIPTOR& descriptor = *pDecoded->pDescriptor;
    if (descriptor.pfnText == nullptr) continue;  // libsigrokdecode's classes are its decoder's own
    std::string strClasses = WARNING_CLASS;
    for (std::size_t n = 0; n < descriptor.aClasses.size(); ++n) {
      // Descriptor entries may share a class name; the message lists it once, at its first place.
      bool bSeen = false;
      for (std::size_t m = 0; m < n; ++m) bSeen = bSeen || std::strcmp(descriptor.aClasses[m].pszName, descriptor.aClasses[n].pszName) == 0;
      if (!bSeen) strClasses += std::string(", ") + descriptor.aClasses[n].pszName;
    }
    for (const std::string& strClass : choice.astrClasses) {
      // The warning class is in no descriptor's list by need, so it is accepted here for any of
      // our decoders.
      bool bKnown = strClass == WARNING_CLASS;
      for (const ANNOTATION_KIND& kind : descriptor.aClasses) bKnown = bKnown || strClass == kind.pszName;
      if (!bKnown) {
        strError = "-A" + choice.strDecoder + ": no class " + strClass + "; classes: " + strClasses;
        return false;
      }
    }
  }
  return true;
}

bool ClassChosen(const std::vector<CLASS_CHOICE>& aChoices, const std::string& strDecoder, const std::string& strClass)
{
  if (aChoices.empty()) return true;
  for (const CLASS_CHOICE& choice : aChoices) {
    // A choice that does not match is passed over rather than ending the search, so a later one
    // can still show the class.
    if (choice.strDecoder != strDecoder) continue;
    if (choice.astrClasses.empty()) return true;
    for (const std::string& str : choice.astrClasses)
      if (str == strClass) return true;
  }
  return false;
}

void KeepChosenClasses(const std::vector<CLASS_CHOICE>& aChoices, std::vector<DECODED>& aDecoded)
{
  if (aChoices.empty()) return;
  std::string strClass, strText;
  for (DECODED& decoded : aDecoded) {
    // The doubt obeys the same rule: -Auart=data clears it, -Auart=data:warning keeps it.
    if (!ClassChosen(aChoices, decoded.strName, WARNING_CLASS)) decoded.strWarning.clear();
    ANNOTATIONS& a = decoded.aAnnotations;
    std::size_t nKept = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      DecodedText(decoded, a[i], strClass, strText);
      // Packs the kept ones to the front in their order. nKept never exceeds i, so no unread
      // annotation is overwritten: if 1 and 3 of five are chosen, they move to 0 and 1 and the
      // resize leaves two.
      if (ClassChosen(aChoices, decoded.strName, strClass)) a[nKept++] = a[i];
    }
    a.resize(nKept);
  }
}
