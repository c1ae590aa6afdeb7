// Recording from a logic analyzer that libsigrok drives (-D), through the
// module sigtrace-sr.so: the module found and loaded on first use, the
// listings of -D? and -Ddriver:help, the device opened for a recording, and
// the loop that turns its samples into the changes of a recording's ring.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "capture/changefinder.h"
#include "capture/device_module.h"
#include "capture/recording.h"

// The module, loaded on first use; null with what to install when it
// cannot be loaded.
const DEVICE_MODULE* DeviceModule(std::string& strReason);
// From now on DeviceModule loads nothing and gives pszReason: for the
// command-line fuzz target, whose -D? must not scan the machine's buses.
void DevicesForbid(const char* pszReason);

// -D?: the drivers and the devices they find, one a line; false with the reason.
bool DeviceListing(std::ostream& os, std::string& strReason);
// -Ddriver:help: the driver's options; false with the reason.
bool DeviceHelp(const std::string& strDriver, std::ostream& os, std::string& strReason);

// The lines of a device's channels: the first 16 logic channels, or those
// -s chooses by name (g_strSelect), as lines 0.. in channel order.
struct DEVICE_LINES {
  int nLines = 0;
  int anSourceBit[LINE_COUNT] = {};  // each line's bit in a unit
  std::string astrName[LINE_COUNT];  // the driver's name of each
  std::string strNote;               // what was left out, for the user; empty: nothing
};
DEVICE_LINES ChooseDeviceLines(const DEVICE_INFO& info, const std::string& strSelect);

// An opened device; closed by the destructor.
class CDevice {
 public:
  CDevice() = default;
  ~CDevice();
  CDevice(const CDevice&) = delete;
  CDevice& operator=(const CDevice&) = delete;

  // Opens the device that a -D text names ("driver:option=value..."); false
  // with the reason.
  bool Open(const std::string& strDevice, std::string& strReason);
  const DEVICE_INFO& Info() const { return m_info; }
  // Records on the calling thread until the device ends or fnLogic (through
  // the module's callback) or Stop says so; false when it could not start.
  bool Run(PFN_DEVICE_LOGIC pfnLogic, void* pContext, DEVICE_END& end);
  void Stop();

 private:
  const DEVICE_MODULE* m_pModule = nullptr;
  void* m_pDevice = nullptr;  // the module's, null while none is open
  DEVICE_INFO m_info{};
};

// What a recording from a device measured; filled by RunDeviceRecording.
struct DEVICE_REPORT {
  std::uint64_t u64Samples = 0;   // samples the device delivered
  double dSeconds = 0;            // from the start to the last delivery, wall clock
  std::string strEnd;             // why it ended, when not by a key, -n or -l: the device's error, its own end
  bool bDeviceEnded = false;      // the device ended the acquisition by itself (a limit of its own, unplugged)
};

// The change finding of a recording from a device, on the device's thread:
// every unit whose lines differ from the last is stored into the ring as
// the port loop stores a changed word, with its unit's number as its time,
// the trigger looked at, until -n, -l (in samples), a key or the end of the
// stamps' 48 bits; then the stop sample, which repeats the last lines at the
// number of the sample after the last one.
class CDeviceLoop {
 public:
  CDeviceLoop(RECORDING_RING& ring, const DEVICE_LINES& lines) : m_ring(ring), m_lines(lines) {}

  // The module's logic callback (pContext: this).
  static bool OnLogic(void* pContext, const std::uint8_t* pbData, std::uint64_t nBytes, int nUnitSize);
  // Takes nUnits units; false once the recording is over.
  bool Feed(const BYTE* pb, std::uint64_t nUnits, int nUnitSize);
  // After the run: the stop sample (unless -n filled the capture).
  void Finish();
  // Ends the recording before the next samples (a key, from any thread).
  void RequestStop() { m_bStopRequested.store(true, std::memory_order_relaxed); }
  std::uint64_t Units() const { return m_u64Units; }
  bool EndedByLimit() const { return m_bOver; }
  bool EndedAtDuration() const { return m_bDurationOver; }

 private:
  bool Store(WORD wLines, std::uint64_t u64Unit);

  RECORDING_RING& m_ring;
  const DEVICE_LINES& m_lines;
  std::unique_ptr<CLineMap> m_pMap;  // made from the first delivery's unit size
  int m_nUnitSize = 0;
  std::uint64_t m_u64Units = 0;      // units taken so far
  std::uint64_t m_u64End = UINT64_MAX;  // unit at which -l ends it
  std::uint64_t m_u64Stored = 0;
  std::uint64_t m_u64Limit = 0;      // stored may reach this before the drain is looked at again
  std::int64_t m_nRemaining = 0;
  bool m_bStarted = false;
  bool m_bWaiting = false;           // for the trigger
  bool m_bOver = false;              // -n, -l or the stamps ended it
  bool m_bDurationOver = false;
  WORD m_wLast = 0;
  std::atomic<bool> m_bStopRequested{false};
};

// Called on the main thread every millisecond or so while a recording from
// a device runs (the progress).
typedef void (*PFN_RECORDING_IDLE)(void* pContext);

// Runs the recording from the open device into rec's ring while this thread
// drains it and pumps keys (any key stops it), then rec.Finish(). cf: rec's
// capture, its frequency the device's sample rate; report: what it measured.
void RunDeviceRecording(CDevice& device, const DEVICE_LINES& lines, CCaptureFile& cf, CRecording& rec,
                        DEVICE_REPORT& report, PFN_RECORDING_IDLE pfnIdle = nullptr, void* pIdleContext = nullptr);
