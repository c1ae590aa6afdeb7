// One capture: samples of the 16 port lines with their time stamps, the counter
// frequency, the line names and what the view derives from the samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "capture/loadprogress.h"
#include "capture/samplestore.h"
#include "capture/settings.h"
#include "platform/types.h"
#include "timearith/word48.h"


// The working copy of the line names: reset from g_aszLineNames by every new
// capture, changed by renaming and by loading.
extern char g_aszCaptureNames[LINE_COUNT][MAX_NAME_LEN + 1];

inline constexpr DWORD DEFAULT_FREQUENCY = 150400000;  // Hz of the original measuring machine
// The fastest counter a .DAT's 32-bit field holds, Hz; a capture may count
// faster (a value change dump in picoseconds is a 10^12 Hz capture).
inline constexpr std::uint64_t DAT_MAX_FREQUENCY = 0xFFFFFFFFu;
// The extension of the large capture file, which holds what a .DAT cannot
// (more than MAX_SAMPLES samples, the trigger's sample).
inline constexpr const char* LARGE_CAPTURE_EXTENSION = ".LDAT";

// What a recording measured about its own reading: while the loop does not
// run (an interrupt, the scheduler, the kernel's real-time throttling) it is
// blind to the port, and changes in such a gap are seen late or not at all.
// Filled by record(); all zero in a capture that was loaded.
struct RECORDING_REPORT {
  std::uint64_t w64LongestGap = 0;  // longest interval between two consecutive port reads, counter ticks
  DWORD dwGapsOver = 0;             // intervals longer than GAP_LIMIT_US
  bool bEndedAtWrap = false;        // the recording reached 2^48 ticks from its start and ended there
  bool bEndedAtDuration = false;    // the recording's duration (-l) was over
  std::uint64_t w64Reads = 0;       // port reads of the loop
  std::uint64_t w64ShortestGap = 0; // shortest interval between two consecutive reads, counter ticks
  std::uint64_t w64ReadTicks = 0;   // from the recording's start to its last read, counter ticks
  // A recording from a device of libsigrok's (-D): its samples, not reads.
  bool bFromDevice = false;
  std::uint64_t w64DeviceSamples = 0;  // samples the device delivered
  double dDeviceSeconds = 0;           // from the start to the end of the delivery, wall clock
  bool bDeviceEnded = false;           // the device ended the acquisition by itself
  std::string strDeviceError = {};     // what libsigrok reported going wrong (lost samples, a device gone); empty: nothing
};
inline constexpr DWORD GAP_LIMIT_US = 50;  // microseconds: a longer interval between reads is counted

// The text export's unit: 10^this s, microseconds.
inline constexpr int TABLE_UNIT_EXPONENT = -6;

// What a file holds, as a question before replacing it names it.
inline constexpr const char* FILE_KIND_CAPTURE = "a capture file";
inline constexpr const char* FILE_KIND_DUMP = "a value change dump";
inline constexpr const char* FILE_KIND_SESSION = "a session file";
// The kind of the regular file at pszPath: one of the three above, or null
// when there is none or it holds something else (a table, a text).
const char* FileKindOf(const char* pszPath);

class CCaptureFile {
 public:
  // Names its lines from the working table g_aszCaptureNames, reset from the defaults.
  CCaptureFile();
  // bOwnNames: names its lines from a table of its own, starting from the
  // defaults, and leaves the working table alone until useWorkingNames: a
  // capture loaded while another one is shown.
  explicit CCaptureFile(bool bOwnNames);
  ~CCaptureFile() = default;
  CCaptureFile(const CCaptureFile&) = delete;
  CCaptureFile& operator=(const CCaptureFile&) = delete;

