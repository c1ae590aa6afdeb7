// A file's mapped pages that vanish while they are read: the guarded range
// reads zeros and says so, instead of ending the program with SIGBUS; and a
// sparse dump is refused at its first line that is no dump, without its
// gigabytes of NUL bytes being read.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "capture/mapguard.h"
#include "capture/vcd.h"
#include "capture_test_util.h"

namespace {

using captest::CaptureTest;
using captest::WriteAll;

using MapGuardTest = CaptureTest;

TEST_F(MapGuardTest, PagesOfAFileCutShortReadZerosAndTheGuardSaysSo)
{
  constexpr std::size_t BYTES = 16 * 4096;
  WriteAll(Path("cut"), std::string(BYTES, 'x'));
  const int fd = open(Path("cut").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  void* p = mmap(nullptr, BYTES, PROT_READ, MAP_PRIVATE, fd, 0);
  ASSERT_NE(p, MAP_FAILED);
  const volatile char* const pc = static_cast<const char*>(p);
  {
    const CMapGuard guard(p, BYTES);
    EXPECT_EQ(pc[0], 'x');
    EXPECT_FALSE(guard.Tripped());
    ASSERT_EQ(truncate(Path("cut").c_str(), 4096), 0);
    // Unguarded, this read ends the program.
    EXPECT_EQ(pc[BYTES - 1], '\0');
    EXPECT_TRUE(guard.Tripped());
  }
  // Another guard of the same slot starts untripped.
  const CMapGuard guardAgain(p, BYTES);
  EXPECT_FALSE(guardAgain.Tripped());
  munmap(p, BYTES);
  close(fd);
}

// Which of the file's pages the kernel holds in its cache.
std::size_t CachedPages(const std::string& strPath, std::size_t nBytes)
{
  const int fd = open(strPath.c_str(), O_RDONLY | O_CLOEXEC);
  void* p = mmap(nullptr, nBytes, PROT_READ, MAP_SHARED, fd, 0);
  close(fd);
  if (p == MAP_FAILED) return SIZE_MAX;
  std::vector<unsigned char> abResident((nBytes + 4095) / 4096);
  std::size_t nPages = 0;
  if (mincore(p, nBytes, abResident.data()) == 0)
    for (unsigned char b : abResident) nPages += b & 1u;
  munmap(p, nBytes);
  return nPages;
}

TEST_F(MapGuardTest, ASparseDumpIsRefusedAtItsFirstLineOfNulBytes)
{
  constexpr std::uint64_t SIZE = std::uint64_t{4} << 30;  // 4 GiB of holes
  const std::string strStart =
      "$timescale 1 ns $end\n$var wire 1 ! a $end\n$enddefinitions $end\n#0\n0!\n#10\n1!\n";
  struct CASE {
    const char* pszWhat;
    std::string strText;  // before the holes
    const char* pszReason;
  };
  const CASE aCases[] = {
      {"holes after some changes", strStart, "line 8 is no dump: it holds NUL bytes"},
      {"holes in the header", "$date\n", "line 2 is no dump: it holds NUL bytes"},
      {"holes in a comment", strStart + "$comment\n", "line 9 is no dump: it holds NUL bytes"},
  };
  for (const CASE& c : aCases) {
    WriteAll(Path("sparse.vcd"), c.strText);
    ASSERT_EQ(truncate(Path("sparse.vcd").c_str(), static_cast<off_t>(SIZE)), 0);
    auto pcf = std::make_unique<CCaptureFile>();
    std::string strReason;
    EXPECT_FALSE(pcf->load(Path("sparse.vcd").c_str(), &strReason)) << c.pszWhat;
    EXPECT_EQ(strReason, c.pszReason) << c.pszWhat;
    // Where the parts would begin was looked at, with the kernel's read-ahead
    // there (8 MiB each); the rest of the 4 GiB was never held.
    EXPECT_LT(CachedPages(Path("sparse.vcd"), SIZE), std::size_t{256} << 8) << c.pszWhat << ": below 256 MiB";
    ASSERT_EQ(unlink(Path("sparse.vcd").c_str()), 0);
  }
}

}  // namespace
