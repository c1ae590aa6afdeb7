// The interactive program: the graph object that owns the graphics screen, the
// attached capture, the visible time window with its zoom history and the
// rulers; the command loop, the prompts, the file commands, the drawing and the
// ruler readouts all work on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <vector>

#include "capture/workerjob.h"
#include "decode/annotext.h"
#include "decode/job.h"
#include "graph/summary.h"
#include "platform/types.h"
#include "timearith/word48.h"
#include "timearith/word64.h"

class CCaptureFile;
class CWorkerJob;
class CRuler;
struct GFX_MOUSE_EVENT;

inline constexpr short ZOOM_DEPTH = 20;  // windows that Zoom out can return to

// Command codes besides the menu's entry indices.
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
inline constexpr short CMD_RULER_ENTER = 100;
inline constexpr short CMD_RULER_ESC = 101;
inline constexpr short CMD_EDGE1_ENTER = 102;
inline constexpr short CMD_EDGE1_ESC = 103;
inline constexpr short CMD_EDGE2_ENTER = 104;
inline constexpr short CMD_EDGE2_ESC = 105;
inline constexpr short CMD_PICTURE = 110;  // F12, whatever is shown
// Measuring on the measuring ruler.
inline constexpr short MARKER_COUNT = 4;          // markers, set with Ctrl+1 .. Ctrl+4
inline constexpr short CMD_MARKER_FIRST = 120;    // Ctrl+1: marker 1 at the ruler; .. 123 for Ctrl+4
inline constexpr short CMD_LINE_PREVIOUS = 124;   // Up: the current line one band up
inline constexpr short CMD_LINE_NEXT = 125;       // Down: one band down
inline constexpr short CMD_EDGE_NEXT = 126;       // Tab: the ruler to the current line's next change
inline constexpr short CMD_EDGE_PREVIOUS = 127;   // Shift+Tab: to its previous change
inline constexpr short CMD_RULER_TRIGGER = 128;   // T: the ruler to the trigger's sample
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
// A load shows its progress on the first message line once it has taken this long, ms.
inline constexpr int LOAD_SHOWN_AFTER_MS = 500;
inline constexpr int LOAD_REDRAW_MS = 250;  // ... and redraws it at most this often
inline constexpr int LOAD_POLL_MS = 20;     // the window's events are answered this often meanwhile, ms
// "Loading NAME... 42%  (Esc stops)": what a job shows while it runs, the
// share left out while unknown; pszDoing ("Loading", "Saving", "Decoding")
// names the job.
std::string JobText(const char* pszDoing, const std::string& strName, int nPercent);
// While the window waits for a job: the keys typed since the last call,
// other than Esc, taken into awKeys, to be put back once it is done; true
// when Esc was among them, which is to stop the job.
bool TakeTypedKeys(std::vector<WORD>& awKeys);
inline constexpr short DECODER_BAND_HEIGHT = 22;  // pixels of one decoder band
inline constexpr const char* PROMPT_DECODE = "Decoder, as -P takes it: ";
inline constexpr short DECODER_INPUT_LEN = 50;   // characters the decoder prompt accepts
// A File, Export name ending in this (any case) writes the decoders' annotations as -a does.
inline constexpr const char* ANNOTATIONS_EXTENSION = ".ANN";

// Every ruler readout is composed here before it reaches a message line.
inline constexpr std::size_t RULER_TEXT_SIZE = 80;  // 79 characters and the terminator
inline constexpr std::size_t TIME_TEXT_MAX = 38;    // characters of one time text at most
extern char g_szRulerText[RULER_TEXT_SIZE];

// The readout formats Insert cycles through: 0 the duration text, 1 the
// grouped microseconds, RULER_MODE_NANOS the duration text down to ns.
inline constexpr short RULER_MODES = 3;
inline constexpr short RULER_MODE_NANOS = 2;
// The format of a ruler's mode counter: the counter modulo RULER_MODES.
short RulerModeOf(short nMode);

// The windows Zoom out returns to, oldest first.
class CZoomStack {
 public:
  CZoomStack() = default;

