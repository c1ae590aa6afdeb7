// The interactive program: the graph object that owns the graphics screen, the
// attached capture, the visible time window with its zoom history and the
// rulers; the command loop, the prompts, the file commands, the drawing and the
// ruler readouts all work on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <vector>

#include "capture/workerjob.h"
#include "graph/bandlayout.h"
#include "graph/picture.h"
#include "graph/help.h"
#include "graph/readout.h"
#include "graph/timeaxis.h"
#include "graph/drawmarks.h"
#include "graph/drawcolumns.h"
#include "graph/drawunknown.h"
#include "graph/confirm.h"
#include "graph/jobwait.h"
#include "graph/shownfile.h"
#include "graph/viewfiles.h"
#include "graph/linelist.h"
#include "graph/windowmoves.h"
#include "graph/mousecommands.h"
#include "graph/measuring.h"
#include "graph/messagelines.h"
#include "graph/bandcommands.h"
#include "graph/drawbands.h"
#include "graph/zoomstack.h"
#include "decode/annotext.h"
#include "decode/decoder.h"
#include "platform/types.h"
#include "timearith/word48.h"
#include "timearith/word64.h"
#include "view/columns.h"
#include "view/decoderbands.h"
#include "view/filewatch.h"
#include "view/markers.h"
#include "view/measure.h"
#include "view/mouse.h"
#include "view/steps.h"
#include "view/summary.h"
#include "view/tracecolumns.h"
#include "view/unknowncolumns.h"
#include "view/unknownsummary.h"
#include "view/viewfile.h"
#include "view/zero.h"

class CCaptureFile;
class CWorkerJob;
class CRuler;
struct GFX_MOUSE_EVENT;


// Command codes besides the menu's entry indices.
// A click this many columns or fewer from a change of the current line puts
// the ruler on the change.
inline constexpr short SNAP_COLUMNS = 3;

inline constexpr short CMD_NONE = -1;
inline constexpr short CMD_OPEN = 1;
inline constexpr short CMD_SAVE = 2;
inline constexpr short CMD_EXPORT = 3;
inline constexpr short CMD_COLLECT = 4;
inline constexpr short CMD_EXIT = 6;
inline constexpr short CMD_RULER = 9;
inline constexpr short CMD_LINE_FIRST = 10;  // Line 1
inline constexpr short CMD_LINE_LAST = 22;   // Line 13
inline constexpr short CMD_NAMES = 25;
inline constexpr short CMD_ZOOM_IN = 27;
inline constexpr short CMD_ZOOM_OUT = 28;
inline constexpr short CMD_TIME_AXIS = 29;  // View, Time axis
inline constexpr short CMD_ZOOM_FIT = 30;   // View, Zoom to fit
inline constexpr short CMD_DECODE = 31;     // View, Decode...
inline constexpr short CMD_RELOAD = 32;     // View, Reload: the shown file opened again, the view kept
inline constexpr short CMD_SAVE_VIEW = 33;  // View, Save view: NAME.view beside the shown file
inline constexpr short CMD_GROUP = 34;      // View, Group...: lines as one bus band
inline constexpr short CMD_LINES = 35;      // View, Lines...: the shown lines' order, hidden lines
inline constexpr short CMD_RULER_ENTER = 100;
inline constexpr short CMD_RULER_ESC = 101;
inline constexpr short CMD_EDGE1_ENTER = 102;
inline constexpr short CMD_EDGE1_ESC = 103;
inline constexpr short CMD_EDGE2_ENTER = 104;
inline constexpr short CMD_EDGE2_ESC = 105;
inline constexpr short CMD_PICTURE = 110;  // F12, whatever is shown
inline constexpr short CMD_KEYS = 111;     // F1, whatever is shown
// Measuring on the measuring ruler (MARKER_COUNT markers).
inline constexpr short CMD_MARKER_FIRST = 120;    // Ctrl+1: marker 1 at the ruler; .. 123 for Ctrl+4
inline constexpr short CMD_LINE_PREVIOUS = 124;   // Up: the current line one band up
inline constexpr short CMD_LINE_NEXT = 125;       // Down: one band down
inline constexpr short CMD_EDGE_NEXT = 126;       // Tab: the ruler to the current line's next change
inline constexpr short CMD_EDGE_PREVIOUS = 127;   // Shift+Tab: to its previous change
inline constexpr short CMD_RULER_TRIGGER = 128;   // T: the ruler to the trigger's sample
inline constexpr short CMD_RULER_ZERO = 129;      // 0: the times' zero at the ruler, or cleared
// Moving the window without a ruler (Left, Right, PgUp, PgDn, Home, End) and
// zooming by 2x (+, -), with the measuring ruler shown too.
inline constexpr short CMD_SCROLL_LEFT = 140;   // a tenth of the width
inline constexpr short CMD_SCROLL_RIGHT = 141;
inline constexpr short CMD_PAGE_LEFT = 142;     // a whole width
inline constexpr short CMD_PAGE_RIGHT = 143;
inline constexpr short CMD_SCROLL_START = 144;  // to the capture's start
inline constexpr short CMD_SCROLL_END = 145;    // to its end
inline constexpr short CMD_ZOOM_IN_2X = 146;    // around the ruler, else the middle
inline constexpr short CMD_ZOOM_OUT_2X = 147;

