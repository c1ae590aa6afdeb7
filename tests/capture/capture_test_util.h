// Helpers of the capture tests: captures built from sample tables, a private
// temporary directory, whole-file reading and writing, hex fixtures.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "capture/settings.h"
#include "capture/capturefile.h"
#include "tests/support/capture_builder.h"

namespace captest {

using ::SampleSpec;
using ::MakeCapture;

// "01 00 EC" -> the bytes 0x01 0x00 0xEC.
inline std::string Hex(const char* pszHex)
{
  std::string strBytes;
  std::istringstream is(pszHex);
  unsigned nByte;
  while (is >> std::hex >> nByte) strBytes.push_back(static_cast<char>(nByte));
  return strBytes;
}

// A 40-byte name field: the name, then zero bytes.
inline std::string NameField(const std::string& strName)
{
  std::string str = strName;
  str.resize(MAX_NAME_LEN, '\0');
  return str;
}

inline std::string ReadAll(const std::string& strPath)
{
  std::ifstream is(strPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(is), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& strPath, const std::string& strBytes)
{
  std::ofstream os(strPath, std::ios::binary | std::ios::trunc);
  os.write(strBytes.data(), static_cast<std::streamsize>(strBytes.size()));
}

// For a child process: writes beyond nBytes fail with EFBIG instead of
// raising SIGXFSZ.
inline void LimitFileSize(rlim_t nBytes)
{
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit;
  limit.rlim_cur = limit.rlim_max = nBytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

inline std::vector<std::string> DirEntries(const std::string& strDir)
{
  std::vector<std::string> aNames;
  for (const auto& entry : std::filesystem::directory_iterator(strDir))
    aNames.push_back(entry.path().filename().string());
  return aNames;
}

// A fresh directory per test, removed afterwards; the settings the capture
// object reads are restored too.
class CaptureTest : public ::testing::Test {
 protected:
  void SetUp() override
  {
    std::string strTemplate = ::testing::TempDir() + "sigtrace_capture_XXXXXX";
    ASSERT_NE(mkdtemp(strTemplate.data()), nullptr);
    m_strDir = strTemplate;
    m_dwSavedFrequency = g_dwFrequency;
    std::memcpy(m_aszSavedNames, g_aszLineNames, sizeof m_aszSavedNames);
  }
  void TearDown() override
  {
    g_dwFrequency = m_dwSavedFrequency;
    std::memcpy(g_aszLineNames, m_aszSavedNames, sizeof m_aszSavedNames);
    std::error_code ec;
    std::filesystem::remove_all(m_strDir, ec);
  }
  std::string Path(const char* pszName) const { return m_strDir + "/" + pszName; }

  std::string m_strDir;  // private temporary directory of this test
 private:
  DWORD m_dwSavedFrequency = 0;
  char m_aszSavedNames[LINE_COUNT][MAX_NAME_LEN + 1] = {};
};

}  // namespace captest
