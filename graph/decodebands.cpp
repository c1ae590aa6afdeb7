// The decoder bands below the lines: each decoder's frames as boxes holding
// their text where it fits, errors in their own colour, on the same time
// window as the lines; their decoding off the window's thread; the ruler's
// readout of the frame under it; the annotations' export.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "capture/capturefile.h"
#include "decode/job.h"
#include "gfx/graphics.h"
#include "gfx/mouse.h"
#include "graph/graph.h"
#include "menu/menu.h"
#include "menu/ruler.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/pc.h"
#include "platform/replacefile.h"
#include "platform/sysassert.h"

namespace {

constexpr int MIN_TRACE_PITCH = 8;  // pixels a line's band keeps at least when decoder bands are added

// The annotations a band draws: the frames and the conditions between them,
// not the start, stop and parity bits or the ACKs around them.
bool IsFrame(const DECODED& decoded, const ANNOTATION& ann) { return DecodedKind(decoded, ann).bRole != AR_PART; }

// The drawn colour of a frame.
int FrameColour(const DECODED& decoded, const ANNOTATION& ann)
{
  switch (DecodedKind(decoded, ann).bRole) {
    case AR_ERROR:
    case AR_REFUSAL: return LIGHTRED;
    case AR_CONDITION: return GREEN;
    default: return LIGHTCYAN;
  }
}

// The first annotation that may reach w64From: the starts are in order, and
// an annotation before the first start at w64From ends at most a few earlier.
std::size_t FirstReaching(const ANNOTATIONS& a, std::uint64_t w64From)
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

}  // namespace

void CGraph::AskDecoder()
{
  if (m_pcfFile == nullptr) {
    ShowMessage("No capture to decode", nullptr);
    return;
  }
  char szDecoder[DECODER_INPUT_LEN + 1] = {};
  if (!Prompt(PROMPT_DECODE, szDecoder, DECODER_INPUT_LEN)) return;
  CDecoderRequest request;
  std::string strError;
  if (!request.Parse(szDecoder, strError)) {
    m_strFailure = strError;
    ShowMessage(strError.substr(0, RULER_TEXT_SIZE - 1).c_str(), nullptr);
    return;
  }
  // The window goes on answering keys while the band decodes.
  if (!StartDecoder(request)) return;
  RedrawKeepingRuler();
  ShowMessage(JobText(m_aDecoding.back().pJob->Doing(), m_aDecoding.back().pJob->GetName(), -1).c_str(), nullptr);
}

bool CGraph::AddDecoder(const CDecoderRequest& request)
{
  if (!StartDecoder(request)) return false;
  // This one waits for every band still decoding, its progress on the
  // message line, until they are done or Esc stops them.
  for (DECODING& decoding : m_aDecoding) {
    AwaitJob(*decoding.pJob);
    if (!decoding.pJob->IsStopped()) continue;
    for (DECODING& decodingOther : m_aDecoding) decodingOther.pJob->Stop();
  }
  bool bAdded = false;
  while (!m_aDecoding.empty()) {
    const std::size_t nBefore = m_aDecoded.size();
    TakeDecoded();
    bAdded = m_aDecoded.size() > nBefore;
  }
  return bAdded;
}

bool CGraph::StartDecoder(CDecoderRequest request)
{
  SIG_ASSERT(m_pcfFile, "GRAPHIC");
  std::string strError;
  const char* apszNames[LINE_COUNT];
  for (int b = 0; b < LINE_COUNT; ++b) apszNames[b] = g_aszCaptureNames[b];
  WORD wShown = 0;
  for (int j = 0; j < m_pcfFile->getNoOfLines(); ++j) wShown = static_cast<WORD>(wShown | m_pcfFile->getLineMask(j));
  const int nLinesLeft = m_nMaxY - m_nMenuHeight - m_nBottomMargin - DECODER_BAND_HEIGHT;
  m_strFailure.clear();
  if (!request.ResolveLines(apszNames, wShown, strError)) {
    m_strFailure = strError;
    ShowMessage(strError.substr(0, RULER_TEXT_SIZE - 1).c_str(), nullptr);
    return false;
  }
  if (nLinesLeft / m_pcfFile->getNoOfLines() < MIN_TRACE_PITCH) {
    m_strFailure = "No room for another decoder band";
    ShowMessage(m_strFailure.c_str(), nullptr);
    return false;
  }
  // The work goes to a thread; the band takes its room at once, so that the
  // lines stay where they are when its frames come.
  auto pRun = std::make_unique<CDecodeRun>(request);
  const CCaptureFile& cf = *m_pcfFile;
  CDecodeRun& run = *pRun;
  auto pJob = std::make_unique<CWorkerJob>("Decoding", request.ShownId(), [&cf, &run](CLoadProgress& lpProgress, std::string& strReason) {
    const bool bDone = run.Run(cf, lpProgress);
    strReason = run.Error();
    return bDone;
  });
  m_aDecoding.push_back({std::move(pRun), std::move(pJob), -1});
  UpdateBottomMargin();
  return true;
}

