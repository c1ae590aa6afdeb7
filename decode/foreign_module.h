// The interface of the module that runs libsigrokdecode's decoders
// (sigtrace-srd.so), loaded at run time as the window module is: the
// programs start and work without it. Plain C types only: the module keeps
// its own C++ library and glib.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

struct FOREIGN_OPTION {
  const char* pszName;   // the option's id, as the decoder names it
  const char* pszValue;  // as given; the module converts it to the option's type
};

struct FOREIGN_CHANNEL {
  const char* pszId;  // the decoder's channel id ("rx", "can_rx", ...)
  int nIndex;         // bit of each sample unit that carries it
};

// The next samples to send: false at the end. *ppSamples stays valid until the next call.
typedef bool (*PFN_FOREIGN_CHUNK)(void* pContext, const std::uint8_t** ppSamples, std::uint64_t* pnSamples);
// One line of a description (no line feed).
typedef void (*PFN_FOREIGN_LINE)(void* pContext, const char* pszLine);
// Whether the caller asks the session to stop; called from another thread than the caller's.
typedef bool (*PFN_FOREIGN_STOP_ASKED)(void* pContext);
// One annotation, samples from nStart to nEnd, the class's id and the first text.
typedef void (*PFN_FOREIGN_ANNOTATION)(void* pContext, std::uint64_t nStart, std::uint64_t nEnd, const char* pszClass,
                                       const char* pszText);

inline constexpr std::size_t FOREIGN_TEXT_SIZE = 512;  // bytes of an error or a list, terminator included

// A decoder stacked on the one below it, taking its output.
struct FOREIGN_STACKED {
  const char* pszId;
  const FOREIGN_OPTION* pOptions;
  int nOptions;
};

struct FOREIGN_DECODE {
  const char* pszId;                // the decoder's id
  const FOREIGN_OPTION* pOptions;   // options that are not channels
  int nOptions;
  const FOREIGN_CHANNEL* pChannels;
  int nChannels;
  const FOREIGN_STACKED* pStacked;  // stacked on it, lowest first; the top one's annotations are reported
  int nStacked;
  std::uint64_t u64SampleRate;      // samples per second
  int nUnitSize;                    // bytes per sample, 1 or 2
  PFN_FOREIGN_CHUNK pfnChunk;
  PFN_FOREIGN_ANNOTATION pfnAnnotation;  // called on the caller's thread, in the order of the starts
  void* pContext;                   // handed to each of them
  // Looked at every few milliseconds while a chunk is decoded, so that a
  // decoder that never comes back from one is stopped too; or null.
  PFN_FOREIGN_STOP_ASKED pfnStopAsked;
  // Milliseconds a chunk may go on without the decoder moving on in its
  // samples before the decoder is stopped; 0: for ever.
  std::uint32_t u32NoProgressMs;
  int nStopped;                     // set when Decode returns false: FOREIGN_STOPPED_*
  char achError[FOREIGN_TEXT_SIZE]; // set when Decode returns false: one line, what is wrong and what is valid
};

// Why a session ended early (FOREIGN_DECODE::nStopped); the annotations
// found until then are handed over all the same.
enum FOREIGN_STOPPED : int {
  FOREIGN_STOPPED_NOT = 0,     // it failed, or it did not end early
  FOREIGN_STOPPED_ASKED,       // pfnStopAsked said so
  FOREIGN_STOPPED_NO_PROGRESS  // it did not move on in u32NoProgressMs
};

struct FOREIGN_MODULE {
  int nVersion;  // FOREIGN_MODULE_VERSION
  // The decoder's channel ids, comma-separated, into achList (required
  // ones first); false with the reason there when there is no such decoder.
  bool (*pfnChannels)(const char* pszId, char* achList);
  // Runs one session, one at a time; false with the reason in achError.
  bool (*pfnDecode)(FOREIGN_DECODE* pDecode);
  // Describes the decoder pszId (its lines, options with their defaults and
  // values, annotation classes), or with null every decoder by id and name,
  // a line at a time; false with the reason in achError when there is no such decoder.
  bool (*pfnDescribe)(const char* pszId, void* pContext, PFN_FOREIGN_LINE pfnLine, char* achError);
};

inline constexpr int FOREIGN_MODULE_VERSION = 4;
typedef const FOREIGN_MODULE* (*PFN_FOREIGN_MODULE_ENTRY)();
#define FOREIGN_MODULE_ENTRY "SigtraceForeignModule"
#define FOREIGN_MODULE_FILE "sigtrace-srd.so"
}
