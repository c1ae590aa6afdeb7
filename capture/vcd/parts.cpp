// The changes of a large dump read in parts side by side, and joined.
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "capture/loadprogress.h"
#include "capture/sidebyside.h"
#include "capture/vcd/changes.h"
#include "capture/vcd/reader.h"

namespace vcd {

namespace {

// A large dump's changes are read in parts side by side, one per core, each
// of at least PART_BYTES, at most MAX_PARTS.
constexpr std::size_t PART_BYTES = std::size_t{1} << 20;
constexpr std::size_t MAX_PARTS = 16;
constexpr std::size_t MAX_FORCED_PARTS = 64;
constexpr std::size_t START_SEARCH_BYTES = std::size_t{64} << 10;  // of a part's start: no "#" line there, no part  // what the tests may ask for, to put the parts' starts anywhere
constexpr std::int64_t BYTES_PER_SAMPLE_GUESS = 8;  // a one-bit change and a time take 6 bytes at the least
constexpr std::int64_t COPY_SAMPLES = 1 << 16;             // the parts' stores go in steps of this, copied

// The load's progress, which all parts advance.
struct PROGRESS {
  CLoadProgress* pProgress = nullptr;   // the capture's, may be null
  std::uint64_t u64Before = 0;          // bytes read before the parts
  std::uint64_t u64Total = 0;           // bytes of the changes
  std::atomic<std::uint64_t> u64Done{0}; // bytes the parts have read
  std::atomic<bool> bStop{false};       // the load is to stop
};

// What the parts of a dump read side by side share, read only: the reader's
// identifier codes and lines, and what the serial start found.
struct PART_TABLES {
  const VCD_CODES* pCodes = nullptr;
  std::vector<int> anLineOfCand;   // capture line of each candidate, -1 for none
  WORD wLines = 0;                 // bit k: capture line k exists
  WORD wFirst = 0;                 // the levels of sample 0
  std::uint64_t w64FirstTime = 0;  // of sample 0, in dump units
  std::uint64_t w64Multiply = 1;   // ticks of a dump unit (the tick divides none)
  PROGRESS* pProgress = nullptr;   // which they all advance
  bool bMapped = false;            // the dump is a file's mapping: the pages read can go
};

// A part's lines in one word: the levels in bits 0..15, the unknown lines in
// 16..31, of them those in high impedance in 32..47.
using STATE = std::uint64_t;
constexpr STATE Spread(WORD w) { return STATE{w} | STATE{w} << 16 | STATE{w} << 32; }
constexpr WORD LevelsOf(STATE s) { return static_cast<WORD>(s); }
constexpr WORD UnknownOf(STATE s) { return static_cast<WORD>(s >> 16); }
constexpr WORD HighZOf(STATE s) { return static_cast<WORD>(s >> 32); }

// One part of the changes, from a "#" line to the next part's, read without
// the levels the parts before it leave: it learns which lines it sets and
// stores its samples with the others' levels still open (0). Where a sample
// depends on those levels (a time that sets a line first), it is kept as a
// maybe, for the join to decide. Anything the fast reading does not follow
// (a malformed word, a time going back, words running past the part's end)
// gives the part up: the one-thread reader reads from its start again and
// says what the user is told.
class CVcdPart {
 public:
  // A sample whose being a change depends on the levels before the part.
  struct MAYBE {
    std::int64_t n;     // into the part's samples
    STATE u64State;     // of the set lines
    WORD wKnown;        // lines set in the part by then
    bool bHadPrevious;  // an earlier time of the part ended
    STATE u64PrevState; // state and set lines at the end of that time
    WORD wPrevKnown;
  };
  // From sample n on (to the next fill), the lines wKnown were set in the part.
  struct FILL {
    std::int64_t n;
    WORD wKnown;
  };
  struct DUMP_EVENT {
    std::uint64_t w64Time;
    bool bOn;  // $dumpon, else $dumpoff
  };
  enum PEEK { PEEK_NONE, PEEK_BAD, PEEK_SAME, PEEK_LATER };  // the next part's first time

