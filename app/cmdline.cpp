// The command-line options: the settings they fill, the number readers they
// share, their messages and exit codes; and the keyboard reading of the
// interactive parts.
#include "app/cmdline.h"
#include "app/messageline.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <sstream>
#include <string>

#include "app/runmodes.h"
#include "capture/device.h"
#include "capture/settings.h"
#include "decode/owndecoders.h"
#include "gfx/framebuffer.h"
#include "platform/codepage.h"
#include "platform/pc.h"

namespace {

// Exit codes of the option handlers.
constexpr int EXIT_NO_PARAMETER = 1;  // option without its parameter; usage shown
constexpr int EXIT_MALFORMED = 2;     // characters the option does not take
constexpr int EXIT_REFUSED = 4;       // a value out of its range
constexpr int EXIT_NO_PORT = 5;       // the process may not access the port of -o; -D? or -D...:help cannot list

[[noreturn]] void Fail(const char* pszMessage, int nExitCode)
{
  CMessageLine() << pszMessage;
  OptionExit(nExitCode);
}

// The number syntax of ReadNumber without its 32-bit limit: -f must see
// unsigned values up to 4294967295 and the ones beyond them.
long long ReadWideNumber(const char* pszText, const char** ppEnd)
{
  char* pEnd = nullptr;
  errno = 0;
  long long llValue = std::strtoll(pszText, &pEnd, 0);
  if (errno == ERANGE) {
    llValue = llValue < 0 ? LLONG_MIN : LLONG_MAX;
  }
  *ppEnd = pEnd;
  return llValue;
}

// The K (x1000) and M (x1000000) of -f and -n after a number at pEnd,
// stepped over; 1 without one.
long long ReadSuffixFactor(const char*& pEnd)
{
  if (*pEnd == 'K') {
    ++pEnd;
    return 1000;
  }
  if (*pEnd == 'M') {
    ++pEnd;
    return 1000000;
  }
  return 1;
}

}  // namespace

std::ostream& hex2(std::ostream& os) { return os << std::hex << std::setfill('0') << std::setw(2); }
std::ostream& hex4(std::ostream& os) { return os << std::hex << std::setfill('0') << std::setw(4); }
std::ostream& hex8(std::ostream& os) { return os << std::hex << std::setfill('0') << std::setw(8); }

long ReadNumber(const char* pszText, const char** ppEnd)
{
  // The program's numbers are 32 bits wide, whatever width long has here.
  const long long llValue = ReadWideNumber(pszText, ppEnd);
  if (llValue > INT32_MAX) return INT32_MAX;
  if (llValue < INT32_MIN) return INT32_MIN;
  return static_cast<long>(llValue);
}

// The value read must fit a BYTE or a WORD; the program ends when it does not.
static DWORD ReadLimitedValue(const char* pszText, const char** ppEnd, DWORD dwLimit, const char* pszType)
{
  const DWORD dwValue = static_cast<DWORD>(ReadNumber(pszText, ppEnd));
  if (dwValue > dwLimit) {
    CMessageLine() << "Value " << hex8 << dwValue << "is too big for a " << pszType << ", aborting...";
    OptionExit(EXIT_REFUSED);
  }
  return dwValue;
}

BYTE ReadByteValue(const char* pszText, const char** ppEnd)
{
  return static_cast<BYTE>(ReadLimitedValue(pszText, ppEnd, 0xFF, "BYTE"));
}

WORD ReadWordValue(const char* pszText, const char** ppEnd)
{
  return static_cast<WORD>(ReadLimitedValue(pszText, ppEnd, 0xFFFF, "WORD"));
}

