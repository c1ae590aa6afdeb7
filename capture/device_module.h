// The interface of the module that records from the logic analyzers
// libsigrok drives (sigtrace-sr.so), loaded at run time as the decoder
// module is: the programs start and work without it. Plain C types only: the
// module keeps its own C++ library and glib.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

inline constexpr std::size_t DEVICE_TEXT_SIZE = 1024;  // bytes of an error text, terminator included
inline constexpr int DEVICE_MAX_CHANNELS = 64;        // logic channels told about, the first ones
inline constexpr std::size_t DEVICE_NAME_SIZE = 48;   // bytes of a channel's name, terminator included

// One line of a listing (-D?, -Ddriver:help), without its line break.
typedef void (*PFN_DEVICE_LINE)(void* pContext, const char* pszLine);
// nBytes of logic samples, units of nUnitSize bytes, channel k in bit k of a
// unit; false: the recording is to end.
typedef bool (*PFN_DEVICE_LOGIC)(void* pContext, const std::uint8_t* pbData, std::uint64_t nBytes, int nUnitSize);

// What an opened device records.
struct DEVICE_INFO {
  std::uint64_t u64SampleRate;  // samples a second; 0 when the device does not tell
  int nChannels;                // logic channels (enabled), at most DEVICE_MAX_CHANNELS
  int anIndex[DEVICE_MAX_CHANNELS];  // each one's bit in a unit
  char aszName[DEVICE_MAX_CHANNELS][DEVICE_NAME_SIZE];
  char achDevice[DEVICE_NAME_SIZE * 2];  // "Demo device", vendor and model as the driver tells them
};

// How a run ended.
struct DEVICE_END {
  std::uint64_t u64Samples;  // samples the device delivered
  bool bStopped;             // ended by pfnStop or by the logic callback
  char achError[DEVICE_TEXT_SIZE];  // what libsigrok reported going wrong (lost samples, a device gone); empty: nothing
};

struct DEVICE_MODULE {
  int nVersion;  // DEVICE_MODULE_VERSION
  // The drivers and the devices they find, as lines; false with the reason in achError.
  bool (*pfnList)(PFN_DEVICE_LINE pfnLine, void* pContext, char* achError);
  // The options of one driver (scan options and, of the first device it
  // finds, the device's with their values) as lines.
  bool (*pfnHelp)(const char* pszDriver, PFN_DEVICE_LINE pfnLine, void* pContext, char* achError);
  // Finds and opens the first device of "driver[:option=value...]" and sets
  // the options; null with the reason in achError.
  void* (*pfnOpen)(const char* pszDevice, DEVICE_INFO* pInfo, char* achError);
  // Records on the calling thread until the device ends, pfnStop or pfnLogic
  // says so. False when it could not start (the reason in pEnd->achError).
  bool (*pfnRun)(void* pDevice, PFN_DEVICE_LOGIC pfnLogic, void* pContext, DEVICE_END* pEnd);
  // Asks a run to end; from any thread.
  void (*pfnStop)(void* pDevice);
  void (*pfnClose)(void* pDevice);
};

inline constexpr int DEVICE_MODULE_VERSION = 1;
typedef const DEVICE_MODULE* (*PFN_DEVICE_MODULE_ENTRY)();
#define DEVICE_MODULE_ENTRY "SigtraceDeviceModule"
#define DEVICE_MODULE_FILE "sigtrace-sr.so"
}
