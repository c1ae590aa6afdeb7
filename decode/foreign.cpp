/*
 * Runs a decoder of libsigrokdecode over a change list by expanding the changes into evenly spaced
 * samples and turning the sample numbers of its annotations back into ticks. DecodeForeign chooses
 * the sampling, gathers channels and options into plain arrays and hands the module a set of
 * callbacks. During the run the module pulls samples through NextChunk and delivers results
 * through TakeAnnotation, both working on one FOREIGN_CONTEXT, while StopAsked looks at the stop
 * request from another thread. The same FOREIGN_SAMPLING must serve the expander in both
 * directions, or annotations would land on the wrong ticks.
 */
#include "decode/foreign.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "decode/decoder.h"
#include "decode/uart.h"
#include "platform/codepage.h"

// gcc says so with __SANITIZE_ADDRESS__, clang (the fuzz targets') with __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define SIGTRACE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SIGTRACE_ADDRESS_SANITIZER 1
#endif
#endif

#if defined(SIGTRACE_ADDRESS_SANITIZER)
// libsigrokdecode's Python keeps what it allocated until the process ends;
// the sanitizer build reports our own leaks only.
extern "C" const char* __lsan_default_suppressions()
{
  return "leak:libpython3\nleak:libsigrokdecode\nleak:libglib-2.0\nleak:libgobject-2.0\n";
}
// Nor a table of what it passed over, which would end up in the messages.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif

namespace {

const FOREIGN_MODULE* g_pModule = nullptr;  // loaded by ForeignModule, kept to the end
std::atomic<std::uint32_t> g_u32NoProgressMs{FOREIGN_NO_PROGRESS_MS};  // SetForeignNoProgressLimit

struct FOREIGN_CONTEXT {
  DECODE_RUN* pRun;  // drained before each chunk
  CSampleExpander* pExpander;
  ANNOTATIONS* pOut;
  std::vector<std::string>* pastrTexts;
  std::atomic<int>* pnPerMille;  // progress for the window, or null
  const std::atomic<bool>* pbCancel;  // the window's Esc, or null
  std::unordered_map<std::string, DWORD> mapTexts;  // index of each text in *pastrTexts: a text repeated is kept once
};

bool NextChunk(void* pContext, const std::uint8_t** ppSamples, std::uint64_t* pnSamples)
{
  auto* p = static_cast<FOREIGN_CONTEXT*>(pContext);
  // The drain comes first, so it also gets what was found in the chunk before when this call then
  // stops or finds no more samples. A stop and the end of the samples both return false here;
  // DecodeForeign tells them apart afterwards by reading pbCancel again.
  DrainRun(*p->pRun);
  if (p->pnPerMille != nullptr) p->pnPerMille->store(p->pExpander->Progress(), std::memory_order_relaxed);
  if (p->pbCancel != nullptr && p->pbCancel->load(std::memory_order_relaxed)) return false;
  return p->pExpander->Next(ppSamples, pnSamples);
}

// Asked from the module's watching thread while a chunk is decoded.
bool StopAsked(void* pContext)
{
  // Reads only a pointer that stays fixed during the run and an atomic, because the decoding
  // thread may be changing the rest of the context at the same time.
  const auto* p = static_cast<const FOREIGN_CONTEXT*>(pContext);
  return p->pbCancel != nullptr && p->pbCancel->load(std::memory_order_relaxed);
}

// "5 s", "0.2 s": the limit as the message gives it.
std::string SecondsText(std::uint32_t u32Milliseconds)
{
  char ach[32];
  std::snprintf(ach, sizeof ach, "%g s", u32Milliseconds / 1000.0);
  return ach;
}

void TakeAnnotation(void* pContext, std::uint64_t nStart, std::uint64_t nEnd, const char* pszClass, const char* pszText)
{
  auto* p = static_cast<FOREIGN_CONTEXT*>(pContext);
  // A drain emptied the texts: their indexes start again.
  if (p->pastrTexts->empty()) p->mapTexts.clear();
  std::string strText = std::string(pszClass).append(1, '\t').append(pszText);
  // The size before the insertion is the index a new text will get: with three texts kept, a new
  // one gets 3, and a repeated one gets the index it already has. The string was moved into the
  // map, so the vector's copy is taken from the key.
  const auto [it, bNew] = p->mapTexts.try_emplace(std::move(strText), static_cast<DWORD>(p->pastrTexts->size()));
  if (bNew) p->pastrTexts->push_back(it->first);
  p->pOut->push_back({p->pExpander->TickOf(nStart), p->pExpander->TickOf(nEnd), it->second, AC_FOREIGN, 0, 0});
}

const ANNOTATION_KIND s_aClasses[] = {{"foreign", AR_FRAME, 0}};

bool RunForeign(const CDecoderRequest& request, DECODE_RUN& run)
{
  std::vector<std::pair<std::string, int>> aChannels;
  // Only the role name and the resolved bit of each line are passed on; their order decides the
  // bit each channel takes in a sample.
  for (const DECODER_LINE& line : request.m_aLines) aChannels.emplace_back(line.strRole, line.nBit);
  return DecodeForeign(request.m_strId, aChannels, request.m_aOptions, request.m_aStack, run);
}

}  // namespace

