// Decoders that are not ours, through libsigrokdecode in its module
// (sigtrace-srd.so): the change list expanded into fixed-rate samples, fed in
// chunks, the annotations' sample numbers turned back into ticks.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "decode/annotation.h"
#include "decode/changes.h"
#include "decode/descriptor.h"
#include "decode/foreign_module.h"

// The one class of their annotations: their own class and text are kept beside (DECODED::astrTexts).
enum FOREIGN_CLASS : BYTE { AC_FOREIGN };

// The decoders of libsigrokdecode: their lines and options are the decoder's own.
extern const DECODER_DESCRIPTOR g_descForeign;

// The module, loaded on first use (beside the program, else in
// ../lib/sigtrace/ from there); null with the reason when it cannot be.
const FOREIGN_MODULE* ForeignModule(std::string& strReason);

// How the change list is sampled for libsigrokdecode: sample n lies at tick
// n * u64TickNum / u64TickDen, and the decoder is told u64Rate samples a second.
struct FOREIGN_SAMPLING {
  std::uint64_t u64TickNum = 1;  // ticks per sample: u64TickNum / u64TickDen
  std::uint64_t u64TickDen = 1;
  std::uint64_t u64Rate = 1;     // samples per second, rounded
  std::uint64_t u64Shortest = 0; // ticks of the shortest interval between changes of the lines; 0: none
  std::uint64_t u64Samples = 0;  // samples in all
};

// Samples beyond which the rate that places every change on a sample gives
// way to one that resolves the shortest interval only.
inline constexpr std::uint64_t FOREIGN_EXACT_SAMPLES = std::uint64_t{1} << 32;
// Samples the shortest interval spans at least where the rate cannot place every change on a sample.
inline constexpr std::uint64_t FOREIGN_SHORTEST_SAMPLES = 20;

// The sampling of the lines of wMask: u64SampleRate when not 0 (samplerate=;
// false with one line when an interval of the lines is shorter than one of
// its samples), else every change on a sample where the capture allows
// (ticks per sample: the greatest common divisor of the intervals between the
// lines' changes, anywhere in the capture), else the shortest interval over
// FOREIGN_SHORTEST_SAMPLES samples at least.
bool ForeignSampling(const CChangeList& changes, WORD wMask, std::uint64_t u64SampleRate, FOREIGN_SAMPLING& sampling,
                     std::string& strError);

// The change list as fixed-rate samples, chunk by chunk: each sample one
// unit of one or two bytes, bit k the level of the line anBits[k].
class CSampleExpander {
 public:
  CSampleExpander(const CChangeList& changes, const std::vector<int>& anBits, const FOREIGN_SAMPLING& sampling);
  int UnitSize() const { return m_nUnitSize; }
  // The next chunk of at most CHUNK_SAMPLES samples; false after the last.
  bool Next(const std::uint8_t** ppSamples, std::uint64_t* pnSamples);
  // Ticks since the first sample of sample n.
  std::uint64_t TickOf(std::uint64_t n) const;
  std::uint64_t SampleCount() const { return m_nTotal; }
  // Per mille of the samples handed out.
  int Progress() const { return m_nTotal == 0 ? 1000 : static_cast<int>(m_nNext * 1000 / m_nTotal); }

  static constexpr std::uint64_t CHUNK_SAMPLES = std::uint64_t{1} << 20;

 private:
  // Change n of the list: a streamed list's read into m_aWindow as the samples go on.
  const CHANGE& At(std::size_t n);

  const CChangeList& m_changes;
  std::vector<CHANGE> m_aWindow;       // a streamed list's changes from m_nWindowFrom on; At
  std::size_t m_nWindowFrom = 0;      // the list index of m_aWindow[0]; At
  std::vector<int> m_anBits;           // line of each sample bit
  FOREIGN_SAMPLING m_sampling;         // where the samples lie
  int m_nUnitSize;                     // bytes per sample
  std::uint64_t m_nTotal;              // samples in all: up to the last change's tick
  std::uint64_t m_nNext = 0;           // the next sample to make
  std::size_t m_nChange = 0;           // the change in force at sample m_nNext
  std::vector<std::uint8_t> m_abChunk; // the chunk handed out last

  WORD UnitOf(WORD wLines) const;
  // The first sample at or after tick w64Tick.
  std::uint64_t SampleAt(std::uint64_t w64Tick) const;
};

// Runs a decoder of libsigrokdecode (with those stacked on it): lines (channel
// id and bit), options as given. run.aOut gets AC_FOREIGN annotations whose
// dwValue indexes run.astrTexts ("class\ttext", each text once however often
// it comes). run.pnPerMille, when not
// null, follows the samples sent; run.pbCancel, when not null and set, stops
// the sending (a failure), inside a chunk too. A decoder that does not move
// on in the samples of a chunk for ForeignNoProgressLimit() is stopped, with
// run.bNoProgress set. False with one line when it cannot run or was stopped;
// what was found until a stop stays in run.aOut.
// Samples from which a run says beforehand how many it will send (DECODE_RUN::pfnTell).
inline constexpr std::uint64_t FOREIGN_LARGE_SAMPLES = 100000000;

// Milliseconds a decoder of libsigrokdecode's may go on with one chunk without
// moving on in its samples, before it is stopped ("decoder can made no
// progress in 5 s: stopped"), by default; SetForeignNoProgressLimit.
inline constexpr std::uint32_t FOREIGN_NO_PROGRESS_MS = 5000;
// The limit for the runs that follow, in milliseconds; 0: none.
void SetForeignNoProgressLimit(std::uint32_t u32Milliseconds);
std::uint32_t ForeignNoProgressLimit();

struct STACKED_DECODER;
// The option samplerate= (samples per second) is ours and not passed on.
bool DecodeForeign(const std::string& strId, const std::vector<std::pair<std::string, int>>& aChannels,
                   const std::vector<std::pair<std::string, std::string>>& aOptions,
                   const std::vector<STACKED_DECODER>& aStack, DECODE_RUN& run);