bool OptionName(const char* pszText)
{
  const char* pEnd = nullptr;
  const BYTE bLine = ReadByteValue(pszText, &pEnd);
  if (*pEnd != '=') {
    Fail("wrong format for -d", EXIT_REFUSED);
  }
  const char* pszName = pEnd + 1;
  // Typed in the shell's UTF-8; the window shows code page 437, and its
  // characters count for the limit.
  const std::string strName = Cp437NameFromUtf8(pszName);
  if (strName.size() > MAX_NAME_LEN) {
    CMessageLine() << "string '" << pszName << "' is too long (max. 40 chars)";
    OptionExit(EXIT_REFUSED);
  }
  // A byte can name 256 lines, the table holds 16.
  if (bLine >= LINE_COUNT) {
    CMessageLine() << "line number " << std::dec << static_cast<unsigned>(bLine) << " is out of range (0.."
                   << std::dec << LINE_COUNT - 1 << ") for -d";
    OptionExit(EXIT_REFUSED);
  }
  CMessageLine() << "processing data " << std::dec << static_cast<unsigned>(bLine) << " = " << pszName;
  std::strcpy(g_aszLineNames[bLine], strName.c_str());
  return false;
}

bool OptionBase(const char* pszText)
{
  if (*pszText == '\0') {
    Fail("no parameter for -b", EXIT_NO_PARAMETER);
  }
  const char* pEnd = nullptr;
  g_wPortBase = ReadWordValue(pszText, &pEnd);
  CMessageLine() << "setting base address to " << hex4 << g_wPortBase;
  if (*pEnd != '\0') {
    Fail("extra input for -b", EXIT_MALFORMED);
  }
  return false;
}

bool OptionOutput(const char* pszText)
{
  if (*pszText == '\0') {
    Fail("no parameter for -o", EXIT_NO_PARAMETER);
  }
  const char* pEnd = nullptr;
  const WORD wAddress = ReadWordValue(pszText, &pEnd);
  // A number nobody typed ("-o2," or "-o,1") would write a port all the same.
  bool bWellFormed = false;
  BYTE bValue = 0;
  if (pEnd != pszText && *pEnd == ',') {
    const char* pValue = pEnd + 1;
    bValue = ReadByteValue(pValue, &pEnd);
    bWellFormed = pEnd != pValue && *pEnd == '\0';
  }
  if (!bWellFormed) {
    Fail("wrong parameter for -o", EXIT_MALFORMED);
  }
  // 0..3 are registers of the parallel port, anything above an absolute port.
  // Without a port the registers would be ports 0..3, the DMA controller's;
  // past the last port they would wrap to it: neither is ever written.
  WORD wPort = wAddress;
  if (wAddress <= 3) {
    const WORD wBase = g_wPortBase != 0 ? g_wPortBase : BiosReadWord(BIOS_LPT1_BASE);
    if (wBase == 0 || unsigned{wBase} + wAddress > 0xFFFF) {
      // The port asked for, also past 0xFFFF: the wrapped number is another port.
      CMessageLine() << "cannot write port " << hex4 << unsigned{wBase} + wAddress << ": "
                     << (wBase == 0 ? "no parallel port (none found and no -b given)" : "it lies beyond the last port");
      OptionExit(EXIT_NO_PORT);
    }
    wPort = static_cast<WORD>(wBase + wAddress);
  }
  CMessageLine() << "setting port " << hex4 << wPort << " to " << hex2 << static_cast<unsigned>(bValue);
  // Where the kernel shares the port (ppdev) it is claimed for this write only.
  std::string strReason;
  if (!PortRequestAccess(wPort, 1, strReason) || !PortClaim(wPort, 1, strReason)) {
    CMessageLine() << "cannot write port " << hex4 << wPort << ": " << strReason;
    OptionExit(EXIT_NO_PORT);
  }
  PortOutByte(wPort, bValue);
  PortRelease(wPort, 1);
  return false;
}

