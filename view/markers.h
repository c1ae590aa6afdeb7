// Measuring at the measuring ruler without drawing: the markers set at it
// and their distances, the current line whose changes the ruler steps
// through and whose cycle it measures, and the second message line's text
// made of both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "timearith/word48.h"
#include "view/columns.h"
#include "view/summary.h"

inline constexpr short MARKER_COUNT = 4;  // markers, set with Ctrl+1 .. Ctrl+4

class CMarkers {
 public:
  // Marker nMarker (0..MARKER_COUNT-1) at ttAt; one already there is taken away.
  void Toggle(short nMarker, WORD48 ttAt);
  bool IsSet(short nMarker) const { return m_abSet[nMarker]; }
  WORD48 Get(short nMarker) const { return m_att[nMarker]; }
  void Clear();
  // "1:+1ms 500\xE6s 666.7Hz  1-2:...": the distances from ttRuler to each
  // marker set and from each to the next one set, in readout format
  // nFormat, as many whole entries as fit in nRoom characters.
  std::string Readout(WORD48 ttRuler, std::uint64_t w64Frequency, short nFormat, std::size_t nRoom) const;

 private:
  WORD48 m_att[MARKER_COUNT];         // the markers' times, ticks; Toggle
  bool m_abSet[MARKER_COUNT] = {};    // which markers are set; Toggle, Clear
};

class CCurrentLine {
 public:
  // The band of the current line (the lines' bands, then the decoder
  // bands), -1 for none.
  short Get() const { return m_nBand; }
  void Clear() { m_nBand = -1; }
  // One band down (nStep 1) or up (-1) among nBands; false, nothing changed,
  // where there is none (up from the top band there is none).
  bool Step(short nStep, int nBands);
  // Band nBand (a click on it); false when it is none (-1) or current already.
  bool Choose(int nBand);
  // The sample of line wMask's first change in a column right of x (bNext),
  // or its last change left of x's first time; CTraceSummary::NONE for none.
  // An ordered capture only.
  static std::size_t FindChange(const CTraceSummary& ts, const CColumnMap& cm, short x, WORD wMask, bool bNext);
  // "CLK: T 1ms 1.000kHz hi 500\xE6s lo 500\xE6s 50.0%": the cycle of line
  // wMask named pszName under ttAt in readout format nFormat.
  static std::string CycleReadout(const CTraceSummary& ts, const char* pszName, WORD wMask, WORD48 ttAt,
                                  std::uint64_t w64Frequency, short nFormat);

 private:
  short m_nBand = -1;  // band of the current line, -1 for none; Step, Choose, Clear
};

// The second message line at the measuring ruler: the current line's cycle
// (strCycle, may be empty), then as many whole marker entries as the room
// left allows, cut to nRoom characters.
std::string MeasuringText(const std::string& strCycle, const CMarkers& markers, WORD48 ttRuler,
                          std::uint64_t w64Frequency, short nFormat, std::size_t nRoom);