  std::int64_t getNoOfInfoLines() const { return m_nSamples; }
  const SAMPLE& getSample(std::int64_t i) const;
  static WORD getLines(const SAMPLE& s) { return static_cast<WORD>(s.m_wRaw ^ 0x8000); }
  static WORD48 getTime(const SAMPLE& s) { return s.m_ttTime; }
  short getNoOfLines() const { return m_nLines; }
  // Bit b set when line b ever differs from sample 0: the lines that can be shown.
  WORD getChangeMask() const { return m_wChangeMask; }
  // The shown lines in this order, shown line j being bit anBit[j]; nLines
  // 1..16 of the changing lines, each once. The file on disk keeps its order;
  // analyse() (every load) shows all changing lines ascending again.
  void setShownLines(const short* anBit, int nLines);
  WORD getLineMask(int j) const;
  const char* getLineName(int j) const;
  void setLineName(int j, const char* pszName);
  short getMaxNameLen() const { return m_nMaxNameLen; }
  // The name of bit b (0..LINE_COUNT-1), shown or not; setBitName keeps at
  // most MAX_NAME_LEN characters of pszName.
  const char* getBitName(int b) const;
  void setBitName(int b, const char* pszName);
  // The capture becomes the shown one: its names go into the working table,
  // which names its lines from then on. Nothing changes for a capture named
  // from there already.
  void useWorkingNames();
  WORD48 getFirstTime() const { return m_ttFirst; }
  WORD48 getLastTime() const { return m_ttLast; }
  std::uint64_t getFrequency() const { return m_w64Frequency; }
  WORD getFormat() const { return m_wFormat; }
  // Index of the sample at which the trigger's condition held; -1: none.
  std::int64_t getTriggerSample() const { return m_nTriggerSample; }
  // A .DAT holds the capture: at most MAX_SAMPLES samples (its trigger mark,
  // for which a .DAT has no place, is not counted) and a frequency of 32 bits.
  bool fitsDat() const { return m_nSamples <= MAX_SAMPLES && m_w64Frequency <= DAT_MAX_FREQUENCY; }

  void analyse();
  // The same with the mask of the lines that change (getLines against sample
  // 0) already known: a loader found it while the samples were fresh in the
  // processor's cache.
  void analyse(WORD wChangeMask);
  // Records from the parallel port until a key is pressed or the capture is
  // full; settings (kept by the caller meanwhile): -n, -t, -r and -l.
  void record(const RECORD_SETTINGS& settings = RECORD_SETTINGS());
  // Reads a capture file, a value change dump or a session file of
  // libsigrok's (told by their content), into
  // this fresh object; false (and a short reason) when the header or samples
  // are incomplete or the file cannot be held.
  bool load(const char* pFilename, std::string* pstrReason = nullptr);
  // The same, for the tests: a file's samples read in nParts parts side by
  // side (1: in one piece; 0: chosen by their size and the machine's cores,
  // as load does). The capture is the same in every case.
  bool loadInParts(const char* pFilename, int nParts, std::string* pstrReason = nullptr);
  // The same from the nBytes of a file's contents at pbData.
  bool loadBuffer(const BYTE* pbData, std::size_t nBytes, std::string* pstrReason = nullptr);
  // Writes the capture file atomically; false (and a short reason) on failure,
  // in which case an existing file of that name is left untouched. A capture
  // that fits a .DAT is written as one, a larger one as a large capture file,
  // and so is any capture under a name ending in LARGE_CAPTURE_EXTENSION. A
  // large capture under a name that asks for another layout (.DAT, .ASC,
  // .VCD) is refused with the name to use.
  bool save(const char* pFilename, std::string* pstrReason = nullptr) const;
  // The bytes save writes (the layout chosen by size alone), into abData.
  void saveBuffer(std::vector<BYTE>& abData) const;
  // The bytes of the large capture file, into abData.
  void saveLargeBuffer(std::vector<BYTE>& abData) const;
  // The first sample whose time after sample 0 (modulo 2^48, so that the
  // counter's wrap is none) is before the one before it; -1 when the times
  // never go back. Every writer of times refuses such a capture with
  // timeBackText(), since no table, dump or session shows it truly.
  std::int64_t getFirstTimeBack() const;
  static std::string timeBackText(std::int64_t iSample);
  // Writes the tab-separated table of change times; false on failure.
  bool exportAscii(const char* pFilename, std::string* pstrReason = nullptr) const;
  // Writes the value change dump of the shown lines; false on failure.
  bool exportVcd(const char* pFilename, std::string* pstrReason = nullptr) const;
  // The dump written to an open stream (standard output), as the file is;
  // false with the reason (what is written stays written).
  bool exportVcdTo(std::FILE* pStream, std::string* pstrReason = nullptr) const;
  // Writes libsigrok's session file of the shown lines: one sample per
  // counter tick, the frequency as its sample rate; false on failure.
  bool exportSr(const char* pFilename, std::string* pstrReason = nullptr) const;

