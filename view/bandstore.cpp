/*
 * Takes a decoder's annotations as they are drained, appends each to one byte stream and cuts that
 * stream into blocks whose offset, first start and latest end so far stay in memory. Those spans
 * are binary searched to turn a time window into a block range, and the range is read back with a
 * single seek and parsed into a caller's window. Frames that outlast the next block are held apart
 * and put in front when drawing. Reads are const but share the stream's position and one record
 * buffer, so they must not overlap.
 */
#include "view/bandstore.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

#include "platform/sysassert.h"

namespace {

BYTE ShadeOf(const ANNOTATION_KIND& kind)
{
  switch (kind.bRole) {
    case AR_ERROR:
    case AR_REFUSAL: return BS_ERROR;
    case AR_CONDITION: return BS_CONDITION;
    default: return BS_FRAME;
  }
}

// The size of the file, as a text ("?" when it cannot be had).
std::string HeldBytes(std::FILE* pFile)
{
  struct stat st {};
  return fstat(fileno(pFile), &st) == 0 ? std::to_string(st.st_size) : std::string("?");
}

}  // namespace

// The initializer tests the pointer for null itself because it runs before the assertion in the
// body.
CBandStore::CBandStore(const DECODER_DESCRIPTOR* pDescriptor)
    : m_bTextsBeside(pDescriptor != nullptr && pDescriptor->pfnText == nullptr), m_pFile(std::tmpfile(), std::fclose)
{
  SIG_ASSERT(pDescriptor != nullptr, "VIEW");
  m_decoded.pDescriptor = pDescriptor;
}

void CBandStore::Drain(void* pContext, DECODE_RUN& run)
{
  auto& store = *static_cast<CBandStore*>(pContext);
  for (const ANNOTATION& ann : run.aOut) store.Keep(ann, run.astrTexts);
  run.aOut.clear();
  run.astrTexts.clear();
  // Flushing here brings out write errors that fwrite left in the stream's buffer; an error
  // already recorded is kept.
  if (store.m_pFile != nullptr && std::fflush(store.m_pFile.get()) != 0 && store.m_strError.empty())
    store.m_strError = std::string("cannot keep the annotations: ") + std::strerror(errno);
}

void CBandStore::Keep(const ANNOTATION& ann, const std::vector<std::string>& astrTexts)
{
  if (m_aBlocks.empty() || m_aBlocks.back().nCount == BLOCK_ANNOTATIONS) {
    // The new block inherits the reach of all before it, so the reach never falls from block to
    // block, which FirstBlockReaching's binary search needs.
    const std::uint64_t w64Reach = m_aBlocks.empty() ? 0 : m_aBlocks.back().w64ReachSoFar;
    m_aBlocks.push_back({ann.w64Start, w64Reach, m_u64Bytes, 0});
    // The open frames that end before this block are done; those of the
    // block before last that reach into it are long.
    const std::size_t nBlock = m_aBlocks.size() - 1;
    std::size_t nKept = 0;
    for (std::size_t i = 0; i < m_aOpen.size(); ++i) {
      HELD_FRAME& held = m_aOpen[i];
      if (held.ann.w64End < ann.w64Start) continue;
      // A frame of block 0 that reaches block 1 stays open; if it also reaches block 2's first
      // start, it turns long when block 2 opens. Each opening moves frames of one block only, so
      // m_aLong stays ordered by block.
      if (held.nBlock + 2 <= nBlock) {
        if (m_aLong.size() < MAX_LONG_FRAMES) m_aLong.push_back(std::move(held));
        continue;
      }
      // The test avoids moving an element onto itself, which could lose its text.
      if (nKept != i) m_aOpen[nKept] = std::move(held);
      ++nKept;
    }
    m_aOpen.resize(nKept);
  }
  BLOCK& block = m_aBlocks.back();
  block.w64ReachSoFar = std::max(block.w64ReachSoFar, ann.w64End);
  ++block.nCount;
  ++m_nCount;
  Write(&ann, sizeof ann);
  if (m_bTextsBeside) {
    SIG_ASSERT(ann.dwValue < astrTexts.size(), "VIEW");
    const std::string& str = astrTexts[ann.dwValue];
    const std::uint32_t nLength = static_cast<std::uint32_t>(str.size());
    Write(&nLength, sizeof nLength);
    Write(str.data(), str.size());
  }
  // The rows' rule reads the first five annotations.
  if (m_decoded.aAnnotations.size() < 5) {
    // Looks for a row 0 annotation directly followed by a row 1 one, among the four neighbouring
    // pairs of the first five.
    m_decoded.aAnnotations.push_back(ann);
    const ANNOTATIONS& a = m_decoded.aAnnotations;
    for (std::size_t i = 0; i + 1 < a.size() && i < 4; ++i)
      m_bBothRows = m_bBothRows || (DecodedKind(m_decoded, a[i]).bRow == 0 && DecodedKind(m_decoded, a[i + 1]).bRow == 1);
  }
  const ANNOTATION_KIND& kind = DecodedKind(m_decoded, ann);
  // Parts are in the stream and come back with a read, but they enter neither the summary nor the
  // long frames.
  if (kind.bRole == AR_PART) return;
  m_summary.Add(ann.w64Start, ann.w64End, kind.bRow != 0 ? 1 : 0, ShadeOf(kind));
  // Whether it reaches past the next blocks' starts is told when they come.
  m_aOpen.push_back({ann, m_bTextsBeside ? astrTexts[ann.dwValue] : std::string(), m_aBlocks.size() - 1});
}