  void Clear() { m_nCount = 0; }
  // Saves the window unless ZOOM_DEPTH windows are held already.
  void Push(WORD48 ttMin, WORD48 ttMax);
  // Takes back the most recent window; false when none is saved.
  bool Pop(WORD48& ttMin, WORD48& ttMax);
  short GetCount() const { return m_nCount; }

 private:
  short m_nCount = 0;              // saved windows, 0..ZOOM_DEPTH
  WORD48 m_attMin[ZOOM_DEPTH] = {};  // left edges, ticks
  WORD48 m_attMax[ZOOM_DEPTH] = {};  // right edges, ticks
};

class CGraph {
 public:
  // Starts graphics; ends the program with exit code 1 when it cannot.
  CGraph();
  // Closes graphics.
  ~CGraph();
  CGraph(const CGraph&) = delete;
  CGraph& operator=(const CGraph&) = delete;

  // --- Capture and layout (graph.cpp)
  void Detach();
  bool Attach(CCaptureFile* pcfFile);
  void Layout();

  // --- Command loop (commands.cpp)
  bool RunCommands();
  short NextCommand();
  void PrepareMenu();
  // Carries out one command; true when it was Exit.
  bool Execute(short nCommand);

  // --- Line input (lineinput.cpp)
  bool Prompt(const char* pszPrompt, char* pszText, short nMaxLen);
  bool LineInput(short x, short y, char* pszText, short nMaxLen);
  static void AddExtension(char* pszName, const char* pszExt);
  void RenameLine(short nLine);

  // --- File and capture commands (filecmds.cpp)
  bool OpenFile(const char* pFilename);
  // Shows the capture the job loads once it is done, its progress told
  // meanwhile (AwaitJob); else the reason, as OpenFile does.
  bool OpenLoaded(CWorkerJob& job);
  // Waits for the job (a load, a write, a decoder's run), answering the
  // window: from LOAD_SHOWN_AFTER_MS on its progress on the first message
  // line, Esc stops it, other keys are kept for later. True when its
  // progress was shown, for the caller to clear the message line.
  bool AwaitJob(CWorkerJob& job);
  // Writes the shown capture with pfnWriter on a worker, waited for as
  // AwaitJob waits (pszDoing names it there); false with the reason.
  bool WriteShown(const char* pFilename, const char* pszDoing,
                  bool (*pfnWriter)(CCaptureFile& cf, const std::string& strName, std::string& strReason),
                  std::string& strReason);
  void SaveFile(const char* pFilename);
  void ExportFile(const char* pFilename);
  void Collect();
  // The message of the last file command that failed; empty after a success.
  const std::string& GetFailure() const { return m_strFailure; }
  // What the command line chose for Collect (-n, -t, -r, -l) and for the
  // dumps File, Open reads (-s), kept by the caller while the graph uses
  // them; the defaults until then.
  void UseRecordSettings(const RECORD_SETTINGS& settings) { m_pRecordSettings = &settings; }
  void UseSelection(const DUMP_SELECTION& selection) { m_pSelection = &selection; }

  // --- Time window (view.cpp)
  short TimeToColumn(WORD48 ttTime) const;
  WORD48 ColumnToTime(short x) const;
  WORD64 TicksToMicros(WORD48 ttTime) const;
  WORD64 ColumnToMicros(short x) const;
  std::int64_t FirstVisibleSample() const;
  bool ZoomIn(short x1, short x2);
  void ZoomOut();

  // --- Moving the window (navigate.cpp). Every change goes into the zoom
  // history; a step that changes nothing beeps and returns false.
  bool ScrollTenths(int nTenths);  // by nTenths tenths of the width, + to the right
  bool ScrollToStart();
  bool ScrollToEnd();
  // 2x in (bIn) or out around ttAt, which keeps its column.
  bool ZoomAround(WORD48 ttAt, bool bIn);
  bool ZoomToFit();
  // The window of u64Width ticks from u64Min, moved to lie within the capture.
  bool ShowSpan(std::uint64_t u64Min, std::uint64_t u64Width);
  // The command of a key that moves the window, CMD_NONE for any other.
  static short MoveCommandOf(WORD wKey);
  // Carries out a command of the window's moves; false when nCommand is none.
  bool ExecuteMove(short nCommand);