// The prompts of the file commands and the message of a recording.
inline constexpr const char* PROMPT_OPEN = "Enter a filename for opening: ";
inline constexpr const char* PROMPT_SAVE = "Enter a filename for writing: ";
inline constexpr const char* PROMPT_EXPORT = "Enter a filename for exporting: ";
inline constexpr const char* COLLECT_MESSAGE = "Collecting new information... Press any key to continue...";
inline constexpr const char* COLLECT_FILENAME = "_tmp.dat";  // copy of every recording
inline constexpr const char* COLLECT_LARGE_FILENAME = "_tmp.ldat";  // ... of one a .DAT cannot hold
inline constexpr short FILENAME_INPUT_LEN = 40;  // characters a file prompt accepts
// How LineInput treats its text. INPUT_FILE_NAME: Tab completes the text
// before the cursor as a file name, a second Tab lists the choices on the
// second message line. INPUT_OFFERED: the initial text is offered, shown in
// light cyan: Enter takes it, the first character typed (or Backspace,
// Delete) replaces it, any other key edits it as usual.
inline constexpr unsigned INPUT_FILE_NAME = 1;
inline constexpr unsigned INPUT_OFFERED = 2;
inline constexpr short SAVE_NAME_MAX = 200;  // characters of the shown file's name Save offers at most (the prompt then takes as many)
// A load shows its progress on the first message line once it has taken this long, ms.
inline constexpr int LOAD_SHOWN_AFTER_MS = 500;
inline constexpr int LOAD_REDRAW_MS = 250;  // ... and redraws it at most this often
inline constexpr int LOAD_POLL_MS = 20;     // the window's events are answered this often meanwhile, ms
// "Loading NAME... 42%  (Esc stops)": what a job shows while it runs, the
// share left out while unknown; pszDoing ("Loading", "Saving", "Decoding")
// names the job.
std::string JobText(const char* pszDoing, const std::string& strName, int nPercent);
// The pixels the time axis takes below the bands: its line, ticks and labels.
int TimeAxisHeight();
// The command of a key that moves the window, CMD_NONE for any other.
short MoveCommandOf(WORD wKey);
// While the window waits for a job: the keys typed since the last call,
// other than Esc, taken into awKeys, to be put back once it is done; true
// when Esc was among them, which is to stop the job.
bool TakeTypedKeys(std::vector<WORD>& awKeys);
inline constexpr short DECODER_BAND_HEIGHT = 22;  // pixels of one decoder band
inline constexpr const char* PROMPT_DECODE = "Decoder, as -P takes it: ";
inline constexpr short DECODER_INPUT_LEN = 50;   // characters the decoder prompt accepts
inline constexpr const char* PROMPT_GROUP = "Bus, as -B takes it: ";
// A File, Export name ending in this (any case) writes the decoders' annotations as -a does.
inline constexpr const char* ANNOTATIONS_EXTENSION = ".ANN";

// Every ruler readout is composed here before it reaches a message line.
inline constexpr std::size_t RULER_TEXT_SIZE = 80;  // 79 characters and the terminator
inline constexpr std::size_t TIME_TEXT_MAX = 38;    // characters of one time text at most
extern char g_szRulerText[RULER_TEXT_SIZE];


class CLineChoice;
class CDumpListCursor;
class CGraph;

// The ruler callbacks: the readouts of the three rulers.
void RulerCallback(CGraph* pcgGraph, short x, short nMode);
void ZoomStartCallback(CGraph* pcgGraph, short x, short nMode);
void ZoomEndCallback(CGraph* pcgGraph, short x, short nMode);

