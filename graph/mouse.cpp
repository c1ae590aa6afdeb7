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

constexpr int WHEEL_STEPS_MAX = 4;    // 2x zooms (or scrolls) of one wheel event at most
constexpr int WHEEL_SCROLL_TENTHS = 1;  // Shift and a notch of the wheel: a tenth of the width

}  // namespace

short CGraph::NextMouseCommand()
{
  GFX_MOUSE_EVENT ev;
  return MouseTakeEvent(&ev) ? MouseCommand(ev) : CMD_NONE;
}

short CGraph::MouseCommand(const GFX_MOUSE_EVENT& ev)
{
  const bool bLeft = ev.bButton == MOUSE_LEFT;
  CRuler* pEdge = m_pZoomEnd != nullptr ? m_pZoomEnd : m_pZoomStart;
  // The menu, as its keys: not while a ruler is shown.
  if (ev.bAction == MOUSE_PRESS && bLeft && m_pRuler == nullptr && pEdge == nullptr &&
      (g_menu.IsActive() || ev.y < m_nMenuHeight)) {
    m_drag.Forget();
    return g_menu.Click(ev.x, ev.y) ? g_menu.GetCommand() : CMD_NONE;
  }
  if (m_pcfFile == nullptr || g_menu.IsActive()) return CMD_NONE;
  const TRACE_AREA area = TraceArea();
  const short x = area.ColumnOf(ev.x);
  if (RegionCommand(ev, x)) return CMD_NONE;
  switch (ev.bAction) {
    case MOUSE_PRESS:
      if (!bLeft || !area.InRows(ev.y)) break;
      if (ev.x < m_nNamesWidth) {
        // A double click on a name renames that line, any of them.
        const int nBand = area.BandAt(ev.y);
        if (ev.bClicks == 2 && pEdge == nullptr && m_pRuler == nullptr && nBand >= 0)
          RenameLine(static_cast<short>(nBand + 1));
        break;
      }
      if (pEdge != nullptr) {
        pEdge->MoveTo(x);  // the zoom edge being chosen goes where the click is
        break;
      }
      m_drag.Press(x, ttWindowMin);
      break;
    case MOUSE_MOVE:
      if (m_drag.IsPressed() && pEdge == nullptr) DragTo(ev.x);
      break;
    case MOUSE_RELEASE:
      if (!bLeft || !m_drag.IsPressed()) break;
      if (!m_drag.Release()) {
        // A drag that ended where it began is no step to go back to.
        WORD48 ttMin, ttMax;
        if (m_drag.ForgetsItsStep(ttWindowMin)) m_zsHistory.Pop(ttMin, ttMax);
        break;
      }
      // A click: the ruler there, as F8 would put it at that column; its
      // band's line becomes the current line.
      if (m_pRuler != nullptr) {
        m_pRuler->MoveTo(m_drag.GetPressX());
      } else {
        m_pRuler = NewRuler(m_drag.GetPressX(), RulerCallback);
      }
      m_measuring.ChooseLineAt(ev.y);
      // Near a change of that line: on the change itself.
      m_measuring.SnapRulerToChange(m_drag.GetPressX());
      break;
    case MOUSE_WHEEL: {
      if (pEdge != nullptr || ev.y < m_nMenuHeight) break;
      const int nSteps = std::abs(ev.nWheel) < WHEEL_STEPS_MAX ? std::abs(ev.nWheel) : WHEEL_STEPS_MAX;
      bool bMoved = false;
      for (int k = 0; k < nSteps; ++k) {
        // With Shift the wheel scrolls in time, away from the user to earlier times.
        if ((ev.bMods & MOUSE_MOD_SHIFT) != 0) {
          const TIME_SPAN ts = Steps().Scrolled(Shown(), ev.nWheel > 0 ? -WHEEL_SCROLL_TENTHS : WHEEL_SCROLL_TENTHS);
          bMoved |= ShowSpan(ts.u64Min, ts.u64Width);
        } else {
          bMoved |= ZoomAround(ColumnToTime(x), ev.nWheel > 0);
        }
      }
      if (bMoved) RedrawKeepingRuler();
      break;
    }
    default:
      break;
  }
  return CMD_NONE;
}

bool CGraph::RegionCommand(const GFX_MOUSE_EVENT& ev, short x)
{
  const bool bRegionPress = ev.bAction == MOUSE_PRESS &&
                            (ev.bButton == MOUSE_RIGHT || (ev.bButton == MOUSE_LEFT && (ev.bMods & MOUSE_MOD_CTRL) != 0));
  if (!m_drag.IsRegion()) {
    // Only a press in the traces starts one, with no ruler or zoom edge shown.
    if (!bRegionPress || ev.x < m_nNamesWidth || !TraceArea().InRows(ev.y) || m_pRuler != nullptr ||
        m_pZoomStart != nullptr || m_pZoomEnd != nullptr)
      return false;
    // The region's edges as the zoom's, with their readouts.
    m_drag.PressRegion(x);
    m_pZoomStart = NewRuler(x, ZoomStartCallback);
    return true;
  }
  switch (ev.bAction) {
    case MOUSE_MOVE:
      if (m_pZoomEnd != nullptr) {
        m_pZoomEnd->MoveTo(x);
      } else if (std::abs(x - m_drag.GetPressX()) >= CMouseDrag::DRAG_START) {
        m_pZoomEnd = NewRuler(x, ZoomEndCallback);
      }
      return true;
    case MOUSE_RELEASE: {
      if (ev.bButton != MOUSE_RIGHT && ev.bButton != MOUSE_LEFT) return true;
      const bool bRegion = m_drag.ReleaseRegion(x) && m_pZoomEnd != nullptr;
      const short xStart = m_drag.GetPressX();
      ShowMessage(nullptr, nullptr);
      CloseRulers();
      // A click gives no region; one of no time between its edges beeps.
      if (bRegion) ZoomIn(xStart, x);
      Redraw();
      return true;
    }
    default:
      return true;  // the region is being chosen: nothing else
  }
}

void CGraph::DragTo(int xPointer)
{
  bool bStarts = false;
  if (!m_drag.DragsTo(xPointer, bStarts)) return;
  if (bStarts) {
    m_drag.SetRemembered(m_zsHistory.GetCount() < ZOOM_DEPTH);
    m_zsHistory.Push(ttWindowMin, ttWindowMax);  // the whole drag is one step
  }
  // The time under the pointer at the press stays under the pointer.
  const int dx = xPointer - m_drag.GetPressX();
  const CColumnMap cm = Columns();
  const std::uint64_t u64Shift = (cm.ColumnToTime(static_cast<short>(cm.GetFirst() + std::abs(dx))) - ttWindowMin).AsNative();
  const TIME_SPAN ts = Steps().Dragged(m_drag.GetPressMin().AsNative(), m_ttWindowWidth.AsNative(), u64Shift, dx > 0);
  if (ts.u64Min == ttWindowMin.AsNative()) return;
  SetWindow(WORD48::FromNative(ts.u64Min), WORD48::FromNative(ts.u64Min + ts.u64Width));
  RedrawKeepingRuler();
}