// Its run may be streamed because ForeignSampling and the expander read such a list through
// ReadChunk only, in pieces of STREAM_PREFIX changes.
const DECODER_DESCRIPTOR g_descForeign = {"", {}, {}, s_aClasses, nullptr, RunForeign, nullptr, true};

void SetForeignNoProgressLimit(std::uint32_t u32Milliseconds) { g_u32NoProgressMs.store(u32Milliseconds); }

std::uint32_t ForeignNoProgressLimit() { return g_u32NoProgressMs.load(); }

const FOREIGN_MODULE* ForeignModule(std::string& strReason)
{
  // Only success is remembered: after a failure the next call searches again. strReason is written
  // on failure alone, so callers must not read it when they get a module.
  if (g_pModule != nullptr) return g_pModule;
  std::error_code ec;
  const std::filesystem::path pathDir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  for (const std::filesystem::path& path : {pathDir / FOREIGN_MODULE_FILE, pathDir / "../lib/sigtrace" / FOREIGN_MODULE_FILE}) {
    if (!std::filesystem::exists(path, ec)) continue;
    void* pHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (pHandle == nullptr) continue;  // libsigrokdecode itself is missing
    const auto pfnEntry = reinterpret_cast<PFN_FOREIGN_MODULE_ENTRY>(dlsym(pHandle, FOREIGN_MODULE_ENTRY));
    const FOREIGN_MODULE* pModule = pfnEntry != nullptr ? pfnEntry() : nullptr;
    // A module of another version is passed over and the next place is tried, since the layout of
    // the structures shared with it may differ. The handle of the accepted one is never closed, as
    // its functions are called until the process ends.
    if (pModule != nullptr && pModule->nVersion == FOREIGN_MODULE_VERSION) {
      g_pModule = pModule;
      return g_pModule;
    }
  }
  strReason = "needs libsigrokdecode (Debian's libsigrokdecode4)";
  return nullptr;
}

namespace {

std::uint64_t Gcd(std::uint64_t a, std::uint64_t b)
{
  // Gcd(0, x) is x, so a running divisor can start at 0 and take the first tick as it is. Gcd(12,
  // 30) goes through (30, 12) and (12, 6) to 6.
  while (b != 0) {
    const std::uint64_t r = a % b;
    a = b;
    b = r;
  }
  return a;
}

// "2 us", "1.5 ms": a span of ticks for messages.
std::string SpanText(std::uint64_t w64Ticks, std::uint64_t w64Frequency)
{
  // The frequency must not be 0; both callers raise it to 1 at least.
  const double dSeconds = static_cast<double>(w64Ticks) / static_cast<double>(w64Frequency);
  char ach[40];
  if (dSeconds < 1e-6) std::snprintf(ach, sizeof ach, "%g ns", dSeconds * 1e9);
  else if (dSeconds < 1e-3) std::snprintf(ach, sizeof ach, "%g us", dSeconds * 1e6);
  else if (dSeconds < 1) std::snprintf(ach, sizeof ach, "%g ms", dSeconds * 1e3);
  else std::snprintf(ach, sizeof ach, "%g s", dSeconds);
  return ach;
}

}  // namespace