void CBandStore::Write(const void* pData, std::size_t nBytes)
{
  if (m_pFile == nullptr) {
    m_strMemory.append(static_cast<const char*>(pData), nBytes);
  } else if (std::fwrite(pData, 1, nBytes, m_pFile.get()) != nBytes && m_strError.empty()) {
    m_strError = std::string("cannot keep the annotations: ") + std::strerror(errno);
  }
  // Counted even after a failed write, so block offsets keep describing the intended layout and a
  // later short read can report how much is absent.
  m_u64Bytes += nBytes;
}

bool CBandStore::ReadBytes(std::uint64_t u64Offset, void* pData, std::size_t nBytes, std::string& strReason) const
{
  if (m_pFile == nullptr) {
    std::memcpy(pData, m_strMemory.data() + u64Offset, nBytes);
    return true;
  }
  std::FILE* pFile = m_pFile.get();
  if (std::fseek(pFile, static_cast<long>(u64Offset), SEEK_SET) != 0) {
    strReason = std::strerror(errno);
    return false;
  }
  // Reaching the end of the file need not set errno, so a stale value is cleared to tell a read
  // error from a file that is too short.
  errno = 0;
  const std::size_t nRead = std::fread(pData, 1, nBytes, pFile);
  if (nRead == nBytes) return true;
  if (std::ferror(pFile) != 0 && errno != 0) strReason = std::strerror(errno);
  else strReason = "its file holds " + HeldBytes(pFile) + " of the " + std::to_string(m_u64Bytes) + " bytes written";
  std::clearerr(pFile);
  return false;
}

std::string CBandStore::TakeReadFailure()
{
  if (m_strReadFailure.empty() || m_bReadFailureTold) return std::string();
  m_bReadFailureTold = true;
  return m_strReadFailure;
}

// With blocks ending at 10, 90 and 40 the reaches are 10, 90, 90: from 50 the answer is block 1,
// from 95 it is 3, the block count.
std::size_t CBandStore::FirstBlockReaching(std::uint64_t w64From) const
{
  return static_cast<std::size_t>(
      std::partition_point(m_aBlocks.begin(), m_aBlocks.end(), [w64From](const BLOCK& b) { return b.w64ReachSoFar < w64From; }) -
      m_aBlocks.begin());
}

// Relies on annotations arriving in order of start. A block starting exactly at w64To still counts
// as inside: for starts 0, 100, 200 and w64To 100 the result is 2.
std::size_t CBandStore::BlockAfter(std::uint64_t w64To) const
{
  return static_cast<std::size_t>(
      std::partition_point(m_aBlocks.begin(), m_aBlocks.end(), [w64To](const BLOCK& b) { return b.w64FirstStart <= w64To; }) -
      m_aBlocks.begin());
}

