// One decoder band's annotations kept out of memory: written to a temporary
// file as its decoder finds them, in blocks whose spans stay in memory, with
// a summary by level of detail of where its frames lie. A window of the band
// is read back when it holds few enough annotations to draw each one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "decode/annotext.h"
#include "decode/descriptor.h"
#include "view/bandsummary.h"

// Annotations of a band read back: blocks nFirst up to nLast, kept so that
// the same blocks again read nothing.
struct BAND_WINDOW {
  std::size_t nFirst = 0;
  std::size_t nLast = 0;
  DECODED decoded;  // its descriptor, the annotations, and the texts their dwValue index where kept beside
};

class CBandStore {
 public:
  static constexpr std::size_t BLOCK_ANNOTATIONS = 1024;

  // The annotations of decoded's decoder (its descriptor set).
  explicit CBandStore(const DECODER_DESCRIPTOR* pDescriptor);
  CBandStore(const CBandStore&) = delete;
  CBandStore& operator=(const CBandStore&) = delete;

  // A DECODE_RUN's drain (its context a CBandStore): keeps and empties run.aOut and run.astrTexts.
  static void Drain(void* pContext, DECODE_RUN& run);
  // Whether every write and read-back went through; Error says why not.
  bool Good() const { return m_strError.empty(); }
  const std::string& Error() const { return m_strError; }
  // Why the first read-back that failed did ("the file ends before ..."),
  // the first time it is asked for; empty before a failure and after.
  std::string TakeReadFailure();

  std::uint64_t GetCount() const { return m_nCount; }
  std::size_t GetBlockCount() const { return m_aBlocks.size(); }
  // MOSI above MISO: the band's first annotations alternate the rows.
  bool ShowsBothRows() const { return m_bBothRows; }
  const CBandSummary& Summary() const { return m_summary; }
  // Bytes held in memory: the blocks' spans, the summary, the long frames.
  std::size_t GetBytes() const
  {
    return m_aBlocks.capacity() * sizeof(BLOCK) + m_summary.GetBytes() + (m_aOpen.capacity() + m_aLong.capacity()) * sizeof(HELD_FRAME);
  }

  // The first block holding an annotation that may end at or after w64From;
  // the first block starting after w64To (both GetBlockCount() for none).
  std::size_t FirstBlockReaching(std::uint64_t w64From) const;
  std::size_t BlockAfter(std::uint64_t w64To) const;
  // The blocks to read for the window from w64Min to w64Max: from the one
  // before the block holding w64Min's start (or the first reaching w64Min,
  // if later) to the last starting by w64Max; false when they are more than
  // nMostBlocks. An annotation reaching into the window from further back
  // (a long one among many short ones) is left to the summary, so that it
  // cannot make every window a crowded one.
  bool WindowBlocks(std::uint64_t w64Min, std::uint64_t w64Max, std::size_t nMostBlocks, std::size_t& nFirst,
                    std::size_t& nLast) const;
  // Blocks nFirst to nLast (excluded) into window; false with Error when the file fails.
  bool Read(std::size_t nFirst, std::size_t nLast, BAND_WINDOW& window) const;
  // The same for drawing them: before them the long frames of earlier blocks
  // that reach into block nFirst, in the order of their starts.
  bool ReadToDraw(std::size_t nFirst, std::size_t nLast, BAND_WINDOW& window) const;
  // Long frames kept in memory at most: past them a window among many short
  // frames may lack one reaching into it from far back.
  static constexpr std::size_t MAX_LONG_FRAMES = 4096;

 private:
  // A frame and its text (kept beside), in its block.
  struct HELD_FRAME {
    ANNOTATION ann;
    std::string strText;
    std::size_t nBlock;
  };
  struct BLOCK {
    std::uint64_t w64FirstStart;  // ticks
    std::uint64_t w64ReachSoFar;  // the latest end of this block's annotations and all before
    std::uint64_t u64Offset;      // in the file
    std::uint32_t nCount;         // annotations
  };
  void Keep(const ANNOTATION& ann, const std::vector<std::string>& astrTexts);
  void Write(const void* pData, std::size_t nBytes);
  // false with the reason in strReason.
  bool ReadBytes(std::uint64_t u64Offset, void* pData, std::size_t nBytes, std::string& strReason) const;

  DECODED m_decoded;  // the descriptor, for the classes; its first few annotations, for ShowsBothRows
  bool m_bTextsBeside;  // texts written after each annotation (libsigrokdecode's)
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> m_pFile;  // the temporary file, gone with it; null: m_strMemory
  std::string m_strMemory;     // the records where no temporary file could be made
  std::uint64_t m_u64Bytes = 0;  // written
  std::vector<BLOCK> m_aBlocks;
  std::uint64_t m_nCount = 0;
  bool m_bBothRows = false;
  CBandSummary m_summary;
  // The frames that may reach past the start of the block after next: those
  // of the last blocks whose end is beyond the current block's first start.
  std::vector<HELD_FRAME> m_aOpen;
  std::vector<HELD_FRAME> m_aLong;  // frames reaching past the first start of the block after next, by their starts
  mutable std::string m_strError;  // the first failure, of a write or of a read-back; Write, Read
  mutable std::string m_strReadFailure;  // why the first read-back failed; Read
  bool m_bReadFailureTold = false;  // TakeReadFailure
  mutable std::string m_strRecords;  // reused by Read
};