bool ForeignSampling(const CChangeList& changes, WORD wMask, std::uint64_t u64SampleRate, FOREIGN_SAMPLING& sampling,
                     std::string& strError)
{
  sampling = FOREIGN_SAMPLING();
  const std::uint64_t w64Frequency = std::max<std::uint64_t>(1, changes.m_w64Frequency);
  // One pass over the whole list: the lines' shortest interval and the step all their changes lie on.
  std::uint64_t w64Gcd = 0, w64Shortest = 0;
  const std::size_t n = changes.Count();
  const std::uint64_t w64Mask = wMask;
  std::uint64_t w64Last = 0;
  std::uint64_t w64Before = 0;  // the change before, packed
  const auto look = [&](const CHANGE* p, std::size_t nCount, std::size_t nFirst) {
    for (std::size_t i = 0; i < nCount; ++i) {
      const std::uint64_t w64Packed = p[i].w64Packed;
      // The first entry of the list only gives the starting levels and is no change. Entries where
      // only lines outside the mask differ are skipped too, so they neither shorten the interval
      // nor make the sampling finer.
      const bool bChanged = nFirst + i > 0 && ((w64Packed ^ w64Before) & w64Mask) != 0;
      w64Before = w64Packed;
      if (!bChanged) continue;
      const std::uint64_t w64Tick = p[i].Tick();
      // Takes the ticks themselves, not the intervals, because sample 0 lies at tick 0 and every
      // change must fall on a multiple of the step. Changes at ticks 12 and 30 give 6, which puts
      // them on samples 2 and 5.
      w64Gcd = Gcd(w64Gcd, w64Tick);
      // The stretch from the start to the first change is left out, as it may be cut off by the
      // capture's beginning. For changes at 12 and 30 the shortest interval is 18.
      if (w64Last != 0 && (w64Shortest == 0 || w64Tick - w64Last < w64Shortest)) w64Shortest = w64Tick - w64Last;
      w64Last = w64Tick;
    }
  };
  if (!changes.IsStreamed()) {
    look(changes.data(), changes.size(), 0);
  } else {
    std::vector<CHANGE> aChunk;
    for (std::size_t i = 0; i < n; i += aChunk.size()) {
      changes.ReadChunk(i, CChangeList::STREAM_PREFIX, aChunk);
      if (aChunk.empty()) break;
      // The index of the chunk's first change goes along, so that only the very first entry of the
      // list counts as the start; w64Before carries the levels over from one chunk to the next.
      look(aChunk.data(), aChunk.size(), i);
    }
  }
  sampling.u64Shortest = w64Shortest;
  const std::uint64_t w64End = changes.EndTick();
  if (u64SampleRate != 0) {
    sampling.u64TickNum = w64Frequency;
    sampling.u64TickDen = u64SampleRate;
    // Refuses when the shortest interval is less than one sample, multiplied out in 128 bits to
    // avoid both rounding and overflow. At 100 MHz, 50 ticks with samplerate=1000000 give
    // 50,000,000 < 100,000,000, and the rate needed, rounded up, is 2000000.
    if (w64Shortest != 0 && static_cast<UINT128>(w64Shortest) * u64SampleRate < w64Frequency) {
      const std::uint64_t u64Needed = (w64Frequency + w64Shortest - 1) / w64Shortest;
      strError = "an interval of its lines lasts " + SpanText(w64Shortest, w64Frequency) + ", shorter than a sample at samplerate=" +
                 std::to_string(u64SampleRate) + "; give samplerate=" + std::to_string(u64Needed) + " or more";
      return false;
    }
  } else if (w64Gcd == 0) {
    // Nothing changes: a sample a millisecond tells that.
    sampling.u64TickNum = std::max<std::uint64_t>(1, w64Frequency / 1000);
  } else if (w64End / w64Gcd < FOREIGN_EXACT_SAMPLES) {
    // Every change falls exactly on a sample, and the number of samples stays within what
    // FOREIGN_EXACT_SAMPLES allows.
    sampling.u64TickNum = w64Gcd;
  } else {
    // A shortest interval of 1000 ticks gives 50 ticks per sample. Below 20 ticks the division
    // gives 0, so the step is raised to one tick, the finest there is.
    sampling.u64TickNum = std::max<std::uint64_t>(1, w64Shortest / FOREIGN_SHORTEST_SAMPLES);
  }
  // Half the divisor is added to round to the nearest: 100 MHz with 6 ticks per sample gives
  // 16666667. The decoder sees this rounded rate, but ticks are computed from the exact fraction,
  // so the rounding does not add up over a long capture.
  sampling.u64Rate = std::max<std::uint64_t>(
      1, static_cast<std::uint64_t>((static_cast<UINT128>(w64Frequency) * sampling.u64TickDen + sampling.u64TickNum / 2) /
                                    sampling.u64TickNum));
  // One more than the quotient, because sample 0 counts: an end at tick 30 with 6 ticks per sample
  // makes samples 0 to 5.
  sampling.u64Samples =
      n == 0 ? 0 : static_cast<std::uint64_t>(static_cast<UINT128>(w64End) * sampling.u64TickDen / sampling.u64TickNum) + 1;
  return true;
}

