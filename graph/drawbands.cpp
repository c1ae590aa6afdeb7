// The painters of the decoder bands below the lines: each decoder's frames
// as boxes holding their text where it fits, errors in their own colour, on
// the same time window as the lines; where a window holds too many to draw
// each, the columns its summary marks; a band still decoding shows how far.
#include <algorithm>
#include <string>
#include <vector>

#include "capture/capturefile.h"
#include "gfx/graphics.h"
#include "graph/drawbands.h"
#include "graph/graph.h"

namespace {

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

}  // namespace

void CBandPainter::DrawDecodingBand(std::size_t nBand)
{
  CWorkerJob& job = m_graph.m_bands.Decoding(nBand);
  const int nPercent = job.Percent();
  m_graph.m_bands.SetShownPercent(nBand, nPercent);
  const int yTop = m_graph.m_nMaxY - m_graph.m_nBottomMargin + (m_graph.m_bands.GetDecodedCount() + static_cast<int>(nBand)) * DECODER_BAND_HEIGHT;
  setfillstyle(EMPTY_FILL, WHITE);
  bar(0, yTop, m_graph.m_nMaxX, yTop + DECODER_BAND_HEIGHT - 1);
  setcolor(LIGHTGRAY);
  line(0, yTop, m_graph.m_nMaxX, yTop);
  std::string strText = JobText(job.Doing(), job.GetName(), nPercent);
  const std::string strPlan = m_graph.m_bands.GetPlan(nBand);
  if (!strPlan.empty()) strText.append(1, ' ').append(strPlan);
  setcolor(WHITE);
  outtextxy(m_graph.m_nNamesWidth + 2, yTop + (DECODER_BAND_HEIGHT - textheight("W")) / 2, strText.c_str());
}

void CBandPainter::DrawSummary(std::size_t nBand, int yTop, bool bBoth)
{
  const CColumnMap cm = m_graph.Columns();
  const std::uint64_t w64Min = (m_graph.ttWindowMin - m_graph.m_ttOrigin).AsNative();
  const std::uint64_t w64Max = (m_graph.ttWindowMax - m_graph.m_ttOrigin).AsNative();
  const int xFirst = m_graph.m_nNamesWidth;
  m_graph.m_bands.Store(nBand).Summary().Shades(cm, m_graph.m_ttOrigin, w64Min, w64Max, xFirst, m_graph.m_nMaxX, bBoth,
                                                m_abShades);
  for (int nRow = 0; nRow < (bBoth ? 2 : 1); ++nRow) {
    const int yBoxTop = bBoth ? yTop + 2 + nRow * (DECODER_BAND_HEIGHT - 3) / 2 : yTop + 3;
    const int yBoxBottom = bBoth ? yBoxTop + (DECODER_BAND_HEIGHT - 3) / 2 - 1 : yTop + DECODER_BAND_HEIGHT - 3;
    const std::vector<BYTE>& aShades = m_abShades[static_cast<std::size_t>(nRow)];
    for (std::size_t i = 0; i < aShades.size(); ++i) {
      if (aShades[i] == 0) continue;
      // The gravest shade of the column shows.
      setcolor((aShades[i] & BS_ERROR) != 0 ? LIGHTRED : (aShades[i] & BS_CONDITION) != 0 ? GREEN : LIGHTCYAN);
      const int x = xFirst + static_cast<int>(i);
      line(x, yBoxTop, x, yBoxBottom);
    }
  }
}

