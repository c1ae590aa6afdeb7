// The graph object: graphics on and off, the fixed screen layout and the
// layout of an attached capture, with room for the time axis and the decoder
// bands below the lines.
#include "graph/bandlayout.h"
#include "graph/graph.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/keys.h"
#include "capture/capturefile.h"
#include "gfx/graphics.h"
#include "menu/menu.h"
#include "menu/ruler.h"
#include "platform/console.h"
#include "platform/sysassert.h"
#include "timearith/duration.h"

namespace {

const RECORD_SETTINGS s_recordDefaults;  // a recording as File, Collect makes it without options
const DUMP_SELECTION s_selectNothing;    // a dump's first 16 lines that change

}  // namespace

CGraph::CGraph() : m_pRecordSettings(&s_recordDefaults), m_pSelection(&s_selectNothing)
{
  int nDriver = DETECT;
  int nMode = 0;
  initgraph(&nDriver, &nMode, "C:\\BGI");
  const int nError = graphresult();
  // No display: one line with what works without one, and no key to wait
  // for (a terminal over SSH would be held for nothing).
  if (nError == grNoDisplay) {
    std::printf("Graphics error: %s; -p draws a picture and -c records without one\n", grapherrormsg(nError));
    std::fflush(stdout);
    std::exit(1);
  }
  if (nError != grOk) {
    std::printf("Graphics error: %s\n", grapherrormsg(nError));
    std::printf("Press any key to halt:");
    std::fflush(stdout);
    GetKey();
    std::exit(1);
  }
  setusercharsize(1, 1, 1, 1);
  settextstyle(SMALL_FONT, HORIZ_DIR, USER_CHAR_SIZE);

  m_nMaxX = static_cast<short>(getmaxx());
  m_nMaxY = static_cast<short>(getmaxy());
  const short nTextHeight = static_cast<short>(textheight("W"));
  m_nMenuHeight = static_cast<short>(nTextHeight + 5);
  m_nLineHeight = static_cast<short>(nTextHeight + 3);
  m_nMessageHeight = static_cast<short>(2 * m_nLineHeight);
  m_nBottomMargin = m_nMessageHeight;
  Attach(nullptr);
}

CGraph::~CGraph()
{
  // The command loop ends with neither ruler nor capture; a graph given up
  // halfway (a test, say) still releases what it holds.
  CloseRulers();
  Detach();
  closegraph();
}

void CGraph::CloseRulers()
{
  delete m_pZoomEnd;
  m_pZoomEnd = nullptr;
  delete m_pZoomStart;
  m_pZoomStart = nullptr;
  delete m_pRuler;
  m_pRuler = nullptr;
}

void CGraph::Detach()
{
  m_tsSummary.Clear();
  m_usUnknown.Clear();
  // The workers read the capture: they stop before it goes.
  m_bands.DropDecoding();
  delete m_pcfFile;
  m_pcfFile = nullptr;
}

bool CGraph::Attach(CCaptureFile* pcfFile)
{
  // Attaching the capture already held must not destroy it under our feet.
  if (pcfFile != m_pcfFile) Detach();
  m_zsHistory.Clear();
  m_pcfFile = pcfFile;
  m_tsSummary.Clear();
  m_usUnknown.Clear();
  m_markers.Clear();
  m_currentLine.Clear();
  m_zero.Clear();
  m_markPainter.NamesDrawnAnew();
  m_bUnsaved = false;  // a recording marks itself after
  m_bRulerExact = false;
  // Decoder bands belong to the capture they decoded.
  if (m_bands.GetDecodedCount() > 0 || m_bands.GetDecodingCount() > 0) {
    m_bands.Clear();
    m_bandLayout.UpdateBottomMargin();
  }
  if (m_pcfFile != nullptr) {
    // Its names are the ones shown and renamed from now on.
    m_pcfFile->useWorkingNames();
    // A triggered capture counts its times from the trigger, as logic analyzers show it.
    if (m_pcfFile->getTriggerSample() >= 0 && m_pcfFile->getTriggerSample() < m_pcfFile->getNoOfInfoLines())
      m_zero.Set(CCaptureFile::getTime(m_pcfFile->getSample(m_pcfFile->getTriggerSample())));
    if (m_pcfFile->getNoOfInfoLines() > 0)
      m_tsSummary.Build(&m_pcfFile->getSample(0), m_pcfFile->getNoOfInfoLines());
    // Only a dump's unknown levels cost a summary of their own.
    if (m_pcfFile->hasUnknown())
      m_usUnknown.Build(m_pcfFile->m_awUnknown.data(), m_pcfFile->m_awHighZ.empty() ? nullptr : m_pcfFile->m_awHighZ.data(),
                        m_pcfFile->m_awUnknown.size());
    Layout();
  }
  // The Edit menu's lines that this capture does not show are greyed.
  const short nShown = m_pcfFile != nullptr ? m_pcfFile->getNoOfLines() : 0;
  for (short nCommand = CMD_LINE_FIRST; nCommand <= CMD_LINE_LAST; ++nCommand)
    g_menu.SetGreyed(nCommand, nCommand - CMD_LINE_FIRST >= nShown);
  return true;
}



void CGraph::Layout()
{
  SIG_ASSERT(m_pcfFile, "GRAPHIC");
  const short nBands = m_pcfFile->getNoOfLines();
  SIG_ASSERT(nBands > 0, "GRAPHIC");
  // A window of no width cannot be mapped to columns; such captures are refused earlier.
  SIG_ASSERT(m_pcfFile->getFirstTime() != m_pcfFile->getLastTime(), "GRAPHIC");
  m_bandLayout.FitBands();
  m_nNamesWidth = m_bandLayout.NamesWidthFor();
  m_ttOrigin = m_pcfFile->getFirstTime();
  SetWindow(m_pcfFile->getFirstTime(), m_pcfFile->getLastTime());
}






