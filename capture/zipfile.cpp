/*
 * Reads and writes zip archives, zip64 included, with entries either stored or deflated. The
 * reader finds the end record at the tail, follows it to the central directory and fills
 * m_aEntries; ReadEntry then goes by an entry's local header to its data and hands them on in
 * pieces. File and memory sources differ only inside ReadAt. The writer works the other way round:
 * each Add writes a local header and its data at once and remembers the entry, and Finish, called
 * after the last Add, writes the directory and end records from what was remembered. m_u64At
 * counts the bytes written and so gives the offsets that go into the directory.
 */
#include "capture/zipfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/replacefile.h"
#include "platform/readfile.h"

namespace {

constexpr DWORD SIG_LOCAL = 0x04034b50;
constexpr DWORD SIG_CENTRAL = 0x02014b50;
constexpr DWORD SIG_END = 0x06054b50;
constexpr DWORD SIG_END64 = 0x06064b50;
constexpr DWORD SIG_LOCATOR64 = 0x07064b50;
constexpr std::size_t END_BYTES = 22;
constexpr std::size_t LOCATOR64_BYTES = 20;
constexpr std::size_t END64_BYTES = 56;
constexpr std::size_t CENTRAL_BYTES = 46;
constexpr std::size_t LOCAL_BYTES = 30;
constexpr WORD ZIP64_EXTRA = 0x0001;
constexpr WORD METHOD_STORED = 0;
constexpr WORD METHOD_DEFLATED = 8;
constexpr std::size_t PIECE_BYTES = std::size_t{4} << 20;  // unpacked bytes handed on at once

WORD Get16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
// Low byte first, whatever the machine's own order: 50 4B 03 04 gives 0x4B50 | 0x0403 << 16 =
// 0x04034B50, which is SIG_LOCAL.
DWORD Get32(const BYTE* p) { return Get16(p) | (static_cast<DWORD>(Get16(p + 2)) << 16); }
std::uint64_t Get64(const BYTE* p) { return Get32(p) | (static_cast<std::uint64_t>(Get32(p + 4)) << 32); }

void Put16(std::vector<BYTE>& ab, WORD w)
{
  ab.push_back(static_cast<BYTE>(w));
  ab.push_back(static_cast<BYTE>(w >> 8));
}
void Put32(std::vector<BYTE>& ab, DWORD dw)
{
  Put16(ab, static_cast<WORD>(dw));
  Put16(ab, static_cast<WORD>(dw >> 16));
}
void Put64(std::vector<BYTE>& ab, std::uint64_t u)
{
  Put32(ab, static_cast<DWORD>(u));
  Put32(ab, static_cast<DWORD>(u >> 32));
}

// A 32-bit field, or its mark that the value stands in the zip64 extra field.
DWORD Field32(std::uint64_t u) { return u >= 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(u); }

// crc32 and the inflater take 32-bit lengths: longer buffers go in steps.
DWORD CrcOf(DWORD dwCrc, const BYTE* p, std::size_t n)
{
  while (n > 0) {
    const uInt nStep = static_cast<uInt>(std::min<std::size_t>(n, 1u << 30));
    dwCrc = static_cast<DWORD>(crc32(dwCrc, p, nStep));
    p += nStep;
    n -= nStep;
  }
  return dwCrc;
}

}  // namespace

// An archive without entries begins with its end record instead, so the answer for it is false.
bool LooksLikeZip(const BYTE* pData, std::size_t nBytes) { return nBytes >= 4 && Get32(pData) == SIG_LOCAL; }

CZipReader::~CZipReader()
{
  if (m_nFd >= 0) close(m_nFd);
}

