// A view that lasts: what the window shows of a capture (the names, whether
// they are shown, the lines shown and their order, the markers, the zoom
// window, the time axis, the readout format, the zero, the decoders, the
// variables a dump's lines were read from) as a
// small text file beside it,
// NAME.view, one "key = value" a line. Times are the capture's own counter
// ticks; names are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decode/decoder.h"
#include "platform/types.h"
#include "view/markers.h"

inline constexpr const char* VIEW_EXTENSION = ".view";

struct VIEW_STATE {
  std::string astrNames[LINE_COUNT];     // each line's name, by bit; UTF-8
  bool abNamed[LINE_COUNT] = {};         // which the view names
  bool bNamesShown = true;               // the names column is shown
  bool bTimeAxis = false;                // the time axis is shown
  short nReadout = 0;                    // the readout format, 0..RULER_MODES-1
  bool bWindow = false;                  // the zoom window is given
  std::uint64_t u64Min = 0, u64Max = 0;  // its edges, ticks
  bool bZero = false;                    // a zero is set
  std::uint64_t u64Zero = 0;             // its time, ticks
  bool abMarker[MARKER_COUNT] = {};      // which markers are set
  std::uint64_t au64Marker[MARKER_COUNT] = {};  // their times, ticks
  std::vector<std::string> astrDecoders; // each band's decoder, as -P takes it, top first
  std::vector<std::string> astrBuses;    // each named bus's band, as -B takes it, after them
  std::vector<short> anLines;            // the shown lines' bits, top first; empty: all that change, ascending
  // The -s terms a dump's lines were read with, which its bits above are
  // of; empty: the dump read without, or a file of no variables. UTF-8.
  std::string strSelect;
  // Each bit's variable of a dump (CCaptureFile::m_astrLineSource), which the
  // names and lines above are of; empty for a bit of no variable. UTF-8.
  std::string astrVariables[LINE_COUNT];
};

// The view's file of the capture file strCapture: its name up to its last
// '.' (of its own name, not a folder's) and ".view".
std::string ViewFileName(const std::string& strCapture);
// The decoder option string that gives request again, as -P takes it; a
// libsigrokdecode decoder's lines too once ResolveLines has taken them out of
// its options.
std::string DecoderRequestText(const CDecoderRequest& request);
// Moves the request's lines given by bit number to the bits anBitOf gives
// those bits now (-1: the line is gone); a line given by name keeps its name.
// The lines are those Parse found, or ResolveLines for a libsigrokdecode
// decoder. False, nGone the bit whose line is gone, when one is gone; the
// request is then left as it was.
bool MoveNumberedLines(CDecoderRequest& request, const int anBitOf[LINE_COUNT], int& nGone);
// The file's text.
std::string ViewText(const VIEW_STATE& vs);
// Reads a view's text as far as it fits: a line that cannot be read is
// left out with a note ("line 4: unknown key zoom").
VIEW_STATE ParseView(const std::string& strText, std::vector<std::string>& astrNotes);