// Writes the screen as a PNG file. false with the reason (without the name).
bool WriteScreenPicture(const char* pszPath, std::string& strReason);
// strName: the first of sigtrace-1.png, sigtrace-2.png, ... that does not exist
// in the current directory. false with the reason when none can be found.
bool FindFreePictureName(std::string& strName, std::string& strReason);

// The interactive run: opens pszFilename (when not empty) exactly as given,
// runs the command loop until Exit. Returns 0, or 2 when the file could not be
// opened (the reason then goes to the error stream once graphics has closed).
// What the command line chose: record for File, Collect, selection for the
// dumps the window opens, aDecoderRequests (-P) for the start file's bands.
int RunInteractive(const char* pszFilename, const RECORD_SETTINGS& record = RECORD_SETTINGS(),
                   const DUMP_SELECTION& selection = DUMP_SELECTION(),
                   const std::vector<CDecoderRequest>& aDecoderRequests = std::vector<CDecoderRequest>());

// The graph's layout, time window and rulers as they stand, read at once
// (CGraph::Geometry): what the painters, the tests and the benchmark read.
struct GRAPH_GEOMETRY {
  short   nMaxX;           // right-most column
  short   nMaxY;           // bottom row
  short   nMenuHeight;     // menu bar height, pixels
  short   nBottomMargin;   // pixels kept free below the trace area
  short   nMessageHeight;  // pixels from the first message line to the bottom row
  short   nLineHeight;     // pixels of one message line
  short   nTracePitch;     // band height per shown line, pixels
  short   nHighOffset;     // band top to the high level, pixels
  short   nLowOffset;      // band top to the low level, pixels
  short   nNamesWidth;     // names column width, pixels; 0 while hidden
  WORD48  ttOrigin;        // time stamp of the capture's first sample, ticks
  WORD48  ttWindowMin;     // time at column nNamesWidth, ticks
  WORD48  ttWindowMax;     // time at column nMaxX, ticks
  WORD48  ttWindowWidth;   // ttWindowMax - ttWindowMin, ticks
  WORD64  w64FirstEdge;    // first zoom edge, microseconds since ttOrigin
  short   nRulerMode;      // readout format of the last readout
  CRuler* pRuler;          // the measuring ruler while shown, else null
  CRuler* pZoomStart;      // the first zoom edge while shown, else null
  CRuler* pZoomEnd;        // the second zoom edge while shown, else null
};

class CGraph {
  // The rooms of the additions work on the graph's state.
  friend class CBandCommands;
  friend class CBandLayout;
  friend class CBandPainter;
  friend class CColumnPainter;
  friend class CConfirmations;
  friend class CJobWait;
  friend class CKeysScreen;
  friend class CLineLists;
  friend class CMarkPainter;
  friend class CMeasuring;
  friend class CMessageLines;
  friend class CMouseCommands;
  friend class CPictureCommand;
  friend class CReadoutText;
  friend class CShownFile;
  friend class CTimeAxisPainter;
  friend class CUnknownPainter;
  friend class CViewFiles;
  friend class CWindowMoves;

 public:
  // Starts graphics; ends the program with exit code 1 when it cannot.
  CGraph();
  // Closes graphics.
  ~CGraph();
  CGraph(const CGraph&) = delete;
  CGraph& operator=(const CGraph&) = delete;

  // --- Capture and layout (layout.cpp)
  void Detach();
  bool Attach(CCaptureFile* pcfFile);
  void Layout();

  // --- Command loop (commands.cpp)
  bool RunCommands();
  short NextCommand();
  void PrepareMenu();
  // The screen changed its size (the window was resized): the layout follows
  // it in whole pixels, the rulers close, and all is drawn again, the
  // message lines with what they said.
  void FitScreen();
  // Carries out one command; true when it was Exit.
  bool Execute(short nCommand);

  // --- Line input (lineinput.cpp)
  // nFlags of INPUT_FILE_NAME, INPUT_OFFERED. pszHint, when given, stands
  // on the second message line while the prompt is shown.
  bool Prompt(const char* pszPrompt, char* pszText, short nMaxLen, unsigned nFlags = 0,
              const char* pszHint = nullptr);
  bool LineInput(short x, short y, char* pszText, short nMaxLen, unsigned nFlags = 0);
  static void AddExtension(char* pszName, const char* pszExt);
  void RenameLine(short nLine);

