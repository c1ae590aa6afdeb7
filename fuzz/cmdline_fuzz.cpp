// The command line on the simulated PC: the input is the words after the
// program's name, separated by NUL bytes. They are read and acted upon as the
// program does before its run mode starts (-o writes its port, -h shows the
// usage). Promises: no port is written but one an option names (the absolute
// port of -o, or a register 0..3 of -o at the simulated printer port or at a
// -b base), the simulator's log of writes telling; and every refusal says
// why (on the error stream, the usage on standard output) and ends with an
// exit code of the usage table: 1, 2, 4 or 5 (-P's decoder option strings
// included); the texts asked for (--help, --version, -P list) end with 0; and
// every input starts from the same state: read again right after itself, it does
// the same, and it leaves no memory behind.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/filenames.h"
#include "app/runmodes.h"
#include "app/sigtrace.h"
#include "capture/device.h"
#include "capture/settings.h"
#include "decode/decoder.h"
#include "fuzz/fuzz_support.h"
#include "platform/sim/simpc.h"

// The program ends on a refused option with OptionExit; linked with
// -Wl,--wrap=OptionExit, such an end comes back here as an exception while a
// command line is read, which destroys what the frames it leaves hold: every
// input leaves the memory as it found it, which the fuzzer's leak check and
// the sanitizers' replay see. Linked with -Wl,--wrap=exit too: an exit()
// while a command line is read would bypass that.
extern "C" [[noreturn]] void __real_exit(int nCode);

namespace {

constexpr std::size_t WORDS_MAX = 64;  // words of one command line
bool g_bReading = false;  // a command line is being read

// An option's end of the program, thrown to LLVMFuzzerTestOneInput.
struct OPTION_EXIT {
  int nCode;
};

}  // namespace

extern "C" [[noreturn]] void __wrap_OptionExit(int nCode)
{
  if (!g_bReading) __real_exit(nCode);
  throw OPTION_EXIT{nCode};
}

extern "C" [[noreturn]] void __wrap_exit(int nCode)
{
  FUZZ_REQUIRE(!g_bReading, "the command line ends the program only through OptionExit");
  __real_exit(nCode);
}

namespace {

// What one command line wrote to a stream, caught in memory.
class CCaughtStream {
 public:
  explicit CCaughtStream(std::FILE*& pStream) : m_pStream(pStream), m_pBefore(pStream)
  {
    m_pCaught = open_memstream(&m_pszText, &m_nSize);
    FUZZ_REQUIRE(m_pCaught != nullptr, "a stream can be caught");
    m_pStream = m_pCaught;  // glibc's stdout and stderr are variables
  }
  ~CCaughtStream()
  {
    m_pStream = m_pBefore;
    std::fclose(m_pCaught);
    std::free(m_pszText);
  }
  CCaughtStream(const CCaughtStream&) = delete;
  CCaughtStream& operator=(const CCaughtStream&) = delete;

  std::string Text()
  {
    std::fflush(m_pCaught);
    return std::string(m_pszText, m_nSize);
  }

 private:
  std::FILE*& m_pStream;    // stdout or stderr
  std::FILE* m_pBefore;     // what it was
  std::FILE* m_pCaught;     // the memory stream in its place
  char* m_pszText = nullptr;
  std::size_t m_nSize = 0;
};

// The number a word gives after its two option characters, as the options
// read numbers (strtol, base 0: no digit reads as 0, so "-o,5" names register
// 0), when it can be a port (0..0xFFFF); -1 else.
long PortNumberIn(const std::string& strWord)
{
  const long long ll = std::strtoll(strWord.c_str() + 2, nullptr, 0);
  return ll < 0 || ll > 0xFFFF ? -1 : static_cast<long>(ll);
}

bool IsOption(const std::string& strWord, char chLetter)
{
  return strWord.size() >= 2 && (strWord[0] == '-' || strWord[0] == '/') && strWord[1] == chLetter;
}

// The ports the words name: -o's number above 3, or a register of the
// printer port or of any -b base.
std::set<long> NamedPorts(const std::vector<std::string>& astrWords)
{
  std::set<long> setBases = {SIM_DEFAULT_LPT1};
  for (const std::string& str : astrWords)
    if (IsOption(str, 'b') && PortNumberIn(str) >= 0) setBases.insert(PortNumberIn(str));
  std::set<long> setPorts;
  for (const std::string& str : astrWords) {
    if (!IsOption(str, 'o')) continue;
    const long nAddress = PortNumberIn(str);
    if (nAddress > 3) setPorts.insert(nAddress);
    if (nAddress >= 0 && nAddress <= 3)
      for (long nBase : setBases) setPorts.insert(nBase + nAddress);
  }
  return setPorts;
}

// The globals the command line sets, as the program starts with them; every
// other setting lives in the input's own RUN_SETTINGS.
void ResetSettings()
{
  g_bExportOnly = 0;
  g_dwFrequency = 0;
  g_wPortBase = 0;
  for (int j = 0; j < LINE_COUNT; ++j) std::snprintf(g_aszLineNames[j], sizeof g_aszLineNames[j], "D%d", j);
}

// What reading one command line did.
struct OUTCOME {
  int nExit = COMMAND_LINE_ACCEPTED;  // the refusal's exit code, or COMMAND_LINE_ACCEPTED
  std::string strErr, strOut;         // what it wrote
  std::vector<PORT_WRITE> aWrites;    // the ports it wrote

