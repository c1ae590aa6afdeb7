// The decoder bands' commands: a decoder asked for and started off the
// window's thread, waited for (-p) or taken while the window answers.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "capture/capturefile.h"
#include "decode/decoder.h"
#include "decode/job.h"
#include "gfx/graphics.h"
#include "gfx/mouse.h"
#include "graph/bandcommands.h"
#include "graph/graph.h"
#include "menu/menu.h"
#include "menu/ruler.h"
#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/pc.h"
#include "platform/replacefile.h"
#include "platform/sysassert.h"

namespace {

constexpr int MIN_TRACE_PITCH = 8;  // pixels a line's band keeps at least when decoder bands are added

}  // namespace

namespace {

// A line as a decoder's option names it: its name, or its bit number when
// the name is empty, a number or holds what separates the options.
std::string DecoderLineName(const CCaptureFile& cf, short nLine)
{
  const std::string strName = cf.getLineName(nLine);
  const bool bPlain = !strName.empty() && strName.find_first_of(":=, ") == std::string::npos &&
                      strName.find_first_not_of("0123456789") != std::string::npos;
  if (bPlain) return strName;
  int nBit = 0;
  while (nBit < 15 && (cf.getLineMask(nLine) >> nBit & 1) == 0) ++nBit;
  return std::to_string(nBit);
}

}  // namespace

std::string CBandCommands::DecoderExample(const CCaptureFile& cf)
{
  const std::string strFirst = DecoderLineName(cf, 0);
  const std::string strSecond = cf.getNoOfLines() > 1 ? DecoderLineName(cf, 1) : strFirst;
  return "e.g. uart:rx=" + strFirst + ":baudrate=9600  or  i2c:scl=" + strFirst + ":sda=" + strSecond +
         "  (lines by name or bit)";
}

void CBandCommands::AskDecoder()
{
  if (m_graph.m_pcfFile == nullptr) {
    m_graph.ShowMessage("No capture to decode", nullptr);
    return;
  }
  char szDecoder[DECODER_INPUT_LEN + 1] = {};
  if (!m_graph.Prompt(PROMPT_DECODE, szDecoder, DECODER_INPUT_LEN, 0, DecoderExample(*m_graph.m_pcfFile).c_str())) return;
  CDecoderRequest request;
  std::string strError;
  if (!request.Parse(szDecoder, strError)) {
    m_graph.m_strFailure = strError;
    m_graph.ShowMessage(Cp437TextFromUtf8(strError).c_str(), nullptr);
    return;
  }
  // The window goes on answering keys while the band decodes.
  if (!StartDecoder(request)) return;
  m_graph.m_bUnsaved = true;  // a band no file holds
  m_graph.m_moves.RedrawKeepingRuler();
  CWorkerJob& job = m_graph.m_bands.Decoding(static_cast<std::size_t>(m_graph.m_bands.GetDecodingCount() - 1));
  m_graph.ShowMessage(JobText(job.Doing(), job.GetName(), -1).c_str(), nullptr);
}

void CBandCommands::AskBus()
{
  if (m_graph.m_pcfFile == nullptr) {
    m_graph.ShowMessage("No capture to group", nullptr);
    return;
  }
  char szBus[DECODER_INPUT_LEN + 1] = {};
  if (!m_graph.Prompt(PROMPT_GROUP, szBus, DECODER_INPUT_LEN)) return;
  CDecoderRequest request;
  std::string strError;
  if (!ParseBus(szBus, request, strError)) {
    m_graph.m_strFailure = strError;
    m_graph.ShowMessage(strError.substr(0, RULER_TEXT_SIZE - 1).c_str(), nullptr);
    return;
  }
  if (!StartDecoder(request)) return;
  m_graph.m_moves.RedrawKeepingRuler();
}

bool CBandCommands::AddDecoder(const CDecoderRequest& request)
{
  if (!StartDecoder(request)) return false;
  // This one waits for every band still decoding, its progress on the
  // message line, until they are done or Esc stops them.
  for (std::size_t d = 0; d < static_cast<std::size_t>(m_graph.m_bands.GetDecodingCount()); ++d) {
    m_graph.m_jobs.AwaitJob(m_graph.m_bands.Decoding(d));
    if (m_graph.m_bands.Decoding(d).IsStopped()) m_graph.m_bands.StopAll();
  }
  bool bAdded = false;
  while (m_graph.m_bands.GetDecodingCount() > 0) {
    const short nBefore = m_graph.m_bands.GetDecodedCount();
    TakeDecoded();
    bAdded = m_graph.m_bands.GetDecodedCount() > nBefore;
  }
  return bAdded;
}

