// What a decoder is, as -P, -a, the window's bands and the usage text know
// it: its id, its lines, its options with their defaults and values, the
// classes of its annotations and the factory that runs it. Each decoder
// defines its own in its files; the list of them is in owndecoders.cpp.
#pragma once

#include <atomic>
#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "decode/annotation.h"
#include "decode/changes.h"

enum LINE_NEED : BYTE {
  LN_REQUIRED,  // must be given
  LN_OPTIONAL,  // may be given
  LN_SOME,      // one or more of the decoder's LN_SOME lines must be given
  LN_ONE,       // exactly one of the decoder's LN_ONE lines must be given
};

struct DECODER_LINE_ROLE {
  const char* pszRole;  // "rx", "clk", "sda", ...
  BYTE bNeed;           // LINE_NEED
};

// A word an option takes and the value it stands for.
struct OPTION_WORD {
  const char* pszWord;
  long lValue;
};

struct DECODER_OPTION {
  const char* pszName;      // "baudrate"
  const char* pszAliases;   // other names taken for it (sigrok's), separated by blanks; "" for none
  const char* pszDefault;   // the value when not given, as it would be given
  const char* pszValid;     // what is valid, for messages: "5, 6, 7, 8 or 9"
  long lMin, lMax;          // the whole numbers taken (base 10); lMin > lMax: none
  std::span<const OPTION_WORD> aWords;  // the words taken besides
};

enum ANNOTATION_ROLE : BYTE {
  AR_PART,       // a part of a frame (start and stop bits, ACK): not drawn as a frame
  AR_FRAME,      // data
  AR_CONDITION,  // a bus condition (START, STOP)
  AR_REFUSAL,    // drawn as an error is, but not one (NACK)
  AR_ERROR,      // an error or a break
};

// One class of a decoder's annotations; ANNOTATION::bClass indexes its decoder's table of them.
struct ANNOTATION_KIND {
  const char* pszName;  // as -a writes it: "start", "data", "error", "mosi", ...
  BYTE bRole;           // ANNOTATION_ROLE
  BYTE bRow;            // 1: the lower row of a band that shows two (MISO below MOSI), else 0
};

class CDecoderRequest;

// What a decoder's run reads and fills.
struct DECODE_RUN {
  const CChangeList& changes;
  ANNOTATIONS& aOut;                   // in the order of their starts
  std::vector<std::string>& astrTexts;  // "class\ttext" of annotations whose text is kept beside
  std::string& strNote;                // what the decoder found out (a rate); empty else
  std::string& strWarning;             // a doubt about the result and what to give instead; empty else
  std::string& strError;               // one line when it cannot run
  std::atomic<int>* pnPerMille;        // progress, or null
  const std::atomic<bool>* pbCancel;   // set: stop (a failure), or null
  void (*pfnTell)(void* pContext, const std::string& strLine) = nullptr;  // says at once what a long run will take; or null
  void* pTellContext = nullptr;
  // Takes what aOut (and astrTexts) hold so far, and may empty them, between
  // two chunks and at the end; null: they keep everything.
  void (*pfnDrain)(void* pContext, DECODE_RUN& run) = nullptr;
  void* pDrainContext = nullptr;
  // Set by the run (a failure) when the decoder went on without moving on in
  // its samples and was stopped: strError says so, aOut keeps what it found.
  bool bNoProgress = false;
};

// Hands what the run found so far to its drain, if it has one.
inline void DrainRun(DECODE_RUN& run)
{
  if (run.pfnDrain != nullptr) run.pfnDrain(run.pDrainContext, run);
}

// The fixed text of an annotation: as -a writes it, or (bShort) as a band's box shows it.
typedef void (*PFN_ANNOTATION_TEXT)(const ANNOTATION& ann, bool bShort, std::string& strText);
// Checks the options of a request read whole: false with one line when they contradict each other.
typedef bool (*PFN_DECODER_CHECK)(const CDecoderRequest& request, std::string& strError);
// The factory: makes the decoder the request asks for (its lines resolved) and
// runs it over run.changes; false when it cannot run or was stopped.
typedef bool (*PFN_DECODER_RUN)(const CDecoderRequest& request, DECODE_RUN& run);

struct DECODER_DESCRIPTOR {
  const char* pszId;                          // "uart"; "" for libsigrokdecode's, whose ids are theirs
  std::span<const DECODER_LINE_ROLE> aLines;  // in the order messages list them
  std::span<const DECODER_OPTION> aOptions;
  std::span<const ANNOTATION_KIND> aClasses;
  PFN_ANNOTATION_TEXT pfnText;                // null: the text is kept beside (DECODE_RUN::astrTexts)
  PFN_DECODER_RUN pfnRun;
  PFN_DECODER_CHECK pfnCheck = nullptr;       // null: any mix of its options goes
  // Its run reads the changes only through FeedInChunks (and the first
  // CChangeList::STREAM_PREFIX of them), so they may be streamed.
  bool bStreams = false;
};

// A number as the command line reads them (strtol, base 0: 0x hexadecimal, a
// leading 0 octal, else decimal) over the whole text; false when anything else
// is there, it is signed or it does not fit.
bool ReadWholeNumber(const std::string& str, long& lValue);
// Whether the text is a whole number as ReadWholeNumber reads them, fitting or not.
bool IsWholeNumberText(const std::string& str);
// The option's value for the text: one of its words or a number in its range.
bool ReadOptionValue(const DECODER_OPTION& option, const std::string& strValue, long& lValue);
// Whether a value the option refuses is a whole number beyond what it takes
// (its range, or the numbers among its words), rather than malformed: a word
// it does not know, or a number where it takes only words.
bool OptionValueOutOfRange(const DECODER_OPTION& option, const std::string& strValue);

// Changes fed between two looks at the stop request (and two drains).
inline constexpr std::size_t DECODE_CHUNK_CHANGES = std::size_t{1} << 16;

// Feeds the whole change list to a decoder with Feed(const CHANGE*, size_t),
// chunk by chunk, telling the progress; false when stopped.
template <class TDecoder>
bool FeedInChunks(TDecoder& decoder, DECODE_RUN& run)
{
  const CChangeList& changes = run.changes;
  if (changes.IsStreamed()) {
    std::vector<CHANGE> aChunk;
    for (std::size_t i = 0; i < changes.Count(); i += aChunk.size()) {
      if (run.pbCancel != nullptr && run.pbCancel->load(std::memory_order_relaxed)) return false;
      changes.ReadChunk(i, DECODE_CHUNK_CHANGES, aChunk);
      if (aChunk.empty()) break;
      decoder.Feed(aChunk.data(), aChunk.size());
      DrainRun(run);
      if (run.pnPerMille != nullptr)
        run.pnPerMille->store(static_cast<int>((i + aChunk.size()) * 1000 / changes.Count()), std::memory_order_relaxed);
    }
    return true;
  }
  for (std::size_t i = 0; i < changes.size(); i += DECODE_CHUNK_CHANGES) {
    if (run.pbCancel != nullptr && run.pbCancel->load(std::memory_order_relaxed)) return false;
    const std::size_t nCount = changes.size() - i < DECODE_CHUNK_CHANGES ? changes.size() - i : DECODE_CHUNK_CHANGES;
    decoder.Feed(changes.data() + i, nCount);
    DrainRun(run);
    if (run.pnPerMille != nullptr)
      run.pnPerMille->store(static_cast<int>((i + nCount) * 1000 / changes.size()), std::memory_order_relaxed);
  }
  return true;
}