  CVcdPart(const PART_TABLES& tables, const char* pBegin, const char* pEnd, const char* pDataEnd, CSampleStore& store,
           std::int64_t nFirst)
      : m_tables(tables), m_words(pBegin, static_cast<std::size_t>(pEnd - pBegin)), m_pEnd(pEnd),
        m_pDataEnd(pDataEnd), m_store(store), m_nFirst(nFirst), m_pTold(pBegin), m_pDropped(pBegin)
  {
  }
  // The first part goes on from the levels and time the serial start left.
  void StartKnown(std::uint64_t w64Time, STATE u64State)
  {
    m_bKnownStart = true;
    m_w64Time = w64Time;
    m_u64State = m_u64PrevState = u64State;
    m_wKnown = m_wPrevKnown = m_tables.wLines;
    m_bHavePrevious = true;
  }
  void Read();

  bool m_bGaveUp = false;
  std::uint64_t m_w64Time = 0;  // current time at the end
  int m_nTimeLine = 0;          // line of its last "#" in the part (from 1), 0 for none
  int m_nLineEnds = 0;          // line ends in the part
  STATE m_u64State = 0;         // of the set lines now
  WORD m_wKnown = 0;            // lines set in the part
  bool m_bHavePrevious = false; // a time ended in the part (or before it, for the first)
  STATE m_u64PrevState = 0;     // m_u64State and m_wKnown at the end of the last time that ended
  WORD m_wPrevKnown = 0;
  bool m_bEnded = false;        // a time ended in the part
  WORD m_wKnownAtFirstEnd = 0;  // m_wKnown when the first did
  WORD m_wChanged = 0;          // set lines that differed from sample 0 at the end of a time
  std::int64_t m_nSamples = 0;  // stored from m_nFirst on
  // The unknown lines and those in high impedance of each sample stored,
  // from the first that has one (empty until then).
  std::vector<WORD> m_awUnknown;
  std::vector<WORD> m_awHighZ;
  std::vector<MAYBE> m_aMaybes;
  std::vector<FILL> m_aFills;
  std::vector<DUMP_EVENT> m_aEvents;
  PEEK m_ePeek = PEEK_NONE;
  std::uint64_t m_w64PeekTime = 0;
  std::size_t m_nPeekChars = 0;  // of the next part's first word

 private:
  const PART_TABLES& m_tables;
  CVcdWords m_words;
  const char* m_pEnd;
  const char* m_pDataEnd;
  CSampleStore& m_store;
  std::int64_t m_nFirst;  // index of the part's first sample in m_store
  bool m_bKnownStart = false;

  template <typename TReader>
  friend bool ::vcd::ReadChangeWords(CVcdWords& words, const VCD_CODES& codes, TReader& reader);
  template <typename TSet>
  friend void ::vcd::ApplyLevel(std::size_t nCand, char ch, TSet& set);

  std::uint64_t m_u64Times = 0;  // times read, for the progress every 4096 of them
  const char* m_pTold;           // read up to here in the progress
  const char* m_pDropped;        // a mapped dump's pages before this were given back

