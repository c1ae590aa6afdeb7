// The graph driven by fuzzed keys: the first byte picks a capture (the demo
// signals as recorded, a short one, or a small dump whose View, Lines lists
// scopes, a vector and two variables of one name), every further byte is one key of
// those a user can press (characters, Enter, Esc, the function and cursor
// keys, Alt with the menu letters and the line digits), so that the menus,
// the prompts and their line editor, the ruler and the zoom run in any order.
// Esc keys follow to close whatever is open. No check of the system may
// fail, and after every command the window, the zoom history, the rulers and
// the names are as the graph promises. Files the keys save go to a private
// directory, the working directory while an input runs, emptied after it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "graph/graph.h"
#include "platform/keys.h"
#include "platform/sim/simpc.h"

namespace {

namespace fs = std::filesystem;

constexpr int CLOSING_ESCS = 64;  // after the fuzzed keys: more than any nesting of prompts needs
constexpr std::size_t KEYS_MAX = 4000;

fs::path g_pathDir;  // the private directory, the working directory meanwhile
const char* const CAPTURE_NAMES[] = {"DEMO.DAT", "SHORT.DAT", "SMALL.VCD"};

// The keys a byte stands for: every character but '/' (a typed name stays in
// the private directory) and the keys the program has a meaning for.
std::vector<WORD> KeyAlphabet()
{
  std::vector<WORD> aw;
  for (WORD w = 0x20; w < 0x7F; ++w)
    if (w != '/') aw.push_back(w);
  const WORD awKeys[] = {KEY_ENTER, KEY_ESC, KEY_BACKSPACE, KEY_TAB, KEY_HOME, KEY_UP, KEY_PGUP, KEY_LEFT,
                         KEY_RIGHT, KEY_END, KEY_DOWN, KEY_PGDN, KEY_INSERT, KEY_DELETE, KEY_CTRL_LEFT,
                         KEY_CTRL_RIGHT, KEY_ALT_LEFT, KEY_ALT_RIGHT, KEY_ALT_F, KeyCode(PcScan::E),
                         KeyCode(PcScan::V), KEY_ALT_X, KEY_ALT_L, KEY_ALT_I, KEY_ALT_N, 0x81 /* cp437 u-umlaut */};
  aw.insert(aw.end(), std::begin(awKeys), std::end(awKeys));
  for (int n = 1; n <= 10; ++n) aw.push_back(KeyCode(FunctionKeyScan(n)));
  aw.push_back(KeyCode(PcScan::F11));
  aw.push_back(KEY_F12);
  for (int n = 0; n <= 9; ++n) aw.push_back(KeyCode(AltDigitScan(n)));
  return aw;
}
const std::vector<WORD> g_awAlphabet = KeyAlphabet();

// What the graph promises after every command.
void CheckGraph(const CGraph& graph)
{
  FUZZ_REQUIRE(graph.GetHistory().GetCount() >= 0 && graph.GetHistory().GetCount() <= ZOOM_DEPTH,
               "the zoom history holds at most its depth");
  FUZZ_REQUIRE(graph.Geometry().pZoomEnd == nullptr || graph.Geometry().pZoomStart != nullptr,
               "a zoom's second edge comes with its first");
  FUZZ_REQUIRE(graph.Geometry().pRuler == nullptr || graph.Geometry().pZoomStart == nullptr, "the ruler and a zoom are not both open");
  const CCaptureFile* pcf = graph.GetCapture();
  if (pcf == nullptr) return;
  FUZZ_REQUIRE(graph.Geometry().ttWindowMin < graph.Geometry().ttWindowMax, "the window has a width");
  for (int j = 0; j < pcf->getNoOfLines(); ++j)
    FUZZ_REQUIRE(std::strlen(pcf->getLineName(j)) <= MAX_NAME_LEN, "names fit their field");
}

// The private directory as the working directory while the object lives
// (the fuzzer's own relative paths are used between inputs).
class CWorkingDirectory {
 public:
  CWorkingDirectory() : m_pathBefore(fs::current_path()) { fs::current_path(g_pathDir); }
  ~CWorkingDirectory()
  {
    std::error_code ec;
    fs::current_path(m_pathBefore, ec);
  }
  CWorkingDirectory(const CWorkingDirectory&) = delete;
  CWorkingDirectory& operator=(const CWorkingDirectory&) = delete;

