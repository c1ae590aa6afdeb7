// Program entry: the walk over the command line, the export-only run and the
// hand-over to the interactive run.
#include "app/sigtrace.h"
#include "app/messageline.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <sstream>
#include <string>

#include "app/annotate.h"
#include "app/cmdline.h"
#include "app/picture.h"
#include "app/record.h"
#include "capture/settings.h"
#include "capture/capturefile.h"
#include "capture/sampler.h"
#include "graph/graph.h"
#include "platform/pc.h"
#include "platform/shutdown.h"
#include "platform/sysassert.h"

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_REFUSED_ARGUMENT = 1;  // unknown option letter, second file name, name too long
constexpr int EXIT_FILE_FAILED = 2;       // the capture file cannot be read or its export written
constexpr int EXIT_USAGE = 1;

}  // namespace

bool HandleOption(const char* pszArg)
{
  const char* pszText = pszArg[1] != '\0' ? pszArg + 2 : pszArg + 1;
  switch (pszArg[1]) {
    case '?':
    case 'h':
    case 'H': {
      std::ostringstream osUsage;
      WriteUsage(osUsage);
      CMessageLine(stdout) << osUsage.str();
      std::exit(EXIT_USAGE);
    }
    case 'b':
      return OptionBase(pszText);
    case 'd':
      return OptionName(pszText);
    case 'c':
      g_bRecordOnly = 1;
      return false;
    case 'e':
      g_bExportOnly = 1;
      return false;
    case 'f':
      return OptionFrequency(pszText);
    case 'o':
      return OptionOutput(pszText);
    case 'v':
      g_bExportVcd = 1;
      return false;
    case 'p':
      g_bPictureOnly = 1;
      return false;
    case 'P':
      return OptionDecoder(pszText);
    case 'a':
      g_bAnnotateOnly = 1;
      return false;
    default:
      return true;
  }
}

// Options begin with '-' or, as on DOS, '/'. On Linux '/' also begins every
// absolute path, so a word with a second '/' is a file name ("/?" and "/e" stay
// options).
static bool IsOptionWord(const char* pszArg)
{
  return pszArg[0] == '-' || (pszArg[0] == '/' && std::strchr(pszArg + 1, '/') == nullptr);
}

bool ParseCommandLine(int argc, char** argv, char* pszFilename)
{
  pszFilename[0] = '\0';
  bool bRefused = false;
  for (int i = 1; i < argc; ++i) {
    const char* pszArg = argv[i];
    if (IsOptionWord(pszArg)) {
      if (HandleOption(pszArg)) {
        bRefused = true;
      }
    } else if (pszFilename[0] != '\0') {
      bRefused = true;  // a second file name
    } else if (std::strlen(pszArg) >= FILENAME_SIZE) {
      // Linux passes longer arguments than DOS did; the buffer holds 127.
      CMessageLine() << "file name '" << pszArg << "' is too long (max. " << std::dec << FILENAME_SIZE - 1
                     << " chars)";
      bRefused = true;
    } else {
      std::strcpy(pszFilename, pszArg);
    }
  }
  return bRefused;
}

void ChangeExtension(char* pszName, const char* pszExt, bool bCut)
{
  // Only the file's own name has an extension: a '.' in a directory (v1.2/,
  // ./, ../) must neither stop the extension nor move the output elsewhere.
  char* pszOwnName = std::strrchr(pszName, '/');
  pszOwnName = pszOwnName != nullptr ? pszOwnName + 1 : pszName;
  char* pDot = std::strchr(pszOwnName, '.');
  if (bCut && pDot != nullptr) {
    *pDot = '\0';
    pDot = nullptr;
  }
  if (pDot == nullptr) {
    std::strcat(pszName, pszExt);
  }
}

bool RefuseToReplaceInput(const char* pszInput, const char* pszOutput)
{
  std::error_code ec;
  if (!std::filesystem::equivalent(pszInput, pszOutput, ec)) return false;
  CMessageLine() << "Cannot write " << pszOutput << ": it is the file being read";
  return true;
}

