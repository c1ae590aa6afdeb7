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
#include <utility>
#include <vector>

#include "capture/settings.h"
#include "capture/capturefile.h"
#include "tests/support/capture_builder.h"

namespace captest {

using ::RAW_SAMPLE;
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

// The shown lines' levels of a sample, shown line 0 first.
inline std::string Levels(const CCaptureFile& cf, const SAMPLE& sample)
{
  std::string str;
  for (int j = 0; j < cf.getNoOfLines(); ++j) str += (CCaptureFile::getLines(sample) & cf.getLineMask(j)) != 0 ? '1' : '0';
  return str;
}

// sigrok-cli's CSV of a session (one row per sample, its channels in order)
// as the changes of the capture read from it: the first row and every row
// that differs from the one before, each with its row number, then the
// number of rows. Channels that never change are left out, as the capture
// leaves them out.
inline std::vector<std::pair<std::uint64_t, std::string>> CsvChanges(const std::string& strCsv)
{
  std::vector<std::string> astrRows;
  std::istringstream is(strCsv);
  for (std::string strLine; std::getline(is, strLine);) {
    if (strLine.empty() || strLine[0] == ';' || strLine[0] == 'l') continue;  // comments, "logic,logic,..."
    std::string strRow;
    for (char ch : strLine)
      if (ch == '0' || ch == '1') strRow += ch;
    astrRows.push_back(strRow);
  }
  std::vector<bool> abChanges(astrRows.empty() ? 0 : astrRows[0].size(), false);
  for (const std::string& str : astrRows)
    for (std::size_t k = 0; k < abChanges.size(); ++k) abChanges[k] = abChanges[k] || str[k] != astrRows[0][k];
  std::vector<std::pair<std::uint64_t, std::string>> aChanges;
  std::string strLast;
  for (std::size_t n = 0; n < astrRows.size(); ++n) {
    std::string strShown;
    for (std::size_t k = 0; k < abChanges.size(); ++k)
      if (abChanges[k]) strShown += astrRows[n][k];
    if (n == 0 || strShown != strLast) aChanges.emplace_back(n, strShown);
    strLast = strShown;
  }
  aChanges.emplace_back(astrRows.size(), strLast);
  return aChanges;
}

inline void ExpectCsvChanges(const CCaptureFile& cf, const std::string& strCsv)
{
  const auto aChanges = CsvChanges(strCsv);
  ASSERT_EQ(static_cast<std::int64_t>(aChanges.size()), cf.getNoOfInfoLines());
  for (std::size_t i = 0; i < aChanges.size(); ++i) {
    const SAMPLE& s = cf.getSample(static_cast<std::int64_t>(i));
    ASSERT_EQ((s.m_ttTime - cf.getFirstTime()).AsNative(), aChanges[i].first) << "sample " << i;
    ASSERT_EQ(Levels(cf, s), aChanges[i].second) << "sample " << i;
  }
}

// The names of the shown lines (of the capture made last: the captures
// share one table of names).
inline std::vector<std::string> Names(const CCaptureFile& cf)
{
  std::vector<std::string> astr;
  for (int j = 0; j < cf.getNoOfLines(); ++j) astr.push_back(cf.getLineName(j));
  return astr;
}

// The same changes at the same moments: times compared as seconds (a dump
// counts in its time unit, a session in samples).
inline void ExpectSameChanges(const CCaptureFile& a, const CCaptureFile& b)
{
  ASSERT_EQ(a.getNoOfLines(), b.getNoOfLines());
  ASSERT_EQ(a.getNoOfInfoLines(), b.getNoOfInfoLines());
  const std::uint64_t u64A0 = a.getFirstTime().AsNative(), u64B0 = b.getFirstTime().AsNative();
  for (std::int64_t i = 0; i < a.getNoOfInfoLines(); ++i) {
    const SAMPLE& sa = a.getSample(i);
    const SAMPLE& sb = b.getSample(i);
    ASSERT_EQ(Levels(a, sa), Levels(b, sb)) << "sample " << i;
    ASSERT_EQ(static_cast<UINT128>(sa.m_ttTime.AsNative() - u64A0) * b.getFrequency(),
              static_cast<UINT128>(sb.m_ttTime.AsNative() - u64B0) * a.getFrequency())
        << "sample " << i;
  }
}

}  // namespace captest
