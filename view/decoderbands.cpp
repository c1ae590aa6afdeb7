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
  for (int nBack = 0; n > 0 && nBack < 8; ++nBack) {
    if (a[n - 1].w64End < w64From) break;
    --n;
  }
  return n;
}

void CDecoderBands::Start(const CCaptureFile& cf, const CDecoderRequest& request)
{
  auto pRun = std::make_unique<CDecodeRun>(request);
  CDecodeRun& run = *pRun;
  auto pJob = std::make_unique<CWorkerJob>("Decoding", request.ShownId(), [&cf, &run](CLoadProgress& lpProgress, std::string& strReason) {
    const bool bDone = run.Run(cf, lpProgress);
    strReason = run.Error();
    return bDone;
  });
  m_aDecoding.push_back({request, std::move(pRun), std::move(pJob), -1});
}

bool CDecoderBands::TakeDone(bool& bAdded, std::string& strResult)
{
  bAdded = false;
  if (m_aDecoding.empty() || !m_aDecoding.front().pJob->IsDone()) return false;
  const std::unique_ptr<CDecodeRun> pRun = std::move(m_aDecoding.front().pRun);
  const CDecoderRequest request = m_aDecoding.front().request;
  // A decoder that made no progress was stopped as Esc stops one, and says so.
  const bool bNoProgress = pRun->Request().m_bNoProgress;
  const bool bStopped = m_aDecoding.front().pJob->IsStopped() || bNoProgress;
  const bool bSucceeded = m_aDecoding.front().pJob->Succeeded();
  m_aDecoding.erase(m_aDecoding.begin());
  // Stopped, it keeps what it decoded until then, if anything.
  if (!bSucceeded && (!bStopped || pRun->Annotations().empty())) {
    strResult = bStopped && !bNoProgress ? std::string("Decoding stopped") : pRun->Error();
    return true;
  }
  m_astrDecoderIds.push_back(pRun->Request().ShownId());
  m_aRequests.push_back(request);
  m_aDecoded.emplace_back();
  m_aDecoded.back().pDescriptor = pRun->Request().m_pDescriptor;
  m_aDecoded.back().aAnnotations.swap(pRun->Annotations());
  m_aDecoded.back().astrTexts = pRun->Request().m_astrForeign;
  m_aDecoded.back().strWarning = pRun->Request().m_strWarning;
  NameDecoded(m_aDecoded, m_astrDecoderIds);
  bAdded = true;
  const std::string strCount = std::to_string(m_aDecoded.back().aAnnotations.size());
  if (!bSucceeded) {
    strResult = (bNoProgress ? pRun->Error() : m_aDecoded.back().strName + ": stopped") + "; the " + strCount +
                " annotations decoded until then";
  } else {
    strResult = pRun->Note().empty() ? m_aDecoded.back().strName + ": " + strCount + " annotations" : pRun->Note();
  }
  return true;
}

void CDecoderBands::StopAll()
{
  for (DECODING& decoding : m_aDecoding) decoding.pJob->Stop();
}

void CDecoderBands::Clear()
{
  m_aDecoding.clear();
  m_strStartFailures.clear();
  m_aDecoded.clear();
  m_astrDecoderIds.clear();
  m_aRequests.clear();
}

std::vector<CDecoderRequest> CDecoderBands::Requests() const
{
  std::vector<CDecoderRequest> aRequests = m_aRequests;
  for (const DECODING& decoding : m_aDecoding) aRequests.push_back(decoding.request);
  return aRequests;
}

std::string CDecoderBands::FrameReadout(std::uint64_t w64From, std::uint64_t w64To) const
{
  std::string strReadout;
  std::string strClass, strText;
  for (const DECODED& decoded : m_aDecoded) {
    const ANNOTATIONS& a = decoded.aAnnotations;
    for (std::size_t i = FirstReaching(a, w64From); i < a.size() && a[i].w64Start <= w64To; ++i) {
      if (!IsFrame(decoded, a[i]) || a[i].w64End < w64From) continue;
      DecodedText(decoded, a[i], strClass, strText);
      std::replace(strText.begin(), strText.end(), '\t', ' ');
      strReadout += " " + decoded.strName + ": " + strText;
      break;
    }
  }
  return strReadout;
}

bool CDecoderBands::FindFrame(short nDecoder, std::uint64_t w64From, bool bNext, std::uint64_t& w64Start) const
{
  const DECODED& decoded = m_aDecoded[static_cast<std::size_t>(nDecoder)];
  const ANNOTATIONS& a = decoded.aAnnotations;
  std::size_t n = static_cast<std::size_t>(
      std::lower_bound(a.begin(), a.end(), w64From, [](const ANNOTATION& ann, std::uint64_t w64) { return ann.w64Start < w64; }) -
      a.begin());
  if (bNext) {
    while (n < a.size() && !IsFrame(decoded, a[n])) ++n;
  } else {
    do {
      if (n == 0) return false;
      --n;
    } while (!IsFrame(decoded, a[n]));
  }
  if (n >= a.size()) return false;
  w64Start = a[n].w64Start;
  return true;
}

bool CDecoderBands::WriteAnnotations(const char* pszFilename, std::uint64_t w64Frequency, std::string& strReason) const
{
  if (m_aDecoded.empty()) {
    strReason = "no decoder band to export (View, Decode adds one)";
    return false;
  }
  std::string strText;
  AnnotationsText(m_aDecoded, w64Frequency, strText);
  CReplaceFile file(pszFilename);
  if (file.IsOpen()) {
    file.Write(strText.data(), strText.size());
    if (file.Commit(false)) return true;
  }
  strReason = file.Reason();
  return false;
}

std::string CDecoderBands::BandLabel(std::size_t nBand, const CCaptureFile& cf) const
{
  std::string strLabel = m_aDecoded[nBand].strName;
  if (nBand >= m_aRequests.size() || !m_aRequests[nBand].m_strName.empty()) return strLabel;
  const char* pszBetween = " ";
  for (const DECODER_LINE& line : m_aRequests[nBand].m_aLines) {
    if (line.nBit < 0) continue;
    strLabel.append(pszBetween).append(cf.getBitName(line.nBit));
    pszBetween = ",";
  }
  return strLabel;
}
