// The committed corpus of one fuzz target, replayed: every file of
// fuzz/corpus/<target>/ is one test case that hands the file to the target's
// entry point, as the fuzzer did. A check of the target that fails aborts the
// case; the sanitizer build also catches what the fuzzer's sanitizers caught.
// Built once per target with FUZZ_TARGET (its name) and FUZZ_CORPUS_DIR.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pbData, std::size_t nBytes);
// Only some targets have it.
extern "C" int LLVMFuzzerInitialize(int* pnArgs, char*** pppszArgs) __attribute__((weak));

namespace {

namespace fs = std::filesystem;

std::vector<std::string> CorpusFiles()
{
  std::vector<std::string> astr;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(FUZZ_CORPUS_DIR, ec))
    if (e.is_regular_file()) astr.push_back(e.path().filename().string());
  std::sort(astr.begin(), astr.end());
  return astr;
}

// A test name from a file name: letters, digits and '_' only, unique.
std::string CaseName(const ::testing::TestParamInfo<std::string>& info)
{
  std::string str = info.param;
  for (char& c : str)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return str + "_" + std::to_string(info.index);
}

class CorpusFile : public ::testing::TestWithParam<std::string> {
 protected:
  static void SetUpTestSuite()
  {
    if (LLVMFuzzerInitialize != nullptr) {
      int nArgs = 0;
      char** ppszArgs = nullptr;
      LLVMFuzzerInitialize(&nArgs, &ppszArgs);
    }
  }
};

TEST_P(CorpusFile, RunsClean)
{
  std::ifstream is(fs::path(FUZZ_CORPUS_DIR) / GetParam(), std::ios::binary);
  ASSERT_TRUE(is) << GetParam();
  const std::vector<std::uint8_t> abData((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
  // Never null, as the fuzzer hands an empty input over.
  static const std::uint8_t s_bNothing = 0;
  EXPECT_EQ(LLVMFuzzerTestOneInput(abData.empty() ? &s_bNothing : abData.data(), abData.size()), 0);
}

// The suites named after the target: load/CorpusFile.RunsClean/demo_3, loadCorpus.IsThere.
#define SIGTRACE_REPLAY(target)                                                                         \
  TEST(target##Corpus, IsThere) { EXPECT_FALSE(CorpusFiles().empty()) << FUZZ_CORPUS_DIR; }           \
  INSTANTIATE_TEST_SUITE_P(target, CorpusFile, ::testing::ValuesIn(CorpusFiles()), CaseName)
#define SIGTRACE_REPLAY_OF(target) SIGTRACE_REPLAY(target)
SIGTRACE_REPLAY_OF(FUZZ_TARGET);

}  // namespace