void CGraph::StartDecoders(const std::vector<CDecoderRequest>& aRequests)
{
  if (m_pcfFile == nullptr) return;
  std::string strFailures;
  for (const CDecoderRequest& request : aRequests)
    if (!StartDecoder(request)) strFailures += (strFailures.empty() ? "" : "; ") + m_strFailure;
  if (strFailures.empty()) return;
  m_strFailure = strFailures;
  if (!m_aDecoding.empty()) m_strStartFailures = strFailures;
  ShowMessage(strFailures.substr(0, RULER_TEXT_SIZE - 1).c_str(), nullptr);
}

bool CGraph::TakeDecoded()
{
  if (m_aDecoding.empty() || !m_aDecoding.front().pJob->IsDone()) return false;
  const std::unique_ptr<CDecodeRun> pRun = std::move(m_aDecoding.front().pRun);
  const bool bStopped = m_aDecoding.front().pJob->IsStopped();
  const bool bSucceeded = m_aDecoding.front().pJob->Succeeded();
  m_aDecoding.erase(m_aDecoding.begin());
  // The -P that could not start are told until the last band comes; the result then below them.
  const std::string strStartFailures = m_strStartFailures;
  if (m_aDecoding.empty()) m_strStartFailures.clear();
  const auto Tell = [this, &strStartFailures](const std::string& strResult) {
    const std::string strLine1 = strStartFailures.empty() ? strResult : strStartFailures;
    ShowMessage(strLine1.substr(0, RULER_TEXT_SIZE - 1).c_str(),
                      strStartFailures.empty() ? nullptr : strResult.substr(0, RULER_TEXT_SIZE - 1).c_str());
  };
  if (!bSucceeded) {
    m_strFailure = bStopped ? std::string("Decoding stopped") : pRun->Error();
    UpdateBottomMargin();
    Tell(m_strFailure);
    return true;
  }
  m_astrDecoderIds.push_back(pRun->Request().ShownId());
  m_aDecoded.emplace_back();
  m_aDecoded.back().pDescriptor = pRun->Request().m_pDescriptor;
  m_aDecoded.back().aAnnotations.swap(pRun->Annotations());
  m_aDecoded.back().astrTexts = pRun->Request().m_astrForeign;
  m_aDecoded.back().strWarning = pRun->Request().m_strWarning;
  NameDecoded(m_aDecoded, m_astrDecoderIds);
  UpdateBottomMargin();
  const std::string strDone = pRun->Note().empty()
                                  ? m_aDecoded.back().strName + ": " + std::to_string(m_aDecoded.back().aAnnotations.size()) + " annotations"
                                  : pRun->Note();
  Tell(strDone);
  return true;
}

