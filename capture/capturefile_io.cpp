// Capture files: the header, the samples and the names of the shown lines, all
// little-endian and written field by field so the layout does not depend on the
// compiler or the machine.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "capture/capturefile.h"
#include "platform/sysassert.h"
#include "capture/largefile.h"
#include "capture/sidebyside.h"
#include "platform/readfile.h"
#include "platform/replacefile.h"
#include "capture/srfile.h"
#include "capture/vcd.h"
#include "capture/zipfile.h"

namespace {
// Why a load whose mapped file was cut short meanwhile failed; the file's name goes before it.
constexpr const char* CHANGED_WHILE_READ = "changed while it was read";
}  // namespace

namespace {

constexpr std::size_t HEADER_BYTES = 8;  // format word, frequency, sample count
constexpr std::size_t SAMPLE_BYTES = 8;  // port word, time stamp low 32, high 16
// Why a file whose content fits neither format is refused.
constexpr const char* NOT_A_CAPTURE = "not a capture file or value change dump";

void PutWord(BYTE* p, WORD w)
{
  p[0] = static_cast<BYTE>(w);
  p[1] = static_cast<BYTE>(w >> 8);
}

void PutDword(BYTE* p, DWORD dw)
{
  PutWord(p, static_cast<WORD>(dw));
  PutWord(p + 2, static_cast<WORD>(dw >> 16));
}

WORD GetWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

DWORD GetDword(const BYTE* p) { return GetWord(p) | (static_cast<DWORD>(GetWord(p + 2)) << 16); }

void SetReason(std::string* pstrReason, const char* pszReason)
{
  if (pstrReason != nullptr) *pstrReason = pszReason;
}

// Closes the file on every way out of load.
class CInputFile {
 public:
  explicit CInputFile(const char* pszName)
  {
    const int fd = OpenRegularFile(pszName, m_strOpenReason);
    if (fd >= 0 && (m_pFile = fdopen(fd, "rb")) == nullptr) {
      m_strOpenReason = std::strerror(errno);
      close(fd);
    }
  }
  // Why the file did not open (IsOpen() false).
  const std::string& OpenReason() const { return m_strOpenReason; }
  ~CInputFile()
  {
    if (m_pFile != nullptr) std::fclose(m_pFile);
  }
  CInputFile(const CInputFile&) = delete;
  CInputFile& operator=(const CInputFile&) = delete;

  bool IsOpen() const { return m_pFile != nullptr; }
  // True when all nBytes could be read.
  bool Read(void* pData, std::size_t nBytes)
  {
    errno = 0;
    const bool bRead = std::fread(pData, 1, nBytes, m_pFile) == nBytes;
    if (!bRead && std::ferror(m_pFile)) m_nErrno = errno != 0 ? errno : EIO;
    return bRead;
  }
  // True when the first non-blank character is '$': the file is a value change
  // dump. Reading starts over from the beginning afterwards.
  bool IsVcd()
  {
    unsigned char abStart[3] = {};
    const bool bMark = std::fread(abStart, 1, 3, m_pFile) == 3 && abStart[0] == 0xEF && abStart[1] == 0xBB && abStart[2] == 0xBF;
    // A UTF-8 byte-order mark may stand before it.
    std::rewind(m_pFile);
    if (bMark) std::fseek(m_pFile, 3, SEEK_SET);
    int ch = 0;
    do {
      ch = std::fgetc(m_pFile);
    } while (ch != EOF && std::isspace(ch));
    std::rewind(m_pFile);
    return ch == '$';
  }
  // True when the file begins as a zip archive (a session file) does.
  // Reading starts over from the beginning afterwards.
  bool IsZip()
  {
    BYTE abStart[4] = {};
    const bool bRead = std::fread(abStart, 1, 4, m_pFile) == 4;
    std::rewind(m_pFile);
    return bRead && LooksLikeZip(abStart, 4);
  }
  // Bytes from the reading position to the end of the file.
  std::uint64_t Remaining()
  {
    struct stat st {};
    const long lAt = std::ftell(m_pFile);
    if (fstat(fileno(m_pFile), &st) != 0 || lAt < 0 || st.st_size < lAt) return 0;
    return static_cast<std::uint64_t>(st.st_size - lAt);
  }
  // Why the last short read came up short: a read error, or the end of the file.
  const char* ShortReadReason() const { return m_nErrno != 0 ? std::strerror(m_nErrno) : "file is incomplete"; }
  // The reading position, and its move past bytes read beside the stream
  // (ReadAt): true when it could be moved there.
  std::uint64_t Position() const { return static_cast<std::uint64_t>(ftello(m_pFile)); }
  int Descriptor() const { return fileno(m_pFile); }
  bool SkipTo(std::uint64_t u64At) { return fseeko(m_pFile, static_cast<off_t>(u64At), SEEK_SET) == 0; }
  // The nBytes at the file's offset u64At into pData, by any thread, beside
  // the stream: null when all were read, or why not (as ShortReadReason).
  const char* ReadAt(BYTE* pData, std::size_t nBytes, std::uint64_t u64At) const
  {
    while (nBytes > 0) {
      const ssize_t n = pread(fileno(m_pFile), pData, nBytes, static_cast<off_t>(u64At));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::strerror(errno);
      if (n == 0) return "file is incomplete";
      pData += n;
      nBytes -= static_cast<std::size_t>(n);
      u64At += static_cast<std::uint64_t>(n);
    }
    return nullptr;
  }

