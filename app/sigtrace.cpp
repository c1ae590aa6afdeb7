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
#include "gfx/graphics.h"
#include "graph/graph.h"
#include "platform/pc.h"
#include "platform/shutdown.h"

namespace {

constexpr int EXIT_REFUSED_ARGUMENT = 1;  // unknown option letter, second file name, name too long
constexpr int EXIT_USAGE = 1;

}  // namespace

bool HandleOption(const char* pszArg, RUN_SETTINGS& settings)
{
  const char* pszText = pszArg[1] != '\0' ? pszArg + 2 : pszArg + 1;
  switch (pszArg[1]) {
    case '?':
    case 'h':
    case 'H': {
      std::ostringstream osUsage;
      WriteUsage(osUsage);
      CMessageLine(stdout, CMessageLine::OWN_TEXT) << osUsage.str();
      OptionExit(EXIT_USAGE);
    }
    case 'b':
      return OptionBase(pszText);
    case 'd':
      return OptionName(pszText);
    case 'c':
      settings.bRecordOnly = 1;
      return false;
    case 'e':
      g_bExportOnly = 1;
      return false;
    case 'f':
      return OptionFrequency(pszText);
    case 'o':
      return OptionOutput(pszText);
    case 'n':
      return OptionCount(pszText, settings.record);
    case 't':
      return OptionTrigger(pszText, settings.record);
    case 'r':
      return OptionShare(pszText, settings.record);
    case 'l':
      return OptionDuration(pszText, settings.record);
    case 's': {
      const bool bRefused = OptionSelect(pszText, settings.selection);
      // The same names choose a device's channels.
      settings.record.strChannels = settings.selection.strTerms;
      return bRefused;
    }
    case 'v':
      settings.bExportVcd = 1;
      return false;
    case 'p':
      settings.bPictureOnly = 1;
      return false;
    case 'P':
      return OptionDecoder(pszText, settings.aDecoderRequests);
    case 'B':
      return OptionBus(pszText, settings.aDecoderRequests);
    case 'a':
      settings.bAnnotateOnly = 1;
      return false;
    case 'A':
      return OptionClasses(pszText, settings.aClassChoices);
    case 'O':
      return OptionConvertTo(pszText, settings.strConvertTo);
    case 'D':
      return OptionDevice(pszText, settings.record);
    case 'u':
      return OptionTableUnit(pszText, settings.nTableUnitExponent);
    case 'g':
      return OptionGeometry(pszText, settings.nWindowWidth, settings.nWindowHeight);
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

// The newer options that take a value also take it as the next word, as
// sigrok-cli's do ("-P uart:rx=TXD", "-t 0=r", "-n 100"); the original
// DOS options keep their one-word form, which scripts rely on.
static bool TakesNextWord(const char* pszArg)
{
  return IsOptionWord(pszArg) && pszArg[1] != '\0' && std::strchr("ntrlPsOuADgB", pszArg[1]) != nullptr &&
         pszArg[2] == '\0';
}

bool ParseCommandLine(int argc, char** argv, char* pszFilename, RUN_SETTINGS& settings)
{
  pszFilename[0] = '\0';
  bool bRefused = false;
  bool bOptionsEnded = false;  // after "--" every word is a file name
  for (int i = 1; i < argc; ++i) {
    const char* pszArg = argv[i];
    if (!bOptionsEnded && std::strcmp(pszArg, "--") == 0) {
      bOptionsEnded = true;
      continue;
    }
    std::string strJoined;  // an option and the value of its next word
    // A next word that is an option is none's value; a lone "-" is (-O -).
    if (!bOptionsEnded && TakesNextWord(pszArg) && i + 1 < argc &&
        (!IsOptionWord(argv[i + 1]) || std::strcmp(argv[i + 1], "-") == 0)) {
      strJoined = std::string(pszArg) + argv[++i];
      pszArg = strJoined.c_str();
    }
    if (!bOptionsEnded && IsOptionWord(pszArg)) {
      if (HandleOption(pszArg, settings)) {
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
static bool TwoRunModesChosen(const RUN_SETTINGS& settings)
{
  struct RUN_MODE {
    BYTE bChosen;
    const char* pszOption;
  };
  const RUN_MODE aModes[] = {{g_bExportOnly, "-e"},
                              {settings.bExportVcd, "-v"},
                              {settings.bPictureOnly, "-p"},
                              {settings.bRecordOnly, "-c"},
                              {settings.bAnnotateOnly, "-a"}};
  const char* pszFirst = nullptr;
  for (const RUN_MODE& mode : aModes) {
    if (!mode.bChosen) continue;
    if (pszFirst != nullptr) {
      CMessageLine() << pszFirst << " and " << mode.pszOption << " cannot be combined";
      return true;
    }
    pszFirst = mode.pszOption;
  }
  // -O names the output of -e, -v, -p and -a; alone it converts. A
  // recording names its file itself.
  if (settings.bRecordOnly && !settings.strConvertTo.empty()) {
    CMessageLine() << "-c and -O cannot be combined: -c records into the file it names";
    return true;
  }
  if (settings.bPictureOnly && settings.strConvertTo == STANDARD_OUTPUT_NAME) {
    CMessageLine() << "-p writes its picture into a file, not to standard output: give -O<name>.PNG";
    return true;
  }
  return false;
}

// What the chosen run mode says when it lacks its file name; null for the
// interactive run, which starts with an empty graph.
static const char* NameNeededBy(const RUN_SETTINGS& settings)
{
  if (g_bExportOnly) return "-e needs the name of the file to export";
  if (settings.bExportVcd) return "-v needs the name of the file to export";
  if (settings.bPictureOnly) return "-p needs the name of the capture file to draw";
  if (settings.bRecordOnly) return "-c needs the name of the file to record into";
  if (settings.bAnnotateOnly) return "-a needs the name of the capture file to decode";
  if (!settings.strConvertTo.empty()) return "-O needs the name of the file to convert";
  return nullptr;
}

int SigtraceReadCommandLine(int argc, char** argv, char* pszFilename, RUN_SETTINGS& settings)
{
  if (ParseCommandLine(argc, argv, pszFilename, settings)) {
    return EXIT_REFUSED_ARGUMENT;
  }
  if (TwoRunModesChosen(settings)) {
    return EXIT_REFUSED_ARGUMENT;
  }
  if (const char* pszNeed = NameNeededBy(settings); pszNeed != nullptr && pszFilename[0] == '\0') {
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
  RUN_SETTINGS settings;
  if (const int nExit = SigtraceReadCommandLine(argc, argv, aszFilename, settings); nExit != COMMAND_LINE_ACCEPTED) {
    return nExit;
  }
  const bool bRecordingFollows = !g_bExportOnly && !settings.bExportVcd && !settings.bPictureOnly &&
                                 !settings.bAnnotateOnly && settings.strConvertTo.empty();
  if (bRecordingFollows) {
    // Ask for the recording port now, while the process may: a recording
    // reports a refusal later.
    std::string strReason;
    static_cast<void>(SamplerRequestAccess(strReason));
  }
  // No file and no window is opened with more privilege than the ports need.
  PortDropPrivileges(bRecordingFollows);
  // -O: where -e, -v, -p and -a write; null: beside the file (standard output for -a).
  const char* pszOutput = settings.strConvertTo.empty() ? nullptr : settings.strConvertTo.c_str();
  if (g_bExportOnly) {
    return ExportOnly(aszFilename, settings.selection, settings.nTableUnitExponent, pszOutput);
  }
  if (settings.bExportVcd) {
    return ExportVcdOnly(aszFilename, settings.selection, pszOutput);
  }
  GfxAskWindowSize(settings.nWindowWidth, settings.nWindowHeight);
  if (settings.bPictureOnly) {
    return PictureOnly(aszFilename, settings.selection, settings.aDecoderRequests, pszOutput);
  }
  if (settings.bAnnotateOnly) {
    return AnnotateOnly(aszFilename, settings.selection, settings.aDecoderRequests, settings.aClassChoices, pszOutput);
  }
  if (pszOutput != nullptr) {
    return ConvertToOnly(aszFilename, settings.selection, settings.nTableUnitExponent, pszOutput);
  }
  if (settings.bRecordOnly) {
    return RecordOnly(aszFilename, settings.record);
  }
  return RunInteractive(aszFilename, settings.record, settings.selection, settings.aDecoderRequests);
}