bool CGraph::AwaitDecodingOrKey()
{
  bool bTaken = false;
  while (!m_aDecoding.empty() && !KeyboardHit() && !MousePending()) {
    // A result changes the bands' room when it failed, so it waits while a
    // zoom ruler or the menu holds the screen; the ruler is drawn anew.
    if (m_aDecoding.front().pJob->IsDone()) {
      // Else the result waits for the key that frees the screen.
      if (m_pZoomStart != nullptr || m_pZoomEnd != nullptr || g_menu.IsActive()) break;
      TakeDecoded();
      bTaken = true;
      RedrawKeepingRuler();
      continue;
    }
    for (std::size_t d = 0; d < m_aDecoding.size(); ++d) {
      const int nPercent = m_aDecoding[d].pJob->Percent();
      if (nPercent != m_aDecoding[d].nShownPercent && !g_menu.IsActive()) DrawDecodingBand(d);
    }
    MouseListen(true);
    KeyboardPumpEvents(false);
    MouseListen(false);
    if (KeyboardHit() || MousePending()) break;
    // Woken by the worker's end, else now and then for the progress and keys.
    m_aDecoding.front().pJob->WaitFor(20);
  }
  return bTaken;
}

void CGraph::DrawDecodingBand(std::size_t nBand)
{
  DECODING& decoding = m_aDecoding[nBand];
  decoding.nShownPercent = decoding.pJob->Percent();
  const int yTop = m_nMaxY - m_nBottomMargin + static_cast<int>(m_aDecoded.size() + nBand) * DECODER_BAND_HEIGHT;
  setfillstyle(EMPTY_FILL, WHITE);
  bar(0, yTop, m_nMaxX, yTop + DECODER_BAND_HEIGHT - 1);
  setcolor(LIGHTGRAY);
  line(0, yTop, m_nMaxX, yTop);
  const std::string strText = JobText(decoding.pJob->Doing(), decoding.pJob->GetName(), decoding.nShownPercent);
  setcolor(WHITE);
  outtextxy(m_nNamesWidth + 2, yTop + (DECODER_BAND_HEIGHT - textheight("W")) / 2, strText.c_str());
}

void CGraph::DrawDecoderBands()
{
  if (m_pcfFile == nullptr) return;
  for (std::size_t d = 0; d < m_aDecoding.size(); ++d) DrawDecodingBand(d);
  const std::uint64_t w64Min = (ttWindowMin - m_ttOrigin).AsNative();
  const std::uint64_t w64Max = (ttWindowMax - m_ttOrigin).AsNative();
  const int nTextHeight = textheight("W");
  std::string strClass, strText;
  for (std::size_t d = 0; d < m_aDecoded.size(); ++d) {
    const int yTop = m_nMaxY - m_nBottomMargin + static_cast<int>(d) * DECODER_BAND_HEIGHT;
    const int yBottom = yTop + DECODER_BAND_HEIGHT - 1;
    setfillstyle(EMPTY_FILL, WHITE);
    bar(0, yTop, m_nMaxX, yBottom);
    setcolor(LIGHTGRAY);
    line(0, yTop, m_nMaxX, yTop);
    if (m_nNamesWidth > 0) {
      const std::string strName = m_aDecoded[d].strName.substr(0, static_cast<std::size_t>(m_nNamesWidth / textwidth("W")));
      outtextxy(2, yTop + (DECODER_BAND_HEIGHT - nTextHeight) / 2, strName.c_str());
    }
    const DECODED& decoded = m_aDecoded[d];
    const ANNOTATIONS& a = decoded.aAnnotations;
    // MOSI above MISO where a band shows both.
    bool bBoth = false;
    for (std::size_t i = 0; i + 1 < a.size() && i < 4; ++i)
      bBoth = bBoth || (DecodedKind(decoded, a[i]).bRow == 0 && DecodedKind(decoded, a[i + 1]).bRow == 1);
    int axLast[2] = {-1, -1};  // the last column drawn in each row, so a crowd costs one box a column
    for (std::size_t i = FirstReaching(a, w64Min); i < a.size() && a[i].w64Start <= w64Max; ++i) {
      const ANNOTATION& ann = a[i];
      if (!IsFrame(decoded, ann) || ann.w64End < w64Min) continue;
      const int nRow = bBoth ? DecodedKind(decoded, ann).bRow : 0;
      const int yBoxTop = bBoth ? yTop + 2 + nRow * (DECODER_BAND_HEIGHT - 3) / 2 : yTop + 3;
      const int yBoxBottom = bBoth ? yBoxTop + (DECODER_BAND_HEIGHT - 3) / 2 - 1 : yBottom - 2;
      const int x1 = ann.w64Start <= w64Min ? m_nNamesWidth : TimeToColumn(m_ttOrigin + WORD48::FromNative(ann.w64Start));
      const int x2 = ann.w64End >= w64Max ? m_nMaxX : TimeToColumn(m_ttOrigin + WORD48::FromNative(ann.w64End));
      if (x2 <= axLast[nRow]) continue;
      axLast[nRow] = x2;
      setcolor(FrameColour(decoded, ann));
      if (x2 - x1 < 2) {
        line(x1, yBoxTop, x1, yBoxBottom);
        continue;
      }
      line(x1, yBoxTop, x2, yBoxTop);
      line(x1, yBoxBottom, x2, yBoxBottom);
      line(x1, yBoxTop, x1, yBoxBottom);
      line(x2, yBoxTop, x2, yBoxBottom);
      DecodedText(decoded, ann, strClass, strText, true);
      const int nWidth = textwidth(strText.c_str());
      if (nWidth + 4 <= x2 - x1 && nTextHeight <= yBoxBottom - yBoxTop) {
        setcolor(WHITE);
        outtextxy((x1 + x2 - nWidth) / 2 + 1, (yBoxTop + yBoxBottom - nTextHeight) / 2 + 1, strText.c_str());
      }
    }
    // A doubt about the frames (a rate guessed) stays in sight over them, at the band's start.
    if (!decoded.strWarning.empty()) {
      const int nRoom = (m_nMaxX - m_nNamesWidth - 4) / textwidth("W");
      const std::string strWarning = decoded.strWarning.substr(0, static_cast<std::size_t>(std::max(nRoom, 0)));
      setfillstyle(SOLID_FILL, BLACK);
      bar(m_nNamesWidth + 1, yTop + 1, m_nNamesWidth + 3 + textwidth(strWarning.c_str()), yBottom);
      setcolor(LIGHTRED);
      outtextxy(m_nNamesWidth + 2, yTop + (DECODER_BAND_HEIGHT - nTextHeight) / 2, strWarning.c_str());
    }
  }
}

