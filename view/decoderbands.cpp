// The decoder bands: decoding on workers, the frames found under a column
// or next to it.
#include "view/decoderbands.h"

#include <algorithm>

#include "capture/capturefile.h"
#include "platform/replacefile.h"

bool CDecoderBands::IsFrame(const DECODED& decoded, const ANNOTATION& ann) { return DecodedKind(decoded, ann).bRole != AR_PART; }

std::size_t CDecoderBands::FirstReaching(const ANNOTATIONS& a, std::uint64_t w64From)
{
  std::size_t n = static_cast<std::size_t>(
      std::lower_bound(a.begin(), a.end(), w64From, [](const ANNOTATION& ann, std::uint64_t w64) { return ann.w64Start < w64; }) -
      a.begin());
  // Long frames can start earlier and still reach w64From, so it steps back while the one before
  // ends there or later. The walk ends at the first that falls short, or after 8 steps.
  for (int nBack = 0; n > 0 && nBack < 8; ++nBack) {
    if (a[n - 1].w64End < w64From) break;
    --n;
  }
  return n;
}

// Builds run, store and job on the heap and links them by plain pointers and references. Moving
// the unique_ptrs into m_aDecoding, or that vector growing, leaves the objects where they are, so
// the worker's links stay valid.
void CDecoderBands::Start(const CCaptureFile& cf, const CDecoderRequest& request)
{
  auto pRun = std::make_unique<CDecodeRun>(request);
  auto pStore = std::make_unique<CBandStore>(request.m_pDescriptor);
  pRun->SetDrain(CBandStore::Drain, pStore.get());
  CDecodeRun& run = *pRun;
  auto pJob = std::make_unique<CWorkerJob>("Decoding", request.ShownId(), [&cf, &run](CLoadProgress& lpProgress, std::string& strReason) {
    const bool bDone = run.Run(cf, lpProgress);
    strReason = run.Error();
    return bDone;
  });
  m_aDecoding.push_back({request, std::move(pRun), std::move(pStore), std::move(pJob), -1});
}

// Looks at the front entry alone, so bands are added in the order they were started even when a
// later worker ends first. A true result with bAdded false means the decoding ended without a
// band, and strResult says why.
bool CDecoderBands::TakeDone(bool& bAdded, std::string& strResult)
{
  bAdded = false;
  if (m_aDecoding.empty() || !m_aDecoding.front().pJob->IsDone()) return false;
  // The run and the store are moved out and the request copied before the erase destroys the
  // entry; the results below are still read from them.
  const std::unique_ptr<CDecodeRun> pRun = std::move(m_aDecoding.front().pRun);
  std::unique_ptr<CBandStore> pStore = std::move(m_aDecoding.front().pStore);
  const CDecoderRequest request = m_aDecoding.front().request;
  // A decoder that made no progress was stopped as Esc stops one, and says so.
  const bool bNoProgress = pRun->Request().m_bNoProgress;
  const bool bStopped = m_aDecoding.front().pJob->IsStopped() || bNoProgress;
  const bool bSucceeded = m_aDecoding.front().pJob->Succeeded();
  m_aDecoding.erase(m_aDecoding.begin());
  if (!pStore->Good()) {
    strResult = pRun->Request().ShownId() + ": " + pStore->Error();
    return true;
  }
  // Stopped, it keeps what it decoded until then, if anything.
  if (!bSucceeded && (!bStopped || pStore->GetCount() == 0)) {
    strResult = bStopped && !bNoProgress ? pRun->Request().ShownId() + ": stopped" : pRun->Error();
    return true;
  }
  // These vectors run parallel, indexed by band: an entry added to one has to be added to all, and
  // Clear empties them together. NameDecoded comes after the pushes and before strResult, which
  // uses the band's name.
  m_astrDecoderIds.push_back(pRun->Request().ShownId());
  m_aRequests.push_back(request);
  m_aDecoded.emplace_back();
  m_aDecoded.back().pDescriptor = pRun->Request().m_pDescriptor;
  m_aDecoded.back().strWarning = pRun->Request().m_strWarning;
  m_apStores.push_back(std::move(pStore));
  m_aDrawn.emplace_back();
  NameDecoded(m_aDecoded, m_astrDecoderIds);
  bAdded = true;
  const std::string strCount = std::to_string(m_apStores.back()->GetCount());
  if (!bSucceeded) {
    strResult = (bNoProgress ? pRun->Error() : m_aDecoded.back().strName + ": stopped") + "; the " + strCount +
                " annotations decoded until then";
  } else {
    strResult = pRun->Note().empty() ? m_aDecoded.back().strName + ": " + strCount + " annotations" : pRun->Note();
  }
  return true;
}

// The entries stay in m_aDecoding, so TakeDone still collects them and can keep what they had
// decoded; DropDecoding discards them instead.
void CDecoderBands::StopAll()
{
  for (DECODING& decoding : m_aDecoding) decoding.pJob->Stop();
}

