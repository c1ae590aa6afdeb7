// The mouse in the graph: the menus by click, the ruler placed by a click,
// the wheel zooming 2x around the pointer, a drag panning the window, a
// double click on a line's name renaming it and a drag of a name moving its
// line.
#include <cstdlib>
#include <vector>

#include "capture/capturefile.h"
#include "gfx/mouse.h"
#include "graph/graph.h"
#include "graph/mousecommands.h"
#include "menu/menu.h"
#include "menu/ruler.h"
#include "view/linelist.h"

namespace {

constexpr int WHEEL_STEPS_MAX = 4;    // 2x zooms (or scrolls) of one wheel event at most
constexpr int WHEEL_SCROLL_TENTHS = 1;  // Shift and a notch of the wheel: a tenth of the width

}  // namespace

short CMouseCommands::NextMouseCommand()
{
  GFX_MOUSE_EVENT ev;
  return MouseTakeEvent(&ev) ? MouseCommand(ev) : CMD_NONE;
}

short CMouseCommands::MouseCommand(const GFX_MOUSE_EVENT& ev)
{
  const bool bLeft = ev.bButton == MOUSE_LEFT;
  CRuler* pEdge = m_graph.m_pZoomEnd != nullptr ? m_graph.m_pZoomEnd : m_graph.m_pZoomStart;
  // The menu, as its keys: not while a ruler is shown.
  if (ev.bAction == MOUSE_PRESS && bLeft && m_graph.m_pRuler == nullptr && pEdge == nullptr &&
      (g_menu.IsActive() || ev.y < m_graph.m_nMenuHeight)) {
    m_graph.m_drag.Forget();
    m_lineDrag.Release();
    return g_menu.Click(ev.x, ev.y) ? g_menu.GetCommand() : CMD_NONE;
  }
  if (m_graph.m_pcfFile == nullptr || g_menu.IsActive()) return CMD_NONE;
  const TRACE_AREA area = TraceArea();
  const short x = area.ColumnOf(ev.x);
  if (RegionCommand(ev, x)) return CMD_NONE;
  switch (ev.bAction) {
    case MOUSE_PRESS:
      m_lineDrag.Release();  // a release the window never told
      if (!bLeft || !area.InRows(ev.y)) break;
      if (ev.x < m_graph.m_nNamesWidth) {
        // A double click on a name renames that line, any of them; a press
        // on it drags the line up or down.
        const int nBand = area.BandAt(ev.y);
        if (pEdge == nullptr && m_graph.m_pRuler == nullptr && nBand >= 0) {
          if (ev.bClicks == 2) {
            m_graph.RenameLine(static_cast<short>(nBand + 1));
          } else {
            m_lineDrag.Press(nBand);
          }
        }
        break;
      }
      if (pEdge != nullptr) {
        pEdge->MoveTo(x);  // the zoom edge being chosen goes where the click is
        break;
      }
      m_graph.m_drag.Press(x, m_graph.ttWindowMin);
      break;
    case MOUSE_MOVE: {
      int nFrom = 0, nTo = 0;
      if (m_lineDrag.MovesTo(area, ev.y, nFrom, nTo)) {
        // The window's own order, as View, Lines... moves lines; the file keeps its order.
        std::vector<short> anBit;
        for (const LINE_SOURCE& line : ShownLineSources(*m_graph.m_pcfFile)) anBit.push_back(line.nBit);
        m_graph.m_bandLayout.ShowLinesInOrder(LineMoved(anBit, static_cast<std::size_t>(nFrom), static_cast<std::size_t>(nTo)));
        m_graph.Redraw();
      } else if (m_graph.m_drag.IsPressed() && pEdge == nullptr) {
        DragTo(ev.x);
      }
      break;
    }
    case MOUSE_RELEASE:
      if (bLeft && m_lineDrag.IsPressed()) {
        m_lineDrag.Release();
        break;
      }
      if (!bLeft || !m_graph.m_drag.IsPressed()) break;
      if (!m_graph.m_drag.Release()) {
        // A drag that ended where it began is no step to go back to.
        WORD48 ttMin, ttMax;
        if (m_graph.m_drag.ForgetsItsStep(m_graph.ttWindowMin)) m_graph.m_zsHistory.Pop(ttMin, ttMax);
        break;
      }
      // A click: the ruler there, as F8 would put it at that column; its
      // band's line becomes the current line.
      if (m_graph.m_pRuler != nullptr) {
        m_graph.m_pRuler->MoveTo(m_graph.m_drag.GetPressX());
      } else {
        m_graph.m_pRuler = m_graph.NewRuler(m_graph.m_drag.GetPressX(), RulerCallback);
      }
      m_graph.m_measuring.ChooseLineOfBand(TraceArea().BandAt(ev.y));
      // Near a change of that line: on the change itself.
      m_graph.m_measuring.SnapRulerToChange(m_graph.m_drag.GetPressX());
      break;
    case MOUSE_WHEEL: {
      if (pEdge != nullptr || ev.y < m_graph.m_nMenuHeight) break;
      const int nSteps = std::abs(ev.nWheel) < WHEEL_STEPS_MAX ? std::abs(ev.nWheel) : WHEEL_STEPS_MAX;
      bool bMoved = false;
      for (int k = 0; k < nSteps; ++k) {
        // With Shift the wheel scrolls in time, away from the user to earlier times.
        if ((ev.bMods & MOUSE_MOD_SHIFT) != 0) {
          const TIME_SPAN ts = m_graph.m_moves.Steps().Scrolled(m_graph.m_moves.Shown(), ev.nWheel > 0 ? -WHEEL_SCROLL_TENTHS : WHEEL_SCROLL_TENTHS);
          bMoved |= m_graph.m_moves.ShowSpan(ts.u64Min, ts.u64Width);
        } else {
          bMoved |= m_graph.m_moves.ZoomAround(m_graph.ColumnToTime(x), ev.nWheel > 0);
        }
      }
      if (bMoved) m_graph.m_moves.RedrawKeepingRuler();
      break;
    }
    default:
      break;
  }
  return CMD_NONE;
}