 private:
  std::FILE* m_pFile = nullptr;  // open for binary reading, or null
  int m_nErrno = 0;              // errno of a failed read, 0 when none failed
  std::string m_strOpenReason;   // why it did not open, empty when it did
};

// Reads from a block of memory exactly as CInputFile reads from a file.
class CInputBytes {
 public:
  CInputBytes(const BYTE* pbData, std::size_t nBytes) : m_pbData(pbData), m_nLeft(pbData != nullptr ? nBytes : 0) {}

  // True when all nBytes could be read; a short read takes what is left.
  bool Read(void* pData, std::size_t nBytes)
  {
    const std::size_t nTaken = nBytes < m_nLeft ? nBytes : m_nLeft;
    if (nTaken > 0) std::memcpy(pData, m_pbData, nTaken);
    m_pbData += nTaken;
    m_nLeft -= nTaken;
    return nTaken == nBytes;
  }
  std::uint64_t Remaining() const { return m_nLeft; }
  const char* ShortReadReason() const { return "file is incomplete"; }

 private:
  const BYTE* m_pbData;  // next byte to read
  std::size_t m_nLeft;   // bytes not read yet
};

// The large capture file (README, "Large capture file"): the first 8 bytes
// are where a .DAT has its format word, frequency and count; a frequency of 0
// and a count of 65535 there make every reader of the .DAT alone refuse it.
constexpr BYTE LARGE_MARK[8] = {'S', 'T', 0, 0, 0, 0, 0xFF, 0xFF};
constexpr BYTE LARGE_MAGIC[4] = {'L', 'D', 'A', 'T'};
constexpr WORD LARGE_VERSION = 1;
// The layout of a capture with unknown levels: after the n samples, n words
// of unknown lines and n of those in high impedance.
constexpr WORD LARGE_VERSION_UNKNOWN = 2;
constexpr std::size_t LARGE_FIELDS_BYTES = 64;  // the fixed fields before the names
static_assert(LARGE_HEADER_BYTES == LARGE_FIELDS_BYTES + LINE_COUNT * MAX_NAME_LEN, "the names follow the fields");
constexpr std::uint64_t LARGE_NONE = UINT64_MAX;  // no count yet (a recording streams), or no trigger

void PutQword(BYTE* p, std::uint64_t w64)
{
  PutDword(p, static_cast<DWORD>(w64));
  PutDword(p + 4, static_cast<DWORD>(w64 >> 32));
}

std::uint64_t GetQword(const BYTE* p) { return GetDword(p) | (static_cast<std::uint64_t>(GetDword(p + 4)) << 32); }

// Samples from their file bytes, which on a little-endian machine are the
// records themselves.
[[maybe_unused]] void SamplesFromBytes(SAMPLE* aSamples, const BYTE* pbBytes, std::int64_t nSamples)
{
  if constexpr (std::endian::native == std::endian::little) {
    if (nSamples > 0) std::memcpy(static_cast<void*>(aSamples), pbBytes, SAMPLE_BYTES * static_cast<std::size_t>(nSamples));
  } else {
    for (std::int64_t i = 0; i < nSamples; ++i) {
      const BYTE* p = pbBytes + SAMPLE_BYTES * i;
      aSamples[i].m_wRaw = GetWord(p);
      aSamples[i].m_ttTime = WORD48(GetDword(p + 2), GetWord(p + 6));
    }
  }
}

void BytesFromSamples(BYTE* pbBytes, const SAMPLE* aSamples, std::int64_t nSamples)
{
  if constexpr (std::endian::native == std::endian::little) {
    if (nSamples > 0) std::memcpy(pbBytes, static_cast<const void*>(aSamples), SAMPLE_BYTES * static_cast<std::size_t>(nSamples));
  } else {
    for (std::int64_t i = 0; i < nSamples; ++i) {
      BYTE* p = pbBytes + SAMPLE_BYTES * i;
      PutWord(p, aSamples[i].m_wRaw);
      PutDword(p + 2, aSamples[i].m_ttTime.m_low);
      PutWord(p + 6, aSamples[i].m_ttTime.m_high);
    }
  }
}

constexpr std::size_t LOAD_BLOCK_BYTES = std::size_t{4} << 20;  // read at a time, and between progress steps

// How many parts the samples of a large file are read in side by side: one
// below 16 MiB, where the threads' start would cost what they save; above,
// one per 12 MiB, up to the machine's cores and at most 8. The page cache's
// copy and the first touch of the store's pages (their zeroing) then run on
// several cores; beyond about 6 the kernel's handing out of the pages was the
// limit on the development machine (77 MiB: 1 part 11.9 ms, 4 8.2, 6 5.4, 9
// 7.9, 15 10.2).
int LoadParts(std::uint64_t u64Bytes)
{
  constexpr std::uint64_t PARTS_FROM = std::uint64_t{16} << 20;
  constexpr std::uint64_t PART_BYTES = std::uint64_t{12} << 20;
  if (u64Bytes < PARTS_FROM) return 1;
  const std::uint64_t u64Cores = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  return static_cast<int>(std::min(u64Cores, u64Bytes / PART_BYTES));
}

// How many parts a mapped file's samples are gone through in side by side:
// one per 2 MiB, up to the machine's cores and at most 8. The parts fault
// the file's pages in (from the page cache: no copy, no zeroing) and read
// them once; the whole load of 8 MiB took 0.52 ms in one part and 0.40-0.47
// ms in four on the development machine.
int MapParts(std::uint64_t u64Bytes)
{
  constexpr std::uint64_t PART_BYTES = std::uint64_t{2} << 20;
  const std::uint64_t u64Cores = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
  return static_cast<int>(std::clamp<std::uint64_t>(u64Bytes / PART_BYTES, 1, u64Cores));
}

// The nBytes of samples from the file's reading position into pbStore, in
// nParts ranges read side by side by a thread each (the calling thread reads
// the first); where bMapped the store holds them already as the file's pages
// (CSampleStore::mapFile), and they are only gone through. The progress is
// told and a stop honoured after every block of any of them, all under one
// lock, so that it only grows. The reading position ends after the samples,
// and wChanges holds the lines that change in them (CCaptureFile::analyse's
// mask), found by the parts while their samples were in the cache. False
// with the reason of the first part that failed.
bool ReadInParts(CInputFile& file, BYTE* pbStore, std::uint64_t u64Bytes, int nParts, bool bMapped,
                 CLoadProgress* pProgress, WORD& wChanges, std::string* pstrReason)
{
  const std::uint64_t u64Start = file.Position();
  std::mutex mx;
  std::uint64_t u64Done = 0;         // bytes read by all the parts; under mx
  // A line changes where its bit is set in some sample and clear in another.
  WORD wOr = 0;                      // port words of all samples read, or-ed; under mx
  WORD wAnd = 0xFFFF;                // and and-ed; under mx
  const char* pszFail = nullptr;     // why the load failed, null while it has not; under mx
  std::atomic<bool> bEnd{false};     // a part failed or the load is to stop: the others end too
  const auto Read = [&](std::uint64_t u64From, std::uint64_t u64To) {
    // Blocks small enough to stay in the cache between their reading and
    // the port words' walk.
    constexpr std::size_t PART_BLOCK_BYTES = std::size_t{1} << 20;
    for (std::uint64_t u64At = u64From; u64At < u64To && !bEnd.load(std::memory_order_relaxed);) {
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(u64To - u64At, PART_BLOCK_BYTES));
      const char* pszWhy = bMapped ? nullptr : file.ReadAt(pbStore + u64At, n, u64Start + u64At);
      WORD wBlockOr = 0;
      WORD wBlockAnd = 0xFFFF;
      if (pszWhy == nullptr) {
        // Whole records at a time, which the compiler does in vector
        // registers: on this little-endian path a record's low 16 bits are
        // its port word.
        std::uint64_t qOr = 0;
        std::uint64_t qAnd = ~std::uint64_t{0};
        for (std::size_t i = 0; i < n / SAMPLE_BYTES; ++i) {
          std::uint64_t q;
          std::memcpy(&q, pbStore + u64At + SAMPLE_BYTES * i, sizeof q);
          qOr |= q;
          qAnd &= q;
        }
        wBlockOr = static_cast<WORD>(qOr);
        wBlockAnd = static_cast<WORD>(qAnd);
      }
      const std::lock_guard<std::mutex> lock(mx);
      if (pszWhy == nullptr) {
        u64Done += n;
        wOr = static_cast<WORD>(wOr | wBlockOr);
        wAnd = static_cast<WORD>(wAnd & wBlockAnd);
        if (!LoadProgressAt(pProgress, u64Done, u64Bytes)) pszWhy = LOAD_STOPPED;
      }
      if (pszWhy != nullptr) {
        if (pszFail == nullptr) pszFail = pszWhy;
        bEnd = true;
        return;
      }
      u64At += n;
    }
  };
  // The parts meet at 2 MiB boundaries of memory, so that no huge page is
  // faulted by two threads.
  constexpr std::uintptr_t HUGE_PAGE = std::uintptr_t{2} << 20;
  const auto Boundary = [&](int k) {
    if (k == 0) return std::uint64_t{0};
    if (k >= nParts) return u64Bytes;
    const std::uintptr_t uAt = reinterpret_cast<std::uintptr_t>(pbStore) + u64Bytes / static_cast<unsigned>(nParts) * static_cast<unsigned>(k);
    const std::uintptr_t uAligned = (uAt + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
    return std::min<std::uint64_t>(uAligned - reinterpret_cast<std::uintptr_t>(pbStore), u64Bytes);
  };
  RunSideBySide(0, static_cast<std::size_t>(nParts), [&](std::size_t k) {
    Read(Boundary(static_cast<int>(k)), Boundary(static_cast<int>(k) + 1));
  });
  if (pszFail == nullptr && !file.SkipTo(u64Start + u64Bytes)) pszFail = std::strerror(errno);
  if (pszFail != nullptr) {
    SetReason(pstrReason, pszFail);
    return false;
  }
  // The port word and getLines differ by a constant: the same bits change.
  wChanges = static_cast<WORD>(wOr ^ wAnd);
  return true;
}

// Reads nSamples records into cf's store in blocks, so that a long load
// needs no second copy of its samples and tells how far it came. A large
// file's are mapped where the store can (CSampleStore::mapFile), else read,
// and gone through in nParts parts side by side (0: as many as MapParts or
// LoadParts chooses), which set *pnChanges to the mask of the lines that
// change; it stays -1 otherwise.
template <class TInput>
bool ReadSamples(CCaptureFile& cf, TInput& input, std::int64_t nSamples, int nParts, int* pnChanges, std::string* pstrReason)
{
  if (!cf.m_aSamples.reserve(nSamples, pstrReason)) return false;
  if constexpr (std::endian::native == std::endian::little && std::is_same_v<TInput, CInputFile>) {
    // Below this the samples are read: a 6000-sample capture's file is let
    // go of as it is closed.
    constexpr std::uint64_t MAP_FROM_BYTES = std::uint64_t{1} << 20;
    const auto u64Bytes = static_cast<std::uint64_t>(nSamples) * SAMPLE_BYTES;
    const bool bMapped = u64Bytes >= MAP_FROM_BYTES && cf.m_aSamples.mapFile(input.Descriptor(), input.Position(), nSamples);
    const int nReadParts = nParts > 0 ? nParts : bMapped ? MapParts(u64Bytes) : LoadParts(u64Bytes);
    if ((bMapped || nReadParts > 1) && nSamples > 0) {
      WORD wChanges = 0;
      if (!ReadInParts(input, reinterpret_cast<BYTE*>(static_cast<SAMPLE*>(cf.m_aSamples)), u64Bytes, nReadParts,
                       bMapped, cf.m_pLoadProgress, wChanges, pstrReason))
        return false;
      if (bMapped && cf.m_aSamples.pagesVanished()) {
        SetReason(pstrReason, CHANGED_WHILE_READ);
        return false;
      }
      *pnChanges = wChanges;
      return true;
    }
  }
  constexpr auto BLOCK_SAMPLES = static_cast<std::int64_t>(std::endian::native == std::endian::little ? LOAD_BLOCK_BYTES / SAMPLE_BYTES : 8192);  // 4 MiB, 64 KiB
  std::vector<BYTE> abBlock(std::endian::native == std::endian::little ? 0 : SAMPLE_BYTES * BLOCK_SAMPLES);
  const auto nBytes = static_cast<std::uint64_t>(nSamples) * SAMPLE_BYTES;
  for (std::int64_t i = 0; i < nSamples;) {
    const std::int64_t n = nSamples - i < BLOCK_SAMPLES ? nSamples - i : BLOCK_SAMPLES;
    const std::size_t nBlockBytes = SAMPLE_BYTES * static_cast<std::size_t>(n);
    // On a little-endian machine the records are the samples themselves.
    void* pTarget = abBlock.empty() ? static_cast<void*>(static_cast<SAMPLE*>(cf.m_aSamples) + i) : abBlock.data();
    if (!input.Read(pTarget, nBlockBytes)) {
      SetReason(pstrReason, input.ShortReadReason());
      return false;
    }
    if (!abBlock.empty()) SamplesFromBytes(cf.m_aSamples + i, abBlock.data(), n);
    i += n;
    if (!LoadProgressAt(cf.m_pLoadProgress, static_cast<std::uint64_t>(i) * SAMPLE_BYTES, nBytes)) {
      SetReason(pstrReason, LOAD_STOPPED);
      return false;
    }
  }
  return true;
}

// The rest of a large capture file, after its mark and magic. Every field is
// checked before the capture is touched.
template <class TInput>
bool LoadLargeFrom(CCaptureFile& cf, TInput& input, int nParts, std::string* pstrReason)
{
  constexpr std::size_t READ_BYTES = sizeof LARGE_MARK + sizeof LARGE_MAGIC;
  BYTE abHeader[LARGE_HEADER_BYTES];
  if (!input.Read(abHeader + READ_BYTES, sizeof abHeader - READ_BYTES)) {
    SetReason(pstrReason, input.ShortReadReason());
    return false;
  }
  const WORD wVersion = GetWord(abHeader + 12);
  const WORD wDataOffset = GetWord(abHeader + 14);
  const std::uint64_t w64Frequency = GetQword(abHeader + 16);
  const std::uint64_t w64Count = GetQword(abHeader + LARGE_COUNT_OFFSET);
  const std::uint64_t w64Trigger = GetQword(abHeader + LARGE_TRIGGER_OFFSET);
  if (wVersion != LARGE_VERSION && wVersion != LARGE_VERSION_UNKNOWN) {
    SetReason(pstrReason, ("a large capture file of layout " + std::to_string(wVersion) + ", this program reads " +
                           std::to_string(LARGE_VERSION) + " and " + std::to_string(LARGE_VERSION_UNKNOWN)).c_str());
    return false;
  }
  const bool bUnknown = wVersion == LARGE_VERSION_UNKNOWN;
  // A capture format no writer of ours writes may mean anything.
  const WORD wCaptureFormat = GetWord(abHeader + 40);
  if (wCaptureFormat != LARGE_CAPTURE_FORMAT) {
    SetReason(pstrReason, ("a large capture file of capture format " + std::to_string(wCaptureFormat) +
                           ", this program reads " + std::to_string(LARGE_CAPTURE_FORMAT)).c_str());
    return false;
  }
  if (wDataOffset < LARGE_HEADER_BYTES) {
    SetReason(pstrReason, "malformed header");
    return false;
  }
  if (w64Frequency == 0) {
    SetReason(pstrReason, "frequency is 0");
    return false;
  }
  // What the program does not know of lies between the names and the samples.
  for (std::size_t nSkip = wDataOffset - LARGE_HEADER_BYTES; nSkip > 0;) {
    BYTE abSkip[256];
    const std::size_t n = nSkip < sizeof abSkip ? nSkip : sizeof abSkip;
    if (!input.Read(abSkip, n)) {
      SetReason(pstrReason, input.ShortReadReason());
      return false;
    }
    nSkip -= n;
  }
  // A file a recording was streaming into when it stopped (killed, the disk
  // full) holds its count of whole samples and no more.
  // With unknown levels, each sample has two words more, after all samples.
  const std::uint64_t w64Held = input.Remaining() / (SAMPLE_BYTES + (bUnknown ? 4 : 0));
  const std::uint64_t w64Samples = w64Count == LARGE_NONE ? w64Held : w64Count;
  if (w64Samples > w64Held || (bUnknown && w64Count == LARGE_NONE)) {
    SetReason(pstrReason, "file is incomplete");
    return false;
  }
  if (w64Trigger != LARGE_NONE && w64Trigger >= w64Samples) {
    SetReason(pstrReason, "the trigger's sample is beyond the samples");
    return false;
  }
  const auto nSamples = static_cast<std::int64_t>(w64Samples);  // below 2^61: the file holds them
  int nChanges = -1;
  if (!ReadSamples(cf, input, nSamples, nParts, &nChanges, pstrReason)) return false;
  cf.m_awUnknown.clear();
  cf.m_awHighZ.clear();
  if (bUnknown) {
    for (std::vector<WORD>* paw : {&cf.m_awUnknown, &cf.m_awHighZ}) {
      std::vector<BYTE> abWords(2 * static_cast<std::size_t>(nSamples));
      if (!input.Read(abWords.data(), abWords.size())) {
        SetReason(pstrReason, input.ShortReadReason());
        return false;
      }
      paw->resize(static_cast<std::size_t>(nSamples));
      for (std::size_t i = 0; i < paw->size(); ++i) (*paw)[i] = GetWord(abWords.data() + 2 * i);
      // A mask without a line set is none.
      if (std::all_of(paw->begin(), paw->end(), [](WORD w) { return w == 0; })) paw->clear();
    }
    if (!cf.hasUnknown()) cf.m_awHighZ.clear();
    nChanges = -1;  // the masks' changes too
  }

  cf.m_wFormat = wCaptureFormat;
  cf.m_w64Frequency = w64Frequency;
  cf.m_nSamples = nSamples;
  cf.m_nTriggerSample = w64Trigger == LARGE_NONE ? -1 : static_cast<std::int64_t>(w64Trigger);
  // Every line's name, shown or not. A 40-character name has no terminator.
  for (int b = 0; b < LINE_COUNT; ++b) {
    char szName[MAX_NAME_LEN + 1] = {};
    std::memcpy(szName, abHeader + LARGE_FIELDS_BYTES + MAX_NAME_LEN * b, MAX_NAME_LEN);
    cf.setBitName(b, szName);
  }
  if (nChanges >= 0)
    cf.analyse(static_cast<WORD>(nChanges));
  else
    cf.analyse();
  return true;
}

// The one reader of both layouts, for files and for memory alike: fills the
// fresh capture, or leaves it as it is and gives the reason. nParts: as
// ReadSamples.
template <class TInput>
bool LoadFrom(CCaptureFile& cf, TInput& input, int nParts, std::string* pstrReason)
{
  BYTE abHeader[HEADER_BYTES];
  if (!input.Read(abHeader, sizeof abHeader)) {
    SetReason(pstrReason, input.ShortReadReason());
    return false;
  }
  if (std::memcmp(abHeader, LARGE_MARK, sizeof LARGE_MARK) == 0) {
    BYTE abMagic[sizeof LARGE_MAGIC];
    if (!input.Read(abMagic, sizeof abMagic) || std::memcmp(abMagic, LARGE_MAGIC, sizeof abMagic) != 0) {
      // Read as a .DAT it would be refused for its frequency anyway.
      SetReason(pstrReason, "frequency is 0");
      return false;
    }
    return LoadLargeFrom(cf, input, nParts, pstrReason);
  }
  const WORD wFormat = GetWord(abHeader);
  const DWORD dwFrequency = GetDword(abHeader + 2);
  const WORD nSamples = GetWord(abHeader + 6);
  // No program wrote a .DAT of more than MAX_SAMPLES: such a count without
  // all its samples says the file is something else (a text, another
  // program's data), while a complete one is a capture to load.
  if (nSamples > MAX_SAMPLES && input.Remaining() < SAMPLE_BYTES * nSamples) {
    SetReason(pstrReason, NOT_A_CAPTURE);
    return false;
  }
  // No time can be converted at 0 Hz.
  if (dwFrequency == 0) {
    SetReason(pstrReason, "frequency is 0");
    return false;
  }
  int nChanges = -1;
  if (!ReadSamples(cf, input, nSamples, nParts, &nChanges, pstrReason)) return false;
  cf.m_wFormat = wFormat;
  cf.m_w64Frequency = dwFrequency;
  cf.m_nSamples = nSamples;
  if (nChanges >= 0)
    cf.analyse(static_cast<WORD>(nChanges));
  else
    cf.analyse();

  // The name section may be missing or short: lines without a field keep
  // their default names. A 40-character name has no terminator.
  int nNames = 0;
  for (; nNames < cf.getNoOfLines(); ++nNames) {
    char szName[MAX_NAME_LEN + 1] = {};
    if (!input.Read(szName, MAX_NAME_LEN)) break;
    cf.setLineName(nNames, szName);
  }
  // A complete capture file ends after its last name field: bytes beyond the
  // size its own count gives mean the file is not one (a random file of any
  // size would otherwise pass as a table of noise).
  BYTE bBeyond = 0;
  if (nNames == cf.getNoOfLines() && input.Read(&bBeyond, 1)) {
    SetReason(pstrReason, NOT_A_CAPTURE);
    return false;
  }
  return true;
}

bool EndsWith(const char* pszName, const char* pszEnd)
{
  const std::size_t nName = std::strlen(pszName);
  const std::size_t nEnd = std::strlen(pszEnd);
  return nName >= nEnd && strcasecmp(pszName + nName - nEnd, pszEnd) == 0;
}

// Why a capture cannot be saved under pszName; empty when it can.
std::string MisleadingName(const CCaptureFile& cf, const char* pszName, bool bLarge)
{
  if (!bLarge || EndsWith(pszName, LARGE_CAPTURE_EXTENSION)) return std::string();
  // Too many samples, or a counter faster than a .DAT's 32-bit field holds
  // (a dump read in picoseconds).
  const bool bCount = cf.getNoOfInfoLines() > MAX_SAMPLES;
  const std::string strWhat = bCount ? std::to_string(cf.getNoOfInfoLines()) + " samples"
                                     : std::to_string(cf.getFrequency()) + " Hz";
  if (EndsWith(pszName, ".DAT"))
    return strWhat + (bCount ? " do not fit a .DAT: name it " : " is too fast for a .DAT: name it ") +
           std::string(LARGE_CAPTURE_EXTENSION);
  if (EndsWith(pszName, ".ASC") || EndsWith(pszName, ".VCD"))
    return strWhat + (bCount ? " are" : " captures are") + " saved as " + std::string(LARGE_CAPTURE_EXTENSION) +
           "; Export writes .ASC, .VCD";
  return std::string();
}

// What a loaded capture file is told with: where its times go back.
bool NoteTimesBack(CCaptureFile& cf)
{
  const std::int64_t iBack = cf.getFirstTimeBack();
  if (iBack >= 0) cf.m_astrNotes.push_back(CCaptureFile::timeBackText(iBack) + ": the exports refuse it");
  return true;
}

}  // namespace