  // --- File and capture commands (filecmds.cpp)
  bool OpenFile(const char* pFilename);
  void SaveFile(const char* pFilename);
  void ExportFile(const char* pFilename);
  void Collect();

  // What the command line chose for Collect (-n, -t, -r, -l) and for the
  // dumps File, Open reads (-s), kept by the caller while the graph uses
  // them; the defaults until then.
  void UseRecordSettings(const RECORD_SETTINGS& settings);
  void UseSelection(const DUMP_SELECTION& selection);

  // --- Time window (window.cpp; its mappings below)
  bool ZoomIn(short x1, short x2);
  void ZoomOut();

  // --- Drawing (draw.cpp and the painters beside it)
  void Redraw();
  void DrawTraces();

  // --- Message lines (messages.cpp)
  void ShowMessage(const char* pszLine1, const char* pszLine2);
  void ShowMessageLine1(const char* pszText);
  void ShowMessageLine2(const char* pszText);

  // --- Ruler readouts (readout.cpp)
  void ShowRulerPosition(short x, short nMode);
  void ShowZoomStart(short x, short nMode);
  void ShowZoomEnd(short x, short nMode);
  // Writes the time text of nMode at pText, at most nRoom - 1 characters
  // (and never more than TIME_TEXT_MAX) and the terminator.
  void AppendTime(char* pText, WORD64 w64Time, short nMode, std::size_t nRoom = TIME_TEXT_MAX + 1);

 private:
  // The rulers the command loop shows and closes (commands.cpp, layout.cpp).
  CRuler* NewRuler(short xStart, void (*pfnNotify)(CGraph*, short, short));
  void CloseRulers();
  // The window from ttMin to ttMax (window.cpp).
  void SetWindow(WORD48 ttMin, WORD48 ttMax);

 public:
  // --- What is shown, read only; last before the fields, which a reading
  // of the code's calls would take these for otherwise.
  // The time window's mappings (window.cpp).
  short TimeToColumn(WORD48 ttTime) const;
  WORD48 ColumnToTime(short x) const;
  WORD64 TicksToMicros(WORD48 ttTime) const;
  WORD64 ColumnToMicros(short x) const;
  std::int64_t FirstVisibleSample() const;
  // The window's times over the trace area's columns.
  CColumnMap Columns() const;
  // For the painters, the tests and the benchmark.
  GRAPH_GEOMETRY Geometry() const;
  // The message of the last file command that failed; empty after a success.
  const std::string& GetFailure() const;
  CCaptureFile* GetCapture() const;
  const CZoomStack& GetHistory() const;

 private:
  short m_nMaxX = 0;           // right-most column, from the graphics library
  short m_nMaxY = 0;           // bottom row, from the graphics library
  short m_nMenuHeight = 0;     // menu bar height, pixels; the trace area starts below
  short m_nBottomMargin = 0;   // pixels kept free below the trace area
  short m_nMessageHeight = 0;  // pixels from the first message line to the bottom row
  short m_nLineHeight = 0;     // pixels of one message line
  short m_nTracePitch = 0;     // band height per shown line, pixels; set by Layout
  short m_nHighOffset = 0;     // band top to the high level, pixels; set by Layout
  short m_nLowOffset = 0;      // band top to the low level, pixels; set by Layout
  short m_nNamesWidth = 0;     // names column width, pixels; 0 while hidden
  WORD48 m_ttOrigin;           // time stamp of the capture's first sample, ticks
  WORD48 ttWindowMin;          // time at column m_nNamesWidth, ticks
  WORD48 ttWindowMax;          // time at column m_nMaxX, ticks
  WORD48 m_ttWindowWidth;      // ttWindowMax - ttWindowMin, ticks
  WORD64 m_w64FirstEdge;       // first zoom edge, microseconds since m_ttOrigin; set by its readout
  CCaptureFile* m_pcfFile = nullptr;  // the attached capture, owned; null for none
  short m_nRulerMode = 0;      // readout format (RulerModeOf) of the last readout; new rulers start with it
  CRuler* m_pRuler = nullptr;      // the measuring ruler while shown
  CRuler* m_pZoomStart = nullptr;  // the first zoom edge while shown
  CRuler* m_pZoomEnd = nullptr;    // the second zoom edge while shown
  CZoomStack m_zsHistory;          // windows saved by zoom in
  WORD48 m_ttFirstEdge;            // the first zoom edge as a time stamp, ticks; set with m_w64FirstEdge
  std::string m_strFailure;        // message of the last failed file command; set by the file commands
  WORD48 m_ttRulerExact;           // the time PutRulerAt put the ruler on; RulerTimeAt
  bool m_bRulerExact = false;      // m_ttRulerExact holds one; PutRulerAt, a new ruler
  bool m_bUnsaved = false;         // changes no file holds; set by renames, Collect, bands; cleared by Save and Attach
  const RECORD_SETTINGS* m_pRecordSettings;  // Collect's; UseRecordSettings, the defaults before
  const DUMP_SELECTION* m_pSelection;        // a dump's lines for File, Open; UseSelection, none before
  // The shown dump's lines as picked in View, Lines or read with its view's
  // selection; empty: the shown file was read with *m_pSelection. Set by
  // ChooseDumpLines and OpenViewOf, cleared when another file is opened or shown.
  DUMP_SELECTION m_chosenSelection;
  CTraceSummary m_tsSummary;       // of the attached capture; built by Attach
  CUnknownSummary m_usUnknown;     // of the attached capture's unknown levels, if it has any; built by Attach
  CMarkers m_markers;              // set at the measuring ruler; SetMarker, cleared by Attach
  CCurrentLine m_currentLine;      // ChooseLine, ChooseLineOfBand, cleared by Attach
  CDecoderBands m_bands;           // the decoder bands, decoded and decoding; cleared by Attach
  CMouseDrag m_drag;               // a left press in the traces; MouseCommand
  CTimeZero m_zero;                // the times' zero; ToggleZero, the trigger's by Attach

