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

// The sample rate for the lines of wMask: about ten times their fastest edge
// rate (their shortest interval between changes that occurs at least three
// times), never above the counter's frequency.
std::uint64_t ForeignSampleRate(const CChangeList& changes, WORD wMask);

// The change list as fixed-rate samples, chunk by chunk: each sample one
// unit of one or two bytes, bit k the level of the line anBits[k].
class CSampleExpander {
 public:
  CSampleExpander(const CChangeList& changes, const std::vector<int>& anBits, std::uint64_t u64Rate);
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
  const CChangeList& m_changes;
  std::vector<int> m_anBits;           // line of each sample bit
  std::uint64_t m_u64Rate;             // samples per second
  int m_nUnitSize;                     // bytes per sample
  std::uint64_t m_nTotal;              // samples in all: up to the last change's tick
  std::uint64_t m_nNext = 0;           // the next sample to make
  std::size_t m_nChange = 0;           // the change in force at sample m_nNext
  std::vector<std::uint8_t> m_abChunk; // the chunk handed out last

  WORD UnitOf(WORD wLines) const;
};

// Runs a decoder of libsigrokdecode: lines (channel id and bit), options as
// given. aOut gets AC_FOREIGN annotations whose dwValue indexes astrTexts
// ("class\ttext"). pnPerMille, when not null, follows the samples sent;
// pbCancel, when not null and set, stops the sending (a failure).
// False with one line when it cannot run.
struct STACKED_DECODER;
bool DecodeForeign(const std::string& strId, const std::vector<std::pair<std::string, int>>& aChannels,
                   const std::vector<std::pair<std::string, std::string>>& aOptions, const CChangeList& changes,
                   ANNOTATIONS& aOut, std::vector<std::string>& astrTexts, std::string& strError,
                   std::atomic<int>* pnPerMille = nullptr, const std::atomic<bool>* pbCancel = nullptr,
                   const std::vector<STACKED_DECODER>* paStack = nullptr);