  // --- The mouse (mouse.cpp)
  // The command of the next mouse event waiting, CMD_NONE when none waits or
  // the event was carried out at once (the ruler placed, the window moved).
  short NextMouseCommand();
  short MouseCommand(const GFX_MOUSE_EVENT& ev);

  // --- Time axis (timeaxis.cpp): shown below the bands while switched on.
  void SetTimeAxis(bool bShown);
  bool IsTimeAxisShown() const { return m_bTimeAxis; }
  void DrawTimeAxis();
  // The window's title: the program's name and the capture's file name.
  void ShowTitle(const std::string& strFilename);

  // --- Drawing (draw.cpp)
  void Redraw();
  void DrawTraces();
  // The drawing goes column by column, from the capture's summary, when the
  // window holds more than this many samples (and its times never go back);
  // sample by sample otherwise. Both draw the same pixels.
  void SetColumnDrawingFrom(std::size_t nSamples) { m_nColumnDrawingFrom = nSamples; }
  const CTraceSummary& GetSummary() const { return m_tsSummary; }
  void ShowMessage(const char* pszLine1, const char* pszLine2);
  void ShowMessageLine1(const char* pszText);
  void ShowMessageLine2(const char* pszText);

  // --- Markers and measurements on the measuring ruler (markers.cpp)
  // Marker nMarker (0..MARKER_COUNT-1) at the measuring ruler's time; a
  // marker already there is taken away.
  void SetMarker(short nMarker);
  bool IsMarkerSet(short nMarker) const { return m_abMarkerSet[nMarker]; }
  WORD48 GetMarker(short nMarker) const { return m_attMarker[nMarker]; }
  // The current line one band down (nStep 1) or up (-1); up from the top
  // band there is none.
  void ChooseLine(short nStep);
  short GetCurrentLine() const { return m_nCurrentLine; }
  // The line of the band at row y becomes the current line (a click on it).
  void ChooseLineAt(int y);
  // The measuring ruler to the current line's next (bNext) or previous
  // change in another column; the window moves when it lies outside.
  void MoveRulerToChange(bool bNext);
  // The measuring ruler to the capture's trigger; a beep when it has none.
  void MoveRulerToTrigger();
  // What the measuring ruler at column x shows besides its time: the markers
  // and the current line's cycle on the second message line, the levels
  // beside the names.
  void ShowMeasurements(short x);
  // The names column as Redraw leaves it: no levels, no current line.
  void ClearNamesMarks();
  void DrawMarkers();

  // --- Decoder bands (decodebands.cpp): one band per decoder below the
  // lines, shown only once a decoder is added.
  // View, Decode: asks for a decoder option string and adds its band.
  void AskDecoder();
  // Decodes the attached capture with the parsed request off the
  // window's thread, with its progress on the first message line (Esc stops
  // it); true when its band was added, else the reason is on that line
  // and in GetFailure.
  bool AddDecoder(const CDecoderRequest& request);
  // Starts decoding the attached capture with the parsed request (its lines
  // found in it here) off the window's thread, and returns at once: the band shows the progress
  // in its place until the command loop takes the frames (NextCommand);
  // false, with the reason told, when it cannot start.
  bool StartDecoder(CDecoderRequest request);
  // The decoders of -P on the start file: each band decodes off the
  // window's thread and fills in while the window answers; the failures of
  // those that cannot start stay on the first message line until the last
  // band is there (its result then on the second).
  void StartDecoders(const std::vector<CDecoderRequest>& aRequests);
  // The bands still decoding, below those of GetDecoded.
  short GetDecodingCount() const { return static_cast<short>(m_aDecoding.size()); }
  short GetDecoderCount() const { return static_cast<short>(m_aDecoded.size()); }
  const std::vector<DECODED>& GetDecoded() const { return m_aDecoded; }
  void DrawDecoderBands();
  // The annotations as -a writes them, to pszFilename; false with the reason.
  bool WriteAnnotations(const char* pszFilename, std::string& strReason) const;