std::string CGraph::FrameReadout(short x) const
{
  std::string strReadout;
  if (m_pcfFile == nullptr) return strReadout;
  // The frames drawn in the ruler's column: from its first time to its last.
  const std::uint64_t w64From = (ColumnToTime(x) - m_ttOrigin).AsNative();
  std::uint64_t w64To = (ColumnStartTime(static_cast<short>(x + 1)) - m_ttOrigin).AsNative();
  if (w64To > w64From) --w64To;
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

void CGraph::MoveRulerToFrame(short nDecoder, bool bNext)
{
  const DECODED& decoded = m_aDecoded[static_cast<std::size_t>(nDecoder)];
  const ANNOTATIONS& a = decoded.aAnnotations;
  const short x = m_pRuler->GetX();
  const std::uint64_t w64From = (ColumnStartTime(static_cast<short>(x + (bNext ? 1 : 0))) - m_ttOrigin).AsNative();
  std::size_t n = static_cast<std::size_t>(
      std::lower_bound(a.begin(), a.end(), w64From, [](const ANNOTATION& ann, std::uint64_t w64) { return ann.w64Start < w64; }) -
      a.begin());
  if (bNext) {
    while (n < a.size() && !IsFrame(decoded, a[n])) ++n;
  } else {
    do {
      if (n == 0) {
        n = a.size();
        break;
      }
      --n;
    } while (!IsFrame(decoded, a[n]));
  }
  if (n >= a.size()) {
    Beep();
    return;
  }
  PutRulerAt(m_ttOrigin + WORD48::FromNative(a[n].w64Start));
}

bool CGraph::WriteAnnotations(const char* pszFilename, std::string& strReason) const
{
  if (m_pcfFile == nullptr || m_aDecoded.empty()) {
    strReason = "no decoder band to export (View, Decode adds one)";
    return false;
  }
  std::string strText;
  AnnotationsText(m_aDecoded, m_pcfFile->getFrequency(), strText);
  CReplaceFile file(pszFilename);
  if (file.IsOpen()) {
    file.Write(strText.data(), strText.size());
    if (file.Commit(false)) return true;
  }
  strReason = file.Reason();
  return false;
}
