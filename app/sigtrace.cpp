// Program entry: the walk over the command line and the dispatch to the run
// mode it chose (-e and -v in convert, -p in picture, -c in record, else the
// interactive run).
#include "app/sigtrace.h"
#include "app/messageline.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "app/annotate.h"
#include "app/cmdline.h"
#include "app/convert.h"
#include "app/filenames.h"
#include "app/picture.h"
#include "app/record.h"
#include "app/runmodes.h"
#include "capture/sampler.h"
#include "graph/graph.h"
#include "platform/pc.h"
#include "platform/shutdown.h"

namespace {

constexpr int EXIT_REFUSED_ARGUMENT = 1;  // unknown option letter, second file name, name too long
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
    case 'n':
      return OptionCount(pszText);
    case 't':
      return OptionTrigger(pszText);
    case 'r':
      return OptionShare(pszText);
    case 'l':
      return OptionDuration(pszText);
    case 's':
      return OptionSelect(pszText);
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
    case 'A':
      return OptionClasses(pszText);
    case 'O':
      return OptionConvertTo(pszText);
    case '-':
      return OptionLong(pszArg);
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
    // sigrok-cli's "-P list", in two words.
    if (std::strcmp(pszArg, "-P") == 0 && i + 1 < argc && std::strcmp(argv[i + 1], "list") == 0) pszArg = "-Plist";
    if (IsOptionWord(pszArg)) {
      if (HandleOption(pszArg)) {
        // The exit code stays that of every refused argument; the word says which.
        CMessageLine() << "unknown option " << pszArg << "; -h shows the usage";
        bRefused = true;
      }
    } else if (pszFilename[0] != '\0') {
      CMessageLine() << "second file name " << pszArg << " (the first is " << pszFilename << "); -h shows the usage";
      bRefused = true;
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

// -e, -v, -p and -c each end the program after their one job: two cannot
// both run. True, after saying which two, when they were asked for.
static bool TwoRunModesChosen()
{
  struct RUN_MODE {
    BYTE bChosen;
    const char* pszOption;
  };
  const RUN_MODE aModes[] = {{g_bExportOnly, "-e"},   {g_bExportVcd, "-v"},   {g_bPictureOnly, "-p"},
                              {g_bRecordOnly, "-c"},   {g_bAnnotateOnly, "-a"}, {static_cast<BYTE>(!g_strConvertTo.empty()), "-O"}};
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

// What the chosen run mode says when it lacks its file name; null for the
// interactive run, which starts with an empty graph.
static const char* NameNeededBy()
{
  if (g_bExportOnly) return "-e needs the name of the file to export";
  if (g_bExportVcd) return "-v needs the name of the file to export";
  if (g_bPictureOnly) return "-p needs the name of the capture file to draw";
  if (g_bRecordOnly) return "-c needs the name of the file to record into";
  if (g_bAnnotateOnly) return "-a needs the name of the capture file to decode";
  if (!g_strConvertTo.empty()) return "-O needs the name of the file to convert";
  return nullptr;
}

int SigtraceReadCommandLine(int argc, char** argv, char* pszFilename)
{
  if (ParseCommandLine(argc, argv, pszFilename)) {
    return EXIT_REFUSED_ARGUMENT;
  }
  if (TwoRunModesChosen()) {
    return EXIT_REFUSED_ARGUMENT;
  }
  if (const char* pszNeed = NameNeededBy(); pszNeed != nullptr && pszFilename[0] == '\0') {
    CMessageLine() << pszNeed;
    return EXIT_REFUSED_ARGUMENT;
  }
  return COMMAND_LINE_ACCEPTED;
}

int SigtraceMain(int argc, char** argv)
{
  // First of all: an option may already write a port or end the program.
  ShutdownInstall();
  char aszFilename[FILENAME_SIZE];
  if (const int nExit = SigtraceReadCommandLine(argc, argv, aszFilename); nExit != COMMAND_LINE_ACCEPTED) {
    return nExit;
  }
  const bool bRecordingFollows =
      !g_bExportOnly && !g_bExportVcd && !g_bPictureOnly && !g_bAnnotateOnly && g_strConvertTo.empty();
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
  if (!g_strConvertTo.empty()) {
    return ConvertToOnly(aszFilename, g_strConvertTo.c_str());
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
