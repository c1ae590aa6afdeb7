// The mouse in the window: a click puts the ruler or chooses a line, a
// drag pans the window, the right button (or Ctrl and the left) chooses a
// region to zoom to, the wheel zooms, a name dragged moves its line.
#pragma once

#include "view/mouse.h"

class CGraph;
struct GFX_MOUSE_EVENT;

class CMouseCommands {
 public:
  // graph: the graph the mouse works on.
  explicit CMouseCommands(CGraph& graph) : m_graph(graph) {}
  CMouseCommands(const CMouseCommands&) = delete;
  CMouseCommands& operator=(const CMouseCommands&) = delete;

  // The command of the next mouse event waiting, CMD_NONE when none waits or
  // the event was carried out at once (the ruler placed, the window moved).
  short NextMouseCommand();
  short MouseCommand(const GFX_MOUSE_EVENT& ev);
  // The rows and columns the mouse is tested against.
  TRACE_AREA TraceArea() const;

 private:
  // A region to zoom to chosen with the right button (or Ctrl and the left)
  // across the traces, its edges shown as the zoom's; true when ev was its.
  bool RegionCommand(const GFX_MOUSE_EVENT& ev, short x);
  // Pans the window so that the time under the press follows the pointer.
  void DragTo(int xPointer);

  CGraph& m_graph;
  CLineDrag m_lineDrag;  // a left press on a line's name; MouseCommand
};
