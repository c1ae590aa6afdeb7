// Zip archives as far as session files need them: entries stored or deflated
// (zlib's raw deflate), read by their central directory (also its zip64
// form) and written one whole entry at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"

class CReplaceFile;

struct ZIP_ENTRY {
  std::string strName;
  WORD wMethod = 0;             // 0 stored, 8 deflated
  WORD wFlags = 0;              // general purpose bits; bit 0: encrypted
  DWORD dwCrc = 0;              // CRC-32 of the uncompressed bytes
  std::uint64_t u64Packed = 0;  // bytes in the archive
  std::uint64_t u64Size = 0;    // bytes once unpacked
  std::uint64_t u64Local = 0;   // offset of the entry's local header
};

// An archive open for reading: its entries from the central directory, each
// read by pread, so that any thread may read any entry.
class CZipReader {
 public:
  CZipReader() = default;
  ~CZipReader();
  CZipReader(const CZipReader&) = delete;
  CZipReader& operator=(const CZipReader&) = delete;

  // Opens pszName and reads its directory; false with a reason when it is no
  // zip archive or a damaged one.
  bool Open(const char* pszName, std::string& strReason);
  // The same for the archive of nBytes at pbData, which stays there while
  // this reads it.
  bool OpenBuffer(const BYTE* pbData, std::size_t nBytes, std::string& strReason);
  // The entry named strName, null when there is none.
  const ZIP_ENTRY* Find(const std::string& strName) const;
  const std::vector<ZIP_ENTRY>& Entries() const { return m_aEntries; }
  // Bytes of the whole archive.
  std::uint64_t Size() const { return m_u64Size; }
  // Unpacks entry in pieces of at most a few MiB, each handed to fnPiece,
  // which returns false to stop (ReadEntry then returns false with an empty
  // reason). False with a reason when the entry is damaged (its CRC-32 or
  // size is not what the directory says) or packed in another way.
  bool ReadEntry(const ZIP_ENTRY& entry, const std::function<bool(const BYTE*, std::size_t)>& fnPiece,
                 std::string& strReason) const;
  // The whole entry into strText (small entries: the metadata).
  bool ReadText(const ZIP_ENTRY& entry, std::string& strText, std::string& strReason) const;

 private:
  bool ReadAt(void* pData, std::size_t nBytes, std::uint64_t u64At) const;
  bool ReadDirectory(std::string& strReason);

  int m_nFd = -1;               // the archive, open for reading; -1 before Open
  const BYTE* m_pbData = nullptr;  // the archive in memory (OpenBuffer), else null
  std::uint64_t m_u64Size = 0;  // its bytes
  std::vector<ZIP_ENTRY> m_aEntries;
};

// An archive written into a file, entry after entry; Finish writes the
// directory. Sizes and offsets past 32 bits are written in the zip64 form.
class CZipWriter {
 public:
  explicit CZipWriter(CReplaceFile& file) : m_file(file) {}

  // Adds an entry of the nBytes at pData, deflated (bDeflate, at zlib's
  // fastest level) or stored.
  void Add(const std::string& strName, const BYTE* pData, std::size_t nBytes, bool bDeflate);
  // The central directory and its end.
  void Finish();

 private:
  CReplaceFile& m_file;
  std::uint64_t m_u64At = 0;  // bytes written so far
  std::vector<ZIP_ENTRY> m_aEntries;
  std::vector<BYTE> m_abPacked;  // a deflated entry, reused
  WORD m_wDosTime = 0, m_wDosDate = 0;  // the entries' time, set by the first Add
};

// Whether the nBytes at pData begin as a zip archive does.
bool LooksLikeZip(const BYTE* pData, std::size_t nBytes);