bool CZipReader::ReadAt(void* pData, std::size_t nBytes, std::uint64_t u64At) const
{
  BYTE* p = static_cast<BYTE*>(pData);
  // Subtracting only after the first test keeps the sum of offset and length from wrapping round.
  // With 100 bytes, 20 at offset 80 pass and 21 do not.
  if (u64At > m_u64Size || nBytes > m_u64Size - u64At) return false;
  if (m_pbData != nullptr) {
    if (nBytes > 0) std::memcpy(p, m_pbData + u64At, nBytes);
    return true;
  }
  // pread may return fewer bytes than asked, so the rest is asked for again. A signal only repeats
  // the call; an end of file before nBytes are in is a failure.
  while (nBytes > 0) {
    const ssize_t n = pread(m_nFd, p, nBytes, static_cast<off_t>(u64At));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    nBytes -= static_cast<std::size_t>(n);
    u64At += static_cast<std::uint64_t>(n);
  }
  return true;
}

// The descriptor stays open for later ReadEntry calls and is closed by the destructor, also when
// this fails after opening. Entries are appended to m_aEntries, so a reader is opened once.
bool CZipReader::Open(const char* pszName, std::string& strReason)
{
  m_nFd = OpenRegularFile(pszName, strReason);
  if (m_nFd < 0) return false;
  struct stat st {};
  if (fstat(m_nFd, &st) != 0) {
    strReason = std::strerror(errno);
    return false;
  }
  m_u64Size = static_cast<std::uint64_t>(st.st_size);
  return ReadDirectory(strReason);
}

bool CZipReader::OpenBuffer(const BYTE* pbData, std::size_t nBytes, std::string& strReason)
{
  static const BYTE s_bNone = 0;
  // ReadAt takes a null m_pbData to mean a file, so a null buffer is replaced by the address of a
  // dummy byte with size 0. ReadDirectory then reports it as damaged. The buffer is not copied and
  // must outlive the reader.
  m_pbData = pbData != nullptr ? pbData : &s_bNone;
  m_u64Size = pbData != nullptr ? nBytes : 0;
  return ReadDirectory(strReason);
}