CSampleExpander::CSampleExpander(const CChangeList& changes, const std::vector<int>& anBits, const FOREIGN_SAMPLING& sampling)
    : m_changes(changes),
      m_anBits(anBits),
      m_sampling(sampling),
      m_nUnitSize(anBits.size() > 8 ? 2 : 1),
      m_nTotal(changes.Count() == 0 ? 0 : static_cast<std::uint64_t>(static_cast<UINT128>(changes.EndTick()) * sampling.u64TickDen / sampling.u64TickNum) + 1)
{
}

const CHANGE& CSampleExpander::At(std::size_t n)
{
  if (!m_changes.IsStreamed()) return m_changes[n];
  if (n < m_nWindowFrom || n >= m_nWindowFrom + m_aWindow.size()) {
    // Read on from the window's end, its last change kept: the expander looks one change ahead.
    std::vector<CHANGE> aKept;
    std::size_t nFrom = n;
    // With changes 0 to 999 in the window, asking for 1000 keeps 999 in front and the window then
    // starts at 999. Next needs this, since it looks at m_nChange + 1 and then goes back to
    // m_nChange. Any other index outside the window starts a new one at n.
    if (!m_aWindow.empty() && n == m_nWindowFrom + m_aWindow.size()) {
      aKept.push_back(m_aWindow.back());
      nFrom = n - 1;
    }
    m_changes.ReadChunk(n, CChangeList::STREAM_PREFIX, m_aWindow);
    m_aWindow.insert(m_aWindow.begin(), aKept.begin(), aKept.end());
    m_nWindowFrom = nFrom;
  }
  // For a streamed list the reference holds only until a later call moves the window, so take what
  // you need from it at once.
  return m_aWindow[n - m_nWindowFrom];
}

WORD CSampleExpander::UnitOf(WORD wLines) const
{
  WORD wUnit = 0;
  for (std::size_t k = 0; k < m_anBits.size(); ++k)
    if (wLines & (1u << m_anBits[k])) wUnit = static_cast<WORD>(wUnit | (1u << k));
  return wUnit;
}

std::uint64_t CSampleExpander::TickOf(std::uint64_t n) const
{
  return static_cast<std::uint64_t>(static_cast<UINT128>(n) * m_sampling.u64TickNum / m_sampling.u64TickDen);
}

std::uint64_t CSampleExpander::SampleAt(std::uint64_t w64Tick) const
{
  // The smallest n with n * num / den >= tick (as TickOf rounds down).
  const UINT128 u = static_cast<UINT128>(w64Tick) * m_sampling.u64TickDen;
  // The quotient is only a first guess, put right by the two loops so that it agrees with TickOf's
  // rounding. With 10/3 ticks per sample, tick 3 gives 9 / 10 = 0; TickOf(0) is 0, too early, and
  // TickOf(1) is 3, so the answer is 1.
  std::uint64_t n = static_cast<std::uint64_t>(u / m_sampling.u64TickNum);
  while (n > 0 && TickOf(n - 1) >= w64Tick) --n;
  while (TickOf(n) < w64Tick) ++n;
  return n;
}