bool CCaptureFile::load(const char* pFilename, std::string* pstrReason) { return loadInParts(pFilename, 0, pstrReason); }

bool CCaptureFile::loadInParts(const char* pFilename, int nParts, std::string* pstrReason)
{
  if (pFilename == nullptr) {
    SetReason(pstrReason, "no file name");
    return false;
  }
  CInputFile file(pFilename);
  if (!file.IsOpen()) {
    SetReason(pstrReason, file.OpenReason().c_str());
    return false;
  }
  if (file.IsVcd()) return CaptureFromVcdFile(pFilename, *this, pstrReason);
  if (file.IsZip()) return CaptureFromSrFile(pFilename, *this, pstrReason);
  if (LoadFrom(*this, file, nParts, pstrReason)) return NoteTimesBack(*this);
  if (pstrReason != nullptr && *pstrReason == CHANGED_WHILE_READ) *pstrReason = std::string(pFilename) + " " + CHANGED_WHILE_READ;
  return false;
}

bool CCaptureFile::loadBuffer(const BYTE* pbData, std::size_t nBytes, std::string* pstrReason)
{
  if (pbData != nullptr && LooksLikeVcd(reinterpret_cast<const char*>(pbData), nBytes))
    return CaptureFromVcd(reinterpret_cast<const char*>(pbData), nBytes, *this, pstrReason);
  if (pbData != nullptr && LooksLikeZip(pbData, nBytes)) return CaptureFromSrBuffer(pbData, nBytes, *this, pstrReason);
  CInputBytes input(pbData, nBytes);
  return LoadFrom(*this, input, 0, pstrReason) && NoteTimesBack(*this);
}

