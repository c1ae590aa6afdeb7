// Helpers of the graph tests: key codes, captures built from sample tables, a
// private working directory, and reading texts and pixels off the screen.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "capture/capturefile.h"
#include "gfx/font.h"
#include "gfx/graphics.h"
#include "graph/graph.h"
#include "menu/menu.h"
#include "menu/ruler.h"
#include "platform/sim/simpc.h"
#include "tests/support/capture_builder.h"
#include "tests/support/screen_text.h"

namespace graphtest {

// The keys that type a text.
inline std::vector<WORD> Typed(const std::string& str)
{
  std::vector<WORD> aKeys;
  for (unsigned char c : str) aKeys.push_back(c);
  return aKeys;
}

inline std::vector<WORD> Keys(std::initializer_list<std::vector<WORD>> aParts)
{
  std::vector<WORD> aKeys;
  for (const auto& part : aParts) aKeys.insert(aKeys.end(), part.begin(), part.end());
  return aKeys;
}

// An analysed capture of these samples for Attach, which takes it over.
inline CCaptureFile* NewCapture(const std::vector<RAW_SAMPLE>& aSamples, std::uint64_t w64Frequency)
{
  return MakeCapture(aSamples, w64Frequency).release();
}

// The screen geometry every test relies on (640x480, 8x14 font).
inline constexpr int MAX_X = 639;
inline constexpr int MAX_Y = 479;
inline constexpr int MENU_HEIGHT = 19;             // 14 + 5
inline constexpr int MESSAGE_TOP = MAX_Y - 34;     // white line above the message lines
inline constexpr int LINE1_TEXT_Y = MAX_Y - 34 + 2;
inline constexpr int LINE2_TEXT_Y = MAX_Y - 17 + 2;

// The standard capture: 1 tick = 1 us, D0 and D2 change, names width 24 so
// that column 24 + k is k thousand ticks after the start.
inline constexpr std::uint64_t BASE = 1000000;
inline constexpr DWORD ONE_MHZ = 1000000;
inline CCaptureFile* NewStandardCapture()
{
  return NewCapture({{0x8000, BASE},
                     {0x8001, BASE + 100000},
                     {0x8005, BASE + 200000},
                     {0x8004, BASE + 300000},
                     {0x8004, BASE + 615000}},
                    ONE_MHZ);
}
// Rows of the standard capture's two bands (pitch 213, offsets 53 and 160).
inline constexpr int BAND0_HIGH = MENU_HEIGHT + 53;
inline constexpr int BAND0_LOW = MENU_HEIGHT + 160;
inline constexpr int BAND1_TOP = MENU_HEIGHT + 213;
inline constexpr int BAND1_HIGH = BAND1_TOP + 53;
inline constexpr int BAND1_LOW = BAND1_TOP + 160;

inline std::string ReadText(int x, int y, int nCells) { return ReadScreenText(x, y, nCells); }

inline std::string MessageLine1() { return ReadText(10, LINE1_TEXT_Y, 78); }
inline std::string MessageLine2() { return ReadText(10, LINE2_TEXT_Y, 78); }

// Pixels of the rectangle, row by row.
inline std::vector<int> Pixels(int x1, int y1, int x2, int y2)
{
  std::vector<int> an;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) an.push_back(getpixel(x, y));
  return an;
}

inline std::vector<int> TraceArea() { return Pixels(0, MENU_HEIGHT, MAX_X, MESSAGE_TOP); }

// A fresh simulated PC, a private working directory and a graph on the
// headless screen; everything is put back afterwards.
class GraphTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    PcInstallSimulator();
    m_pathOld = std::filesystem::current_path();
    char szTemplate[] = "/tmp/sigtrace-graph-XXXXXX";
    ASSERT_NE(mkdtemp(szTemplate), nullptr);
    m_pathDir = szTemplate;
    std::filesystem::current_path(m_pathDir);
    m_pGraph = std::make_unique<CGraph>();
    m_pGraph->PrepareMenu();
    m_pGraph->Redraw();
  }
  void TearDown() override
  {
    m_pGraph.reset();
    std::filesystem::current_path(m_pathOld);
    std::error_code ec;
    std::filesystem::remove_all(m_pathDir, ec);
    SimPc().Reset();
  }

  CGraph& Graph() { return *m_pGraph; }
  void AttachStandard()
  {
    Graph().Attach(NewStandardCapture());
    Graph().Redraw();
  }
  // Types the keys and carries out the commands they make, until all are read.
  // Returns true when one of them was Exit.
  bool Run(const std::vector<WORD>& aKeys)
  {
    SimPc().m_keys.QueueKeys(aKeys);
    bool bExit = false;
    while (SimPc().m_keys.PendingKeys() > 0 && !bExit) bExit = Graph().Execute(Graph().NextCommand());
    return bExit;
  }
  bool Exists(const char* pszName) const { return std::filesystem::exists(m_pathDir / pszName); }

  std::filesystem::path m_pathOld;
  std::filesystem::path m_pathDir;
  std::unique_ptr<CGraph> m_pGraph;
};

}  // namespace graphtest