bool OptionFrequency(const char* pszText)
{
  if (*pszText == '\0') {
    Fail("no parameter for -f", EXIT_NO_PARAMETER);
  }
  const char* pEnd = nullptr;
  long long llValue = ReadWideNumber(pszText, &pEnd);
  const long long llFactor = ReadSuffixFactor(pEnd);
  // A frequency that does not fit the counter's 32 bits would be stored
  // truncated and make every time of every later capture wrong.
  if (llValue < 0 || llValue > static_cast<long long>(UINT32_MAX) / llFactor) {
    CMessageLine() << "frequency " << std::string(pszText, pEnd) << " does not fit in 32 bits";
    OptionExit(EXIT_REFUSED);
  }
  llValue *= llFactor;
  // 0 would stand for "not set" and leave the counter's own frequency in
  // force without a word: -fK and -f0 are mistakes.
  if (llValue == 0) {
    Fail("-f needs a frequency above 0", EXIT_REFUSED);
  }
  g_dwFrequency = static_cast<DWORD>(llValue);
  CMessageLine() << "setting frequency to " << std::dec << g_dwFrequency;
  if (*pEnd != '\0') {
    Fail("extra input for -f", EXIT_MALFORMED);
  }
  return false;
}

bool OptionCount(const char* pszText, RECORD_SETTINGS& settings)
{
  if (*pszText == '\0') {
    Fail("no parameter for -n", EXIT_NO_PARAMETER);
  }
  const char* pEnd = nullptr;
  const long long llValue = ReadWideNumber(pszText, &pEnd);
  const long long llFactor = ReadSuffixFactor(pEnd);
  if (*pEnd != '\0') {
    Fail("extra input for -n", EXIT_MALFORMED);
  }
  // Beyond 2^56 samples (512 PiB) no disk holds them: a mistake.
  constexpr long long COUNT_MAX = 1LL << 56;
  if (llValue < 1 || llValue > COUNT_MAX / llFactor) {
    CMessageLine() << "-n needs a count from 1 to " << std::dec << COUNT_MAX << " samples, not " << pszText;
    OptionExit(EXIT_REFUSED);
  }
  settings.nSamples = llValue * llFactor;
  return false;
}

bool OptionShare(const char* pszText, RECORD_SETTINGS& settings)
{
  if (*pszText == '\0') {
    Fail("no parameter for -r", EXIT_NO_PARAMETER);
  }
  const char* pEnd = nullptr;
  const long lValue = ReadNumber(pszText, &pEnd);
  // "-r%" gives no share: 0 would be taken without a word.
  const bool bNoNumber = pEnd == pszText;
  if (*pEnd == '%') ++pEnd;
  if (*pEnd != '\0') {
    Fail("extra input for -r", EXIT_MALFORMED);
  }
  if (bNoNumber || lValue < 0 || lValue > 100) {
    Fail("-r needs a share from 0 to 100 percent", EXIT_REFUSED);
  }
  settings.nPreTriggerPercent = static_cast<int>(lValue);
  return false;
}

bool OptionDuration(const char* pszText, RECORD_SETTINGS& settings)
{
  if (*pszText == '\0') {
    Fail("no parameter for -l", EXIT_NO_PARAMETER);
  }
  // A decimal number, a fraction allowed, and its unit.
  char* pEnd = nullptr;
  errno = 0;
  const double dValue = std::strtod(pszText, &pEnd);
  struct UNIT {
    const char* pszName;
    double dMicros;
  };
  static const UNIT s_aUnits[] = {{"us", 1}, {"ms", 1e3}, {"s", 1e6}, {"m", 60e6}, {"min", 60e6}, {"h", 3600e6}};
  const UNIT* pUnit = nullptr;
  for (const UNIT& unit : s_aUnits)
    if (pEnd != pszText && std::strcmp(pEnd, unit.pszName) == 0) pUnit = &unit;
  // A number outside the range is refused as -n's are (a 0 needs no unit
  // to be too short); text that is no duration is malformed.
  const bool bNumber = pEnd != pszText && !std::isnan(dValue);
  const bool bZero = bNumber && dValue == 0 && errno != ERANGE;
  if (!bZero && (!bNumber || (pUnit == nullptr && errno != ERANGE))) {
    Fail("wrong parameter for -l (a duration such as 50ms, 2s, 1.5h; units us, ms, s, m, h)", EXIT_MALFORMED);
  }
  const double dMicros = pUnit != nullptr ? dValue * pUnit->dMicros : dValue;
  // A recording ends at 2^48 ticks anyway; a year is plenty.
  if (bZero || errno == ERANGE || !(dMicros >= 1) || dMicros > 365.0 * 24 * 3600e6) {
    Fail("-l needs a duration from 1us to a year", EXIT_REFUSED);
  }
  settings.w64DurationMicros = static_cast<std::uint64_t>(dMicros + 0.5);
  return false;
}

