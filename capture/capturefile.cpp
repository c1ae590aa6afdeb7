/*
 * Holds a capture's line names and derives from its samples what a view needs: the lines that
 * change, their display order, the longest shown name and the first and last time. Samples are
 * filled in from outside, and analyse() must follow before any shown-line call, since it sets the
 * change mask and the table from shown line j to bit b. Names are reached through one pointer per
 * bit, into either a table shared by captures or the capture's own. A separate scan over the
 * samples finds the first time that runs backwards.
 */
#include "capture/capturefile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "capture/sidebyside.h"
#include "platform/sysassert.h"

char g_aszCaptureNames[LINE_COUNT][MAX_NAME_LEN + 1];

CCaptureFile::CCaptureFile() : CCaptureFile(false) {}

// With bOwnNames false this resets the shared table, so another live capture named from it reads
// the default names too.
CCaptureFile::CCaptureFile(bool bOwnNames)
    : m_wFormat(1),
      m_w64Frequency(g_dwFrequency != 0 ? g_dwFrequency : DEFAULT_FREQUENCY),
      m_nSamples(0)
{
  // Every capture starts from the default names; renaming and loading change
  // only the copy it names its lines from.
  for (int b = 0; b < LINE_COUNT; ++b) {
    m_apszName[b] = bOwnNames ? m_aszOwnNames[b] : g_aszCaptureNames[b];
    std::memcpy(m_apszName[b], g_aszLineNames[b], MAX_NAME_LEN);
    m_apszName[b][MAX_NAME_LEN] = '\0';
  }
}

const char* CCaptureFile::getBitName(int b) const
{
  SIG_ASSERT(b >= 0 && b < LINE_COUNT, "FILE");
  return m_apszName[b];
}

void CCaptureFile::setBitName(int b, const char* pszName)
{
  SIG_ASSERT(b >= 0 && b < LINE_COUNT, "FILE");
  SIG_ASSERT(pszName != nullptr, "FILE");
  const std::size_t nLen = strnlen(pszName, MAX_NAME_LEN);
  // memmove, because pszName may point into this same name, as getBitName returns it.
  std::memmove(m_apszName[b], pszName, nLen);
  m_apszName[b][nLen] = '\0';
  updateMaxNameLen();
}

// The longest-name length stays valid, as the text is only moved. The copy comes before the
// pointer is switched, while the pointer still leads to the old text.
void CCaptureFile::useWorkingNames()
{
  for (int b = 0; b < LINE_COUNT; ++b) {
    if (m_apszName[b] == g_aszCaptureNames[b]) continue;
    std::memcpy(g_aszCaptureNames[b], m_apszName[b], sizeof g_aszCaptureNames[b]);
    m_apszName[b] = g_aszCaptureNames[b];
  }
}

const SAMPLE& CCaptureFile::getSample(std::int64_t i) const
{
  SIG_ASSERT(i >= 0 && i < m_nSamples, "FILE");
  return m_aSamples[i];
}

WORD CCaptureFile::getLineMask(int j) const
{
  SIG_ASSERT(j >= 0 && j < m_nLines, "FILE");
  return static_cast<WORD>(1u << m_anLineBit[j]);
}

const char* CCaptureFile::getLineName(int j) const
{
  SIG_ASSERT(j >= 0 && j < m_nLines, "FILE");
  return m_apszName[m_anLineBit[j]];
}

void CCaptureFile::setLineName(int j, const char* pszName)
{
  SIG_ASSERT(j >= 0 && j < m_nLines, "FILE");
  SIG_ASSERT(pszName != nullptr, "FILE");
  char* pszTarget = m_apszName[m_anLineBit[j]];
  const std::size_t nLen = strnlen(pszName, MAX_NAME_LEN);
  std::memcpy(pszTarget, pszName, nLen);
  pszTarget[nLen] = '\0';
  updateMaxNameLen();
}

// Needs analyse() first: the lines are checked against its change mask. With mask 0x0005, {2, 0}
// passes, while {0, 0} fails on the repeated bit and {1} on the unchanging line. The mask itself
// is not narrowed, so a line left out can be shown again later.
void CCaptureFile::setShownLines(const short* anBit, int nLines)
{
  SIG_ASSERT(nLines >= 1 && nLines <= LINE_COUNT, "FILE");
  WORD wSeen = 0;
  for (int j = 0; j < nLines; ++j) {
    SIG_ASSERT(anBit[j] >= 0 && anBit[j] < LINE_COUNT, "FILE");
    const WORD wBit = static_cast<WORD>(1u << anBit[j]);
    SIG_ASSERT((m_wChangeMask & wBit) != 0 && (wSeen & wBit) == 0, "FILE");
    wSeen = static_cast<WORD>(wSeen | wBit);
  }
  for (int j = 0; j < nLines; ++j) m_anLineBit[j] = anBit[j];
  m_nLines = static_cast<short>(nLines);
  updateMaxNameLen();
}

void CCaptureFile::updateMaxNameLen()
{
  m_nMaxNameLen = 0;
  for (int j = 0; j < m_nLines; ++j) {
    const short nLen = static_cast<short>(std::strlen(m_apszName[m_anLineBit[j]]));
    if (nLen > m_nMaxNameLen) m_nMaxNameLen = nLen;
  }
}