  bool GiveUp()
  {
    m_bGaveUp = true;
    return false;
  }
  void TellProgress()
  {
    PROGRESS& progress = *m_tables.pProgress;
    const char* const p = m_words.Mark().p;
    const std::uint64_t u64Done = progress.u64Done.fetch_add(static_cast<std::uint64_t>(p - m_pTold)) +
                                  static_cast<std::uint64_t>(p - m_pTold);
    m_pTold = p;
    // A mapped dump's pages read need not stay: the dump takes no more memory than a part's step.
    if (m_tables.bMapped && p - m_pDropped >= static_cast<std::ptrdiff_t>(DROP_BYTES)) {
      const auto Page = [](const char* pc) { return reinterpret_cast<std::uintptr_t>(pc) & ~std::uintptr_t{4095}; };
      const std::uintptr_t uFrom = Page(m_pDropped + 4095), uTo = Page(p);
      if (uTo > uFrom) madvise(reinterpret_cast<void*>(uFrom), uTo - uFrom, MADV_DONTNEED);
      m_pDropped = p;
    }
    if (progress.bStop.load(std::memory_order_relaxed) ||
        !LoadProgressAt(progress.pProgress, progress.u64Before + u64Done, progress.u64Total)) {
      progress.bStop.store(true, std::memory_order_relaxed);
      GiveUp();
    }
  }
  // The steps of ReadChangeWords.
  void SetCandidate(std::size_t nCand, bool bHigh)
  {
    const int nLine = m_tables.anLineOfCand[nCand];
    if (nLine < 0) return;
    const WORD wBit = static_cast<WORD>(1u << nLine);
    m_u64State = (m_u64State & ~Spread(wBit)) | (bHigh ? wBit : 0u);
    m_wKnown = static_cast<WORD>(m_wKnown | wBit);
  }
  void SetUnknown(std::size_t nCand, bool bHighZ)
  {
    const int nLine = m_tables.anLineOfCand[nCand];
    if (nLine < 0) return;
    const WORD wBit = static_cast<WORD>(1u << nLine);
    m_u64State = (m_u64State & ~Spread(wBit)) | STATE{wBit} << 16 | (bHighZ ? STATE{wBit} << 32 : 0);
    m_wKnown = static_cast<WORD>(m_wKnown | wBit);
  }
  void Started() {}
  bool Time(std::string_view sv);
  void DumpOff() { m_aEvents.push_back({m_w64Time, false}); }
  void DumpOn() { m_aEvents.push_back({m_w64Time, true}); }
  bool SkipToEnd(std::string_view sv);
  bool Analog(std::string_view) { return GiveUp(); }
  // Where the one-thread reader refuses the dump, the part gives up.
  void BadValue(VALUE_FAULT, std::string_view, const VALUE&) { GiveUp(); }
  void EndTime();
  void Store(bool bMaybe);
  void Peek();
};

// A time: where it is later, the time before ends. Gives up on a time
// going back, which the one-thread reader refuses.
bool CVcdPart::Time(std::string_view sv)
{
  if ((++m_u64Times & 0xFFF) == 0) TellProgress();
  std::uint64_t w64Time = 0;
  if (!ParseUnsigned(sv.substr(1), w64Time) || w64Time < m_w64Time) return GiveUp();
  if (w64Time > m_w64Time) EndTime();
  m_w64Time = w64Time;
  m_nTimeLine = m_words.Line();
  return !m_bGaveUp;
}

// The words of a $comment and the like, up to its $end.
bool CVcdPart::SkipToEnd(std::string_view)
{
  std::string_view sv;
  while (m_words.Next(sv)) {
    if (sv == "$end") return true;
    if (sv[0] == '\0') break;  // the one-thread reader says where
  }
  return GiveUp();
}

// A time ends: a sample where the levels changed, a maybe where that depends
// on levels from before the part.
void CVcdPart::EndTime()
{
  m_wChanged = static_cast<WORD>(m_wChanged | ((LevelsOf(m_u64State) ^ m_tables.wFirst) & m_wKnown));
  if (!m_bEnded) {
    m_bEnded = true;
    m_wKnownAtFirstEnd = m_wKnown;
  }
  if (!m_bHavePrevious) {
    Store(true);
  } else if (((m_u64State ^ m_u64PrevState) & Spread(m_wPrevKnown)) != 0) {
    Store(false);
  } else if (m_wKnown != m_wPrevKnown) {
    Store(true);
  }
  m_bHavePrevious = true;
  m_u64PrevState = m_u64State;
  m_wPrevKnown = m_wKnown;
}

void CVcdPart::Store(bool bMaybe)
{
  if (m_bGaveUp) return;
  const std::int64_t n = m_nFirst + m_nSamples;
  if (n == m_store.capacity() && !m_store.grow(n + 1)) {
    GiveUp();
    return;
  }
  if (m_aFills.empty() || m_aFills.back().wKnown != m_wKnown) m_aFills.push_back({m_nSamples, m_wKnown});
  if (bMaybe) m_aMaybes.push_back({m_nSamples, m_u64State, m_wKnown, m_bHavePrevious, m_u64PrevState, m_wPrevKnown});
  for (auto [paw, w] : {std::pair{&m_awUnknown, UnknownOf(m_u64State)}, std::pair{&m_awHighZ, HighZOf(m_u64State)}}) {
    if (paw->empty() && w == 0) continue;
    if (paw->empty()) {
      // As much room as the store has: 2 bytes beside each 8, never twice as many.
      paw->reserve(static_cast<std::size_t>(m_store.capacity() - m_nFirst));
      paw->assign(static_cast<std::size_t>(m_nSamples), 0);
    }
    paw->push_back(w);
  }
  SAMPLE& s = static_cast<SAMPLE*>(m_store)[n];
  s.m_wRaw = static_cast<WORD>(LevelsOf(m_u64State) ^ 0x8000);  // the lines not set read as 0 until the join fills them
  const std::uint64_t w64After = m_w64Time > m_tables.w64FirstTime ? m_w64Time - m_tables.w64FirstTime : 0;
  s.m_ttTime = WORD48::FromNative(w64After * m_tables.w64Multiply);
  ++m_nSamples;
}

// The next part's first word, a time: the current time ends there when it is later.
void CVcdPart::Peek()
{
  if (m_pEnd == m_pDataEnd) return;
  CVcdWords words(m_pEnd, static_cast<std::size_t>(m_pDataEnd - m_pEnd));
  std::string_view sv;
  std::uint64_t w64Time = 0;
  m_ePeek = PEEK_BAD;
  if (!words.Next(sv) || sv.data() != m_pEnd || sv[0] != '#' || !ParseUnsigned(sv.substr(1), w64Time) ||
      w64Time < m_w64Time)
    return;
  m_ePeek = w64Time > m_w64Time ? PEEK_LATER : PEEK_SAME;
  m_w64PeekTime = w64Time;
  m_nPeekChars = sv.size();
  if (m_ePeek == PEEK_LATER) EndTime();
}

void CVcdPart::Read()
{
  std::string_view sv;
  if (!m_bKnownStart) {
    // The part's first word is its "#" line, the time its changes go on from.
    if (!m_words.Next(sv) || sv[0] != '#' || !ParseUnsigned(sv.substr(1), m_w64Time)) {
      GiveUp();
      return;
    }
    m_nTimeLine = 1;
  }
  if (!ReadChangeWords(m_words, *m_tables.pCodes, *this)) return;
  if (m_bGaveUp) return;
  m_nLineEnds = m_words.Mark().nLine - 1;
  TellProgress();
  Peek();
}

}  // namespace

// The changes after the serial start, in parts side by side: each part's
// samples, then the join, which fills in the levels each part did not know,
// drops the maybes that changed nothing and copies the parts after the first
// behind it. Where a part gave up, the one-thread reader goes on from there.
bool CVcdReader::ReadInParts()
{
  const CVcdWords::MARK markStart = m_words.Mark();
  const char* const pBegin = markStart.p;
  const char* const pEnd = m_pDataEnd;
  const std::size_t nBytes = static_cast<std::size_t>(pEnd - pBegin);
  int nParts = m_nParts;
  if (nParts == 0) {
    const unsigned nCores = std::max(1u, std::thread::hardware_concurrency());
    nParts = static_cast<int>(std::min<std::size_t>({nCores, MAX_PARTS, nBytes / PART_BYTES}));
  }
  nParts = std::min(nParts, static_cast<int>(MAX_FORCED_PARTS));
  if (nParts < 2) {
    bool bStopped = false;
    return RunChanges(false, bStopped);
  }
  // Each part after the first begins with a "#" at the start of a line,
  // looked for near where it would begin: a sparse file's gigabytes of NUL
  // bytes are not read for it.
  std::vector<const char*> apStarts{pBegin};
  for (int k = 1; k < nParts; ++k) {
    const char* p = std::max(pBegin + nBytes / static_cast<std::size_t>(nParts) * static_cast<std::size_t>(k), apStarts.back());
    const char* const pLimit = static_cast<std::size_t>(pEnd - p) > START_SEARCH_BYTES ? p + START_SEARCH_BYTES : pEnd;
    while (p < pLimit) {
      const void* pLineEnd = std::memchr(p, '\n', static_cast<std::size_t>(pLimit - p));
      if (pLineEnd == nullptr) break;
      p = static_cast<const char*>(pLineEnd) + 1;
      if (p < pEnd && *p == '#') {
        apStarts.push_back(p);
        break;
      }
    }
  }
  const std::size_t nCount = apStarts.size();

  PART_TABLES tables;
  tables.pCodes = &m_header.m_codes;
  for (const CANDIDATE& cand : m_header.m_aCands) {
    tables.anLineOfCand.push_back(cand.nLine);
    if (cand.nLine >= 0) tables.wLines = static_cast<WORD>(tables.wLines | (1u << cand.nLine));
    if (cand.nLine >= 0 && cand.bFirst) tables.wFirst = static_cast<WORD>(tables.wFirst | (1u << cand.nLine));
  }
  tables.w64FirstTime = m_w64FirstTime;
  tables.w64Multiply = m_w64Multiply;
  PROGRESS progress;
  progress.pProgress = m_cf.m_pLoadProgress;
  progress.u64Total = m_u64Text;
  progress.u64Before = m_u64Text - nBytes;
  tables.pProgress = &progress;
  tables.bMapped = m_bMapped;

  // The first part stores into the capture itself, the others into their own.
  m_cf.m_aSamples.setHugePages(false);
  std::vector<std::unique_ptr<CSampleStore>> apStores;
  std::vector<std::unique_ptr<CVcdPart>> apParts;
  for (std::size_t k = 0; k < nCount; ++k) {
    const char* const pPartEnd = k + 1 < nCount ? apStarts[k + 1] : pEnd;
    CSampleStore* pStore = &m_cf.m_aSamples;
    if (k > 0) {
      apStores.push_back(std::make_unique<CSampleStore>());
      pStore = apStores.back().get();
      pStore->setHugePages(false);
      // About what a dump of one-bit changes holds; more grows, less costs no memory.
      pStore->reserve(static_cast<std::int64_t>(pPartEnd - apStarts[k]) / BYTES_PER_SAMPLE_GUESS);
    }
    apParts.push_back(std::make_unique<CVcdPart>(tables, apStarts[k], pPartEnd, pEnd, *pStore, k > 0 ? 0 : m_cf.m_nSamples));
  }
  const STATE u64Start = m_wLevels | STATE{m_wUnknown} << 16 | STATE{m_wHighZ} << 32;
  apParts[0]->StartKnown(m_w64Time, u64Start);
  RunSideBySide(0, nCount, [&apParts](std::size_t k) { apParts[k]->Read(); });
  if (progress.bStop.load()) return Fail(LOAD_STOPPED);

  // The join, first without touching the reader: per part, the levels before
  // it, where its samples go and which maybes go.
  struct JOIN {
    STATE u64Before = 0;           // the lines at the part's start
    STATE u64StoredBefore = 0;     // those of the last sample before it
    std::int64_t nAt = 0;          // index of its first sample in the capture
    std::vector<std::int64_t> an;  // its maybes that changed nothing
    int nFirstLine = 0;            // line of its first character
  };
  std::vector<JOIN> aJoins(nCount + 1);
  aJoins[0].u64Before = aJoins[0].u64StoredBefore = u64Start;
  aJoins[0].nAt = m_cf.m_nSamples;
  aJoins[0].nFirstLine = markStart.nLine;
  std::size_t nJoined = 0;  // parts that join
  for (; nJoined < nCount; ++nJoined) {
    const CVcdPart& part = *apParts[nJoined];
    JOIN& join = aJoins[nJoined];
    if (part.m_bGaveUp) break;
    const STATE u64Before = join.u64Before;
    const auto Actual = [u64Before](STATE u64State, WORD wKnown) { return u64State | (u64Before & ~Spread(wKnown)); };
    for (const CVcdPart::MAYBE& maybe : part.m_aMaybes) {
      const STATE u64Previous = maybe.bHadPrevious ? Actual(maybe.u64PrevState, maybe.wPrevKnown) : join.u64StoredBefore;
      if (Actual(maybe.u64State, maybe.wKnown) == u64Previous) join.an.push_back(maybe.n);
    }
    JOIN& next = aJoins[nJoined + 1];
    next.u64Before = Actual(part.m_u64State, part.m_wKnown);
    next.u64StoredBefore = part.m_bHavePrevious ? Actual(part.m_u64PrevState, part.m_wPrevKnown) : join.u64StoredBefore;
    next.nAt = join.nAt + part.m_nSamples - static_cast<std::int64_t>(join.an.size());
    next.nFirstLine = join.nFirstLine + part.m_nLineEnds;
    // A time going back at the next part's start: the one-thread reader says so.
    if (nJoined + 1 < nCount && part.m_ePeek == CVcdPart::PEEK_BAD) {
      ++nJoined;
      break;
    }
  }
  if (nJoined > 1 && !m_cf.m_aSamples.reserve(aJoins[nJoined].nAt)) nJoined = 1;  // the rest as the machine allows
  if (nJoined == 0) {
    // The parts' memory goes first: the one-thread reader may need all there is.
    apParts.clear();
    apStores.clear();
    bool bStopped = false;
    return RunChanges(false, bStopped);
  }

  // The unknown lines beside the samples, where any part or the start has them.
  bool bUnknown = m_cf.hasUnknown(), bHighZ = !m_cf.m_awHighZ.empty();
  for (std::size_t k = 0; k < nJoined; ++k) {
    bUnknown = bUnknown || !apParts[k]->m_awUnknown.empty() || UnknownOf(aJoins[k].u64Before) != 0;
    bHighZ = bHighZ || !apParts[k]->m_awHighZ.empty() || HighZOf(aJoins[k].u64Before) != 0;
  }
  // Part after part, each one's memory given back once it is behind the
  // others': the masks take little more than their own room at any time.
  const auto nTotal = static_cast<std::size_t>(aJoins[nJoined].nAt);
  for (std::size_t k = 0; k < nJoined && (bUnknown || bHighZ); ++k) {
    CVcdPart& part = *apParts[k];
    const JOIN& join = aJoins[k];
    for (const bool bHigh : {false, true}) {
      if (!(bHigh ? bHighZ : bUnknown)) continue;
      std::vector<WORD>& awTo = bHigh ? m_cf.m_awHighZ : m_cf.m_awUnknown;
      std::vector<WORD>& awOwn = bHigh ? part.m_awHighZ : part.m_awUnknown;
      const WORD wBefore = bHigh ? HighZOf(join.u64Before) : UnknownOf(join.u64Before);
      if (k == 0) {
        awTo.reserve(nTotal);
        awTo.resize(static_cast<std::size_t>(join.nAt), 0);
      }
      std::size_t iDropped = 0;
      for (std::size_t f = 0; f < part.m_aFills.size(); ++f) {
        const std::int64_t nEnd = f + 1 < part.m_aFills.size() ? part.m_aFills[f + 1].n : part.m_nSamples;
        const WORD wFill = static_cast<WORD>(wBefore & ~part.m_aFills[f].wKnown);
        for (std::int64_t n = part.m_aFills[f].n; n < nEnd; ++n) {
          if (iDropped < join.an.size() && join.an[iDropped] == n) {
            ++iDropped;
            continue;
          }
          awTo.push_back(static_cast<WORD>((awOwn.empty() ? 0 : awOwn[static_cast<std::size_t>(n)]) | wFill));
        }
      }
      std::vector<WORD>().swap(awOwn);
    }
  }

  // The samples of the later parts behind the first's, with the levels filled in.
  m_cf.m_nSamples = aJoins[1].nAt;
  {
    SAMPLE* const aSamples = m_cf.m_aSamples;
    const auto Copy = [&](std::size_t k) {
      const CVcdPart& part = *apParts[k];
      const JOIN& join = aJoins[k];
      CSampleStore& from = *apStores[k - 1];
      const SAMPLE* const aFrom = from;
      std::int64_t nReleased = 0;  // the store's samples before this are given back: the copy takes their place
      std::int64_t nTo = join.nAt;
      std::size_t iDropped = 0;
      for (std::size_t f = 0; f < part.m_aFills.size(); ++f) {
        const std::int64_t nEnd = f + 1 < part.m_aFills.size() ? part.m_aFills[f + 1].n : part.m_nSamples;
        const WORD wFill = static_cast<WORD>(LevelsOf(join.u64Before) & ~part.m_aFills[f].wKnown);
        for (std::int64_t n = part.m_aFills[f].n; n < nEnd; ++n) {
          if (iDropped < join.an.size() && join.an[iDropped] == n) {
            ++iDropped;
            continue;
          }
          SAMPLE& s = aSamples[nTo++];
          s = aFrom[n];
          s.m_wRaw = static_cast<WORD>(s.m_wRaw ^ wFill);
          if (n - nReleased == COPY_SAMPLES) {
            from.release(nReleased, n);
            nReleased = n;
          }
        }
      }
    };
    RunSideBySide(1, nJoined, Copy);
  }
  m_cf.m_nSamples = aJoins[nJoined].nAt;

  // The reader as if it had read up to the end of the last part joined.
  WORD wChanged = 0;
  for (std::size_t k = 0; k < nJoined; ++k) {
    const CVcdPart& part = *apParts[k];
    wChanged = static_cast<WORD>(wChanged | part.m_wChanged);
    if (part.m_bEnded)
      wChanged = static_cast<WORD>(wChanged | ((LevelsOf(aJoins[k].u64Before) ^ tables.wFirst) & ~part.m_wKnownAtFirstEnd & tables.wLines));
    for (const CVcdPart::DUMP_EVENT& event : part.m_aEvents) {
      if (!event.bOn && (m_aOffs.empty() || m_aOffs.back().bOn)) m_aOffs.push_back({event.w64Time, 0, false});
      if (event.bOn && !m_aOffs.empty() && !m_aOffs.back().bOn) m_aOffs.back() = {m_aOffs.back().w64From, event.w64Time, true};
    }
    m_w64Time = part.m_w64Time;
    if (part.m_nTimeLine > 0) m_nTimeLine = aJoins[k].nFirstLine + part.m_nTimeLine - 1;
  }
  const CVcdPart& last = *apParts[nJoined - 1];
  m_wLevels = LevelsOf(aJoins[nJoined].u64Before);
  m_wUnknown = UnknownOf(aJoins[nJoined].u64Before);
  m_wHighZ = HighZOf(aJoins[nJoined].u64Before);
  if (m_cf.m_nSamples > 0) {
    const SAMPLE& s = m_cf.m_aSamples[m_cf.m_nSamples - 1];
    m_bStepChanged = m_bStepChanged || m_cf.m_nSamples > aJoins[0].nAt;
    m_wStepLevels = CCaptureFile::getLines(s);
    m_w64StepTicks = CCaptureFile::getTime(s).AsNative();
  }
  m_bStarted = true;
  for (CANDIDATE& cand : m_header.m_aCands) {
    if (cand.nLine < 0) continue;
    const unsigned nBit = 1u << cand.nLine;
    cand.bLevel = (m_wLevels & nBit) != 0;
    cand.bChanged = cand.bChanged || (wChanged & nBit) != 0;
    cand.bTouched = false;
  }
  // The last part's time may still be open: its next end compares every line.
  m_anTouched.clear();
  for (std::size_t c = 0; c < m_header.m_aCands.size(); ++c) {
    if (m_header.m_aCands[c].nLine < 0 || m_header.m_aCands[c].bChanged) continue;
    m_header.m_aCands[c].bTouched = true;
    m_anTouched.push_back(c);
  }
  if (nJoined == nCount) {
    m_words.Reset({pEnd, aJoins[nCount].nFirstLine});
    EndTime(true);
    return TellProgress(m_u64Text) || Fail(LOAD_STOPPED);
  }
  // The one-thread reader from the part that did not join, or from its first
  // time where that came after the part before.
  CVcdWords::MARK mark{apStarts[nJoined], aJoins[nJoined].nFirstLine};
  if (last.m_ePeek == CVcdPart::PEEK_LATER || last.m_ePeek == CVcdPart::PEEK_SAME) {
    m_w64Time = last.m_w64PeekTime;
    m_nTimeLine = mark.nLine;
    mark.p += last.m_nPeekChars;
  }
  m_words.Reset(mark);
  apParts.clear();
  apStores.clear();
  bool bStopped = false;
  return RunChanges(false, bStopped);
}

}  // namespace vcd
