#include "app/annotate.h"
#include "app/messageline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/filenames.h"
#include "capture/capturefile.h"
#include "decode/annotext.h"
#include "decode/decoder.h"
#include "decode/describe.h"
#include "platform/sysassert.h"

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_DECODE_FAILED = 2;  // a bad -P, an unreadable file, a decoder that cannot run

// One -A: the decoder as -a names it and the classes of it to show (none: all).
struct CLASS_CHOICE {
  std::string strDecoder;
  std::vector<std::string> astrClasses;
};

std::vector<CLASS_CHOICE> s_aClassChoices;  // the -A given, in order; OptionClasses, ForgetDecoderOptions

// Writes the text to standard output and ends the program.
[[noreturn]] void WriteAndEnd(const std::string& strText)
{
  const bool bWritten = std::fwrite(strText.data(), 1, strText.size(), stdout) == strText.size() && std::fflush(stdout) == 0;
  std::exit(bWritten ? EXIT_OK : EXIT_DECODE_FAILED);
}

// The -A choice for the decoder named strName; null when -A names it not.
const CLASS_CHOICE* ChoiceFor(const std::string& strName)
{
  for (const CLASS_CHOICE& choice : s_aClassChoices)
    if (choice.strDecoder == strName) return &choice;
  return nullptr;
}

bool Chosen(const CLASS_CHOICE* pChoice, const std::string& strClass)
{
  if (pChoice == nullptr) return s_aClassChoices.empty();
  if (pChoice->astrClasses.empty()) return true;
  for (const std::string& str : pChoice->astrClasses)
    if (str == strClass) return true;
  return false;
}

// Every -A names a decoder of -P and, of ours, classes it has; false with one line.
bool CheckChoices(const std::vector<DECODED>& aDecoded, std::string& strError)
{
  for (const CLASS_CHOICE& choice : s_aClassChoices) {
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
    if (descriptor.pfnText == nullptr) continue;  // libsigrokdecode's classes are its decoder's
    std::string strClasses = "warning";
    for (const ANNOTATION_KIND& kind : descriptor.aClasses)
      if (strClasses.find(kind.pszName) == std::string::npos) strClasses += std::string(", ") + kind.pszName;
    for (const std::string& strClass : choice.astrClasses) {
      bool bKnown = strClass == "warning";
      for (const ANNOTATION_KIND& kind : descriptor.aClasses) bKnown = bKnown || strClass == kind.pszName;
      if (!bKnown) {
        strError = "-A" + choice.strDecoder + ": no class " + strClass + "; classes: " + strClasses;
        return false;
      }
    }
  }
  return true;
}

// Drops what -A does not show.
void KeepChosen(std::vector<DECODED>& aDecoded)
{
  if (s_aClassChoices.empty()) return;
  std::string strClass, strText;
  for (DECODED& decoded : aDecoded) {
    const CLASS_CHOICE* pChoice = ChoiceFor(decoded.strName);
    if (!Chosen(pChoice, "warning")) decoded.strWarning.clear();
    ANNOTATIONS& a = decoded.aAnnotations;
    std::size_t nKept = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      DecodedText(decoded, a[i], strClass, strText);
      if (Chosen(pChoice, strClass)) a[nKept++] = a[i];
    }
    a.resize(nKept);
  }
}

}  // namespace

bool OptionClasses(const char* pszText)
{
  CLASS_CHOICE choice;
  const std::string strText = pszText;
  const std::size_t nEquals = strText.find('=');
  choice.strDecoder = strText.substr(0, nEquals);
  if (choice.strDecoder.empty()) {
    CMessageLine() << "-A needs a decoder, as -A<decoder>=<class>[:<class>...], e.g. -Auart=data:error";
    std::exit(EXIT_DECODE_FAILED);
  }
  if (nEquals != std::string::npos) {
    std::size_t nPos = nEquals + 1;
    for (;;) {
      const std::size_t nColon = strText.find(':', nPos);
      const std::string strClass = strText.substr(nPos, nColon == std::string::npos ? std::string::npos : nColon - nPos);
      if (strClass.empty()) {
        CMessageLine() << "-A" << strText << ": an empty class; give -A<decoder>=<class>[:<class>...]";
        std::exit(EXIT_DECODE_FAILED);
      }
      choice.astrClasses.push_back(strClass);
      if (nColon == std::string::npos) break;
      nPos = nColon + 1;
    }
  }
  s_aClassChoices.push_back(choice);
  return false;
}

void ForgetDecoderOptions()
{
  g_aDecoderRequests.clear();
  s_aClassChoices.clear();
}

bool OptionDecoder(const char* pszText)
{
  const std::string strText = pszText;
  if (strText == "list") {
    std::string strList;
    ListDecoders(strList);
    WriteAndEnd(strList);
  }
  constexpr std::size_t HELP_LENGTH = 5;  // ":help"
  if (strText.size() > HELP_LENGTH && strText.compare(strText.size() - HELP_LENGTH, HELP_LENGTH, ":help") == 0) {
    std::string strHelp, strError;
    if (!DescribeDecoder(strText.substr(0, strText.find(':')), strHelp, strError)) {
      CMessageLine() << strError;
      std::exit(EXIT_DECODE_FAILED);
    }
    WriteAndEnd(strHelp);
  }
  CDecoderRequest request;
  std::string strError;
  if (!request.Parse(pszText, strError)) {
    CMessageLine() << strError;
    std::exit(EXIT_DECODE_FAILED);
  }
  g_aDecoderRequests.push_back(request);
  return false;
}

int AnnotateOnly(const char* pszFilename)
{
  if (g_aDecoderRequests.empty()) {
    CMessageLine() << "-a needs a decoder, e.g. -Puart:rx=TXD:baudrate=9600";
    return EXIT_DECODE_FAILED;
  }
  if (std::strlen(pszFilename) >= FILENAME_SIZE) {
    CMessageLine() << "Cannot read " << pszFilename << ": file name is too long";
    return EXIT_DECODE_FAILED;
  }
  char aszName[FILENAME_SIZE + EXTENSION_ROOM] = "";
  std::strcpy(aszName, pszFilename);
  ChangeExtension(aszName, ".DAT", false);
  std::unique_ptr<CCaptureFile> pFile(new (std::nothrow) CCaptureFile);
  SIG_ASSERT(pFile, "SIGTRACE");
  std::string strReason;
  if (!pFile->load(aszName, &strReason)) {
    CMessageLine() << "Cannot read " << aszName << ": " << strReason;
    return EXIT_DECODE_FAILED;
  }
  std::vector<DECODED> aDecoded;
  std::vector<std::string> astrNotes;
  if (!DecodeCapture(*pFile, g_aDecoderRequests, aDecoded, astrNotes, strReason)) {
    CMessageLine() << strReason;
    return EXIT_DECODE_FAILED;
  }
  if (!CheckChoices(aDecoded, strReason)) {
    CMessageLine() << strReason;
    return EXIT_DECODE_FAILED;
  }
  for (const std::string& strNote : astrNotes) CMessageLine() << strNote;
  KeepChosen(aDecoded);
  std::string strText;
  AnnotationsText(aDecoded, pFile->getFrequency(), strText);
  if (std::fwrite(strText.data(), 1, strText.size(), stdout) != strText.size() || std::fflush(stdout) != 0) {
    CMessageLine() << "Cannot write the annotations: " << std::strerror(errno);
    return EXIT_DECODE_FAILED;
  }
  return EXIT_OK;
}
