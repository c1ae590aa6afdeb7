#include "app/annotate.h"
#include "app/messageline.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/cmdline.h"
#include "app/filenames.h"
#include "app/convert.h"
#include "app/phaseprogress.h"
#include "platform/codepage.h"
#include "platform/replacefile.h"
#include "platform/shutdown.h"
#include "capture/capturefile.h"
#include "capture/loadprogress.h"
#include "decode/annostream.h"
#include "decode/annotext.h"
#include "decode/decoder.h"
#include "decode/describe.h"
#include "platform/sysassert.h"

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_NO_PARAMETER = 1;   // -P or -A without its parameter
constexpr int EXIT_DECODE_FAILED = 2;  // a malformed -P, an unreadable file, a decoder that cannot run
constexpr int EXIT_OUT_OF_RANGE = 4;   // a -P number beyond its option's range, a line beyond 15

// DECODE_RUN::pfnTell: on the error stream at once.
void TellAtOnce(void*, const std::string& strLine) { CMessageLine() << strLine; }

CLoadProgress* g_plpStopped = nullptr;  // what SIGINT, SIGTERM and SIGHUP stop while -a decodes; CStoppedDecoding

// The first signal asks the decoder to stop: ours between two chunks,
// libsigrokdecode's inside one too. One that cannot be reached even so (in
// the library's own code for ever) would never end: a second signal ends
// the program as the signal would have.
void OnStopSignal(int nSignal)
{
  if (g_plpStopped == nullptr) return;
  if (g_plpStopped->IsStopped()) {
    static constexpr char TEXT[] = "decoding ended at once by a second signal\n";
    if (write(STDERR_FILENO, TEXT, sizeof TEXT - 1) < 0) {
    }
    signal(nSignal, SIG_DFL);
    raise(nSignal);
    return;
  }
  static constexpr char TEXT[] = "stopping the decoding: a second signal ends it at once\n";
  if (write(STDERR_FILENO, TEXT, sizeof TEXT - 1) < 0) {
  }
  g_plpStopped->Stop();
}

// The decoding that SIGINT, SIGTERM and SIGHUP stop while it lives, instead
// of the program, so that what was decoded is kept.
class CStoppedDecoding {
 public:
  explicit CStoppedDecoding(CLoadProgress& lpProgress) { g_plpStopped = &lpProgress; }
  ~CStoppedDecoding() { g_plpStopped = nullptr; }
  CStoppedDecoding(const CStoppedDecoding&) = delete;
  CStoppedDecoding& operator=(const CStoppedDecoding&) = delete;
};

// Writes the text to standard output and ends the program.
[[noreturn]] void WriteAndEnd(const std::string& strText)
{
  const bool bWritten = std::fwrite(strText.data(), 1, strText.size(), stdout) == strText.size() && std::fflush(stdout) == 0;
  OptionExit(bWritten ? EXIT_OK : EXIT_DECODE_FAILED);
}

// Copies the staged annotations into the file pszName, which then holds them
// whole; false after saying why not.
bool CommitStaged(std::FILE* pStaged, const char* pszName)
{
  CReplaceFile file(pszName);
  std::rewind(pStaged);
  char achBuffer[65536];
  std::size_t nRead = 0;
  while (file.IsOpen() && (nRead = std::fread(achBuffer, 1, sizeof achBuffer, pStaged)) > 0) file.Write(achBuffer, nRead);
  if (!file.IsOpen() || std::ferror(pStaged) || !file.Commit(false)) {
    CMessageLine() << "Cannot write " << pszName << ": " << (file.Reason().empty() ? std::strerror(errno) : file.Reason());
    return false;
  }
  return true;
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
  // Typed in the shell's UTF-8; the capture's names are code page 437, as
  // -d's and the window's decoder prompt's are.
  if (!request.Parse(Cp437NameFromUtf8(pszText).c_str(), strError)) {
    CMessageLine() << Utf8FromCp437(strError.c_str());
    OptionExit(*pszText == '\0'                ? EXIT_NO_PARAMETER
               : request.RefusedOutOfRange() ? EXIT_OUT_OF_RANGE
                                             : EXIT_DECODE_FAILED);
  }
  aRequests.push_back(request);
  return false;
}