void CCaptureFile::saveBuffer(std::vector<BYTE>& abData) const
{
  if (!fitsDat()) {
    saveLargeBuffer(abData);
    return;
  }
  // A .DAT keeps no unknown levels: they are written low, so a line that
  // only became known or unknown stands still in the file, and its reader
  // shows, and names, only the lines whose written levels change.
  WORD wWritten = 0;
  for (int j = 0; j < getNoOfLines(); ++j) wWritten = static_cast<WORD>(wWritten | getLineMask(j));
  if (hasUnknown() && m_nSamples > 0) {
    WORD wLevels = 0;
    const WORD wFirst = getLines(m_aSamples[0]);
    for (std::int64_t i = 1; i < m_nSamples; ++i) wLevels = static_cast<WORD>(wLevels | (getLines(m_aSamples[i]) ^ wFirst));
    wWritten = static_cast<WORD>(wWritten & wLevels);
  }
  int nNamed = 0;
  for (int j = 0; j < getNoOfLines(); ++j)
    if (wWritten & getLineMask(j)) ++nNamed;
  abData.assign(HEADER_BYTES + SAMPLE_BYTES * static_cast<std::size_t>(m_nSamples) + MAX_NAME_LEN * static_cast<std::size_t>(nNamed),
                0);
  BYTE* p = abData.data();
  PutWord(p, m_wFormat);
  SIG_ASSERT(m_w64Frequency <= DAT_MAX_FREQUENCY, "FILE");  // fitsDat
  PutDword(p + 2, static_cast<DWORD>(m_w64Frequency));
  PutWord(p + 6, static_cast<WORD>(m_nSamples));
  p += HEADER_BYTES;
  BytesFromSamples(p, m_aSamples, m_nSamples);
  p += SAMPLE_BYTES * static_cast<std::size_t>(m_nSamples);

  // Zero-filled fields: the bytes after a name's end stay 0.
  for (int j = 0; j < getNoOfLines(); ++j) {
    if (!(wWritten & getLineMask(j))) continue;
    const char* pszName = getLineName(j);
    std::memcpy(p, pszName, strnlen(pszName, MAX_NAME_LEN));
    p += MAX_NAME_LEN;
  }
}

