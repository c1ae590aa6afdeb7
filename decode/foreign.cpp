#include "decode/foreign.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "decode/decoder.h"
#include "decode/uart.h"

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

struct FOREIGN_CONTEXT {
  CSampleExpander* pExpander;
  ANNOTATIONS* pOut;
  std::vector<std::string>* pastrTexts;
  std::atomic<int>* pnPerMille;  // progress for the window, or null
  const std::atomic<bool>* pbCancel;  // the window's Esc, or null
};

bool NextChunk(void* pContext, const std::uint8_t** ppSamples, std::uint64_t* pnSamples)
{
  auto* p = static_cast<FOREIGN_CONTEXT*>(pContext);
  if (p->pnPerMille != nullptr) p->pnPerMille->store(p->pExpander->Progress(), std::memory_order_relaxed);
  if (p->pbCancel != nullptr && p->pbCancel->load(std::memory_order_relaxed)) return false;
  return p->pExpander->Next(ppSamples, pnSamples);
}

void TakeAnnotation(void* pContext, std::uint64_t nStart, std::uint64_t nEnd, const char* pszClass, const char* pszText)
{
  auto* p = static_cast<FOREIGN_CONTEXT*>(pContext);
  p->pastrTexts->push_back(std::string(pszClass) + "\t" + pszText);
  p->pOut->push_back({p->pExpander->TickOf(nStart), p->pExpander->TickOf(nEnd),
                      static_cast<DWORD>(p->pastrTexts->size() - 1), AC_FOREIGN, 0, 0});
}

const ANNOTATION_KIND s_aClasses[] = {{"foreign", AR_FRAME, 0}};

bool RunForeign(const CDecoderRequest& request, DECODE_RUN& run)
{
  std::vector<std::pair<std::string, int>> aChannels;
  for (const DECODER_LINE& line : request.m_aLines) aChannels.emplace_back(line.strRole, line.nBit);
  return DecodeForeign(request.m_strId, aChannels, request.m_aOptions, run.changes, run.aOut, run.astrTexts, run.strError,
                       run.pnPerMille, run.pbCancel, &request.m_aStack);
}

}  // namespace

const DECODER_DESCRIPTOR g_descForeign = {"", {}, {}, s_aClasses, nullptr, RunForeign};

const FOREIGN_MODULE* ForeignModule(std::string& strReason)
{
  if (g_pModule != nullptr) return g_pModule;
  std::error_code ec;
  const std::filesystem::path pathDir = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path();
  for (const std::filesystem::path& path : {pathDir / FOREIGN_MODULE_FILE, pathDir / "../lib/sigtrace" / FOREIGN_MODULE_FILE}) {
    if (!std::filesystem::exists(path, ec)) continue;
    void* pHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (pHandle == nullptr) continue;  // libsigrokdecode itself is missing
    const auto pfnEntry = reinterpret_cast<PFN_FOREIGN_MODULE_ENTRY>(dlsym(pHandle, FOREIGN_MODULE_ENTRY));
    const FOREIGN_MODULE* pModule = pfnEntry != nullptr ? pfnEntry() : nullptr;
    if (pModule != nullptr && pModule->nVersion == FOREIGN_MODULE_VERSION) {
      g_pModule = pModule;
      return g_pModule;
    }
  }
  strReason = "needs libsigrokdecode (Debian's libsigrokdecode4)";
  return nullptr;
}

std::uint64_t ForeignSampleRate(const CChangeList& changes, WORD wMask)
{
  const double dInterval = ShortestStableInterval(changes, wMask);
  const double dFrequency = changes.m_w64Frequency;
  if (dInterval <= 0) return std::max<std::uint64_t>(1, changes.m_w64Frequency / 1000);
  return static_cast<std::uint64_t>(std::min(dFrequency, std::max(1.0, 10.0 * dFrequency / dInterval)));
}

CSampleExpander::CSampleExpander(const CChangeList& changes, const std::vector<int>& anBits, std::uint64_t u64Rate)
    : m_changes(changes),
      m_anBits(anBits),
      m_u64Rate(u64Rate),
      m_nUnitSize(anBits.size() > 8 ? 2 : 1),
      m_nTotal(changes.m_w64Frequency == 0
                   ? 0
                   : static_cast<std::uint64_t>(static_cast<UINT128>(changes.EndTick()) * u64Rate / changes.m_w64Frequency) + 1)
{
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
  return static_cast<std::uint64_t>(static_cast<UINT128>(n) * m_changes.m_w64Frequency / m_u64Rate);
}