  // Filled by record() and load(); used by the sampler and by tests that build
  // captures directly.
  WORD m_wFormat;          // format word, 1 for everything we create
  std::uint64_t m_w64Frequency;  // counter ticks per second, never 0
  std::int64_t m_nSamples;  // valid samples, 0..m_aSamples.capacity()
  CSampleStore m_aSamples;  // room for MAX_SAMPLES; m_aSamples.reserve() makes more
  std::int64_t m_nTriggerSample = -1;  // sample at which the trigger held, -1: none; set by record() and load()
  RECORDING_REPORT m_report;  // set by record() for the recording just made
  // Where load, save, exportAscii and exportVcd tell how far they came, and
  // are asked to stop; null: nowhere. Set by the caller before, who may
  // watch from another thread.
  CLoadProgress* m_pLoadProgress = nullptr;
  // Which of a value change dump's variables load makes lines (-s); set by
  // the caller before load, none chosen (the first 16 that change) else.
  DUMP_SELECTION m_selection;
  // What load left out of a value change dump or changed in it, one short
  // sentence each ("skipped 3 vectors, 1 real"); for a capture file the
  // sample at which its times go back, if they do.
  std::vector<std::string> m_astrNotes;
  // Each line's variable in the dump it was read from, by bit: its scopes,
  // its name and a vector's bit as -s names them ("top.cpu.data[1]"), UTF-8;
  // empty for a line of no dump. Set by load. It tells two variables of one
  // name apart where the lines' names do not.
  std::string m_astrLineSource[LINE_COUNT];
  // True when the shown lines never change: a dump whose one-bit variables
  // all stand still, shown so by the window and -p; set by load.
  bool m_bLinesStill = false;
  // The lines whose level a dump left unknown (x, z, std_logic's U, W, -),
  // one word a sample beside m_aSamples (bit b: line b), and of them those
  // in high impedance (z); each empty where the capture has none, as every
  // recording. An unknown line's level bit reads low, as a .DAT and a table
  // keep it. Set by load.
  std::vector<WORD> m_awUnknown;
  std::vector<WORD> m_awHighZ;
  WORD getUnknown(std::int64_t i) const { return m_awUnknown.empty() ? 0 : m_awUnknown[static_cast<std::size_t>(i)]; }
  WORD getHighZ(std::int64_t i) const { return m_awHighZ.empty() ? 0 : m_awHighZ[static_cast<std::size_t>(i)]; }
  bool hasUnknown() const { return !m_awUnknown.empty(); }

 private:
  WORD m_wChangeMask = 0;             // bit b set when line b ever differs from sample 0
  short m_nLines = 0;                 // shown lines: bits set in m_wChangeMask
  short m_anLineBit[LINE_COUNT] = {}; // bit numbers of the shown lines, ascending
  char* m_apszName[LINE_COUNT];       // name of bit b, into g_aszCaptureNames or m_aszOwnNames
  char m_aszOwnNames[LINE_COUNT][MAX_NAME_LEN + 1] = {};  // the names until useWorkingNames, for bOwnNames
  WORD48 m_ttFirst;                   // time of sample 0
  WORD48 m_ttLast;                    // time of the last sample
  short m_nMaxNameLen = 0;            // longest name among the shown lines

  void updateMaxNameLen();
};