 public:
  // What came beyond the graph's own commands, each in a room of its own
  // that works on this graph; the command loop calls them, the tests go
  // through them.
  CMessageLines m_messages{*this};           // the message lines' painting (messages.cpp)
  CJobWait m_jobs{*this};                    // the wait for a job on a worker (jobwait.cpp)
  CShownFile m_shownFile{*this};             // the shown file, watched (shownfile.cpp)
  CViewFiles m_viewFiles{*this};             // View, Reload and Save view (viewfiles.cpp)
  CConfirmations m_confirm{*this};           // the questions before a loss (confirm.cpp)
  CBandLayout m_bandLayout{*this};           // the lines shown, the room below them (bandlayout.cpp)
  CWindowMoves m_moves{*this};               // the window's moves and 2x zooms (navigate.cpp)
  CMeasuring m_measuring{*this};             // markers, current line, zero (measuring.cpp)
  CReadoutText m_readout{*this};             // the readouts' added texts (readout.cpp)
  CMouseCommands m_mouse{*this};             // the mouse (mouse.cpp)
  CBandCommands m_bandCommands{*this};       // the decoder bands' commands (decodebands.cpp)
  CLineLists m_lineLists{*this};             // View, Lines (linelist.cpp)
  CKeysScreen m_keysScreen{*this};           // F1's keys (help.cpp)
  CPictureCommand m_picture{*this};          // F12's picture (picture.cpp)
  CColumnPainter m_columnPainter{*this};     // traces column by column (drawcolumns.cpp)
  CUnknownPainter m_unknownPainter{*this};   // unknown levels (drawunknown.cpp)
  CMarkPainter m_markPainter{*this};         // markers, levels by the names (drawmarks.cpp)
  CTimeAxisPainter m_timeAxisPainter{*this}; // the time axis (timeaxis.cpp)
  CBandPainter m_bandPainter{*this};         // the decoder bands (drawbands.cpp)
};

// The short accessors, last: nothing follows their bodies.
inline const std::string& CGraph::GetFailure() const { return m_strFailure; }
inline void CGraph::UseRecordSettings(const RECORD_SETTINGS& settings) { m_pRecordSettings = &settings; }
inline void CGraph::UseSelection(const DUMP_SELECTION& selection) { m_pSelection = &selection; }
inline CCaptureFile* CGraph::GetCapture() const { return m_pcfFile; }
inline GRAPH_GEOMETRY CGraph::Geometry() const
{
  return {m_nMaxX, m_nMaxY, m_nMenuHeight, m_nBottomMargin, m_nMessageHeight, m_nLineHeight, m_nTracePitch, m_nHighOffset, m_nLowOffset, m_nNamesWidth, m_ttOrigin, ttWindowMin, ttWindowMax, m_ttWindowWidth, m_w64FirstEdge, m_nRulerMode, m_pRuler, m_pZoomStart, m_pZoomEnd};
}
inline const CZoomStack& CGraph::GetHistory() const { return m_zsHistory; }
