// Moving the window by keys: scrolling sideways, zooming by 2x around the
// ruler or the middle, the whole capture at once. Each step goes into the
// zoom history that Zoom out walks back.
#include "capture/capturefile.h"
#include "graph/graph.h"
#include "menu/ruler.h"
#include "platform/keys.h"
#include "platform/sysassert.h"

namespace {

constexpr int SCROLL_TENTHS = 1;   // Left and Right: a tenth of the width
constexpr int PAGE_TENTHS = 10;    // PgUp and PgDn: the whole width

}  // namespace

bool CGraph::ShowSpan(std::uint64_t u64Min, std::uint64_t u64Width)
{
  SIG_ASSERT(m_pcfFile, "GRAPHIC");
  const std::uint64_t u64First = m_pcfFile->getFirstTime().AsNative();
  const std::uint64_t u64Last = m_pcfFile->getLastTime().AsNative();
  if (u64Width == 0) u64Width = 1;  // no window is narrower than a tick
  // A window as wide as the capture or wider shows it whole; any other keeps
  // its width and moves as little as needed to lie within it.
  if (u64Width >= u64Last - u64First) {
    u64Min = u64First;
    u64Width = u64Last - u64First;
  }
  if (u64Min < u64First) u64Min = u64First;
  if (u64Min > u64Last - u64Width) u64Min = u64Last - u64Width;
  const WORD48 ttMin = WORD48::FromNative(u64Min);
  const WORD48 ttMax = WORD48::FromNative(u64Min + u64Width);
  if (ttMin == ttWindowMin && ttMax == ttWindowMax) {
    Beep();  // at the end already, as the ruler is at its bound
    return false;
  }
  m_zsHistory.Push(ttWindowMin, ttWindowMax);
  SetWindow(ttMin, ttMax);
  return true;
}

bool CGraph::ScrollTenths(int nTenths)
{
  const std::uint64_t u64Width = m_ttWindowWidth.AsNative();
  const std::uint64_t u64Min = ttWindowMin.AsNative();
  std::uint64_t u64Step = u64Width * static_cast<std::uint64_t>(nTenths < 0 ? -nTenths : nTenths) / 10;
  if (u64Step == 0) u64Step = 1;
  if (nTenths >= 0) return ShowSpan(u64Min + u64Step, u64Width);
  // Left of the capture's first time ShowSpan would not see: times are 48-bit.
  return ShowSpan(u64Step > u64Min ? 0 : u64Min - u64Step, u64Width);
}

bool CGraph::ScrollToStart() { return ShowSpan(0, m_ttWindowWidth.AsNative()); }

bool CGraph::ScrollToEnd() { return ShowSpan(m_pcfFile->getLastTime().AsNative(), m_ttWindowWidth.AsNative()); }

bool CGraph::ZoomAround(WORD48 ttAt, bool bIn)
{
  const std::uint64_t u64Width = m_ttWindowWidth.AsNative();
  const std::uint64_t u64NewWidth = bIn ? u64Width / 2 : u64Width * 2;
  if (u64NewWidth == 0) {
    Beep();  // a tick across the whole trace area already
    return false;
  }
  // ttAt keeps its place: its distance from the left edge scales with the width.
  const std::uint64_t u64At = ttAt.AsNative();
  const std::uint64_t u64Left = u64At - ttWindowMin.AsNative();
  const std::uint64_t u64NewLeft =
      static_cast<std::uint64_t>(static_cast<UINT128>(u64Left) * u64NewWidth / u64Width);
  return ShowSpan(u64NewLeft > u64At ? 0 : u64At - u64NewLeft, u64NewWidth);
}

bool CGraph::ZoomToFit()
{
  const std::uint64_t u64First = m_pcfFile->getFirstTime().AsNative();
  return ShowSpan(u64First, m_pcfFile->getLastTime().AsNative() - u64First);
}

short CGraph::MoveCommandOf(WORD wKey)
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

void CGraph::RedrawKeepingRuler()
{
  // The ruler's saved column shows the old window: a new ruler on the same
  // column saves the new one and reads out the time there now.
  if (m_pRuler == nullptr) {
    Redraw();
    return;
  }
  const short x = m_pRuler->GetX();
  delete m_pRuler;
  m_pRuler = nullptr;
  Redraw();
  m_pRuler = NewRuler(x, RulerCallback);
}

bool CGraph::ExecuteMove(short nCommand)
{
  if (nCommand < CMD_SCROLL_LEFT || nCommand > CMD_ZOOM_OUT_2X) {
    if (nCommand != CMD_ZOOM_FIT) return false;
  }
  if (m_pcfFile == nullptr) return true;
  bool bMoved = false;
  switch (nCommand) {
    case CMD_SCROLL_LEFT: bMoved = ScrollTenths(-SCROLL_TENTHS); break;
    case CMD_SCROLL_RIGHT: bMoved = ScrollTenths(SCROLL_TENTHS); break;
    case CMD_PAGE_LEFT: bMoved = ScrollTenths(-PAGE_TENTHS); break;
    case CMD_PAGE_RIGHT: bMoved = ScrollTenths(PAGE_TENTHS); break;
    case CMD_SCROLL_START: bMoved = ScrollToStart(); break;
    case CMD_SCROLL_END: bMoved = ScrollToEnd(); break;
    case CMD_ZOOM_FIT: bMoved = ZoomToFit(); break;
    default: {  // 2x in or out
      const WORD48 ttAt = m_pRuler != nullptr ? ColumnToTime(m_pRuler->GetX())
                                              : ttWindowMin + WORD48::FromNative(m_ttWindowWidth.AsNative() / 2);
      bMoved = ZoomAround(ttAt, nCommand == CMD_ZOOM_IN_2X);
      break;
    }
  }
  if (bMoved) RedrawKeepingRuler();
  return true;
}