void LargeCaptureHeader(BYTE* pbHeader, std::uint64_t w64Frequency, std::int64_t nSamples, std::int64_t nTrigger)
{
  std::memset(pbHeader, 0, LARGE_HEADER_BYTES);
  std::memcpy(pbHeader, LARGE_MARK, sizeof LARGE_MARK);
  std::memcpy(pbHeader + 8, LARGE_MAGIC, sizeof LARGE_MAGIC);
  PutWord(pbHeader + 12, LARGE_VERSION);
  PutWord(pbHeader + 14, static_cast<WORD>(LARGE_HEADER_BYTES));
  PutQword(pbHeader + 16, w64Frequency);
  PutQword(pbHeader + LARGE_COUNT_OFFSET, nSamples < 0 ? LARGE_NONE : static_cast<std::uint64_t>(nSamples));
  PutQword(pbHeader + LARGE_TRIGGER_OFFSET, nTrigger < 0 ? LARGE_NONE : static_cast<std::uint64_t>(nTrigger));
  PutWord(pbHeader + 40, LARGE_CAPTURE_FORMAT);
  for (int b = 0; b < LINE_COUNT; ++b)
    std::memcpy(pbHeader + LARGE_FIELDS_BYTES + MAX_NAME_LEN * b, g_aszCaptureNames[b],
                strnlen(g_aszCaptureNames[b], MAX_NAME_LEN));
}