bool CZipReader::ReadDirectory(std::string& strReason)
{
  const auto Damaged = [&strReason]() {
    strReason = "damaged zip archive (its directory cannot be read)";
    return false;
  };
  // The end record stands in the last 22 bytes, before a comment of at most 64 KiB.
  const std::size_t nTail = static_cast<std::size_t>(std::min<std::uint64_t>(m_u64Size, END_BYTES + 0xFFFF));
  std::vector<BYTE> abTail(nTail);
  if (nTail < END_BYTES || !ReadAt(abTail.data(), nTail, m_u64Size - nTail)) return Damaged();
  // The search runs backwards from the last place where a whole end record fits. For 100 bytes
  // nEnd starts at 79 and the first place tried is 78, which matches when the archive has no
  // comment.
  std::size_t nEnd = nTail - END_BYTES + 1;
  do {
    --nEnd;
  } while (nEnd > 0 && Get32(&abTail[nEnd]) != SIG_END);
  if (Get32(&abTail[nEnd]) != SIG_END) return Damaged();
  const BYTE* pEnd = &abTail[nEnd];
  const std::uint64_t u64EndAt = m_u64Size - nTail + nEnd;
  std::uint64_t u64Count = Get16(pEnd + 10);
  std::uint64_t u64DirBytes = Get32(pEnd + 12);
  std::uint64_t u64DirAt = Get32(pEnd + 16);
  // A zip64 locator, if there is one, stands directly before the end record and holds the offset
  // of the zip64 end record. The three values from there replace the narrow ones.
  if (u64EndAt >= LOCATOR64_BYTES) {
    BYTE abLocator[LOCATOR64_BYTES];
    if (ReadAt(abLocator, sizeof abLocator, u64EndAt - LOCATOR64_BYTES) && Get32(abLocator) == SIG_LOCATOR64) {
      BYTE abEnd64[END64_BYTES];
      if (!ReadAt(abEnd64, sizeof abEnd64, Get64(abLocator + 8)) || Get32(abEnd64) != SIG_END64) return Damaged();
      u64Count = Get64(abEnd64 + 32);
      u64DirBytes = Get64(abEnd64 + 40);
      u64DirAt = Get64(abEnd64 + 48);
    }
  }
  // Every entry takes at least CENTRAL_BYTES of the directory.
  if (u64DirBytes > m_u64Size || u64Count > u64DirBytes / CENTRAL_BYTES) return Damaged();
  // The test above has bounded this allocation by the size of the archive, so a false length
  // cannot ask for more memory than that.
  std::vector<BYTE> abDir(static_cast<std::size_t>(u64DirBytes));
  if (!ReadAt(abDir.data(), abDir.size(), u64DirAt)) return Damaged();
  std::size_t nAt = 0;
  for (std::uint64_t k = 0; k < u64Count; ++k) {
    // nAt grows only by lengths already checked against the directory, so the subtraction cannot
    // go below zero.
    if (abDir.size() - nAt < CENTRAL_BYTES || Get32(&abDir[nAt]) != SIG_CENTRAL) return Damaged();
    const BYTE* p = &abDir[nAt];
    const std::size_t nName = Get16(p + 28), nExtra = Get16(p + 30), nComment = Get16(p + 32);
    if (abDir.size() - nAt - CENTRAL_BYTES < nName + nExtra + nComment) return Damaged();
    ZIP_ENTRY entry;
    entry.wFlags = Get16(p + 8);
    entry.wMethod = Get16(p + 10);
    entry.dwCrc = Get32(p + 16);
    entry.u64Packed = Get32(p + 20);
    entry.u64Size = Get32(p + 24);
    entry.u64Local = Get32(p + 42);
    entry.strName.assign(reinterpret_cast<const char*>(p + CENTRAL_BYTES), nName);
    // zip64: the fields marked 0xFFFFFFFF follow in this order.
    const BYTE* pExtra = p + CENTRAL_BYTES + nName;
    for (std::size_t e = 0; e + 4 <= nExtra;) {
      const WORD wId = Get16(pExtra + e), wLen = Get16(pExtra + e + 2);
      if (e + 4 + wLen > nExtra) break;
      if (wId == ZIP64_EXTRA) {
        const BYTE* q = pExtra + e + 4;
        const BYTE* qEnd = q + wLen;
        // Only marked fields have a value here, so an unmarked one must not use up 8 bytes. If
        // just the local offset is marked, the first 8 bytes are that offset.
        for (std::uint64_t* pu : {&entry.u64Size, &entry.u64Packed, &entry.u64Local}) {
          if (*pu != 0xFFFFFFFFu) continue;
          if (qEnd - q < 8) return Damaged();
          *pu = Get64(q);
          q += 8;
        }
      }
      e += 4 + wLen;
    }
    m_aEntries.push_back(entry);
    nAt += CENTRAL_BYTES + nName + nExtra + nComment;
  }
  return true;
}

const ZIP_ENTRY* CZipReader::Find(const std::string& strName) const
{
  for (const ZIP_ENTRY& entry : m_aEntries)
    if (entry.strName == strName) return &entry;
  return nullptr;
}