  friend bool operator==(const OUTCOME&, const OUTCOME&) = default;
};

// Reads the command line apszArgv (null at its end) as the program starts
// with it, on a fresh simulated PC, and puts the globals back afterwards.
OUTCOME ReadCommandLine(std::vector<char*>& apszArgv)
{
  PcInstallSimulator();
  ResetSettings();
  OUTCOME outcome;
  {
    CCaughtStream csErr(stderr);
    CCaughtStream csOut(stdout);
    char aszFilename[FILENAME_SIZE];
    RUN_SETTINGS settings;
    g_bReading = true;
    try {
      outcome.nExit =
          SigtraceReadCommandLine(static_cast<int>(apszArgv.size() - 1), apszArgv.data(), aszFilename, settings);
      g_bReading = false;
      FUZZ_REQUIRE(outcome.nExit == COMMAND_LINE_ACCEPTED || outcome.nExit > 0, "a refusal returns an exit code");
    } catch (const OPTION_EXIT& end) {
      g_bReading = false;
      outcome.nExit = end.nCode;
    }
    outcome.strErr = csErr.Text();
    outcome.strOut = csOut.Text();
  }
  outcome.aWrites = SimPc().m_log.PortWrites();
  SimPc().Reset();
  ResetSettings();
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pbData, std::size_t nBytes)
{
  // -D? and -D...:help would scan the machine's USB and serial ports.
  DevicesForbid("-D is not available to the fuzz target");
  std::vector<std::string> astrWords;
  const char* p = reinterpret_cast<const char*>(pbData);
  const char* pEnd = p + nBytes;
  while (p < pEnd && astrWords.size() < WORDS_MAX) {
    const char* pWordEnd = static_cast<const char*>(std::memchr(p, '\0', static_cast<std::size_t>(pEnd - p)));
    if (pWordEnd == nullptr) pWordEnd = pEnd;
    astrWords.emplace_back(p, pWordEnd);
    p = pWordEnd + 1;
  }
  std::vector<char*> apszArgv = {const_cast<char*>("sigtrace")};
  for (std::string& str : astrWords) apszArgv.push_back(str.data());
  apszArgv.push_back(nullptr);

  const OUTCOME outcome = ReadCommandLine(apszArgv);
  // What came before leaves nothing behind: read again, it does the same.
  FUZZ_REQUIRE(ReadCommandLine(apszArgv) == outcome, "a command line read again gives the same result");
  const int nExit = outcome.nExit;
  const std::string& strErr = outcome.strErr;
  const std::string& strOut = outcome.strOut;

  const std::set<long> setNamed = NamedPorts(astrWords);
  for (const PORT_WRITE& w : outcome.aWrites)
    FUZZ_REQUIRE(setNamed.count(w.wPort) == 1, "only ports the options name are written");
  // The texts asked for (--help, --version, -P list, a decoder's help) end
  // with 0 once they are out.
  if (nExit == 0) {
    FUZZ_REQUIRE(!strOut.empty(), "an end with 0 while the command line is read has written the text asked for");
  } else if (nExit != COMMAND_LINE_ACCEPTED) {
    FUZZ_REQUIRE(nExit == 1 || nExit == 2 || nExit == 4 || nExit == 5, "a refusal's exit code is in the usage table");
    // One of its lines says why, not what an option did ("setting base
    // address to 0278", "processing data 0 = CLK").
    bool bWhy = nExit == 1 && strOut.find("Usage: ") != std::string::npos;
    for (std::size_t n = 0; n < strErr.size() && !bWhy;) {
      std::size_t nEnd = strErr.find('\n', n);
      if (nEnd == std::string::npos) nEnd = strErr.size();
      const std::string strLine = strErr.substr(n, nEnd - n);
      bWhy = !strLine.empty() && strLine.rfind("setting ", 0) != 0 && strLine.rfind("processing data ", 0) != 0;
      n = nEnd + 1;
    }
    FUZZ_REQUIRE(bWhy,
                 "a refusal says why");
  }
  return 0;
}