bool CBandCommands::StartDecoder(CDecoderRequest request)
{
  SIG_ASSERT(m_graph.m_pcfFile, "GRAPHIC");
  std::string strError;
  const char* apszNames[LINE_COUNT];
  for (int b = 0; b < LINE_COUNT; ++b) apszNames[b] = g_aszCaptureNames[b];
  WORD wShown = 0;
  for (int j = 0; j < m_graph.m_pcfFile->getNoOfLines(); ++j) wShown = static_cast<WORD>(wShown | m_graph.m_pcfFile->getLineMask(j));
  const int nLinesLeft = m_graph.m_nMaxY - m_graph.m_nMenuHeight - m_graph.m_nBottomMargin - DECODER_BAND_HEIGHT;
  m_graph.m_strFailure.clear();
  if (!request.ResolveLines(apszNames, wShown, strError)) {
    m_graph.m_strFailure = strError;
    m_graph.ShowMessage(Cp437TextFromUtf8(strError).c_str(), nullptr);
    return false;
  }
  if (nLinesLeft / m_graph.m_pcfFile->getNoOfLines() < MIN_TRACE_PITCH) {
    m_graph.m_strFailure = "No room for another decoder band";
    m_graph.ShowMessage(m_graph.m_strFailure.c_str(), nullptr);
    return false;
  }
  // The work goes to a thread; the band takes its room at once, so that the
  // lines stay where they are when its frames come.
  m_graph.m_bands.Start(*m_graph.m_pcfFile, request);
  m_graph.m_bandLayout.UpdateBottomMargin();
  return true;
}

void CBandCommands::StartDecoders(const std::vector<CDecoderRequest>& aRequests)
{
  if (m_graph.m_pcfFile == nullptr) return;
  std::string strFailures;
  for (const CDecoderRequest& request : aRequests)
    if (!StartDecoder(request)) strFailures += (strFailures.empty() ? "" : "; ") + m_graph.m_strFailure;
  if (strFailures.empty()) return;
  m_graph.m_strFailure = strFailures;
  if (m_graph.m_bands.GetDecodingCount() > 0) m_graph.m_bands.SetStartFailures(strFailures);
  m_graph.ShowMessage(Cp437TextFromUtf8(strFailures).c_str(), nullptr);
}

bool CBandCommands::TakeDecoded()
{
  bool bAdded = false;
  std::string strResult;
  if (!m_graph.m_bands.TakeDone(bAdded, strResult)) return false;
  // The -P that could not start are told until the last band comes; the result then below them.
  const std::string strStartFailures = m_graph.m_bands.GetStartFailures();
  if (m_graph.m_bands.GetDecodingCount() == 0) m_graph.m_bands.SetStartFailures("");
  if (!bAdded) m_graph.m_strFailure = strResult;
  // A shown names column makes room for the new band's label.
  if (bAdded && m_graph.m_nNamesWidth != 0) m_graph.m_nNamesWidth = m_graph.m_bandLayout.NamesWidthFor();
  m_graph.m_bandLayout.UpdateBottomMargin();
  // The decoders' texts are UTF-8, the window's code page 437.
  const std::string strLine1 = Cp437TextFromUtf8(strStartFailures.empty() ? strResult : strStartFailures);
  const std::string strLine2 = Cp437TextFromUtf8(strResult);
  m_graph.ShowMessage(strLine1.c_str(), strStartFailures.empty() ? nullptr : strLine2.c_str());
  return true;
}

bool CBandCommands::AwaitDecodingOrKey()
{
  bool bTaken = false;
  while (m_graph.m_bands.GetDecodingCount() > 0 && !KeyboardHit() && !MousePending()) {
    // A result changes the bands' room when it failed, so it waits while a
    // zoom ruler or the menu holds the screen; the ruler is drawn anew.
    if (m_graph.m_bands.Decoding(0).IsDone()) {
      // Else the result waits for the key that frees the screen.
      if (m_graph.m_pZoomStart != nullptr || m_graph.m_pZoomEnd != nullptr || g_menu.IsActive()) break;
      TakeDecoded();
      bTaken = true;
      m_graph.m_moves.RedrawKeepingRuler();
      continue;
    }
    for (std::size_t d = 0; d < static_cast<std::size_t>(m_graph.m_bands.GetDecodingCount()); ++d) {
      const int nPercent = m_graph.m_bands.Decoding(d).Percent();
      if (nPercent != m_graph.m_bands.GetShownPercent(d) && !g_menu.IsActive()) m_graph.m_bandPainter.DrawDecodingBand(d);
    }
    MouseListen(true);
    KeyboardPumpEvents(false);
    MouseListen(false);
    if (KeyboardHit() || MousePending()) break;
    // Woken by the worker's end, else now and then for the progress and keys.
    m_graph.m_bands.Decoding(0).WaitFor(20);
  }
  return bTaken;
}

const CDecoderBands& CBandCommands::GetBands() const { return m_graph.m_bands; }