void LargeCaptureQword(BYTE* pb, std::uint64_t w64) { PutQword(pb, w64); }

namespace {

// A capture's unknown lines and those in high impedance, a little-endian
// word a sample each, as a large capture file of layout 2 holds them after
// its samples.
std::vector<BYTE> UnknownBytes(const CCaptureFile& cf)
{
  std::vector<BYTE> ab(4 * static_cast<std::size_t>(cf.m_nSamples));
  const std::size_t nHalf = ab.size() / 2;
  for (std::int64_t i = 0; i < cf.m_nSamples; ++i) {
    PutWord(ab.data() + 2 * static_cast<std::size_t>(i), cf.getUnknown(i));
    PutWord(ab.data() + nHalf + 2 * static_cast<std::size_t>(i), cf.getHighZ(i));
  }
  return ab;
}

// The header's names are cf's own, whether it is shown or not.
void PutLargeNames(BYTE* pbHeader, const CCaptureFile& cf)
{
  BYTE* pbNames = pbHeader + LARGE_FIELDS_BYTES;
  std::memset(pbNames, 0, static_cast<std::size_t>(LINE_COUNT) * MAX_NAME_LEN);
  for (int b = 0; b < LINE_COUNT; ++b)
    std::memcpy(pbNames + MAX_NAME_LEN * b, cf.getBitName(b), strnlen(cf.getBitName(b), MAX_NAME_LEN));
}

}  // namespace