  // --- Pictures (picture.cpp)
  // Writes the screen as shown to the first free sigtrace-N.png and says so,
  // or why not, on the first message line; nothing else changes.
  void SavePicture();

  // --- Ruler readouts (readout.cpp)
  void ShowRulerPosition(short x, short nMode);
  void ShowZoomStart(short x, short nMode);
  void ShowZoomEnd(short x, short nMode);
  // Writes the time text of nMode at pText, at most nRoom - 1 characters
  // (and never more than TIME_TEXT_MAX) and the terminator.
  void AppendTime(char* pText, WORD64 w64Time, short nMode, std::size_t nRoom = TIME_TEXT_MAX + 1);

  // --- What the screen shows, for the tests and the benchmark
  CCaptureFile* GetCapture() const { return m_pcfFile; }
  short GetMaxX() const { return m_nMaxX; }
  short GetMaxY() const { return m_nMaxY; }
  short GetMenuHeight() const { return m_nMenuHeight; }
  short GetBottomMargin() const { return m_nBottomMargin; }
  short GetMessageHeight() const { return m_nMessageHeight; }
  short GetLineHeight() const { return m_nLineHeight; }
  short GetTracePitch() const { return m_nTracePitch; }
  short GetHighOffset() const { return m_nHighOffset; }
  short GetLowOffset() const { return m_nLowOffset; }
  short GetNamesWidth() const { return m_nNamesWidth; }
  WORD48 GetOrigin() const { return m_ttOrigin; }
  WORD48 GetWindowMin() const { return ttWindowMin; }
  WORD48 GetWindowMax() const { return ttWindowMax; }
  WORD48 GetWindowWidth() const { return m_ttWindowWidth; }
  WORD64 GetFirstEdge() const { return m_w64FirstEdge; }
  short GetRulerMode() const { return m_nRulerMode; }
  CRuler* GetRuler() const { return m_pRuler; }
  CRuler* GetZoomStart() const { return m_pZoomStart; }
  CRuler* GetZoomEnd() const { return m_pZoomEnd; }
  const CZoomStack& GetHistory() const { return m_zsHistory; }