bool CZipReader::ReadEntry(const ZIP_ENTRY& entry, const std::function<bool(const BYTE*, std::size_t)>& fnPiece,
                           std::string& strReason) const
{
  const std::string strWhat = "entry " + entry.strName + " of the zip archive";
  // When fnPiece returns false, reading ends with false and this reason still empty, which tells a
  // stop by the caller from a failure.
  strReason.clear();
  if ((entry.wFlags & 1) != 0) {
    strReason = strWhat + " is encrypted";
    return false;
  }
  if (entry.wMethod != METHOD_STORED && entry.wMethod != METHOD_DEFLATED) {
    strReason = strWhat + " is packed with method " + std::to_string(entry.wMethod) + " (only stored and deflated are read)";
    return false;
  }
  BYTE abLocal[LOCAL_BYTES];
  if (!ReadAt(abLocal, sizeof abLocal, entry.u64Local) || Get32(abLocal) != SIG_LOCAL) {
    strReason = strWhat + " is damaged";
    return false;
  }
  // The name and extra lengths are taken from the local header, because its extra field may differ
  // in length from the directory's. With a 5-byte name and no extra field, the data start 35 bytes
  // after u64Local.
  std::uint64_t u64At = entry.u64Local + LOCAL_BYTES + Get16(abLocal + 26) + Get16(abLocal + 28);
  if (u64At > m_u64Size || entry.u64Packed > m_u64Size - u64At) {
    strReason = strWhat + " is cut short";
    return false;
  }
  const std::uint64_t u64End = u64At + entry.u64Packed;
  // One byte more than the packed size keeps the buffer from being empty: 0 packed bytes give 1,
  // 100 give 101, and large entries stop at 4 MiB.
  const std::size_t nIn = std::min<std::size_t>(PIECE_BYTES, static_cast<std::size_t>(entry.u64Packed) + 1);
  std::unique_ptr<BYTE[]> pIn(new BYTE[nIn]);
  DWORD dwCrc = 0;
  std::uint64_t u64Out = 0;
  // Both methods pass their unpacked bytes through here, so the size and CRC-32 tested at the end
  // cover what fnPiece was given. Empty pieces are not passed on.
  const auto Hand = [&](const BYTE* p, std::size_t n) {
    dwCrc = CrcOf(dwCrc, p, n);
    u64Out += n;
    return n == 0 || fnPiece(p, n);
  };

  if (entry.wMethod == METHOD_STORED) {
    while (u64At < u64End) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(nIn, u64End - u64At));
      if (!ReadAt(pIn.get(), n, u64At)) {
        strReason = strWhat + " cannot be read";
        return false;
      }
      u64At += n;
      if (!Hand(pIn.get(), n)) return false;
    }
  } else {
    z_stream zs{};
    // Negative window bits select raw deflate data, since a zip entry has no zlib header or
    // trailer.
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) {
      strReason = "out of memory";
      return false;
    }
    // Releases the inflater's memory on each way out below, early returns included.
    std::unique_ptr<z_stream, void (*)(z_stream*)> pGuard(&zs, [](z_stream* p) { inflateEnd(p); });
    // Small entries (a session's are often 4 KiB) get a small buffer: a
    // large one would be mapped and unmapped for each.
    const std::size_t nOut = static_cast<std::size_t>(std::clamp<std::uint64_t>(entry.u64Size + 1, 4096, PIECE_BYTES));
    // An entry of 4096 bytes gets 4097, so its output ends with room to spare.
    std::unique_ptr<BYTE[]> pOut(new BYTE[nOut]);
    int nResult = Z_OK;
    while (nResult != Z_STREAM_END) {
      // New input is read only once the old is used up. When the output buffer fills first, the
      // unused input stays in pIn for the next turn.
      if (zs.avail_in == 0) {
        if (u64At >= u64End) break;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(nIn, u64End - u64At));
        if (!ReadAt(pIn.get(), n, u64At)) {
          strReason = strWhat + " cannot be read";
          return false;
        }
        u64At += n;
        zs.next_in = pIn.get();
        zs.avail_in = static_cast<uInt>(n);
      }
      zs.next_out = pOut.get();
      zs.avail_out = static_cast<uInt>(nOut);
      nResult = inflate(&zs, Z_NO_FLUSH);
      if (nResult != Z_OK && nResult != Z_STREAM_END && nResult != Z_BUF_ERROR) break;
      if (!Hand(pOut.get(), nOut - zs.avail_out)) return false;
    }
    if (nResult != Z_STREAM_END) {
      strReason = strWhat + " is damaged (its deflated data end too soon or are not deflate's)";
      return false;
    }
  }
  // This check can only come after the last piece, so fnPiece has already had the data by then.
  // Callers must not rely on them until true is returned.
  if (u64Out != entry.u64Size || dwCrc != entry.dwCrc) {
    strReason = strWhat + " is damaged (its size or CRC-32 is not what the directory says)";
    return false;
  }
  return true;
}