void CCaptureFile::saveLargeBuffer(std::vector<BYTE>& abData) const
{
  abData.assign(LARGE_HEADER_BYTES + SAMPLE_BYTES * static_cast<std::size_t>(m_nSamples), 0);
  LargeCaptureHeader(abData.data(), m_w64Frequency, m_nSamples, m_nTriggerSample);
  PutLargeNames(abData.data(), *this);
  BytesFromSamples(abData.data() + LARGE_HEADER_BYTES, m_aSamples, m_nSamples);
  if (hasUnknown()) {
    PutWord(abData.data() + 12, LARGE_VERSION_UNKNOWN);
    const std::vector<BYTE> abMasks = UnknownBytes(*this);
    abData.insert(abData.end(), abMasks.begin(), abMasks.end());
  }
}

bool CCaptureFile::save(const char* pFilename, std::string* pstrReason) const
{
  if (pFilename == nullptr) {
    SetReason(pstrReason, "no file name");
    return false;
  }
  const std::string strMisleading = MisleadingName(*this, pFilename, !fitsDat());
  if (!strMisleading.empty()) {
    SetReason(pstrReason, strMisleading.c_str());
    return false;
  }
  CReplaceFile file(pFilename);
  if (!file.IsOpen()) {
    SetReason(pstrReason, file.Reason().c_str());
    return false;
  }

  const bool bLarge = !fitsDat() || EndsWith(pFilename, LARGE_CAPTURE_EXTENSION);
  if (bLarge) {
    // The samples go out as they are, without a copy of them all.
    BYTE abHeader[LARGE_HEADER_BYTES];
    LargeCaptureHeader(abHeader, m_w64Frequency, m_nSamples, m_nTriggerSample);
    PutLargeNames(abHeader, *this);
    if (hasUnknown()) PutWord(abHeader + 12, LARGE_VERSION_UNKNOWN);
    file.Write(abHeader, sizeof abHeader);
    if constexpr (std::endian::native == std::endian::little) {
      // In steps of 4 MiB, each told to the progress, which may stop it.
      constexpr std::int64_t STEP_SAMPLES = std::int64_t{1} << 19;
      for (std::int64_t i = 0; i < m_nSamples; i += STEP_SAMPLES) {
        const std::int64_t n = std::min(STEP_SAMPLES, m_nSamples - i);
        file.Write(static_cast<const SAMPLE*>(m_aSamples) + i, SAMPLE_BYTES * static_cast<std::size_t>(n));
        if (!LoadProgressAt(m_pLoadProgress, static_cast<std::uint64_t>(i + n), static_cast<std::uint64_t>(m_nSamples))) {
          SetReason(pstrReason, WRITE_STOPPED);  // the destructor removes the temporary file
          return false;
        }
      }
    } else {
      std::vector<BYTE> abData;
      saveLargeBuffer(abData);
      file.Write(abData.data() + LARGE_HEADER_BYTES, abData.size() - LARGE_HEADER_BYTES);
    }
    if (std::endian::native == std::endian::little && hasUnknown()) {
      const std::vector<BYTE> abMasks = UnknownBytes(*this);
      file.Write(abMasks.data(), abMasks.size());
    }
  } else {
    std::vector<BYTE> abData;
    saveBuffer(abData);
    file.Write(abData.data(), abData.size());
  }

  // A capture is worth the wait for the disk: the old file is replaced only
  // once the new one is safely there.
  if (!file.Commit(true)) {
    SetReason(pstrReason, file.Reason().c_str());
    return false;
  }
  LoadProgressAt(m_pLoadProgress, 1, 1);
  return true;
}