bool CSampleExpander::Next(const std::uint8_t** ppSamples, std::uint64_t* pnSamples)
{
  if (m_nNext >= m_nTotal || m_changes.empty()) return false;
  const std::uint64_t nCount = std::min(CHUNK_SAMPLES, m_nTotal - m_nNext);
  m_abChunk.resize(static_cast<std::size_t>(nCount) * static_cast<std::size_t>(m_nUnitSize));
  WORD wUnit = UnitOf(m_changes[m_nChange].Lines());
  for (std::uint64_t i = 0; i < nCount; ++i) {
    // The change in force at each sample: the last one at or before its tick.
    const std::uint64_t w64Tick = TickOf(m_nNext + i);
    bool bMoved = false;
    while (m_nChange + 1 < m_changes.size() && m_changes[m_nChange + 1].Tick() <= w64Tick) {
      ++m_nChange;
      bMoved = true;
    }
    if (bMoved) wUnit = UnitOf(m_changes[m_nChange].Lines());
    m_abChunk[static_cast<std::size_t>(i) * static_cast<std::size_t>(m_nUnitSize)] = static_cast<std::uint8_t>(wUnit);
    if (m_nUnitSize == 2) m_abChunk[static_cast<std::size_t>(i) * 2 + 1] = static_cast<std::uint8_t>(wUnit >> 8);
  }
  m_nNext += nCount;
  *ppSamples = m_abChunk.data();
  *pnSamples = nCount;
  return true;
}

bool DecodeForeign(const std::string& strId, const std::vector<std::pair<std::string, int>>& aChannels,
                   const std::vector<std::pair<std::string, std::string>>& aOptions, const CChangeList& changes,
                   ANNOTATIONS& aOut, std::vector<std::string>& astrTexts, std::string& strError,
                   std::atomic<int>* pnPerMille, const std::atomic<bool>* pbCancel,
                   const std::vector<STACKED_DECODER>* paStack)
{
  const FOREIGN_MODULE* pModule = ForeignModule(strError);
  if (pModule == nullptr) {
    strError = "decoder " + strId + " " + strError;
    return false;
  }
  std::vector<int> anBits;
  std::vector<FOREIGN_CHANNEL> aForeignChannels;
  WORD wMask = 0;
  for (const auto& channel : aChannels) {
    aForeignChannels.push_back({channel.first.c_str(), static_cast<int>(anBits.size())});
    anBits.push_back(channel.second);
    wMask = static_cast<WORD>(wMask | (1u << channel.second));
  }
  std::vector<FOREIGN_OPTION> aForeignOptions;
  for (const auto& option : aOptions) aForeignOptions.push_back({option.first.c_str(), option.second.c_str()});
  // The stacked decoders' options, each decoder's after the one's below.
  std::vector<FOREIGN_OPTION> aStackedOptions;
  std::vector<FOREIGN_STACKED> aStacked;
  if (paStack != nullptr) {
    for (const STACKED_DECODER& stacked : *paStack)
      for (const auto& option : stacked.aOptions) aStackedOptions.push_back({option.first.c_str(), option.second.c_str()});
    std::size_t nFirst = 0;
    for (const STACKED_DECODER& stacked : *paStack) {
      aStacked.push_back({stacked.strId.c_str(), aStackedOptions.data() + nFirst, static_cast<int>(stacked.aOptions.size())});
      nFirst += stacked.aOptions.size();
    }
  }
  CSampleExpander expander(changes, anBits, ForeignSampleRate(changes, wMask));
  FOREIGN_CONTEXT context{&expander, &aOut, &astrTexts, pnPerMille, pbCancel};
  FOREIGN_DECODE decode{};
  decode.pszId = strId.c_str();
  decode.pOptions = aForeignOptions.data();
  decode.nOptions = static_cast<int>(aForeignOptions.size());
  decode.pChannels = aForeignChannels.data();
  decode.nChannels = static_cast<int>(aForeignChannels.size());
  decode.pStacked = aStacked.data();
  decode.nStacked = static_cast<int>(aStacked.size());
  decode.u64SampleRate = ForeignSampleRate(changes, wMask);
  decode.nUnitSize = expander.UnitSize();
  decode.pfnChunk = NextChunk;
  decode.pfnAnnotation = TakeAnnotation;
  decode.pContext = &context;
  if (!pModule->pfnDecode(&decode)) {
    strError = decode.achError;
    return false;
  }
  if (pbCancel != nullptr && pbCancel->load(std::memory_order_relaxed)) {
    strError = "decoding stopped";
    return false;
  }
  return true;
}