void CCaptureFile::analyse()
{
  // Only differences against sample 0 count, so a line that changes and
  // changes back is still shown.
  WORD wChangeMask = 0;
  if (m_nSamples > 0) {
    const WORD wFirst = getLines(m_aSamples[0]);
    // Lines reading 1, 3, 1 give the mask 2. A single sample gives 0, so no line is shown.
    for (std::int64_t i = 1; i < m_nSamples; ++i) wChangeMask |= static_cast<WORD>(getLines(m_aSamples[i]) ^ wFirst);
    // A line whose level only becomes known or unknown changes too.
    if (hasUnknown())
      for (std::int64_t i = 1; i < m_nSamples; ++i)
        wChangeMask |= static_cast<WORD>((getUnknown(i) ^ getUnknown(0)) | (getHighZ(i) ^ getHighZ(0)));
  }
  analyse(wChangeMask);
}

void CCaptureFile::analyse(WORD wChangeMask)
{
  // An empty capture has no times and no shown lines.
  if (m_nSamples == 0) {
    m_ttFirst = m_ttLast = WORD48(0);
    m_wChangeMask = 0;
    m_nLines = 0;
    m_nMaxNameLen = 0;
    return;
  }
  m_ttFirst = getTime(m_aSamples[0]);
  m_ttLast = getTime(m_aSamples[m_nSamples - 1]);
  m_wChangeMask = wChangeMask;

  m_nLines = 0;
  // Mask 0x8005 gives bits 0, 2, 15 and three lines, replacing any order set by setShownLines.
  for (int b = 0; b < LINE_COUNT; ++b)
    if (m_wChangeMask & (1u << b)) m_anLineBit[m_nLines++] = static_cast<short>(b);

  updateMaxNameLen();
}

std::int64_t CCaptureFile::getFirstTimeBack() const
{
  if (m_nSamples < 2) return -1;
  const SAMPLE* aSamples = m_aSamples;
  const std::uint64_t w64First = getTime(aSamples[0]).AsNative();
  // The first sample in [iFrom, iTo) whose time after sample 0 is before
  // the one of the sample before it, else -1. Times after sample 0 are
  // below 2^48: compared as signed, whole blocks at a time.
  const auto FirstBack = [&](std::int64_t iFrom, std::int64_t iTo) {
    constexpr std::int64_t BLOCK = 4096;
    for (std::int64_t iBlock = iFrom; iBlock < iTo; iBlock += BLOCK) {
      const std::int64_t iEnd = std::min(iBlock + BLOCK, iTo);
      bool bBack = false;
      for (std::int64_t i = iBlock; i < iEnd; ++i) {
        // Subtracting modulo 2^48 keeps a counter wrap in order: with sample 0 at 2^48 - 10, a
        // time of 5 becomes 15.
        const auto llAfter = static_cast<std::int64_t>((getTime(aSamples[i]).AsNative() - w64First) & WORD48::MASK);
        const auto llBefore = static_cast<std::int64_t>((getTime(aSamples[i - 1]).AsNative() - w64First) & WORD48::MASK);
        bBack |= llAfter < llBefore;
      }
      // The first pass only tells whether the block holds a step back; the second finds its index.
      // Equal times do not count.
      if (!bBack) continue;
      for (std::int64_t i = iBlock; i < iEnd; ++i)
        if (((getTime(aSamples[i]).AsNative() - w64First) & WORD48::MASK) <
            ((getTime(aSamples[i - 1]).AsNative() - w64First) & WORD48::MASK))
          return i;
    }
    return std::int64_t{-1};
  };
  // A large capture's samples are gone through side by side, as its load reads them.
  constexpr std::int64_t PART_SAMPLES = std::int64_t{1} << 20;
  // Below 2^21 samples there is one part, and 10^7 samples give at most 8. hardware_concurrency()
  // may return 0, which the inner clamp turns into 1.
  const auto nParts = static_cast<std::size_t>(
      std::clamp<std::int64_t>(m_nSamples / PART_SAMPLES, 1, std::clamp(std::thread::hardware_concurrency(), 1u, 8u)));
  std::vector<std::int64_t> aiBack(nParts);
  RunSideBySide(0, nParts, [&](std::size_t k) {
    // Each part ends where the next begins, and its first sample is compared with the last of the
    // part before, so no pair is missed at a border.
    const std::int64_t iFrom = 1 + (m_nSamples - 1) * static_cast<std::int64_t>(k) / static_cast<std::int64_t>(nParts);
    const std::int64_t iTo = 1 + (m_nSamples - 1) * static_cast<std::int64_t>(k + 1) / static_cast<std::int64_t>(nParts);
    aiBack[k] = FirstBack(iFrom, iTo);
  });
  // Parts are in sample order, so the first hit is the earliest in the capture.
  for (std::int64_t iBack : aiBack)
    if (iBack >= 0) return iBack;
  return -1;
}

std::string CCaptureFile::timeBackText(std::int64_t iSample)
{
  return "sample " + std::to_string(iSample) + "'s time is before the one before it";
}
