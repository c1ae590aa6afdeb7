// The mouse in the graph: the menus by click, the ruler placed by a click,
// the wheel zooming 2x around the pointer, a drag panning the window, and a
// double click on a line's name renaming it.
#include <cstdlib>

#include "capture/capturefile.h"
#include "gfx/mouse.h"
#include "graph/graph.h"
#include "menu/menu.h"
#include "menu/ruler.h"

namespace {

constexpr int DRAG_START = 3;         // pixels the pointer moves before a press is a drag
constexpr int WHEEL_STEPS_MAX = 4;    // 2x zooms of one wheel event at most

}  // namespace

short CGraph::NextMouseCommand()
{
  GFX_MOUSE_EVENT ev;
  return MouseTakeEvent(&ev) ? MouseCommand(ev) : CMD_NONE;
}

bool CGraph::InTraceRows(int y) const { return y > m_nMenuHeight && y < m_nMaxY - m_nBottomMargin; }

short CGraph::MouseCommand(const GFX_MOUSE_EVENT& ev)
{
  const bool bLeft = ev.bButton == MOUSE_LEFT;
  CRuler* pEdge = m_pZoomEnd != nullptr ? m_pZoomEnd : m_pZoomStart;
  // The menu, as its keys: not while a ruler is shown.
  if (ev.bAction == MOUSE_PRESS && bLeft && m_pRuler == nullptr && pEdge == nullptr &&
      (g_menu.IsActive() || ev.y < m_nMenuHeight)) {
    m_bMousePressed = false;
    return g_menu.Click(ev.x, ev.y) ? g_menu.GetCommand() : CMD_NONE;
  }
  if (m_pcfFile == nullptr || g_menu.IsActive()) return CMD_NONE;
  const short x = static_cast<short>(ev.x < m_nNamesWidth ? m_nNamesWidth : ev.x > m_nMaxX ? m_nMaxX : ev.x);
  switch (ev.bAction) {
    case MOUSE_PRESS:
      if (!bLeft || !InTraceRows(ev.y)) break;
      if (ev.x < m_nNamesWidth) {
        // A double click on a name renames that line, any of them.
        const int nBand = (ev.y - m_nMenuHeight) / m_nTracePitch;
        if (ev.bClicks == 2 && pEdge == nullptr && m_pRuler == nullptr && nBand < m_pcfFile->getNoOfLines())
          RenameLine(static_cast<short>(nBand + 1));
        break;
      }
      if (pEdge != nullptr) {
        pEdge->MoveTo(x);  // the zoom edge being chosen goes where the click is
        break;
      }
      m_bMousePressed = true;
      m_bMouseDragging = false;
      m_xMousePress = x;
      m_ttPressMin = ttWindowMin;
      break;
    case MOUSE_MOVE:
      if (m_bMousePressed && pEdge == nullptr) DragTo(ev.x);
      break;
    case MOUSE_RELEASE:
      if (!bLeft || !m_bMousePressed) break;
      m_bMousePressed = false;
      if (m_bMouseDragging) {
        // A drag that ended where it began is no step to go back to.
        WORD48 ttMin, ttMax;
        if (m_bDragRemembered && ttWindowMin == m_ttPressMin) m_zsHistory.Pop(ttMin, ttMax);
        break;
      }
      // A click: the ruler there, as F8 would put it at that column; its
      // band's line becomes the current line.
      if (m_pRuler != nullptr) {
        m_pRuler->MoveTo(m_xMousePress);
      } else {
        m_pRuler = NewRuler(m_xMousePress, RulerCallback);
      }
      ChooseLineAt(ev.y);
      break;
    case MOUSE_WHEEL: {
      if (pEdge != nullptr || ev.y < m_nMenuHeight) break;
      const int nSteps = std::abs(ev.nWheel) < WHEEL_STEPS_MAX ? std::abs(ev.nWheel) : WHEEL_STEPS_MAX;
      bool bMoved = false;
      for (int k = 0; k < nSteps; ++k) bMoved |= ZoomAround(ColumnToTime(x), ev.nWheel > 0);
      if (bMoved) RedrawKeepingRuler();
      break;
    }
    default:
      break;
  }
  return CMD_NONE;
}

void CGraph::DragTo(int xPointer)
{
  const int dx = xPointer - m_xMousePress;
  if (!m_bMouseDragging) {
    if (std::abs(dx) < DRAG_START) return;
    m_bMouseDragging = true;
    m_bDragRemembered = m_zsHistory.GetCount() < ZOOM_DEPTH;
    m_zsHistory.Push(ttWindowMin, ttWindowMax);  // the whole drag is one step
  }
  // The time under the pointer at the press stays under the pointer.
  const std::uint64_t u64Width = m_ttWindowWidth.AsNative();
  const int nPixels = m_nMaxX - m_nNamesWidth;
  const std::uint64_t u64Shift =
      static_cast<std::uint64_t>(static_cast<UINT128>(u64Width) * static_cast<unsigned>(std::abs(dx)) /
                                 static_cast<unsigned>(nPixels > 0 ? nPixels : 1));
  const std::uint64_t u64PressMin = m_ttPressMin.AsNative();
  std::uint64_t u64Min = dx > 0 ? (u64Shift > u64PressMin ? 0 : u64PressMin - u64Shift) : u64PressMin + u64Shift;
  const std::uint64_t u64First = m_pcfFile->getFirstTime().AsNative();
  const std::uint64_t u64Last = m_pcfFile->getLastTime().AsNative();
  if (u64Min < u64First) u64Min = u64First;
  if (u64Min > u64Last - u64Width) u64Min = u64Last - u64Width;
  if (u64Min == ttWindowMin.AsNative()) return;
  SetWindow(WORD48::FromNative(u64Min), WORD48::FromNative(u64Min + u64Width));
  RedrawKeepingRuler();
}
