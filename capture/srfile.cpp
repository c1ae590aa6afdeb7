#include "capture/srfile.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <cctype>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "capture/capturefile.h"
#include "capture/settings.h"
#include "capture/changefinder.h"
#include "capture/parts.h"
#include "capture/zipfile.h"
#include "platform/replacefile.h"

namespace {

constexpr std::uint64_t WORD48_SPAN = std::uint64_t{1} << 48;
constexpr std::size_t CHUNK_BYTES = std::size_t{4} << 20;  // unpacked bytes of one "logic-1-N" we write

bool Fail(std::string* pstrReason, const std::string& strReason)
{
  if (pstrReason != nullptr) *pstrReason = strReason;
  return false;
}

std::string Trimmed(std::string_view sv)
{
  while (!sv.empty() && std::isspace(static_cast<unsigned char>(sv.front()))) sv.remove_prefix(1);
  while (!sv.empty() && std::isspace(static_cast<unsigned char>(sv.back()))) sv.remove_suffix(1);
  return std::string(sv);
}

// The keys of the metadata's first "[device N]" section, in their order.
struct SR_METADATA {
  std::string strCaptureFile;
  std::uint64_t u64Rate = 0;
  bool bRateGiven = false;
  int nUnitSize = 0;
  int nTotalProbes = 0;
  std::map<int, std::string> mapProbes;   // channel number (from 1) -> name
  std::map<int, std::string> mapAnalog;   // the same for analog channels
};

bool ParseMetadata(const std::string& strText, SR_METADATA& meta, std::string& strReason)
{
  bool bInDevice = false, bSeenDevice = false;
  std::size_t nAt = 0;
  while (nAt < strText.size()) {
    std::size_t nEnd = strText.find('\n', nAt);
    if (nEnd == std::string::npos) nEnd = strText.size();
    const std::string strLine = Trimmed(std::string_view(strText).substr(nAt, nEnd - nAt));
    nAt = nEnd + 1;
    if (strLine.empty() || strLine[0] == '#' || strLine[0] == ';') continue;
    if (strLine[0] == '[') {
      // Only the first device: libsigrok's files hold one.
      const bool bDevice = strLine.compare(0, 8, "[device ") == 0;
      bInDevice = bDevice && !bSeenDevice;
      bSeenDevice = bSeenDevice || bDevice;
      continue;
    }
    if (!bInDevice) continue;
    const std::size_t nEq = strLine.find('=');
    if (nEq == std::string::npos) continue;
    const std::string strKey = Trimmed(std::string_view(strLine).substr(0, nEq));
    const std::string strValue = Trimmed(std::string_view(strLine).substr(nEq + 1));
    const auto Number = [&strValue]() { return std::atoi(strValue.c_str()); };
    if (strKey == "capturefile") {
      meta.strCaptureFile = strValue;
    } else if (strKey == "samplerate") {
      meta.bRateGiven = true;
      if (!ParseSampleRate(strValue, meta.u64Rate)) {
        strReason = "sample rate '" + strValue + "' is not one";
        return false;
      }
    } else if (strKey == "unitsize") {
      meta.nUnitSize = Number();
    } else if (strKey == "total probes") {
      meta.nTotalProbes = Number();
    } else if (strKey.compare(0, 5, "probe") == 0 && strKey.size() > 5 && std::isdigit(static_cast<unsigned char>(strKey[5]))) {
      meta.mapProbes[std::atoi(strKey.c_str() + 5)] = strValue;
    } else if (strKey.compare(0, 6, "analog") == 0 && strKey.size() > 6 && std::isdigit(static_cast<unsigned char>(strKey[6]))) {
      meta.mapAnalog[std::atoi(strKey.c_str() + 6)] = strValue;
    }
  }
  if (!bSeenDevice) {
    strReason = "session file without a device in its metadata";
    return false;
  }
  return true;
}

// The entries that hold the logic samples, in order: "logic-1" alone in a
// version 1 file, "logic-1-1", "logic-1-2"... in a version 2 one.
std::vector<const ZIP_ENTRY*> SampleEntries(const CZipReader& zip, const std::string& strCaptureFile)
{
  std::vector<std::pair<std::uint64_t, const ZIP_ENTRY*>> aNumbered;
  for (const ZIP_ENTRY& entry : zip.Entries()) {
    if (entry.strName == strCaptureFile) {
      aNumbered.emplace_back(0, &entry);
      continue;
    }
    if (entry.strName.size() <= strCaptureFile.size() + 1 || entry.strName.compare(0, strCaptureFile.size(), strCaptureFile) != 0 ||
        entry.strName[strCaptureFile.size()] != '-')
      continue;
    const std::string strNumber = entry.strName.substr(strCaptureFile.size() + 1);
    if (strNumber.size() > 18 || !std::all_of(strNumber.begin(), strNumber.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
      continue;
    aNumbered.emplace_back(std::stoull(strNumber), &entry);
  }
  std::sort(aNumbered.begin(), aNumbered.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const ZIP_ENTRY*> apEntries;
  for (const auto& numbered : aNumbered) apEntries.push_back(numbered.second);
  return apEntries;
}

std::string NameList(const std::map<int, std::string>& map)
{
  std::string str;
  for (const auto& [nNumber, strName] : map) str += (str.empty() ? "" : ", ") + strName;
  return str;
}

// The units of one part of a session (consecutive entries) turned into its
// changes, in two passes: the first counts them, the second writes them
// where the capture has room for them. Units split between two pieces are
// carried over.
class CUnitStream {
 public:
  CUnitStream(const CLineMap& map, std::uint64_t u64Base)
      : m_map(map), m_u64Base(u64Base), m_nUnitSize(static_cast<std::size_t>(map.UnitSize()))
  {
  }

  // Starts a pass: with pOut null it counts, else it writes its samples
  // there (its first unit's too when bFirst), at most nRoom of them, each
  // line compared with wZero for the change mask.
  void Begin(SAMPLE* pOut, bool bFirst, WORD wZero, std::int64_t nRoom)
  {
    m_pOut = pOut;
    m_nRoom = nRoom;
    m_bStoreFirst = bFirst;
    m_wZero = wZero;
    m_nCount = 0;
    m_u64Units = 0;
    m_abCarry.clear();
  }
  // A piece of the part's bytes; false to stop (2^48 units).
  bool Take(const BYTE* p, std::size_t n)
  {
    if (!m_abCarry.empty()) {
      const std::size_t nTake = std::min(n, m_nUnitSize - m_abCarry.size());
      m_abCarry.insert(m_abCarry.end(), p, p + nTake);
      p += nTake;
      n -= nTake;
      if (m_abCarry.size() == m_nUnitSize) {
        Units(m_abCarry.data(), 1);
        m_abCarry.clear();
      }
    }
    const std::size_t nUnits = n / m_nUnitSize;
    Units(p, nUnits);
    m_abCarry.assign(p + nUnits * m_nUnitSize, p + n);
    if (m_u64Base + m_u64Units >= WORD48_SPAN) {
      m_strReason = "more than 2^48 samples";
      return false;
    }
    return true;
  }
  void Fail(const std::string& strReason) { m_strReason = strReason.empty() ? "reading stopped" : strReason; }
  bool Good() const { return m_strReason.empty(); }
  const std::string& Reason() const { return m_strReason; }
  std::uint64_t Base() const { return m_u64Base; }
  std::uint64_t Units() const { return m_u64Units; }
  std::int64_t Count() const { return m_nCount; }  // changes the pass found (the first unit's sample included when stored)
  std::size_t CarriedBytes() const { return m_abCarry.size(); }
  WORD First() const { return m_wFirst; }
  WORD Last() const { return m_wLast; }
  WORD ChangeMask() const { return m_wChangeMask; }

 private:
  void Units(const BYTE* p, std::size_t nUnits)
  {
    if (nUnits == 0) return;
    if (m_u64Units == 0) {
      m_wFirst = m_wLast = m_map.LinesOf(p);
      if (m_bStoreFirst) Store(m_u64Base, m_wFirst);
    }
    const std::uint64_t u64At = m_u64Base + m_u64Units;
    m_u64Units += nUnits;
    FindChanges(p, nUnits, m_map, m_wLast, [&](std::size_t k, WORD wLines) {
      Store(u64At + k, wLines);
      return true;
    });
  }
  void Store(std::uint64_t u64Unit, WORD wLines)
  {
    if (m_pOut != nullptr && m_nCount < m_nRoom) {
      SAMPLE& s = m_pOut[m_nCount];
      s.m_wRaw = static_cast<WORD>(wLines ^ 0x8000);
      s.m_ttTime = WORD48::FromNative(u64Unit);
      m_wChangeMask = static_cast<WORD>(m_wChangeMask | (wLines ^ m_wZero));
    }
    ++m_nCount;
  }

  const CLineMap& m_map;
  std::uint64_t m_u64Base;    // the part's first unit's number in the session
  std::size_t m_nUnitSize;
  SAMPLE* m_pOut = nullptr;   // where the pass writes; null: it counts
  std::int64_t m_nRoom = 0;   // samples there is room for at m_pOut
  bool m_bStoreFirst = false; // the first unit is a sample of its own
  WORD m_wZero = 0;           // the lines of sample 0
  std::int64_t m_nCount = 0;  // samples of the pass
  std::vector<BYTE> m_abCarry;
  std::uint64_t m_u64Units = 0;  // units taken
  WORD m_wFirst = 0;          // the lines of the part's first unit
  WORD m_wLast = 0;           // of its last
  WORD m_wChangeMask = 0;     // lines that differ from sample 0
  std::string m_strReason;    // why it failed; empty while all goes well
};

bool CaptureFromSr(const CZipReader& zip, CCaptureFile& cf, std::string* pstrReason);

}  // namespace

bool HasSrExtension(const char* pszName)
{
  const std::size_t nLen = std::strlen(pszName);
  return nLen >= 3 && strcasecmp(pszName + nLen - 3, ".sr") == 0;
}

std::string SampleRateText(std::uint64_t u64Rate)
{
  static const struct {
    std::uint64_t u64Factor;
    const char* pszUnit;
  } s_aUnits[] = {{1000000000000ull, " THz"}, {1000000000ull, " GHz"}, {1000000ull, " MHz"}, {1000ull, " kHz"}};
  for (const auto& unit : s_aUnits)
    if (u64Rate >= unit.u64Factor && u64Rate % unit.u64Factor == 0) return std::to_string(u64Rate / unit.u64Factor) + unit.pszUnit;
  return std::to_string(u64Rate) + " Hz";
}

bool ParseSampleRate(const std::string& strText, std::uint64_t& u64Rate)
{
  std::size_t n = 0;
  std::uint64_t u64Whole = 0;
  const auto Digit = [&strText](std::size_t k) { return k < strText.size() && strText[k] >= '0' && strText[k] <= '9'; };
  if (!Digit(0)) return false;
  for (; Digit(n); ++n) {
    if (u64Whole > (UINT64_MAX - 9) / 10) return false;
    u64Whole = u64Whole * 10 + static_cast<std::uint64_t>(strText[n] - '0');
  }
  std::string strFraction;
  if (n < strText.size() && strText[n] == '.') {
    for (++n; Digit(n); ++n) strFraction += strText[n];
  }
  while (n < strText.size() && strText[n] == ' ') ++n;
  std::uint64_t u64Factor = 1;
  if (n < strText.size()) {
    switch (strText[n]) {
      case 'k': case 'K': u64Factor = 1000ull; ++n; break;
      case 'm': case 'M': u64Factor = 1000000ull; ++n; break;
      case 'g': case 'G': u64Factor = 1000000000ull; ++n; break;
      case 't': case 'T': u64Factor = 1000000000000ull; ++n; break;
      default: break;
    }
  }
  const std::string strRest = strText.substr(n);
  if (!strRest.empty() && strcasecmp(strRest.c_str(), "Hz") != 0) return false;
  if (u64Whole > UINT64_MAX / u64Factor) return false;
  u64Rate = u64Whole * u64Factor;
  // The fraction's digits as far as the factor reaches (below 1 Hz is dropped).
  std::uint64_t u64Place = u64Factor / 10;
  for (std::size_t k = 0; k < strFraction.size() && u64Place > 0; ++k, u64Place /= 10)
    u64Rate += static_cast<std::uint64_t>(strFraction[k] - '0') * u64Place;
  return u64Rate != 0;
}

bool CaptureFromSrFile(const char* pszName, CCaptureFile& cf, std::string* pstrReason)
{
  CZipReader zip;
  std::string strReason;
  if (!zip.Open(pszName, strReason)) return Fail(pstrReason, strReason);
  return CaptureFromSr(zip, cf, pstrReason);
}

bool CaptureFromSrBuffer(const BYTE* pbData, std::size_t nBytes, CCaptureFile& cf, std::string* pstrReason)
{
  CZipReader zip;
  std::string strReason;
  if (!zip.OpenBuffer(pbData, nBytes, strReason)) return Fail(pstrReason, strReason);
  return CaptureFromSr(zip, cf, pstrReason);
}

namespace {

bool CaptureFromSr(const CZipReader& zip, CCaptureFile& cf, std::string* pstrReason)
{
  std::string strReason;
  const ZIP_ENTRY* pVersion = zip.Find("version");
  const ZIP_ENTRY* pMetadata = zip.Find("metadata");
  if (pVersion == nullptr || pMetadata == nullptr) return Fail(pstrReason, "zip archive, but no session file (no version or metadata in it)");
  std::string strVersion, strMetadata;
  if (!zip.ReadText(*pVersion, strVersion, strReason) || !zip.ReadText(*pMetadata, strMetadata, strReason))
    return Fail(pstrReason, strReason);
  strVersion = Trimmed(strVersion);
  if (strVersion != "1" && strVersion != "2") return Fail(pstrReason, "session file of version " + strVersion + " (versions 1 and 2 are read)");
  SR_METADATA meta;
  if (!ParseMetadata(strMetadata, meta, strReason)) return Fail(pstrReason, strReason);

  // The enabled logic channels are those named.
  std::vector<std::pair<int, std::string>> aProbes;
  for (const auto& [nNumber, strName] : meta.mapProbes)
    if (nNumber >= 1 && (meta.nTotalProbes == 0 || nNumber <= meta.nTotalProbes)) aProbes.emplace_back(nNumber, strName);
  if (aProbes.empty()) {
    if (!meta.mapAnalog.empty()) return Fail(pstrReason, "only analog channels in it (" + NameList(meta.mapAnalog) + "): lines are logic channels");
    return Fail(pstrReason, "no logic channels in it");
  }
  const int nHighest = aProbes.back().first;
  if (meta.nUnitSize < 1 || meta.nUnitSize > 4096 || nHighest > 8 * meta.nUnitSize)
    return Fail(pstrReason, "unit size " + std::to_string(meta.nUnitSize) + " does not hold channel " + std::to_string(nHighest));
  if (!meta.bRateGiven) return Fail(pstrReason, "no sample rate in its metadata");
  if (meta.strCaptureFile.empty()) return Fail(pstrReason, "no capturefile in its metadata");

  // -s chooses by name; else the first 16.
  std::vector<std::pair<int, std::string>> aChosen;
  const std::string& strSelect = cf.m_selection.strTerms;
  if (!strSelect.empty()) {
    const std::vector<std::string> astrPatterns = SplitSelection(strSelect);
    for (const auto& probe : aProbes)
      if (std::any_of(astrPatterns.begin(), astrPatterns.end(),
                      [&probe](const std::string& str) { return PatternMatches(str, probe.second); }))
        aChosen.push_back(probe);
    // A term that chooses no channel is a mistake, as for a dump: reading
    // the session without it would give other lines than asked for.
    for (const std::string& strPattern : astrPatterns) {
      const bool bUsed = std::any_of(aProbes.begin(), aProbes.end(),
                                     [&strPattern](const auto& probe) { return PatternMatches(strPattern, probe.second); });
      if (bUsed) continue;
      std::string strChannels;
      for (const auto& probe : aProbes) strChannels += (strChannels.empty() ? "" : ", ") + probe.second;
      return Fail(pstrReason, "-s: no channel is named '" + strPattern + "'; the channels: " + strChannels);
    }
  }
  if (aChosen.empty()) aChosen = aProbes;
  if (!meta.mapAnalog.empty())
    cf.m_astrNotes.push_back("its analog channels are left out (" + NameList(meta.mapAnalog) + "): lines are logic channels");
  if (aChosen.size() > static_cast<std::size_t>(LINE_COUNT)) {
    cf.m_astrNotes.push_back(std::to_string(aChosen.size()) + " channels: the first 16 are read (-s chooses others by name)");
    aChosen.resize(LINE_COUNT);
  }
  const bool bKeepBits = aChosen.back().first <= LINE_COUNT;
  int anSource[LINE_COUNT];
  int nLines = 0;
  for (const auto& probe : aChosen) {
    const int nLine = bKeepBits ? probe.first - 1 : nLines;
    while (nLines < nLine) anSource[nLines++] = -1;  // not chosen: always low
    anSource[nLines++] = probe.first - 1;
  }
  const CLineMap map(meta.nUnitSize, anSource, nLines);
  for (const auto& probe : aChosen) {
    const int nLine = bKeepBits ? probe.first - 1 : static_cast<int>(&probe - aChosen.data());
    cf.setBitName(nLine, probe.second.c_str());
  }

  const std::vector<const ZIP_ENTRY*> apEntries = SampleEntries(zip, meta.strCaptureFile);
  std::uint64_t u64Packed = 0;
  for (const ZIP_ENTRY* p : apEntries) u64Packed += p->u64Packed;

  cf.m_w64Frequency = meta.u64Rate;
  cf.m_wFormat = 1;
  cf.m_nSamples = 0;
  cf.m_nTriggerSample = -1;
  const std::size_t nUnitSize = static_cast<std::size_t>(meta.nUnitSize);
  // Entries of whole units are read side by side in parts of consecutive
  // entries, each into changes of its own, joined in order; a session whose
  // units run across entries is read in one part.
  const bool bWholeUnits = std::all_of(apEntries.begin(), apEntries.end(),
                                       [nUnitSize](const ZIP_ENTRY* p) { return p->u64Size % nUnitSize == 0; });
  const std::size_t nParts = bWholeUnits ? std::clamp<std::size_t>(apEntries.size() / 32, 1, static_cast<std::size_t>(PartThreads())) : 1;
  std::vector<CUnitStream> aParts;
  aParts.reserve(nParts);
  std::uint64_t u64Base = 0;
  std::vector<std::size_t> anFirst;  // each part's first entry
  for (std::size_t k = 0; k < nParts; ++k) {
    const std::size_t nFirst = apEntries.size() * k / nParts;
    anFirst.push_back(nFirst);
    aParts.emplace_back(map, u64Base);
    const std::size_t nEnd = apEntries.size() * (k + 1) / nParts;
    for (std::size_t e = nFirst; e < nEnd; ++e) u64Base += apEntries[e]->u64Size / nUnitSize;
  }
  anFirst.push_back(apEntries.size());
  std::atomic<std::uint64_t> u64PackedDone{0};
  std::atomic<bool> bStopped{false};
  // Both passes tell their progress: the total is twice the packed bytes.
  const auto ReadPart = [&](std::size_t k) {
    CUnitStream& part = aParts[k];
    for (std::size_t e = anFirst[k]; e < anFirst[k + 1] && part.Good() && !bStopped.load(); ++e) {
      std::string strWhy;
      if (!zip.ReadEntry(*apEntries[e], [&part](const BYTE* p, std::size_t n) { return part.Take(p, n); }, strWhy)) {
        if (part.Good()) part.Fail(strWhy);
        break;
      }
      const std::uint64_t u64Done = u64PackedDone += apEntries[e]->u64Packed;
      if (!LoadProgressAt(cf.m_pLoadProgress, u64Done, 2 * u64Packed)) bStopped.store(true);
    }
  };
  const auto RunParts = [&]() {
    std::vector<std::thread> athParts;
    std::size_t nStarted = 1;
    try {
      for (; nStarted < nParts; ++nStarted) athParts.emplace_back(ReadPart, nStarted);
    } catch (const std::system_error&) {
      // Fewer threads (a limit of the user's): this one reads the rest.
    }
    for (std::size_t k = nStarted; k < nParts; ++k) ReadPart(k);
    ReadPart(0);
    for (std::thread& th : athParts) th.join();
  };
  // Pass 1: how many changes each part holds, and where each begins and ends.
  for (CUnitStream& part : aParts) part.Begin(nullptr, false, 0, 0);
  RunParts();
  if (bStopped.load()) return Fail(pstrReason, LOAD_STOPPED);
  for (const CUnitStream& part : aParts)
    if (!part.Good()) return Fail(pstrReason, part.Reason());
  // A part's first unit is a sample where its lines differ from the last
  // ones before it (the session's first unit always).
  std::vector<bool> abFirst(nParts, false);
  std::int64_t nSamples = 0;
  bool bAny = false;
  WORD wLast = 0, wZero = 0;
  std::uint64_t u64Units = 0;
  for (std::size_t k = 0; k < nParts; ++k) {
    const CUnitStream& part = aParts[k];
    if (part.Units() == 0) continue;
    abFirst[k] = !bAny || part.First() != wLast;
    if (!bAny) wZero = part.First();
    nSamples += part.Count() + (abFirst[k] ? 1 : 0);
    wLast = part.Last();
    u64Units = part.Base() + part.Units();
    bAny = true;
  }
  if (!bAny) return Fail(pstrReason, "no samples in it");
  const std::size_t nCarried = aParts.back().CarriedBytes();
  // Pass 2: each part writes its samples into its place in the capture,
  // which the parts fill side by side (small pages: see setHugePages).
  cf.m_aSamples.setHugePages(nParts == 1);
  if (!cf.m_aSamples.reserve(nSamples + 1, &strReason)) return Fail(pstrReason, strReason);
  std::vector<std::int64_t> anRoom(nParts);
  std::int64_t nAt = 0;
  for (std::size_t k = 0; k < nParts; ++k) {
    anRoom[k] = aParts[k].Count() + (abFirst[k] ? 1 : 0);
    aParts[k].Begin(static_cast<SAMPLE*>(cf.m_aSamples) + nAt, abFirst[k], wZero, anRoom[k]);
    nAt += anRoom[k];
  }
  RunParts();
  if (bStopped.load()) return Fail(pstrReason, LOAD_STOPPED);
  WORD wChangeMask = 0;
  for (std::size_t k = 0; k < nParts; ++k) {
    if (!aParts[k].Good()) return Fail(pstrReason, aParts[k].Reason());
    // What the file holds now is not what was counted: it changed meanwhile.
    if (aParts[k].Count() != anRoom[k]) return Fail(pstrReason, "the file changed while it was read");
    wChangeMask = static_cast<WORD>(wChangeMask | aParts[k].ChangeMask());
  }
  cf.m_nSamples = nSamples;
  if (nCarried != 0) cf.m_astrNotes.push_back("its last " + std::to_string(nCarried) + " bytes are no whole sample: left out");
  // The last level lasts to the session's end.
  SAMPLE& sEnd = cf.m_aSamples[cf.m_nSamples++];
  sEnd.m_wRaw = static_cast<WORD>(wLast ^ 0x8000);
  sEnd.m_ttTime = WORD48::FromNative(u64Units);
  cf.analyse(wChangeMask);
  return true;
}

}  // namespace

bool CCaptureFile::exportSr(const char* pFilename, std::string* pstrReason) const
{
  if (pFilename == nullptr) return Fail(pstrReason, "no file name");
  if (m_nSamples == 0 || getNoOfLines() == 0) return Fail(pstrReason, "no line changes in it");
  // One unit per counter tick from the first sample to the last; a last
  // sample that changes a line gets a unit of its own.
  const std::uint64_t u64Span = (m_ttLast - m_ttFirst).AsNative();
  const bool bLastChanges =
      m_nSamples == 1 || getLines(m_aSamples[m_nSamples - 1]) != getLines(m_aSamples[m_nSamples - 2]);
  const std::uint64_t u64Units = u64Span + (bLastChanges ? 1 : 0);
  if (u64Units > SR_MAX_UNITS)
    return Fail(pstrReason, std::to_string(u64Units) + " samples at " + SampleRateText(m_w64Frequency) +
                                " are too many for a session file (at most " + std::to_string(SR_MAX_UNITS) + ")");
  const std::int64_t iBack = getFirstTimeBack();
  if (iBack >= 0) return Fail(pstrReason, timeBackText(iBack));

  // The shown lines are channels 1.. in their order, packed: readers of
  // libsigrok's take a session's channels in order, and so do not all follow
  // channels left out between them.
  const int nUnitSize = getNoOfLines() <= 8 ? 1 : 2;
  std::string strMetadata = "[global]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=logic-1\ntotal probes=" +
                            std::to_string(getNoOfLines()) + "\nsamplerate=" + SampleRateText(m_w64Frequency) +
                            "\ntotal analog=0\n";
  for (int j = 0; j < getNoOfLines(); ++j) strMetadata += "probe" + std::to_string(j + 1) + "=" + getLineName(j) + "\n";
  strMetadata += "unitsize=" + std::to_string(nUnitSize) + "\n";

  CReplaceFile file(pFilename);
  if (!file.IsOpen()) return Fail(pstrReason, file.Reason());
  CZipWriter zip(file);
  zip.Add("version", reinterpret_cast<const BYTE*>("2"), 1, false);
  zip.Add("metadata", reinterpret_cast<const BYTE*>(strMetadata.data()), strMetadata.size(), true);

  const std::uint64_t u64ChunkUnits = CHUNK_BYTES / static_cast<std::size_t>(nUnitSize);
  std::vector<BYTE> abChunk(CHUNK_BYTES);
  // The shown lines' levels of a sample, packed.
  const auto Packed = [this](const SAMPLE& sample) {
    const WORD wLines = getLines(sample);
    WORD w = 0;
    for (int j = 0; j < getNoOfLines(); ++j)
      if ((wLines & (1u << m_anLineBit[j])) != 0) w = static_cast<WORD>(w | (1u << j));
    return w;
  };
  std::int64_t i = 0;  // the sample whose level the next unit holds
  WORD wLevel = Packed(m_aSamples[0]);
  std::uint64_t u64Chunk = 0;
  for (std::uint64_t u64From = 0; u64From < u64Units; u64From += u64ChunkUnits) {
    const std::uint64_t u64To = std::min(u64Units, u64From + u64ChunkUnits);
    std::uint64_t u64At = u64From;
    while (u64At < u64To) {
      // The level holds until the next sample's time.
      while (i + 1 < m_nSamples && (getTime(m_aSamples[i + 1]) - m_ttFirst).AsNative() <= u64At) {
        ++i;
        wLevel = Packed(m_aSamples[i]);
      }
      const std::uint64_t u64Next = i + 1 < m_nSamples ? (getTime(m_aSamples[i + 1]) - m_ttFirst).AsNative() : u64To;
      const std::uint64_t u64Until = std::min(u64To, u64Next);
      BYTE* p = abChunk.data() + (u64At - u64From) * static_cast<std::uint64_t>(nUnitSize);
      const std::size_t nRun = static_cast<std::size_t>(u64Until - u64At);
      if (nUnitSize == 1) {
        std::memset(p, static_cast<BYTE>(wLevel), nRun);
      } else {
        const BYTE ab[2] = {static_cast<BYTE>(wLevel), static_cast<BYTE>(wLevel >> 8)};
        for (std::size_t k = 0; k < nRun; ++k) std::memcpy(p + 2 * k, ab, 2);
      }
      u64At = u64Until;
    }
    zip.Add("logic-1-" + std::to_string(++u64Chunk), abChunk.data(),
            static_cast<std::size_t>(u64To - u64From) * static_cast<std::size_t>(nUnitSize), true);
    if (!LoadProgressAt(m_pLoadProgress, u64To, u64Units)) return Fail(pstrReason, WRITE_STOPPED);
  }
  zip.Finish();
  // The session can be made again from the capture: no waiting for the disk.
  if (!file.Commit(false)) return Fail(pstrReason, file.Reason());
  return true;
}
