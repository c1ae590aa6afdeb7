// Moving the window by keys: scrolling sideways, zooming by 2x around the
// ruler or the middle, the whole capture at once, the ruler put on a time
// outside the window. Each step goes into the zoom history that Zoom out
// walks back; one that changes nothing beeps.
#include "capture/capturefile.h"
#include "graph/graph.h"
#include "graph/windowmoves.h"
#include "graph/measuring.h"
#include "menu/ruler.h"
#include "platform/keys.h"
#include "platform/sysassert.h"

namespace {

constexpr int SCROLL_TENTHS = 1;   // Left and Right: a tenth of the width
constexpr int PAGE_TENTHS = 10;    // PgUp and PgDn: the whole width

}  // namespace

short MoveCommandOf(WORD wKey)
{
  switch (wKey) {
    case KEY_LEFT: return CMD_SCROLL_LEFT;
    case KEY_RIGHT: return CMD_SCROLL_RIGHT;
    case KEY_PGUP: return CMD_PAGE_LEFT;
    case KEY_PGDN: return CMD_PAGE_RIGHT;
    case KEY_HOME: return CMD_SCROLL_START;
    case KEY_END: return CMD_SCROLL_END;
    case '+': return CMD_ZOOM_IN_2X;  // the keypad's too: it types the same
    case '-': return CMD_ZOOM_OUT_2X;
    default: return CMD_NONE;
  }
}

CRuler* CGraph::NewRuler(short xStart, void (*pfnNotify)(CGraph*, short, short))
{
  return new CRuler(m_nNamesWidth, static_cast<short>(m_nMenuHeight + 1), m_nMaxX,
                    static_cast<short>(m_nMaxY - m_nBottomMargin - 1), xStart, this, pfnNotify, m_nRulerMode);
}

void CWindowMoves::RedrawKeepingRuler()
{
  // The ruler's saved column shows the old window: a new ruler on the same
  // column saves the new one and reads out the time there now.
  if (m_graph.m_pRuler == nullptr) {
    m_graph.Redraw();
    return;
  }
  const short x = m_graph.m_pRuler->GetX();
  delete m_graph.m_pRuler;
  m_graph.m_pRuler = nullptr;
  m_graph.Redraw();
  m_graph.m_pRuler = m_graph.NewRuler(x, RulerCallback);
}

bool CWindowMoves::ZoomAround(WORD48 ttAt, bool bIn)
{
  TIME_SPAN ts;
  if (!Steps().ZoomedAround(Shown(), ttAt, bIn, ts)) {
    Beep();  // a tick across the whole trace area already
    return false;
  }
  return ShowSpan(ts.u64Min, ts.u64Width);
}

void CMeasuring::PutRulerAt(WORD48 ttAt)
{
  if (ttAt < m_graph.ttWindowMin || ttAt > m_graph.ttWindowMax) {
    // A window as wide, centred on the time as far as the capture allows.
    const TIME_SPAN ts = m_graph.m_moves.Steps().CentredOn(m_graph.m_moves.Shown(), ttAt);
    m_graph.m_zsHistory.Push(m_graph.ttWindowMin, m_graph.ttWindowMax);
    m_graph.SetWindow(WORD48::FromNative(ts.u64Min), WORD48::FromNative(ts.u64Min + ts.u64Width));
    m_graph.m_moves.RedrawKeepingRuler();
  }
  // The ruler reads this very time while it stands in its column.
  m_graph.m_ttRulerExact = ttAt;
  m_graph.m_bRulerExact = true;
  m_graph.m_pRuler->MoveTo(m_graph.TimeToColumn(ttAt));
}

bool CWindowMoves::ExecuteMove(short nCommand)
{
  if (nCommand < CMD_SCROLL_LEFT || nCommand > CMD_ZOOM_OUT_2X) {
    if (nCommand != CMD_ZOOM_FIT) return false;
  }
  if (m_graph.m_pcfFile == nullptr) return true;
  const CWindowSteps steps = Steps();
  TIME_SPAN ts = Shown();
  switch (nCommand) {
    case CMD_SCROLL_LEFT: ts = steps.Scrolled(Shown(), -SCROLL_TENTHS); break;
    case CMD_SCROLL_RIGHT: ts = steps.Scrolled(Shown(), SCROLL_TENTHS); break;
    case CMD_PAGE_LEFT: ts = steps.Scrolled(Shown(), -PAGE_TENTHS); break;
    case CMD_PAGE_RIGHT: ts = steps.Scrolled(Shown(), PAGE_TENTHS); break;
    case CMD_SCROLL_START: ts = steps.AtStart(Shown()); break;
    case CMD_SCROLL_END: ts = steps.AtEnd(Shown()); break;
    case CMD_ZOOM_FIT: ts = steps.Whole(); break;
    default: {  // 2x in or out
      const WORD48 ttAt = m_graph.m_pRuler != nullptr ? m_graph.m_measuring.RulerTimeAt(m_graph.m_pRuler->GetX())
                                              : m_graph.ttWindowMin + WORD48::FromNative(m_graph.m_ttWindowWidth.AsNative() / 2);
      if (ZoomAround(ttAt, nCommand == CMD_ZOOM_IN_2X)) RedrawKeepingRuler();
      return true;
    }
  }
  if (ShowSpan(ts.u64Min, ts.u64Width)) RedrawKeepingRuler();
  return true;
}

TIME_SPAN CWindowMoves::Shown() const { return {m_graph.ttWindowMin.AsNative(), m_graph.m_ttWindowWidth.AsNative()}; }

CWindowSteps CWindowMoves::Steps() const
{
  SIG_ASSERT(m_graph.m_pcfFile, "GRAPHIC");
  return CWindowSteps(m_graph.m_pcfFile->getFirstTime(), m_graph.m_pcfFile->getLastTime());
}

bool CWindowMoves::ShowSpan(std::uint64_t u64Min, std::uint64_t u64Width)
{
  const TIME_SPAN ts = Steps().Fit(u64Min, u64Width);
  if (ts == Shown()) {
    Beep();  // at the end already, as the ruler is at its bound
    return false;
  }
  m_graph.m_zsHistory.Push(m_graph.ttWindowMin, m_graph.ttWindowMax);
  m_graph.SetWindow(WORD48::FromNative(ts.u64Min), WORD48::FromNative(ts.u64Min + ts.u64Width));
  return true;
}