bool OptionBus(const char* pszText, std::vector<CDecoderRequest>& aRequests)
{
  CDecoderRequest request;
  std::string strError;
  // Typed in the shell's UTF-8; the capture's names are code page 437.
  if (!ParseBus(Cp437NameFromUtf8(pszText), request, strError)) {
    CMessageLine() << Utf8FromCp437(strError.c_str());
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
  // Every line found and every -A checked before anything is decoded.
  const char* apszNames[LINE_COUNT];
  for (int b = 0; b < LINE_COUNT; ++b) apszNames[b] = g_aszCaptureNames[b];
  WORD wShown = 0;
  for (int j = 0; j < pFile->getNoOfLines(); ++j) wShown = static_cast<WORD>(wShown | pFile->getLineMask(j));
  std::vector<DECODED> aDecoded(aRequests.size());
  std::vector<std::string> astrIds;
  for (std::size_t d = 0; d < aRequests.size(); ++d) {
    if (!aRequests[d].ResolveLines(apszNames, wShown, strReason)) {
      // The names in it are the capture's, in code page 437.
      CMessageLine() << Utf8FromCp437(strReason.c_str());
      return aRequests[d].RefusedOutOfRange() ? EXIT_OUT_OF_RANGE : EXIT_DECODE_FAILED;
    }
    aDecoded[d].pDescriptor = aRequests[d].m_pDescriptor;
    astrIds.push_back(aRequests[d].ShownId());
  }
  NameDecoded(aDecoded, astrIds);
  if (!CheckClassChoices(aChoices, aDecoded, strReason)) {
    CMessageLine() << strReason;
    return EXIT_DECODE_FAILED;
  }
  // -O<name>: the annotations are staged and take that name whole or not at all.
  const bool bToFile = pszOutput != nullptr && std::strcmp(pszOutput, STANDARD_OUTPUT_NAME) != 0;
  if (bToFile && RefuseToReplaceInput(aszName, pszOutput)) return EXIT_DECODE_FAILED;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> pStaged(bToFile ? std::tmpfile() : nullptr, std::fclose);
  if (bToFile && pStaged == nullptr) {
    CMessageLine() << "Cannot write " << pszOutput << ": " << std::strerror(errno);
    return EXIT_DECODE_FAILED;
  }
  std::FILE* const pOut = bToFile ? pStaged.get() : stdout;
  const std::uint64_t w64Frequency = pFile->getFrequency();
  // The list takes the samples' place: the capture is not held twice.
  const CChangeList changes = CChangeList::ReleasingSamples(*pFile);
  // One decoder's annotations go out as they are found; several decoders'
  // each into a file of its own, merged once all are done.
  const bool bMerged = aRequests.size() > 1;
  std::vector<std::unique_ptr<std::FILE, int (*)(std::FILE*)>> apFiles;
  std::vector<std::FILE*> apMerged;
  for (std::size_t d = 0; bMerged && d < aRequests.size(); ++d) {
    apFiles.emplace_back(std::tmpfile(), std::fclose);
    if (apFiles.back() == nullptr) {
      CMessageLine() << "Cannot decode: no room for a temporary file: " << std::strerror(errno);
      return EXIT_DECODE_FAILED;
    }
    apMerged.push_back(apFiles.back().get());
  }
  CLoadProgress lpProgress;
  const CStoppedDecoding stopped(lpProgress);
  const CStopSignals stopSignals(OnStopSignal);
  bool bStopped = false;
  for (std::size_t d = 0; d < aRequests.size() && !bStopped; ++d) {
    CDecoderRequest& request = aRequests[d];
    CAnnotationStream stream(bMerged ? apMerged[d] : pOut, w64Frequency, aDecoded[d], aChoices, bMerged);
    request.m_pfnDrain = CAnnotationStream::Drain;
    request.m_pDrainContext = &stream;
    request.m_pnPerMille = &lpProgress.PerMille();
    request.m_pbCancel = &lpProgress.StopAsked();
    request.m_pfnTell = TellAtOnce;
    ANNOTATIONS aOut;
    std::string strNote;
    bool bDone = false;
    {
      const CPhaseProgress progress("Decoding " + aDecoded[d].strName + " (Ctrl+C stops, keeping what is decoded)", &lpProgress);
      bDone = request.Run(changes, aOut, strNote, strReason);
    }
    if (!stream.Good()) {
      CMessageLine() << "Cannot write the annotations: " << std::strerror(errno);
      return EXIT_DECODE_FAILED;
    }
    // A decoder that made no progress was stopped as Ctrl+C stops one.
    if (!bDone && !lpProgress.IsStopped() && !request.m_bNoProgress) {
      CMessageLine() << strReason;
      return EXIT_DECODE_FAILED;
    }
    if (!strNote.empty()) CMessageLine() << strNote;
    aDecoded[d].strWarning = request.m_strWarning;
    if (!bDone) {
      bStopped = true;
      if (request.m_bNoProgress)
        CMessageLine() << strReason << " at " << lpProgress.Percent() << "%; the annotations found until then are written";
      else
        CMessageLine() << "decoder " << aDecoded[d].strName << ": stopped at " << lpProgress.Percent()
                       << "%; the annotations found until then are written";
    }
  }
  if (bMerged) {
    // The doubts first, then the decoders' lines in the order of their starts.
    std::string strWarnings;
    for (const DECODED& decoded : aDecoded)
      if (!decoded.strWarning.empty() && ClassChosen(aChoices, decoded.strName, "warning"))
        strWarnings += "0.000000000\t0.000000000\t" + decoded.strName + "\twarning\t" + decoded.strWarning + "\n";
    if (std::fwrite(strWarnings.data(), 1, strWarnings.size(), pOut) != strWarnings.size() ||
        !MergeAnnotations(apMerged, pOut)) {
      CMessageLine() << "Cannot write the annotations: " << std::strerror(errno);
      return EXIT_DECODE_FAILED;
    }
  }
  if (std::fflush(pOut) != 0) {
    CMessageLine() << "Cannot write the annotations: " << std::strerror(errno);
    return EXIT_DECODE_FAILED;
  }
  if (bToFile && !CommitStaged(pStaged.get(), pszOutput)) return EXIT_DECODE_FAILED;
  return bStopped ? EXIT_DECODE_FAILED : EXIT_OK;
}