bool CBandStore::WindowBlocks(std::uint64_t w64Min, std::uint64_t w64Max, std::size_t nMostBlocks, std::size_t& nFirst,
                              std::size_t& nLast) const
{
  // If nStart is 5, block 4 holds w64Min and reading begins no earlier than block 3. Frames of
  // block 2 or before that reach block 4 are the ones Keep files as long.
  const std::size_t nStart = BlockAfter(w64Min);
  nFirst = std::max(FirstBlockReaching(w64Min), nStart >= 2 ? nStart - 2 : 0);
  nLast = BlockAfter(w64Max);
  return nLast <= nFirst + nMostBlocks;
}

bool CBandStore::ReadToDraw(std::size_t nFirst, std::size_t nLast, BAND_WINDOW& window) const
{
  // Must be taken before Read, which sets the window's range itself. A window already holding
  // these blocks has its long frames in front, and inserting them again would double them.
  const bool bCached = window.nFirst == nFirst && window.nLast == nLast && nFirst < nLast;
  if (!Read(nFirst, nLast, window)) return false;
  if (bCached || window.nFirst >= window.nLast) return true;
  const std::uint64_t w64From = m_aBlocks[nFirst].w64FirstStart;
  ANNOTATIONS aBefore;
  for (const HELD_FRAME& held : m_aLong) {
    // Later entries lie in the same or later blocks, which the read itself delivers.
    if (held.nBlock >= nFirst) break;
    if (held.ann.w64End < w64From) continue;
    aBefore.push_back(held.ann);
    if (m_bTextsBeside) {
      // The text goes to the end of the list, so the indices of annotations already in the window
      // stay valid although the frame itself goes to the front.
      aBefore.back().dwValue = static_cast<DWORD>(window.decoded.astrTexts.size());
      window.decoded.astrTexts.push_back(held.strText);
    }
  }
  window.decoded.aAnnotations.insert(window.decoded.aAnnotations.begin(), aBefore.begin(), aBefore.end());
  return true;
}

bool CBandStore::Read(std::size_t nFirst, std::size_t nLast, BAND_WINDOW& window) const
{
  nLast = std::min(nLast, m_aBlocks.size());
  window.decoded.pDescriptor = m_decoded.pDescriptor;
  if (nFirst >= nLast) {
    window.nFirst = window.nLast = 0;
    window.decoded.aAnnotations.clear();
    window.decoded.astrTexts.clear();
    return true;
  }
  if (window.nFirst == nFirst && window.nLast == nLast) return true;
  // Emptied before reading, so that after a failure the window cannot match a later request and
  // pass for cached.
  window.nFirst = window.nLast = 0;
  window.decoded.aAnnotations.clear();
  window.decoded.astrTexts.clear();
  const std::uint64_t u64From = m_aBlocks[nFirst].u64Offset;
  // A block ends where the next begins; the last one ends at the total of bytes written.
  const std::uint64_t u64To = nLast < m_aBlocks.size() ? m_aBlocks[nLast].u64Offset : m_u64Bytes;
  m_strRecords.resize(static_cast<std::size_t>(u64To - u64From));
  std::string strReason;
  if (!ReadBytes(u64From, m_strRecords.data(), m_strRecords.size(), strReason)) {
    // The band draws from its summary then: that must not pass for all it found.
    if (m_strReadFailure.empty()) m_strReadFailure = strReason;
    if (m_strError.empty()) m_strError = "cannot read the annotations back: " + strReason;
    return false;
  }
  std::size_t nCount = 0;
  for (std::size_t b = nFirst; b < nLast; ++b) nCount += m_aBlocks[b].nCount;
  window.decoded.aAnnotations.reserve(nCount);
  const char* p = m_strRecords.data();
  for (std::size_t i = 0; i < nCount; ++i) {
    ANNOTATION ann;
    // Copied out because texts of varying length leave the records at unaligned addresses.
    std::memcpy(&ann, p, sizeof ann);
    p += sizeof ann;
    if (m_bTextsBeside) {
      std::uint32_t nLength = 0;
      std::memcpy(&nLength, p, sizeof nLength);
      p += sizeof nLength;
      // The stored index referred to the drained run's texts, which are gone; it is renumbered to
      // this window's list, the first text getting 0.
      ann.dwValue = static_cast<DWORD>(window.decoded.astrTexts.size());
      window.decoded.astrTexts.emplace_back(p, nLength);
      p += nLength;
    }
    window.decoded.aAnnotations.push_back(ann);
  }
  window.nFirst = nFirst;
  window.nLast = nLast;
  return true;
}