bool CSampleExpander::Next(const std::uint8_t** ppSamples, std::uint64_t* pnSamples)
{
  if (m_nNext >= m_nTotal || m_changes.Count() == 0) return false;
  const std::uint64_t nCount = std::min(CHUNK_SAMPLES, m_nTotal - m_nNext);
  const std::uint64_t nEnd = m_nNext + nCount;
  // The buffer is used again for each chunk, so the samples handed out are valid only until the
  // next call.
  m_abChunk.resize(static_cast<std::size_t>(nCount) * static_cast<std::size_t>(m_nUnitSize));
  // The samples between two changes carry one unit: filled as runs.
  std::uint64_t nSample = m_nNext;
  while (nSample < nEnd) {
    // The change in force at nSample: the last one at or before its tick.
    const std::uint64_t w64Tick = TickOf(nSample);
    // If several changes lie between two samples, the loop below passes over all but the last, and
    // the levels in between do not reach the decoder.
    const std::size_t nChanges = m_changes.Count();
    while (m_nChange + 1 < nChanges && At(m_nChange + 1).Tick() <= w64Tick) ++m_nChange;
    // The run ends before the first sample at or after the next change, or at the chunk's end.
    // With 6 ticks per sample and changes at 12 and 30, the run from sample 2 covers samples 2 to
    // 4.
    const std::uint64_t nRunEnd = m_nChange + 1 < nChanges ? std::min(nEnd, SampleAt(At(m_nChange + 1).Tick())) : nEnd;
    const WORD wUnit = UnitOf(At(m_nChange).Lines());
    std::uint8_t* pb = m_abChunk.data() + static_cast<std::size_t>(nSample - m_nNext) * static_cast<std::size_t>(m_nUnitSize);
    // At least one sample is filled, so the loop moves on in any case.
    const std::size_t nRun = static_cast<std::size_t>(std::max(nRunEnd, nSample + 1) - nSample);
    if (m_nUnitSize == 1) {
      std::memset(pb, static_cast<std::uint8_t>(wUnit), nRun);
    } else {
      for (std::size_t i = 0; i < nRun; ++i) {
        // Two-byte units go out low byte first, whatever the machine's byte order.
        pb[2 * i] = static_cast<std::uint8_t>(wUnit);
        pb[2 * i + 1] = static_cast<std::uint8_t>(wUnit >> 8);
      }
    }
    nSample += nRun;
  }
  m_nNext = nEnd;
  *ppSamples = m_abChunk.data();
  *pnSamples = nCount;
  return true;
}