 private:
  CRuler* NewRuler(short xStart, void (*pfnNotify)(CGraph*, short, short));
  void CloseRulers();
  void SetWindow(WORD48 ttMin, WORD48 ttMax);
  // The band pitch and level offsets for the capture's lines in the trace area.
  void FitBands();
  // Redraws after the window moved; a measuring ruler shown stays on its column.
  void RedrawKeepingRuler();
  // Pans the window so that the time under the press follows the pointer.
  void DragTo(int xPointer);
  bool InTraceRows(int y) const;
  // AppendTime at the end of g_szRulerText, within its room.
  void AppendReadoutTime(WORD64 w64Time, short nMode);
  // The same for a span of ttSpan ticks that is w64Micros long: in the
  // nanosecond format exact from the ticks, else as AppendReadoutTime.
  void AppendReadoutTicks(WORD48 ttSpan, WORD64 w64Micros, short nMode);
  short NamesWidthFor() const;
  // The names column, each name in its colour, with the levels at ttAt when bLevels.
  void DrawNamesColumn(bool bLevels, WORD48 ttAt);
  // The markers' distances in the readout format of m_nRulerMode, as many
  // whole entries as fit in nRoom characters.
  std::string MarkerReadout(WORD48 ttRuler, std::size_t nRoom) const;
  // The current line's cycle, its times in the readout format of m_nRulerMode.
  std::string CycleReadout(WORD48 ttRuler) const;
  // The first time whose column is x or right of it.
  WORD48 ColumnStartTime(short x) const;
  // DrawTraces for the samples nFirst to nEnd - 1, column by column.
  void DrawTraceColumns(std::size_t nFirst, std::size_t nEnd);
  // The bottom margin for the message lines, the time axis and the decoder
  // bands; the bands fitted anew to what is left.
  void UpdateBottomMargin();
  // The first decoding band's result, once its worker ended: its frames
  // become a band, or its failure is told; false when there was none.
  bool TakeDecoded();
  // Before the command loop waits for a key: while bands decode, shows their
  // progress and takes their results until a key or a mouse event comes;
  // true when a band's result was taken.
  bool AwaitDecodingOrKey();
  void DrawDecodingBand(std::size_t nBand);
  // " uart: 53 S" for each decoder's first frame in column x; empty for none.
  std::string FrameReadout(short x) const;
  // The measuring ruler to decoder nDecoder's next (bNext) or previous frame.
  void MoveRulerToFrame(short nDecoder, bool bNext);
  // The measuring ruler to ttAt, the window moved to centre it when it lies outside.
  void PutRulerAt(WORD48 ttAt);
  // Clears the first message line alone and writes pszText on it.
  void ReplaceMessageLine1(const char* pszText);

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
  WORD48 m_ttFirstEdge;        // the same edge as a time stamp, ticks; set with it
  CCaptureFile* m_pcfFile = nullptr;  // the attached capture, owned; null for none
  short m_nRulerMode = 0;      // readout format (RulerModeOf) of the last readout; new rulers start with it
  CRuler* m_pRuler = nullptr;      // the measuring ruler while shown
  CRuler* m_pZoomStart = nullptr;  // the first zoom edge while shown
  CRuler* m_pZoomEnd = nullptr;    // the second zoom edge while shown
  CZoomStack m_zsHistory;          // windows saved by zoom in
  std::string m_strFailure;        // message of the last failed file command; set by the file commands
  const RECORD_SETTINGS* m_pRecordSettings;  // Collect's; UseRecordSettings, the defaults before
  const DUMP_SELECTION* m_pSelection;        // a dump's lines for File, Open; UseSelection, none before
  CTraceSummary m_tsSummary;       // of the attached capture; built by Attach
  // Samples in the window, see SetColumnDrawingFrom: the columns are the
  // faster drawing from a few samples on already (measured), so always.
  std::size_t m_nColumnDrawingFrom = 0;
  std::vector<WORD> m_awColumnEdges;   // per column of the window: the lines changing there; DrawTraceColumns
  std::vector<WORD> m_awColumnLevels;  // per column: the levels before its first sample; DrawTraceColumns
  WORD48 m_attMarker[MARKER_COUNT];         // the markers' times, ticks; set by SetMarker
  bool m_abMarkerSet[MARKER_COUNT] = {};    // which markers are set; SetMarker, cleared by Attach
  short m_nCurrentLine = -1;                // band of the current line, -1 for none; ChooseLine, Attach
  bool m_bNamesMarked = false;              // the names column shows levels; ShowMeasurements, ClearNamesMarks
  bool m_bTimeAxis = false;        // the time axis is shown; SetTimeAxis
  std::vector<DECODED> m_aDecoded;        // one per decoder band, top first; AddDecoder, cleared by Attach
  std::vector<std::string> m_astrDecoderIds;  // their decoders' ids, for their names
  struct DECODING {
    std::unique_ptr<CDecodeRun> pRun;  // the decoder's run and its result
    std::unique_ptr<CWorkerJob> pJob;  // the worker running it; goes before pRun
    int nShownPercent;                 // the progress its band shows, -1 before any
  };
  std::string m_strStartFailures;     // of the -P that could not start; StartDecoders, cleared by TakeDecoded at the last band
  std::vector<DECODING> m_aDecoding;  // bands still decoding, in order; StartDecoder, TakeDecoded, dropped by Attach, Detach
  bool m_bMousePressed = false;    // the left button went down in the traces; MouseCommand
  bool m_bMouseDragging = false;   // and has moved far enough to pan
  bool m_bDragRemembered = false;  // the window at the drag's start went into the history
  short m_xMousePress = 0;         // column of that press
  WORD48 m_ttPressMin;             // the window's left edge at that press, ticks
};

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
