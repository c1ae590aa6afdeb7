// The loaders from a path, as -e, -p and the window open a file: the input
// written to a file and loaded from there gives what its bytes give from
// memory (refused alike, or the same capture), also read in parts (1 to 8,
// by the input) and, where a dump is, mapped. A large capture file's input
// is written once more as a file a recording streamed into (its count open),
// its samples repeated to beyond 1 MiB, so that its samples are mapped and
// leased and gone through in parts: again what the bytes give from memory.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace {

constexpr std::size_t MAPPED_BYTES = std::size_t{1} << 20;    // from here a large file's samples are mapped
constexpr std::size_t STREAMED_BYTES = MAPPED_BYTES + 4096;   // of samples in the streamed copy: just mapped
constexpr std::size_t LARGE_OFFSET_AT = 14;                   // the large file's word: where its samples begin
constexpr std::size_t LARGE_COUNT_AT = 24;                    // and its 8 bytes of the count

// What a load gives, noted at once: the names live in one working copy.
struct LOADED {
  bool bLoaded = false;
  std::string strReason;
  std::vector<std::string> astrNames;
  std::vector<std::string> astrNotes;
  WORD wFormat = 0;
  std::int64_t nTrigger = -1;
  std::unique_ptr<SHOWN_CAPTURE> pShown;

  bool operator==(const LOADED& other) const
  {
    return bLoaded == other.bLoaded && strReason == other.strReason && astrNames == other.astrNames &&
           astrNotes == other.astrNotes && wFormat == other.wFormat && nTrigger == other.nTrigger &&
           (!bLoaded || *pShown == *other.pShown);
  }
};

LOADED Noted(const CCaptureFile& cf, bool bLoaded, const std::string& strReason)
{
  LOADED loaded;
  loaded.bLoaded = bLoaded;
  loaded.strReason = strReason;
  if (!bLoaded) return loaded;
  for (int j = 0; j < cf.getNoOfLines(); ++j) loaded.astrNames.emplace_back(cf.getLineName(j));
  loaded.astrNotes = cf.m_astrNotes;
  loaded.wFormat = cf.getFormat();
  loaded.nTrigger = cf.getTriggerSample();
  loaded.pShown = std::make_unique<SHOWN_CAPTURE>(cf);
  return loaded;
}

LOADED FromMemory(const std::vector<BYTE>& abData)
{
  auto pcf = std::make_unique<CCaptureFile>();
  std::string strReason;
  const bool bLoaded = pcf->loadBuffer(abData.data(), abData.size(), &strReason);
  return Noted(*pcf, bLoaded, strReason);
}

LOADED FromFile(const std::string& strPath, int nParts)
{
  auto pcf = std::make_unique<CCaptureFile>();
  std::string strReason;
  const bool bLoaded = pcf->loadInParts(strPath.c_str(), nParts, &strReason);
  return Noted(*pcf, bLoaded, strReason);
}

// The folder of this process's own that every input goes to, removed at the end.
char g_szFolder[] = "/tmp/sigtrace-fuzz-XXXXXX";
std::string g_strInput;  // the file in it

void RemoveFolder()
{
  unlink(g_strInput.c_str());
  rmdir(g_szFolder);
}

const std::string& InputPath()
{
  if (g_strInput.empty()) {
    FUZZ_REQUIRE(mkdtemp(g_szFolder) != nullptr, "a folder for the inputs");
    g_strInput = std::string(g_szFolder) + "/input";
    std::atexit(RemoveFolder);
  }
  return g_strInput;
}

void WriteInput(const std::vector<BYTE>& abData)
{
  // Removed first: a file the last load leased or mapped is not written over.
  unlink(InputPath().c_str());
  std::FILE* pFile = std::fopen(InputPath().c_str(), "wb");
  FUZZ_REQUIRE(pFile != nullptr, "the input's file is made");
  FUZZ_REQUIRE(abData.empty() || std::fwrite(abData.data(), 1, abData.size(), pFile) == abData.size(), "the input is written");
  std::fclose(pFile);
}

void CheckFromFile(const std::vector<BYTE>& abData, int nParts)
{
  const LOADED memory = FromMemory(abData);
  WriteInput(abData);
  FUZZ_REQUIRE(FromFile(InputPath(), 0) == memory, "loaded from a file, the bytes give what they give from memory");
  FUZZ_REQUIRE(FromFile(InputPath(), nParts) == memory, "read in parts, a file gives what it gives from memory");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pbData, std::size_t nBytes)
{
  const std::vector<BYTE> abData(pbData, pbData + nBytes);
  const int nParts = 1 + static_cast<int>(nBytes % 8);
  CheckFromFile(abData, nParts);

  // A large capture file: its header, then its samples repeated.
  static const BYTE s_abLarge[12] = {0x53, 0x54, 0, 0, 0, 0, 0xFF, 0xFF, 'L', 'D', 'A', 'T'};
  if (nBytes < LARGE_COUNT_AT + 8 || std::memcmp(pbData, s_abLarge, sizeof s_abLarge) != 0) return 0;
  const std::size_t nOffset = pbData[LARGE_OFFSET_AT] | (pbData[LARGE_OFFSET_AT + 1] << 8);
  if (nOffset < LARGE_COUNT_AT + 8 || nOffset >= nBytes) return 0;
  std::vector<BYTE> abStreamed(pbData, pbData + nOffset);
  std::memset(abStreamed.data() + LARGE_COUNT_AT, 0xFF, 8);
  const std::size_t nSamples = (nBytes - nOffset) / 8 * 8;
  if (nSamples == 0) return 0;
  while (abStreamed.size() < nOffset + STREAMED_BYTES) abStreamed.insert(abStreamed.end(), pbData + nOffset, pbData + nOffset + nSamples);
  CheckFromFile(abStreamed, nParts);
  return 0;
}