void CBandPainter::DrawDecoderBands()
{
  if (m_graph.m_pcfFile == nullptr) return;
  for (std::size_t d = 0; d < static_cast<std::size_t>(m_graph.m_bands.GetDecodingCount()); ++d) DrawDecodingBand(d);
  const CColumnMap cm = m_graph.Columns();
  const std::vector<DECODED>& aDecoded = m_graph.m_bands.GetDecoded();
  const std::uint64_t w64Min = (m_graph.ttWindowMin - m_graph.m_ttOrigin).AsNative();
  const std::uint64_t w64Max = (m_graph.ttWindowMax - m_graph.m_ttOrigin).AsNative();
  const int nTextHeight = textheight("W");
  std::string strClass, strText;
  for (std::size_t d = 0; d < aDecoded.size(); ++d) {
    const int yTop = m_graph.m_nMaxY - m_graph.m_nBottomMargin + static_cast<int>(d) * DECODER_BAND_HEIGHT;
    const int yBottom = yTop + DECODER_BAND_HEIGHT - 1;
    setfillstyle(EMPTY_FILL, WHITE);
    bar(0, yTop, m_graph.m_nMaxX, yBottom);
    setcolor(LIGHTGRAY);
    line(0, yTop, m_graph.m_nMaxX, yTop);
    if (m_graph.m_nNamesWidth > 0) {
      // The decoder and its lines, as far as the names column holds them.
      const std::string strName = m_graph.m_bands.BandLabel(d, *m_graph.m_pcfFile).substr(0, static_cast<std::size_t>(m_graph.m_nNamesWidth / textwidth("W")));
      outtextxy(2, yTop + (DECODER_BAND_HEIGHT - nTextHeight) / 2, strName.c_str());
    }
    // MOSI above MISO where a band shows both.
    const bool bBoth = m_graph.m_bands.Store(d).ShowsBothRows();
    const DECODED* pDetailed = m_graph.m_bands.Detailed(d, w64Min, w64Max, cm.Pixels() + 1);
    if (pDetailed == nullptr) DrawSummary(d, yTop, bBoth);
    const DECODED& decoded = pDetailed != nullptr ? *pDetailed : aDecoded[d];
    const ANNOTATIONS& a = decoded.aAnnotations;
    int axLast[2] = {-1, -1};  // the last column drawn in each row, so a crowd costs one box a column
    // The window read back holds a few blocks: all of it is looked at, long frames from before it first.
    for (std::size_t i = 0; i < a.size() && a[i].w64Start <= w64Max; ++i) {
      const ANNOTATION& ann = a[i];
      if (ann.w64End < w64Min || !CDecoderBands::IsFrame(decoded, ann)) continue;
      const int nRow = bBoth ? DecodedKind(decoded, ann).bRow : 0;
      const int yBoxTop = bBoth ? yTop + 2 + nRow * (DECODER_BAND_HEIGHT - 3) / 2 : yTop + 3;
      const int yBoxBottom = bBoth ? yBoxTop + (DECODER_BAND_HEIGHT - 3) / 2 - 1 : yBottom - 2;
      const int x1 = ann.w64Start <= w64Min ? m_graph.m_nNamesWidth : cm.TimeToColumn(m_graph.m_ttOrigin + WORD48::FromNative(ann.w64Start));
      const int x2 = ann.w64End >= w64Max ? m_graph.m_nMaxX : cm.TimeToColumn(m_graph.m_ttOrigin + WORD48::FromNative(ann.w64End));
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
    if (!aDecoded[d].strWarning.empty()) {
      const int nRoom = (m_graph.m_nMaxX - m_graph.m_nNamesWidth - 4) / textwidth("W");
      const std::string strWarning = aDecoded[d].strWarning.substr(0, static_cast<std::size_t>(std::max(nRoom, 0)));
      setfillstyle(SOLID_FILL, BLACK);
      bar(m_graph.m_nNamesWidth + 1, yTop + 1, m_graph.m_nNamesWidth + 3 + textwidth(strWarning.c_str()), yBottom);
      setcolor(LIGHTRED);
      outtextxy(m_graph.m_nNamesWidth + 2, yTop + (DECODER_BAND_HEIGHT - nTextHeight) / 2, strWarning.c_str());
    }
  }
  // A band drawn from its summary because its file failed says so, once.
  const std::string strFailure = m_graph.m_bands.TakeReadFailure();
  if (!strFailure.empty()) m_graph.ShowMessage(strFailure.c_str(), nullptr);
}