bool OptionTrigger(const char* pszText, RECORD_SETTINGS& settings)
{
  if (*pszText == '\0') {
    Fail("no parameter for -t", EXIT_NO_PARAMETER);
  }
  TRIGGER_TERMS trigger;
  WORD wGiven = 0;
  const std::string strText = pszText;
  std::size_t nStart = 0;
  while (nStart <= strText.size()) {
    std::size_t nEnd = strText.find(',', nStart);
    if (nEnd == std::string::npos) nEnd = strText.size();
    const std::string strTerm = strText.substr(nStart, nEnd - nStart);
    nStart = nEnd + 1;
    // LINE=STATE; a name may hold '=' itself, the state never does.
    const std::size_t nEquals = strTerm.rfind('=');
    if (nEquals == std::string::npos || nEquals == 0 || nEquals + 2 != strTerm.size()) {
      CMessageLine() << "wrong term '" << strTerm << "' for -t (LINE=STATE, states 0 1 r f e)";
      OptionExit(EXIT_MALFORMED);
    }
    const std::string strLine = strTerm.substr(0, nEquals);
    int nLine = -1;
    // By number, else by its -d name (as typed in UTF-8, kept in code page 437).
    const char* pEnd = nullptr;
    const long lNumber = ReadNumber(strLine.c_str(), &pEnd);
    if (*pEnd == '\0' && lNumber >= 0 && lNumber < LINE_COUNT) nLine = static_cast<int>(lNumber);
    const std::string strName = Cp437NameFromUtf8(strLine.c_str());
    for (int b = 0; b < LINE_COUNT && nLine < 0; ++b)
      if (strName == g_aszLineNames[b]) nLine = b;
    if (nLine < 0) {
      CMessageLine() << "no line " << strLine << " for -t (a number 0 to 15, or a name given with -d before)";
      OptionExit(EXIT_REFUSED);
    }
    const WORD wBit = static_cast<WORD>(1u << nLine);
    if (wGiven & wBit) {
      CMessageLine() << "line " << strLine << " has two terms in -t";
      OptionExit(EXIT_REFUSED);
    }
    wGiven = static_cast<WORD>(wGiven | wBit);
    switch (strTerm[nEquals + 1]) {
      case '1': trigger.wLevelValue = static_cast<WORD>(trigger.wLevelValue | wBit); [[fallthrough]];
      case '0': trigger.wLevelMask = static_cast<WORD>(trigger.wLevelMask | wBit); break;
      case 'r': trigger.wRising = static_cast<WORD>(trigger.wRising | wBit); break;
      case 'f': trigger.wFalling = static_cast<WORD>(trigger.wFalling | wBit); break;
      case 'e': trigger.wEither = static_cast<WORD>(trigger.wEither | wBit); break;
      default:
        CMessageLine() << "wrong state '" << strTerm[nEquals + 1] << "' for -t (0, 1, r rising, f falling, e either edge)";
        OptionExit(EXIT_MALFORMED);
    }
  }
  settings.trigger = trigger;
  settings.strTriggerText = pszText;
  return false;
}

bool OptionSelect(const char* pszText, DUMP_SELECTION& selection)
{
  if (*pszText == '\0') {
    Fail("no parameter for -s", EXIT_NO_PARAMETER);
  }
  // Every -s adds its names: a long choice may be given in pieces.
  if (!selection.strTerms.empty()) selection.strTerms += ',';
  selection.strTerms += pszText;
  return false;
}

