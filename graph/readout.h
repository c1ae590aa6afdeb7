// The parts of the rulers' readouts beyond their time: the times counted
// from the zero, spans exact from the ticks, the markers and the current
// line's cycle at the measuring ruler, the levels beside the names.
#pragma once

#include "timearith/word48.h"
#include "timearith/word64.h"

class CGraph;

class CReadoutText {
 public:
  // graph: the graph whose rulers read out.
  explicit CReadoutText(CGraph& graph) : m_graph(graph) {}
  CReadoutText(const CReadoutText&) = delete;
  CReadoutText& operator=(const CReadoutText&) = delete;

  // AppendTime at the end of g_szRulerText, within its room.
  void AppendReadoutTime(WORD64 w64Time, short nMode);
  // The same for a span of ttSpan ticks that is w64Micros long: in the
  // nanosecond format exact from the ticks, else as AppendReadoutTime.
  void AppendReadoutTicks(WORD48 ttSpan, WORD64 w64Micros, short nMode);
  // The time of column x as the readouts show it: since the first sample,
  // or from the zero while one is set.
  void AppendReadoutAt(short x, short nMode);
  // The same for the time ttAt (the measuring ruler's, RulerTimeAt).
  void AppendReadoutOf(WORD48 ttAt, short nMode);
  // What the measuring ruler at column x shows besides its time: the markers
  // and the current line's cycle on the second message line, the levels
  // beside the names.
  void ShowMeasurements(short x);

 private:
  CGraph& m_graph;
};
