#include "app/annotate.h"
#include "app/messageline.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/cmdline.h"
#include "app/convert.h"
#include "app/filenames.h"
#include "platform/replacefile.h"
#include "capture/capturefile.h"
#include "decode/annotext.h"
#include "decode/decoder.h"
#include "decode/describe.h"
#include "platform/sysassert.h"

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_NO_PARAMETER = 1;   // -P or -A without its parameter
constexpr int EXIT_DECODE_FAILED = 2;  // a bad -P, an unreadable file, a decoder that cannot run

// Writes the text to standard output and ends the program.
[[noreturn]] void WriteAndEnd(const std::string& strText)
{
  const bool bWritten = std::fwrite(strText.data(), 1, strText.size(), stdout) == strText.size() && std::fflush(stdout) == 0;
  OptionExit(bWritten ? EXIT_OK : EXIT_DECODE_FAILED);
}

}  // namespace

bool OptionClasses(const char* pszText, std::vector<CLASS_CHOICE>& aChoices)
{
  CLASS_CHOICE choice;
  std::string strError;
  if (!ParseClassChoice(pszText, choice, strError)) {
    CMessageLine() << strError;
    OptionExit(*pszText == '\0' ? EXIT_NO_PARAMETER : EXIT_DECODE_FAILED);
  }
  aChoices.push_back(choice);
  return false;
}

bool OptionDecoder(const char* pszText, std::vector<CDecoderRequest>& aRequests)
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
      OptionExit(EXIT_DECODE_FAILED);
    }
    WriteAndEnd(strHelp);
  }
  CDecoderRequest request;
  std::string strError;
  if (!request.Parse(pszText, strError)) {
    CMessageLine() << strError;
    OptionExit(*pszText == '\0' ? EXIT_NO_PARAMETER : EXIT_DECODE_FAILED);
  }
  aRequests.push_back(request);
  return false;
}

int AnnotateOnly(const char* pszFilename, const DUMP_SELECTION& selection, std::vector<CDecoderRequest>& aRequests,
                 const std::vector<CLASS_CHOICE>& aChoices, const char* pszOutput)
{
  if (aRequests.empty()) {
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
  pFile->m_selection = selection;
  if (!pFile->load(aszName, &strReason)) {
    CMessageLine() << "Cannot read " << aszName << ": " << strReason;
    return EXIT_DECODE_FAILED;
  }
  // Annotations' times are the capture's, as every writer of times refuses them.
  const std::int64_t iBack = pFile->getFirstTimeBack();
  if (iBack >= 0) {
    CMessageLine() << "Cannot decode " << aszName << ": " << CCaptureFile::timeBackText(iBack);
    return EXIT_DECODE_FAILED;
  }
  std::vector<DECODED> aDecoded;
  std::vector<std::string> astrNotes;
  if (!DecodeCapture(*pFile, aRequests, aDecoded, astrNotes, strReason)) {
    CMessageLine() << strReason;
    return EXIT_DECODE_FAILED;
  }
  if (!CheckClassChoices(aChoices, aDecoded, strReason)) {
    CMessageLine() << strReason;
    return EXIT_DECODE_FAILED;
  }
  for (const std::string& strNote : astrNotes) CMessageLine() << strNote;
  KeepChosenClasses(aChoices, aDecoded);
  std::string strText;
  AnnotationsText(aDecoded, pFile->getFrequency(), strText);
  if (pszOutput != nullptr && std::strcmp(pszOutput, STANDARD_OUTPUT_NAME) != 0) {
    // -O<name>: into that file, replaced whole or not at all.
    if (RefuseToReplaceInput(aszName, pszOutput)) return EXIT_DECODE_FAILED;
    CReplaceFile file(pszOutput);
    if (file.IsOpen()) file.Write(strText.data(), strText.size());
    if (!file.IsOpen() || !file.Commit(false)) {
      CMessageLine() << "Cannot write " << pszOutput << ": " << file.Reason();
      return EXIT_DECODE_FAILED;
    }
    return EXIT_OK;
  }
  if (std::fwrite(strText.data(), 1, strText.size(), stdout) != strText.size() || std::fflush(stdout) != 0) {
    CMessageLine() << "Cannot write the annotations: " << std::strerror(errno);
    return EXIT_DECODE_FAILED;
  }
  return EXIT_OK;
}