bool OptionConvertTo(const char* pszText, std::string& strConvertTo)
{
  if (*pszText == '\0') {
    Fail("no parameter for -O", EXIT_NO_PARAMETER);
  }
  strConvertTo = pszText;
  return false;
}

bool OptionTableUnit(const char* pszText, int& nExponent)
{
  if (*pszText == '\0') {
    Fail("no parameter for -u", EXIT_NO_PARAMETER);
  }
  struct UNIT {
    const char* pszName;
    int nExponent;
  };
  static const UNIT s_aUnits[] = {{"ps", -12}, {"ns", -9}, {"us", -6}, {"ms", -3}};
  for (const UNIT& unit : s_aUnits) {
    if (std::strcmp(pszText, unit.pszName) == 0) {
      nExponent = unit.nExponent;
      return false;
    }
  }
  Fail("wrong parameter for -u (ps, ns, us or ms)", EXIT_MALFORMED);
}

bool OptionGeometry(const char* pszText, int& nWidth, int& nHeight)
{
  if (*pszText == '\0') {
    Fail("no parameter for -g", EXIT_NO_PARAMETER);
  }
  // Decimal digits, an x, decimal digits: a leading 0 is no octal here.
  auto ReadDecimal = [](const char*& p) {
    long long llValue = 0;
    const char* pFirst = p;
    for (; std::isdigit(static_cast<unsigned char>(*p)) && p - pFirst < 9; ++p) llValue = llValue * 10 + (*p - '0');
    return p == pFirst || std::isdigit(static_cast<unsigned char>(*p)) ? -1LL : llValue;
  };
  const char* p = pszText;
  const long long llWidth = ReadDecimal(p);
  long long llHeight = -1;
  if (llWidth >= 0 && *p == 'x') llHeight = ReadDecimal(++p);
  if (llHeight < 0 || *p != '\0') {
    Fail("wrong parameter for -g: <width>x<height> in pixels, for example -g1920x1080", EXIT_MALFORMED);
  }
  if (llWidth < GFX_WIDTH || llHeight < GFX_HEIGHT || llWidth > GFX_MAX_WIDTH || llHeight > GFX_MAX_HEIGHT) {
    CMessageLine() << "-g" << pszText << " is out of range: from " << GFX_WIDTH << "x" << GFX_HEIGHT << " to "
                   << GFX_MAX_WIDTH << "x" << GFX_MAX_HEIGHT << " pixels";
    OptionExit(EXIT_REFUSED);
  }
  nWidth = static_cast<int>(llWidth);
  nHeight = static_cast<int>(llHeight);
  return false;
}