// Reads the file as -e reads it and writes it with pfnWrite beside it, under
// its stem plus pszExt. Returns the exit code.
static int ConvertOnly(const char* pszFilename, const char* pszExt,
                       bool (CCaptureFile::*pfnWrite)(const char*, std::string*) const)
{
  char aszName[FILENAME_SIZE + EXTENSION_ROOM] = "";

  std::unique_ptr<CCaptureFile> pFile(new (std::nothrow) CCaptureFile);
  SIG_ASSERT_AT(pFile, "SIGTRACE", 139);

  if (std::strlen(pszFilename) >= FILENAME_SIZE) {
    CMessageLine() << "Cannot read " << pszFilename << ": file name is too long";
    return EXIT_FILE_FAILED;
  }
  std::strcpy(aszName, pszFilename);
  ChangeExtension(aszName, ".DAT", false);
  std::string strReason;
  if (!pFile->load(aszName, &strReason)) {
    CMessageLine() << "Cannot read " << aszName << ": " << strReason;
    return EXIT_FILE_FAILED;
  }
  const std::string strInput = aszName;
  ChangeExtension(aszName, pszExt, true);
  if (RefuseToReplaceInput(strInput.c_str(), aszName)) {
    return EXIT_FILE_FAILED;
  }
  if (!((*pFile).*pfnWrite)(aszName, &strReason)) {
    CMessageLine() << "Cannot write " << aszName << ": " << strReason;
    return EXIT_FILE_FAILED;
  }
  return EXIT_OK;
}

int ExportOnly(const char* pszFilename) { return ConvertOnly(pszFilename, ".ASC", &CCaptureFile::exportAscii); }

int ExportVcdOnly(const char* pszFilename) { return ConvertOnly(pszFilename, ".VCD", &CCaptureFile::exportVcd); }

// -e, -v, -p and -c each end the program after their one job: two cannot
// both run. True, after saying which two, when they were asked for.
static bool TwoRunModesChosen()
{
  struct RUN_MODE {
    BYTE bChosen;
    const char* pszOption;
  };
  const RUN_MODE aModes[] = {{g_bExportOnly, "-e"}, {g_bExportVcd, "-v"}, {g_bPictureOnly, "-p"}, {g_bRecordOnly, "-c"},
                              {g_bAnnotateOnly, "-a"}};
  const char* pszFirst = nullptr;
  for (const RUN_MODE& mode : aModes) {
    if (!mode.bChosen) continue;
    if (pszFirst != nullptr) {
      CMessageLine() << pszFirst << " and " << mode.pszOption << " cannot be combined";
      return true;
    }
    pszFirst = mode.pszOption;
  }
  return false;
}

int SigtraceMain(int argc, char** argv)
{
  // First of all: an option may already write a port or end the program.
  ShutdownInstall();
  char aszFilename[FILENAME_SIZE];
  if (ParseCommandLine(argc, argv, aszFilename)) {
    return EXIT_REFUSED_ARGUMENT;
  }
  if (TwoRunModesChosen()) {
    return EXIT_REFUSED_ARGUMENT;
  }
  if (g_bRecordOnly && aszFilename[0] == '\0') {
    CMessageLine() << "-c needs the name of the file to record into";
    return EXIT_REFUSED_ARGUMENT;
  }
  const bool bRecordingFollows = !g_bExportOnly && !g_bExportVcd && !g_bPictureOnly && !g_bAnnotateOnly;
  if (bRecordingFollows) {
    // Ask for the recording port now, while the process may: a recording
    // reports a refusal later.
    std::string strReason;
    static_cast<void>(SamplerRequestAccess(strReason));
  }
  // No file and no window is opened with more privilege than the ports need.
  PortDropPrivileges(bRecordingFollows);
  if (g_bExportOnly) {
    return ExportOnly(aszFilename);
  }
  if (g_bExportVcd) {
    return ExportVcdOnly(aszFilename);
  }
  if (g_bPictureOnly) {
    return PictureOnly(aszFilename);
  }
  if (g_bAnnotateOnly) {
    return AnnotateOnly(aszFilename);
  }
  if (g_bRecordOnly) {
    return RecordOnly(aszFilename);
  }
  return RunInteractive(aszFilename);
}