bool CMouseCommands::RegionCommand(const GFX_MOUSE_EVENT& ev, short x)
{
  const bool bRegionPress = ev.bAction == MOUSE_PRESS &&
                            (ev.bButton == MOUSE_RIGHT || (ev.bButton == MOUSE_LEFT && (ev.bMods & MOUSE_MOD_CTRL) != 0));
  if (!m_graph.m_drag.IsRegion()) {
    // Only a press in the traces starts one, with no ruler or zoom edge shown.
    if (!bRegionPress || ev.x < m_graph.m_nNamesWidth || !TraceArea().InRows(ev.y) || m_graph.m_pRuler != nullptr ||
        m_graph.m_pZoomStart != nullptr || m_graph.m_pZoomEnd != nullptr)
      return false;
    // The region's edges as the zoom's, with their readouts.
    m_graph.m_drag.PressRegion(x);
    m_graph.m_pZoomStart = m_graph.NewRuler(x, ZoomStartCallback);
    return true;
  }
  switch (ev.bAction) {
    case MOUSE_MOVE:
      if (m_graph.m_pZoomEnd != nullptr) {
        m_graph.m_pZoomEnd->MoveTo(x);
      } else if (std::abs(x - m_graph.m_drag.GetPressX()) >= CMouseDrag::DRAG_START) {
        m_graph.m_pZoomEnd = m_graph.NewRuler(x, ZoomEndCallback);
      }
      return true;
    case MOUSE_RELEASE: {
      if (ev.bButton != MOUSE_RIGHT && ev.bButton != MOUSE_LEFT) return true;
      const bool bRegion = m_graph.m_drag.ReleaseRegion(x) && m_graph.m_pZoomEnd != nullptr;
      const short xStart = m_graph.m_drag.GetPressX();
      m_graph.ShowMessage(nullptr, nullptr);
      m_graph.CloseRulers();
      // A click gives no region; one of no time between its edges beeps.
      if (bRegion) m_graph.ZoomIn(xStart, x);
      m_graph.Redraw();
      return true;
    }
    default:
      return true;  // the region is being chosen: nothing else
  }
}

void CMouseCommands::DragTo(int xPointer)
{
  bool bStarts = false;
  if (!m_graph.m_drag.DragsTo(xPointer, bStarts)) return;
  if (bStarts) {
    m_graph.m_drag.SetRemembered(m_graph.m_zsHistory.GetCount() < ZOOM_DEPTH);
    m_graph.m_zsHistory.Push(m_graph.ttWindowMin, m_graph.ttWindowMax);  // the whole drag is one step
  }
  // The time under the pointer at the press stays under the pointer.
  const int dx = xPointer - m_graph.m_drag.GetPressX();
  const CColumnMap cm = m_graph.Columns();
  const std::uint64_t u64Shift = (cm.ColumnToTime(static_cast<short>(cm.GetFirst() + std::abs(dx))) - m_graph.ttWindowMin).AsNative();
  const TIME_SPAN ts = m_graph.m_moves.Steps().Dragged(m_graph.m_drag.GetPressMin().AsNative(), m_graph.m_ttWindowWidth.AsNative(), u64Shift, dx > 0);
  if (ts.u64Min == m_graph.ttWindowMin.AsNative()) return;
  m_graph.SetWindow(WORD48::FromNative(ts.u64Min), WORD48::FromNative(ts.u64Min + ts.u64Width));
  m_graph.m_moves.RedrawKeepingRuler();
}

TRACE_AREA CMouseCommands::TraceArea() const
{
  return {m_graph.m_nNamesWidth, m_graph.m_nMaxX, m_graph.m_nMenuHeight, static_cast<short>(m_graph.m_nMaxY - m_graph.m_nBottomMargin), m_graph.m_nTracePitch,
          m_graph.m_pcfFile != nullptr ? m_graph.m_pcfFile->getNoOfLines() : static_cast<short>(0)};
}