// Text is appended as it arrives, so strText may hold a part of the entry when this returns false.
// The callback never stops the reading, so a failure comes with a reason.
bool CZipReader::ReadText(const ZIP_ENTRY& entry, std::string& strText, std::string& strReason) const
{
  strText.clear();
  constexpr std::uint64_t MAX_TEXT = 16u << 20;  // a metadata text is a few hundred bytes
  if (entry.u64Size > MAX_TEXT) {
    strReason = "entry " + entry.strName + " of the zip archive is too large (" + std::to_string(entry.u64Size) + " bytes)";
    return false;
  }
  return ReadEntry(
      entry,
      [&strText](const BYTE* p, std::size_t n) {
        strText.append(reinterpret_cast<const char*>(p), n);
        return true;
      },
      strReason);
}

void CZipWriter::Add(const std::string& strName, const BYTE* pData, std::size_t nBytes, bool bDeflate)
{
  // The time is taken once, at the first entry, and used for all, so local headers and directory
  // agree. Seconds are halved to fit 5 bits: 13:45:30 becomes 13 << 11 | 45 << 5 | 15 = 0x6DAF. A
  // clock before 1980 cannot be expressed and leaves both fields as they were.
  if (m_aEntries.empty()) {
    const std::time_t tNow = std::time(nullptr);
    std::tm tm{};
    if (localtime_r(&tNow, &tm) != nullptr && tm.tm_year >= 80) {
      m_wDosTime = static_cast<WORD>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
      m_wDosDate = static_cast<WORD>(((tm.tm_year - 80) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
    }
  }
  ZIP_ENTRY entry;
  entry.strName = strName;
  entry.dwCrc = CrcOf(0, pData, nBytes);
  entry.u64Size = nBytes;
  // Taken before anything is written, this is where the local header will start.
  entry.u64Local = m_u64At;
  const BYTE* pPacked = pData;
  std::size_t nPacked = nBytes;
  if (bDeflate && nBytes > 0) {
    z_stream zs{};
    if (deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK) {
      m_abPacked.resize(deflateBound(&zs, static_cast<uLong>(nBytes)));
      zs.next_in = const_cast<BYTE*>(pData);
      zs.avail_in = static_cast<uInt>(nBytes);
      zs.next_out = m_abPacked.data();
      zs.avail_out = static_cast<uInt>(m_abPacked.size());
      // The deflated form is used only if it is really smaller; otherwise pData goes out as it is.
      if (deflate(&zs, Z_FINISH) == Z_STREAM_END && zs.total_out < nBytes) {
        pPacked = m_abPacked.data();
        nPacked = zs.total_out;
        entry.wMethod = METHOD_DEFLATED;
      }
      deflateEnd(&zs);
    }
  }
  entry.u64Packed = nPacked;
  // 0xFFFFFFFF itself is the mark, so a size of exactly 4294967295 already needs zip64. Testing
  // nBytes covers the packed size too, which is never larger.
  const bool bZip64 = nBytes >= 0xFFFFFFFFu || m_u64At >= 0xFFFFFFFFu;
  std::vector<BYTE> ab;
  Put32(ab, SIG_LOCAL);
  Put16(ab, bZip64 ? 45 : 20);
  Put16(ab, 0);
  Put16(ab, entry.wMethod);
  Put16(ab, m_wDosTime);
  Put16(ab, m_wDosDate);
  Put32(ab, entry.dwCrc);
  Put32(ab, bZip64 ? 0xFFFFFFFFu : static_cast<DWORD>(nPacked));
  Put32(ab, bZip64 ? 0xFFFFFFFFu : static_cast<DWORD>(nBytes));
  Put16(ab, static_cast<WORD>(strName.size()));
  // The extra field takes 4 bytes of id and length plus two 8-byte sizes. Its order is unpacked,
  // then packed, the reverse of the header's fields above.
  Put16(ab, bZip64 ? 20 : 0);
  ab.insert(ab.end(), strName.begin(), strName.end());
  if (bZip64) {
    Put16(ab, ZIP64_EXTRA);
    Put16(ab, 16);
    Put64(ab, nBytes);
    Put64(ab, nPacked);
  }
  m_file.Write(ab.data(), ab.size());
  m_file.Write(pPacked, nPacked);
  m_u64At += ab.size() + nPacked;
  m_aEntries.push_back(entry);
}

void CZipWriter::Finish()
{
  std::vector<BYTE> ab;
  for (const ZIP_ENTRY& entry : m_aEntries) {
    std::vector<BYTE> abExtra;
    // These go in the order in which ReadDirectory takes them, and under the same limit by which
    // Field32 marks a field. A small entry 5 GiB into the archive gets only its offset, 8 bytes,
    // and an extra length of 12.
    if (entry.u64Size >= 0xFFFFFFFFu) Put64(abExtra, entry.u64Size);
    if (entry.u64Packed >= 0xFFFFFFFFu) Put64(abExtra, entry.u64Packed);
    if (entry.u64Local >= 0xFFFFFFFFu) Put64(abExtra, entry.u64Local);
    Put32(ab, SIG_CENTRAL);
    Put16(ab, 0x031E);  // made on Unix, by version 3.0 of the format
    Put16(ab, abExtra.empty() ? 20 : 45);
    Put16(ab, 0);
    Put16(ab, entry.wMethod);
    Put16(ab, m_wDosTime);
    Put16(ab, m_wDosDate);
    Put32(ab, entry.dwCrc);
    Put32(ab, Field32(entry.u64Packed));
    Put32(ab, Field32(entry.u64Size));
    Put16(ab, static_cast<WORD>(entry.strName.size()));
    Put16(ab, static_cast<WORD>(abExtra.empty() ? 0 : abExtra.size() + 4));
    Put16(ab, 0);  // comment
    Put16(ab, 0);  // disk
    Put16(ab, 0);  // internal attributes
    Put32(ab, 0100644u << 16);  // a regular file, rw-r--r--
    Put32(ab, Field32(entry.u64Local));
    ab.insert(ab.end(), entry.strName.begin(), entry.strName.end());
    if (!abExtra.empty()) {
      Put16(ab, ZIP64_EXTRA);
      Put16(ab, static_cast<WORD>(abExtra.size()));
      ab.insert(ab.end(), abExtra.begin(), abExtra.end());
    }
  }
  const std::uint64_t u64DirAt = m_u64At;
  // Taken before the end records join ab, so it counts the directory alone.
  const std::uint64_t u64DirBytes = ab.size();
  const std::uint64_t u64Count = m_aEntries.size();
  const bool bZip64 = u64DirAt >= 0xFFFFFFFFu || u64Count >= 0xFFFF;
  if (bZip64) {
    const std::uint64_t u64End64At = u64DirAt + u64DirBytes;
    Put32(ab, SIG_END64);
    // The record's length leaves out its signature and this field itself: 56 - 12 = 44.
    Put64(ab, END64_BYTES - 12);
    Put16(ab, 45);
    Put16(ab, 45);
    Put32(ab, 0);
    Put32(ab, 0);
    Put64(ab, u64Count);
    Put64(ab, u64Count);
    Put64(ab, u64DirBytes);
    Put64(ab, u64DirAt);
    Put32(ab, SIG_LOCATOR64);
    Put32(ab, 0);
    // The locator points at the zip64 end record, which follows the directory directly;
    // ReadDirectory reads this offset at byte 8 of the locator.
    Put64(ab, u64End64At);
    Put32(ab, 1);
  }
  Put32(ab, SIG_END);
  Put16(ab, 0);
  Put16(ab, 0);
  Put16(ab, bZip64 ? 0xFFFF : static_cast<WORD>(u64Count));
  Put16(ab, bZip64 ? 0xFFFF : static_cast<WORD>(u64Count));
  Put32(ab, Field32(u64DirBytes));
  Put32(ab, Field32(u64DirAt));
  // A comment length of 0 makes the end record the archive's last 22 bytes, where ReadDirectory
  // looks first.
  Put16(ab, 0);
  m_file.Write(ab.data(), ab.size());
  m_u64At += ab.size();
}
