// The committed corpus of one fuzz target, replayed: one test hands every file
// of fuzz/corpus/<target>/ to the target's entry point in one process, as the
// fuzzer did, and names each file that fails. A file whose check ends the
// process (an abort, a signal, the system's assertion exit, a hang) is named on
// the error stream before the process goes; the sanitizer build also catches what
// the fuzzer's sanitizers caught. The test's name stays when the corpus grows.
// Built once per target with FUZZ_TARGET (its name) and FUZZ_CORPUS_DIR; the
// program is linked with -Wl,--wrap=_Exit so that the assertion exit is seen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pbData, std::size_t nBytes);
// Only some targets have it.
extern "C" int LLVMFuzzerInitialize(int* pnArgs, char*** pppszArgs) __attribute__((weak));
// Only in a sanitizer build: called when a sanitizer ends the process.
extern "C" void __sanitizer_set_death_callback(void (*pfnCallback)()) __attribute__((weak));
extern "C" [[noreturn]] void __real__Exit(int nCode);

namespace {

namespace fs = std::filesystem;

// The corpus file being replayed, as the fatal paths below print it; empty
// between files. Fixed storage: the signal handler reads it.
char g_szReplaying[4096];
// The handlers that were there before ours (the sanitizers'), called after it.
struct sigaction g_aSaAction[NSIG];

void SayReplaying(const char* pszHow)
{
  if (g_szReplaying[0] == '\0') return;
  const char* apsz[] = {"Replaying ", g_szReplaying, ": ", pszHow, "\n"};
  for (const char* psz : apsz)
    if (::write(STDERR_FILENO, psz, std::strlen(psz)) < 0) return;
}

void OnFatalSignal(int nSignal, siginfo_t* pInfo, void* pContext)
{
  SayReplaying(nSignal == SIGABRT ? "aborted" : "ended by a signal");
  g_szReplaying[0] = '\0';
  const struct sigaction& saBefore = g_aSaAction[nSignal];
  if ((saBefore.sa_flags & SA_SIGINFO) != 0 && saBefore.sa_sigaction != nullptr) {
    saBefore.sa_sigaction(nSignal, pInfo, pContext);
  } else if (saBefore.sa_handler != SIG_DFL && saBefore.sa_handler != SIG_IGN) {
    saBefore.sa_handler(nSignal);
  }
  ::signal(nSignal, SIG_DFL);
  ::raise(nSignal);
}

// A file that hangs the target is named too, rather than left to the test's time-out.
constexpr unsigned FILE_SECONDS = 60;  // the longest one corpus file may run, in seconds

void OnAlarm(int)
{
  SayReplaying("still running after 60 s");
  std::abort();
}

void OnSanitizerDeath() { SayReplaying("a sanitizer ended the run"); }
void OnExit() { SayReplaying("the run ended with exit()"); }

void WatchFatalEnds()
{
  for (int nSignal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
    struct sigaction sa {};
    sa.sa_sigaction = OnFatalSignal;
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    ::sigaction(nSignal, &sa, &g_aSaAction[nSignal]);
  }
  ::signal(SIGALRM, OnAlarm);
  if (__sanitizer_set_death_callback != nullptr) __sanitizer_set_death_callback(OnSanitizerDeath);
  std::atexit(OnExit);
}

std::vector<std::string> CorpusFiles()
{
  std::vector<std::string> astr;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(FUZZ_CORPUS_DIR, ec))
    if (e.is_regular_file()) astr.push_back(e.path().filename().string());
  std::sort(astr.begin(), astr.end());
  return astr;
}

std::vector<std::uint8_t> ReadFile(const fs::path& path)
{
  std::ifstream is(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>()};
}

// Every corpus file through the target; the names of those that fail.
void ReplayCorpus()
{
  if (LLVMFuzzerInitialize != nullptr) {
    int nArgs = 0;
    char** ppszArgs = nullptr;
    LLVMFuzzerInitialize(&nArgs, &ppszArgs);
  }
  WatchFatalEnds();
  const std::vector<std::string> astrFiles = CorpusFiles();
  ASSERT_FALSE(astrFiles.empty()) << "no corpus in " << FUZZ_CORPUS_DIR;
  for (const std::string& strFile : astrFiles) {
    const fs::path path = fs::path(FUZZ_CORPUS_DIR) / strFile;
    const std::vector<std::uint8_t> abData = ReadFile(path);
    std::snprintf(g_szReplaying, sizeof g_szReplaying, "%s", path.c_str());
    // Never null, as the fuzzer hands an empty input over.
    static const std::uint8_t s_bNothing = 0;
    ::alarm(FILE_SECONDS);
    const int nResult = LLVMFuzzerTestOneInput(abData.empty() ? &s_bNothing : abData.data(), abData.size());
    ::alarm(0);
    g_szReplaying[0] = '\0';
    EXPECT_EQ(nResult, 0) << path.string();
  }
}

}  // namespace

// The assertion exit ends the process without exit()'s handlers.
extern "C" [[noreturn]] void __wrap__Exit(int nCode)
{
  SayReplaying("the run ended with _Exit() (an assertion?)");
  __real__Exit(nCode);
}

// The suite named after the target: loadCorpus.EveryFileRunsClean.
#define SIGTRACE_REPLAY(target) \
  TEST(target##Corpus, EveryFileRunsClean) { ReplayCorpus(); }
#define SIGTRACE_REPLAY_OF(target) SIGTRACE_REPLAY(target)
SIGTRACE_REPLAY_OF(FUZZ_TARGET)