const char* FileKindOf(const char* pszPath)
{
  std::string strReason;
  const int fd = OpenRegularFile(pszPath, strReason);
  if (fd < 0) return nullptr;
  // A .DAT is small (its 6000 samples and 16 names): read whole, it tells.
  constexpr std::size_t DAT_BYTES_MAX = 8 + 8 * MAX_SAMPLES + MAX_NAME_LEN * LINE_COUNT;
  std::vector<BYTE> abData(std::max<std::size_t>(DAT_BYTES_MAX, 4096) + 1);
  std::size_t nHave = 0;
  for (ssize_t n = 1; n > 0 && nHave < abData.size();) {
    n = read(fd, abData.data() + nHave, abData.size() - nHave);
    if (n > 0) nHave += static_cast<std::size_t>(n);
  }
  close(fd);
  const bool bLarge = nHave >= sizeof LARGE_MARK + sizeof LARGE_MAGIC &&
                      std::memcmp(abData.data(), LARGE_MARK, sizeof LARGE_MARK) == 0 &&
                      std::memcmp(abData.data() + sizeof LARGE_MARK, LARGE_MAGIC, sizeof LARGE_MAGIC) == 0;
  if (bLarge) return FILE_KIND_CAPTURE;
  if (LooksLikeVcd(reinterpret_cast<const char*>(abData.data()), nHave)) return FILE_KIND_DUMP;
  if (LooksLikeZip(abData.data(), nHave)) return FILE_KIND_SESSION;
  if (nHave <= DAT_BYTES_MAX) {
    CCaptureFile cfProbe(true);
    if (cfProbe.loadBuffer(abData.data(), nHave)) return FILE_KIND_CAPTURE;
  }
  return nullptr;
}