void CDecoderBands::Clear()
{
  m_aDecoding.clear();
  m_strStartFailures.clear();
  m_aDecoded.clear();
  m_apStores.clear();
  m_aDrawn.clear();
  // The cached windows go too, since m_nLookBand and m_nReadBand keep their values and a new band
  // with the same index would otherwise meet the old band's block.
  m_look = BAND_WINDOW();
  m_read = BAND_WINDOW();
  m_astrDecoderIds.clear();
  m_aRequests.clear();
}

std::vector<CDecoderRequest> CDecoderBands::Requests() const
{
  std::vector<CDecoderRequest> aRequests = m_aRequests;
  for (const DECODING& decoding : m_aDecoding) aRequests.push_back(decoding.request);
  return aRequests;
}

bool CDecoderBands::Look(std::size_t nBand, std::size_t nBlock) const
{
  // Block numbers count within one band, so a window filled from another band is emptied before
  // Read sees it.
  if (m_nLookBand != nBand) m_look = BAND_WINDOW();
  m_nLookBand = nBand;
  return m_apStores[nBand]->Read(nBlock, nBlock + 1, m_look);
}

std::string CDecoderBands::FrameReadout(std::uint64_t w64From, std::uint64_t w64To) const
{
  std::string strReadout;
  std::string strClass, strText;
  for (std::size_t d = 0; d < m_aDecoded.size(); ++d) {
    const CBandStore& store = *m_apStores[d];
    bool bFound = false;
    std::size_t nFirst = 0, nLast = 0;
    store.WindowBlocks(w64From, w64To, 0, nFirst, nLast);
    for (std::size_t b = nFirst; !bFound && b < nLast; ++b) {
      // The first block with the long frames that reach into it, as it is drawn.
      if (b == nFirst && m_nReadBand != d) m_read = BAND_WINDOW();
      m_nReadBand = d;
      // The first block goes through m_read and the later ones through m_look, so the two kinds of
      // window do not overwrite each other. A failed read ends the search in this band, and the
      // other bands are still read out.
      if (b == nFirst ? !store.ReadToDraw(b, b + 1, m_read) : !Look(d, b)) break;
      const DECODED& decoded = b == nFirst ? m_read.decoded : m_look.decoded;
      for (const ANNOTATION& ann : decoded.aAnnotations) {
        // The starts are in order, so nothing further in this block can reach the range.
        if (ann.w64Start > w64To) break;
        if (ann.w64End < w64From || !IsFrame(decoded, ann)) continue;
        DecodedText(decoded, ann, strClass, strText);
        std::replace(strText.begin(), strText.end(), '\t', ' ');
        strReadout += " " + m_aDecoded[d].strName + ": " + strText;
        bFound = true;
        break;
      }
    }
  }
  return strReadout;
}

bool CDecoderBands::FindFrame(short nDecoder, std::uint64_t w64From, bool bNext, std::uint64_t& w64Start) const
{
  const std::size_t nBand = static_cast<std::size_t>(nDecoder);
  const CBandStore& store = *m_apStores[nBand];
  // The blocks before this one start before w64From, it and those after may hold starts from w64From on.
  const std::size_t nAfter = w64From == 0 ? 0 : store.BlockAfter(w64From - 1);
  if (bNext) {
    for (std::size_t b = nAfter > 0 ? nAfter - 1 : 0; b < store.GetBlockCount(); ++b) {
      if (!Look(nBand, b)) return false;
      for (const ANNOTATION& ann : m_look.decoded.aAnnotations) {
        if (ann.w64Start < w64From || !IsFrame(m_look.decoded, ann)) continue;
        w64Start = ann.w64Start;
        return true;
      }
    }
    return false;
  }
  for (std::size_t b = nAfter; b-- > 0;) {
    if (!Look(nBand, b)) return false;
    const ANNOTATIONS& a = m_look.decoded.aAnnotations;
    for (std::size_t i = a.size(); i-- > 0;) {
      if (a[i].w64Start >= w64From || !IsFrame(m_look.decoded, a[i])) continue;
      w64Start = a[i].w64Start;
      return true;
    }
  }
  return false;
}

const DECODED* CDecoderBands::Detailed(std::size_t nBand, std::uint64_t w64Min, std::uint64_t w64Max, int nColumns)
{
  // Eight annotations a column on the average: more draw as the summary does.
  const CBandStore& store = *m_apStores[nBand];
  // The 2 extra blocks let even a narrow window that straddles a block boundary be drawn in
  // detail.
  const std::size_t nMostBlocks = static_cast<std::size_t>(std::max(nColumns, 1)) * 8 / CBandStore::BLOCK_ANNOTATIONS + 2;
  std::size_t nFirst = 0, nLast = 0;
  if (!store.WindowBlocks(w64Min, w64Max, nMostBlocks, nFirst, nLast)) return nullptr;
  if (!store.ReadToDraw(nFirst, nLast, m_aDrawn[nBand])) return nullptr;
  // The pointer leads into m_aDrawn: it holds until the band's next Detailed call, a TakeDone that
  // adds a band, or Clear.
  return &m_aDrawn[nBand].decoded;
}