bool DecodeForeign(const std::string& strId, const std::vector<std::pair<std::string, int>>& aChannels,
                   const std::vector<std::pair<std::string, std::string>>& aOptionsGiven,
                   const std::vector<STACKED_DECODER>& aStack, DECODE_RUN& run)
{
  std::string& strError = run.strError;
  const CChangeList& changes = run.changes;
  const FOREIGN_MODULE* pModule = ForeignModule(strError);
  if (pModule == nullptr) {
    strError = "decoder " + strId + " " + strError;
    return false;
  }
  std::uint64_t u64SampleRate = 0;
  std::vector<std::pair<std::string, std::string>> aOptions;
  for (const auto& option : aOptionsGiven) {
    // samplerate is taken out here because it sets our sampling; if it is given more than once,
    // the last one counts.
    if (option.first != "samplerate") {
      aOptions.push_back(option);
      continue;
    }
    long lRate = 0;
    if (!ReadWholeNumber(option.second, lRate) || lRate <= 0) {
      strError = "decoder " + strId + ": samplerate=" + option.second + " is not valid; give samples per second, e.g. 1000000";
      return false;
    }
    u64SampleRate = static_cast<std::uint64_t>(lRate);
  }
  std::vector<int> anBits;
  std::vector<FOREIGN_CHANNEL> aForeignChannels;
  WORD wMask = 0;
  for (const auto& channel : aChannels) {
    // The channel's number is its place in anBits, which is also the bit UnitOf gives it. The name
    // is borrowed from aChannels, which outlives the decoding.
    aForeignChannels.push_back({channel.first.c_str(), static_cast<int>(anBits.size())});
    anBits.push_back(channel.second);
    wMask = static_cast<WORD>(wMask | (1u << channel.second));
  }
  // The values are code page 437, as -P's text and the window's prompt give
  // them; libsigrokdecode takes text in UTF-8 only.
  std::vector<std::string> astrValues;
  // Room for all values is reserved at once because the option arrays keep pointers into these
  // strings: a reallocation would move short strings, whose characters lie inside the object, and
  // leave the pointers dangling.
  astrValues.reserve(aOptions.size() + [&aStack] {
    std::size_t n = 0;
    for (const STACKED_DECODER& stacked : aStack) n += stacked.aOptions.size();
    return n;
  }());
  std::vector<FOREIGN_OPTION> aForeignOptions;
  for (const auto& option : aOptions) {
    astrValues.push_back(Utf8FromCp437(option.second.c_str()));
    aForeignOptions.push_back({option.first.c_str(), astrValues.back().c_str()});
  }
  // The stacked decoders' options, each decoder's after the one's below.
  std::vector<FOREIGN_OPTION> aStackedOptions;
  std::vector<FOREIGN_STACKED> aStacked;
  for (const STACKED_DECODER& stacked : aStack)
    for (const auto& option : stacked.aOptions) {
      astrValues.push_back(Utf8FromCp437(option.second.c_str()));
      aStackedOptions.push_back({option.first.c_str(), astrValues.back().c_str()});
    }
  // A second pass, since pointers into aStackedOptions are good only once it has stopped growing.
  // Stacked decoders with 2 and 1 options start at 0 and 2.
  std::size_t nFirst = 0;
  for (const STACKED_DECODER& stacked : aStack) {
    aStacked.push_back({stacked.strId.c_str(), aStackedOptions.data() + nFirst, static_cast<int>(stacked.aOptions.size())});
    nFirst += stacked.aOptions.size();
  }
  FOREIGN_SAMPLING sampling;
  if (!ForeignSampling(changes, wMask, u64SampleRate, sampling, strError)) {
    strError = "decoder " + strId + ": " + strError;
    return false;
  }
  // Told before the first sample is sent, so the user hears of a long run while it can still be
  // stopped.
  if (sampling.u64Samples >= FOREIGN_LARGE_SAMPLES && run.pfnTell != nullptr) {
    run.pfnTell(run.pTellContext, "decoder " + strId + ": " + std::to_string(sampling.u64Samples) + " samples to send at " +
                std::to_string(sampling.u64Rate) + " Hz, the rate that resolves " +
                (u64SampleRate != 0 ? std::string("samplerate= gives") : "its lines' shortest interval, " + SpanText(sampling.u64Shortest, std::max<std::uint64_t>(1, changes.m_w64Frequency))));
  }
  CSampleExpander expander(changes, anBits, sampling);
  FOREIGN_CONTEXT context{&run, &expander, &run.aOut, &run.astrTexts, run.pnPerMille, run.pbCancel, {}};
  FOREIGN_DECODE decode{};
  decode.pszId = strId.c_str();
  decode.pOptions = aForeignOptions.data();
  decode.nOptions = static_cast<int>(aForeignOptions.size());
  decode.pChannels = aForeignChannels.data();
  decode.nChannels = static_cast<int>(aForeignChannels.size());
  decode.pStacked = aStacked.data();
  decode.nStacked = static_cast<int>(aStacked.size());
  decode.u64SampleRate = sampling.u64Rate;
  decode.nUnitSize = expander.UnitSize();
  decode.pfnChunk = NextChunk;
  decode.pfnAnnotation = TakeAnnotation;
  decode.pContext = &context;
  decode.pfnStopAsked = StopAsked;
  decode.u32NoProgressMs = ForeignNoProgressLimit();
  if (!pModule->pfnDecode(&decode)) {
    // The module's own error text is used only when it was not a stop; bNoProgress lets the caller
    // tell a stuck decoder from one that was cancelled.
    if (decode.nStopped == FOREIGN_STOPPED_NO_PROGRESS) {
      run.bNoProgress = true;
      strError = "decoder " + strId + " made no progress in " + SecondsText(decode.u32NoProgressMs) + ": stopped";
    } else if (decode.nStopped == FOREIGN_STOPPED_ASKED) {
      strError = "decoding stopped";
    } else {
      strError = decode.achError;
    }
    return false;
  }
  // A stop seen by NextChunk looks to the module like the end of the samples and may count as
  // success, so it is turned into a failure here.
  if (run.pbCancel != nullptr && run.pbCancel->load(std::memory_order_relaxed)) {
    strError = "decoding stopped";
    return false;
  }
  return true;
}