void WriteUsage(std::ostream& os)
{
  struct USAGE_LINE {
    const char* pszOption;  // option column; empty on continuation lines
    const char* pszText;
  };
  static const std::string s_strDecoders = std::string("decode lines: ") + OwnDecoderNames() + ", with sigrok's options.";
  static const USAGE_LINE s_aLines[] = {
      {"-?", "this help screen"},
      {"-e", "just export the given file into ASCII."},
      {"-f<freq>", "set the frequency of the measuring machine."},
      {"", "for example: -f150000000 is 150 MHz, or -f150M"},
      {"-b<base>", "set the base address of the parallel port to use."},
      {"", "for example: -b0x378"},
      {"-o<addr>,<value>", "after start, set the PP address base+<addr>"},
      {"", "to the value <value>."},
      {"", "for example: -o2,0xcb"},
      {"-d<no>=<name>", "rename data bit d<no> to <name>."},
      {"", "for example: -d0=RESET"},
      {"-v", "just export the given file as a value change dump (VCD)."},
      {"-p", "just draw the given file into a PNG picture."},
      {"-c", "record into the given file without a window."},
      {"-n<count>", "samples a recording may hold (6000); K and M as -f."},
      {"", "for example: -n10M"},
      {"-t<condition>", "start the recording where all terms hold: line=0, 1,"},
      {"", "r rising, f falling, e either edge; by number or -d name"},
      {"", "for example: -t0=r,9=1 or -d7=TOP -tTOP=f"},
      {"-r<percent>", "share of -n kept from before the trigger (10)."},
      {"-l<duration>", "end a recording after 50ms, 2s, 1h (us, ms, s, m, h)."},
      {"-P<decoder>:...", s_strDecoders.c_str()},
      {"", "for example: -Puart:rx=TXD:baudrate=9600"},
      {"", "-P list: the decoders there are; -Puart:help: one's options"},
      {"-B<name>=<lines>", "show lines as one bus band: <line>,<line>..., lowest first."},
      {"", "for example: -BDATA=0,1,2,3,4,5,6,7"},
      {"-a", "just write the -P decoders' annotations to stdout."},
      {"-A<decoder>=...", "-a shows only these classes, e.g. -Auart=data:error"},
      {"-s<name>,...", "show these variables of a value change dump."},
      {"", "* matches any text; for example: -sCLK,top.*"},
      {"-D<driver>:...", "record from a device of libsigrok's; -D? lists them,"},
      {"", "-Ddemo:help its options; e.g. -Dfx2lafw:samplerate=12M"},
      {"-O<name>", "just convert the given file into <name>: .sr (sigrok),"},
      {"", ".VCD, .DAT, .LDAT as named, else ASCII. e.g. -Oout.sr"},
      {"-u<unit>", "times of the ASCII export in ps, ns, us (as without) or ms."},
      {"-g<W>x<H>", "the window's size and -p's picture's, e.g. -g1920x1080"},
  };
  constexpr std::size_t OPTION_COLUMN = 18;  // characters, blanks filling up

  std::string strText = "\n\n\nUsage: SIGTRACE [options] [filename]\n\noptions =\n";
  for (const USAGE_LINE& line : s_aLines) {
    std::string strOption = line.pszOption;
    strOption.resize(OPTION_COLUMN, ' ');
    strText += "\t" + strOption + line.pszText + "\n";
  }
  os << strText;
}

// Writes the text to standard output and ends the program: 0 once it is out,
// 1 when standard output refuses it (a full disk, a closed pipe).
[[noreturn]] static void EndWithText(const std::string& strText)
{
  std::fwrite(strText.data(), 1, strText.size(), stdout);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    CMessageLine() << "cannot write to standard output: " << std::strerror(errno);
    OptionExit(1);
  }
  OptionExit(0);
}

bool OptionDevice(const char* pszText, RECORD_SETTINGS& settings)
{
  if (*pszText == '\0') {
    Fail("no parameter for -D", EXIT_NO_PARAMETER);
  }
  const std::string strText = pszText;
  const std::size_t nHelp = strText.size() >= 5 ? strText.size() - 5 : std::string::npos;
  const bool bList = strText == "?";
  const bool bHelp = nHelp != std::string::npos && nHelp > 0 && strText.compare(nHelp, 5, ":help") == 0;
  if (bList || bHelp) {
    std::ostringstream os;
    std::string strReason;
    if (!(bList ? DeviceListing(os, strReason) : DeviceHelp(strText.substr(0, nHelp), os, strReason))) {
      Fail(strReason.c_str(), EXIT_NO_PORT);
    }
    EndWithText(os.str());
  }
  settings.strDevice = strText;
  return false;
}

bool OptionLong(const char* pszArg)
{
  if (std::strcmp(pszArg, "--help") == 0) {
    std::ostringstream osUsage;
    WriteUsage(osUsage);
    EndWithText(osUsage.str() +
                "\t--help            this help screen, ending with exit code 0.\n"
                "\t--version         show the program's version.\n");
  }
  if (std::strcmp(pszArg, "--version") == 0) {
    EndWithText("sigtrace " SIGTRACE_VERSION "\n");
  }
  return true;
}