std::string CDecoderBands::TakeReadFailure()
{
  for (std::size_t d = 0; d < m_apStores.size(); ++d) {
    const std::string strReason = m_apStores[d]->TakeReadFailure();
    // Returns at the first failure found, leaving those of later bands for the next call.
    if (!strReason.empty()) return "the band of " + m_aDecoded[d].strName + " cannot be read back: " + strReason;
  }
  return std::string();
}

bool CDecoderBands::ReadAll(std::size_t nBand, BAND_WINDOW& window) const
{
  return m_apStores[nBand]->Read(0, m_apStores[nBand]->GetBlockCount(), window);
}

std::size_t CDecoderBands::GetBytes() const
{
  std::size_t nBytes = 0;
  for (const auto& pStore : m_apStores) nBytes += pStore->GetBytes();
  return nBytes;
}

// Writes a k-way merge: each band has a cursor over one block in memory, and the earliest start
// among the cursors goes out next. strReason must come in empty, as the loop takes any text in it
// for a failed read.
bool CDecoderBands::WriteAnnotations(const char* pszFilename, std::uint64_t w64Frequency, std::string& strReason) const
{
  if (m_aDecoded.empty()) {
    strReason = "no decoder band to export (View, Decode adds one)";
    return false;
  }
  CReplaceFile file(pszFilename);
  if (!file.IsOpen()) {
    strReason = file.Reason();
    return false;
  }
  std::string strText, strClass, strAnnotation;
  AppendWarningLines(m_aDecoded, strText);
  // The bands merged in the order of their starts, a block of each read at a time.
  struct CURSOR {
    BAND_WINDOW window;
    std::size_t nBlock = 0;  // the next block to read
    std::size_t nNext = 0;   // in window
  };
  std::vector<CURSOR> aCursors(m_aDecoded.size());
  for (std::size_t d = 0; d < m_aDecoded.size(); ++d) aCursors[d].window.decoded.strName = m_aDecoded[d].strName;
  // Makes sure cursor d stands on an annotation, reading further blocks as needed. False means
  // either the band's end or a failed read; strReason tells them apart.
  const auto have = [&](std::size_t d) {
    CURSOR& c = aCursors[d];
    while (c.nNext >= c.window.decoded.aAnnotations.size()) {
      if (c.nBlock >= m_apStores[d]->GetBlockCount()) return false;
      if (!m_apStores[d]->Read(c.nBlock, c.nBlock + 1, c.window)) {
        strReason = m_aDecoded[d].strName + ": " + m_apStores[d]->Error();
        return false;
      }
      ++c.nBlock;
      c.nNext = 0;
    }
    return true;
  };
  for (;;) {
    std::size_t nBest = m_aDecoded.size();
    for (std::size_t d = 0; d < m_aDecoded.size(); ++d) {
      if (!have(d)) continue;
      // The strict comparison gives ties to the upper band: starts 10, 40 in band 0 and 10, 20 in
      // band 1 come out as 10 (band 0), 10, 20 (band 1), 40.
      if (nBest == m_aDecoded.size() || aCursors[d].window.decoded.aAnnotations[aCursors[d].nNext].w64Start <
                                            aCursors[nBest].window.decoded.aAnnotations[aCursors[nBest].nNext].w64Start)
        nBest = d;
    }
    // Leaves without reaching Commit, so a partial merge is not committed.
    if (!strReason.empty()) return false;
    if (nBest == m_aDecoded.size()) break;
    CURSOR& c = aCursors[nBest];
    AppendAnnotationLine(c.window.decoded, c.window.decoded.aAnnotations[c.nNext++], w64Frequency, strText, strClass,
                         strAnnotation);
    // Text goes out in pieces of about 64 KiB, which keeps memory small however many annotations
    // there are.
    if (strText.size() >= (std::size_t{1} << 16)) {
      file.Write(strText.data(), strText.size());
      strText.clear();
    }
  }
  file.Write(strText.data(), strText.size());
  if (file.Commit(false)) return true;
  strReason = file.Reason();
  return false;
}

std::string CDecoderBands::BandLabel(std::size_t nBand, const CCaptureFile& cf) const
{
  std::string strLabel = m_aDecoded[nBand].strName;
  // A request that carries its own name is labelled with that alone.
  if (nBand >= m_aRequests.size() || !m_aRequests[nBand].m_strName.empty()) return strLabel;
  const char* pszBetween = " ";
  for (const DECODER_LINE& line : m_aRequests[nBand].m_aLines) {
    // A negative nBit has no bit name to look up, so the line is left out along with its
    // separator.
    if (line.nBit < 0) continue;
    strLabel.append(pszBetween).append(cf.getBitName(line.nBit));
    pszBetween = ",";
  }
  return strLabel;
}