 private:
  fs::path m_pathBefore;
};

void EmptyPrivateDirectory()
{
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(g_pathDir, ec)) {
    const std::string strName = e.path().filename().string();
    if (strName != CAPTURE_NAMES[0] && strName != CAPTURE_NAMES[1] && strName != CAPTURE_NAMES[2])
      fs::remove_all(e.path(), ec);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*pnArgs*/, char*** /*pppszArgs*/)
{
  char szDir[] = "/tmp/sigtrace-fuzz-keys-XXXXXX";
  if (mkdtemp(szDir) == nullptr) {
    std::perror("sigtrace graph keys fuzzer: private directory");
    std::exit(1);
  }
  g_pathDir = szDir;
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(g_pathDir, ec);
  });
  const CWorkingDirectory wd;
  // The demo signals as the simulated PC records them, and a capture of
  // three samples on two lines.
  PcInstallSimulator();
  SimPc().m_keys.QueueKeyAfterPolls(KEY_ESC, 1u << 20);
  auto pcfDemo = std::make_unique<CCaptureFile>();
  pcfDemo->record();
  FUZZ_REQUIRE(pcfDemo->save(CAPTURE_NAMES[0]), "the demo capture can be written");
  SimPc().Reset();
  SimPc().m_words.SetPortScript({{0x8000, 1000}, {0x8001, 3000}, {0x8003, 0}});
  SimPc().m_keys.QueueKeyAfterPolls(KEY_ESC, 300);
  auto pcfShort = std::make_unique<CCaptureFile>();
  pcfShort->record();
  FUZZ_REQUIRE(pcfShort->save(CAPTURE_NAMES[1]), "the short capture can be written");
  SimPc().Reset();
  FILE* pDump = std::fopen(CAPTURE_NAMES[2], "wb");
  FUZZ_REQUIRE(pDump != nullptr, "the dump can be written");
  std::fputs("$scope module top $end\n$var wire 1 ! clk $end\n$scope module cpu $end\n$var wire 1 \" rst $end\n"
             "$var wire 4 # data [3:0] $end\n$var wire 1 % rst $end\n$upscope $end\n$scope module io $end\n"
             "$var wire 1 $ rst $end\n$upscope $end\n$upscope $end\n$enddefinitions $end\n"
             "#0\n0!\n0\"\nb0000 #\n0$\n0%\n#10\n1!\n1\"\nb1010 #\n1$\n1%\n#20\n0!\nb0101 #\n",
             pDump);
  FUZZ_REQUIRE(std::fclose(pDump) == 0, "the dump can be written");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pbData, std::size_t nBytes)
{
  if (nBytes == 0 || nBytes > KEYS_MAX + 1) return 0;
  const CWorkingDirectory wd;
  PcInstallSimulator();
  CGraph graph;
  graph.PrepareMenu();
  // Odd bytes of the form 4k+3 the dump, the others the two captures as before.
  FUZZ_REQUIRE(graph.OpenFile(CAPTURE_NAMES[pbData[0] % 4 == 3 ? 2 : pbData[0] % 2]), "the capture opens");
  graph.Redraw();
  std::vector<WORD> awKeys;
  for (std::size_t i = 1; i < nBytes; ++i) awKeys.push_back(g_awAlphabet[pbData[i] % g_awAlphabet.size()]);
  awKeys.insert(awKeys.end(), CLOSING_ESCS, KEY_ESC);
  SimPc().m_keys.QueueKeys(awKeys);
  bool bExit = false;
  while (SimPc().m_keys.PendingKeys() > 0 && !bExit) {
    bExit = graph.Execute(graph.NextCommand());
    CheckGraph(graph);
  }
  SimPc().Reset();
  EmptyPrivateDirectory();
  return 0;
}
