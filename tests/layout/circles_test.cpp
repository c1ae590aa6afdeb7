// Which file of the core library calls which, read from its objects as the
// linker sees them: the symbols an object needs and the one object that
// defines each. Inline functions and templates (weak definitions) are in
// every object that uses them and tie none. No two files may call each other
// in a circle, nor two folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;
using testsupport::CChildProcess;
using testsupport::CHILD_OPTIONS;
using testsupport::CTempDir;

// file -> the files whose symbols it takes -> those symbols
typedef std::map<std::string, std::map<std::string, std::set<std::string>>> CALL_GRAPH;

// "capture/vcd/reader.cpp" for ".../sigtrace_core.dir/capture/vcd/reader.cpp.o".
std::string SourceOf(const std::string& strObject)
{
  const std::string strDir = "sigtrace_core.dir/";
  const std::size_t n = strObject.find(strDir);
  std::string str = n == std::string::npos ? strObject : strObject.substr(n + strDir.size());
  if (str.size() > 2 && str.compare(str.size() - 2, 2, ".o") == 0) str.resize(str.size() - 2);
  return str;
}

// The calls between the files of the objects listed in the build's
// core_objects.txt, by nm's reading of them.
CALL_GRAPH ReadCallGraph()
{
  std::ifstream is(std::string(SIGTRACE_BINARY_DIR) + "/core_objects.txt");
  std::vector<std::string> astrObjects;
  for (std::string str; std::getline(is, str);)
    if (!str.empty()) astrObjects.push_back(str);
  EXPECT_GT(astrObjects.size(), 20u) << "the build's list of the core library's objects";

  CTempDir dir;
  CHILD_OPTIONS opt;
  opt.aArgv = {"/usr/bin/env", "nm", "-A", "-C"};
  opt.aArgv.insert(opt.aArgv.end(), astrObjects.begin(), astrObjects.end());
  opt.pathWork = dir.Path();
  CChildProcess nm(opt);
  EXPECT_EQ(nm.Wait(), 0) << nm.Err();

  // "OBJECT:ADDRESS TYPE NAME", or "OBJECT:         U NAME" for a symbol it needs.
  std::map<std::string, std::string> mapDefiner;
  std::vector<std::pair<std::string, std::string>> aNeeds;
  std::istringstream ss(nm.Out());
  for (std::string strLine; std::getline(ss, strLine);) {
    const std::size_t nColon = strLine.find(':');
    if (nColon == std::string::npos) continue;
    const std::string strFile = SourceOf(strLine.substr(0, nColon));
    const std::string strRest = strLine.substr(nColon + 1);
    const std::size_t nType = strRest.find_first_not_of(' ') == 0 ? strRest.find(' ') + 1 : strRest.find_first_not_of(' ');
    if (nType == std::string::npos || nType + 2 > strRest.size()) continue;
    const char chType = strRest[nType];
    const std::string strName = strRest.substr(nType + 2);
    if (chType == 'U') aNeeds.emplace_back(strFile, strName);
    else if (chType == 'T' || chType == 'D' || chType == 'B' || chType == 'R') mapDefiner[strName] = strFile;
  }
  CALL_GRAPH graph;
  for (const auto& [strFile, strName] : aNeeds) {
    const auto it = mapDefiner.find(strName);
    if (it != mapDefiner.end() && it->second != strFile) graph[strFile][it->second].insert(strName);
  }
  return graph;
}

// The graph of the folders (the first part of each path) that the files are in.
CALL_GRAPH FolderGraph(const CALL_GRAPH& graph)
{
  const auto Folder = [](const std::string& str) { return str.substr(0, str.find('/')); };
  CALL_GRAPH folders;
  for (const auto& [strFrom, mapTo] : graph)
    for (const auto& [strTo, setNames] : mapTo)
      if (Folder(strFrom) != Folder(strTo))
        for (const std::string& strName : setNames)
          folders[Folder(strFrom)][Folder(strTo)].insert(strFrom + " -> " + strTo + ": " + strName);
  return folders;
}

// Every circle: each set of two nodes or more that reach each other, with
// the ties among them and a few of the names each takes.
std::string Circles(const CALL_GRAPH& graph)
{
  std::map<std::string, int> mapIndex, mapLow;
  std::vector<std::string> aStack;
  std::set<std::string> setOnStack;
  int nNext = 0;
  std::string strText;
  const std::function<void(const std::string&)> Visit = [&](const std::string& strNode) {
    mapIndex[strNode] = mapLow[strNode] = nNext++;
    aStack.push_back(strNode);
    setOnStack.insert(strNode);
    const auto itFrom = graph.find(strNode);
    if (itFrom != graph.end()) {
      for (const auto& [strTo, setNames] : itFrom->second) {
        if (mapIndex.count(strTo) == 0) {
          Visit(strTo);
          mapLow[strNode] = std::min(mapLow[strNode], mapLow[strTo]);
        } else if (setOnStack.count(strTo) != 0) {
          mapLow[strNode] = std::min(mapLow[strNode], mapIndex[strTo]);
        }
      }
    }
    if (mapLow[strNode] != mapIndex[strNode]) return;
    std::set<std::string> setCircle;
    for (;;) {
      const std::string str = aStack.back();
      aStack.pop_back();
      setOnStack.erase(str);
      setCircle.insert(str);
      if (str == strNode) break;
    }
    if (setCircle.size() < 2) return;
    strText += "a circle of " + std::to_string(setCircle.size()) + ":\n";
    for (const std::string& strFrom : setCircle) {
      for (const auto& [strTo, setNames] : graph.at(strFrom)) {
        if (setCircle.count(strTo) == 0) continue;
        strText += "  " + strFrom + " -> " + strTo + ":";
        int nShown = 0;
        for (const std::string& strName : setNames)
          if (nShown++ < 3) strText += " " + strName + ";";
        if (setNames.size() > 3) strText += " and " + std::to_string(setNames.size() - 3) + " more";
        strText += "\n";
      }
    }
  };
  for (const auto& [strNode, mapTo] : graph)
    if (mapIndex.count(strNode) == 0) Visit(strNode);
  return strText;
}

class LayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_graph = ReadCallGraph(); }
  static CALL_GRAPH s_graph;
};

CALL_GRAPH LayoutTest::s_graph;

TEST_F(LayoutTest, NoTwoFilesCallEachOtherInACircle)
{
  ASSERT_FALSE(s_graph.empty());
  const std::string strCircles = Circles(s_graph);
  EXPECT_TRUE(strCircles.empty()) << strCircles;
}

TEST_F(LayoutTest, NoTwoFoldersCallEachOtherInACircle)
{
  const CALL_GRAPH folders = FolderGraph(s_graph);
  ASSERT_FALSE(folders.empty());
  const std::string strCircles = Circles(folders);
  EXPECT_TRUE(strCircles.empty()) << strCircles;
}

}  // namespace
