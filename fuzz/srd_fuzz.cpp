// The options passed to libsigrokdecode's decoders: the input is a decoder
// option string for one of them ("pwm:data=0:polarity=active-high", any id
// that is not ours) up to its first NUL byte, then changes of three bytes
// each (one of ticks after the one before, less one; two of line levels).
// Promises: a refused option string, line or run says why in one line (the
// decoder's Python exceptions included); a decoder that runs gives
// annotations in the order of their starts, each ending at or after its start,
// of libsigrokdecode's one class, whose texts are "class<TAB>text"; a
// decoder that makes no progress is stopped within the target's short
// limit, keeping those it found until then.
#include <cstddef>
#include <cstdint>
#include <string>

#include "decode/decoder.h"
#include "decode/foreign.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr std::size_t TEXT_MAX = 200;  // characters of the decoder option string looked at
constexpr std::uint32_t NO_PROGRESS_MS = 300;  // a decoder stuck in a chunk costs this, not the run's time-out

bool OneLine(const std::string& str) { return !str.empty() && str.find('\n') == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*pnArgs*/, char*** /*pppszArgs*/)
{
  SetForeignNoProgressLimit(NO_PROGRESS_MS);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pbData, std::size_t nBytes)
{
  std::size_t nText = 0;
  while (nText < nBytes && nText < TEXT_MAX && pbData[nText] != 0) ++nText;
  const std::string strText(reinterpret_cast<const char*>(pbData), nText);
  CDecoderRequest request;
  std::string strError;
  if (!request.Parse(strText.c_str(), strError)) {
    FUZZ_REQUIRE(OneLine(strError), "a refusal is one line");
    return 0;
  }
  // Ours have a target of their own.
  if (request.IsOurs()) return 0;
  // Few changes one to 256 ticks apart: the samples sent stay few.
  CChangeList changes;
  changes.m_w64Frequency = 1000000;
  std::uint64_t w64Tick = 0;
  changes.m_aChanges.push_back({0, 0});
  for (std::size_t i = nText + 1; i + 3 <= nBytes; i += 3) {
    w64Tick += 1u + pbData[i];
    changes.m_aChanges.push_back({w64Tick, static_cast<WORD>(pbData[i + 1] | (pbData[i + 2] << 8))});
  }
  const char* apszNames[16] = {"D0", "D1", "D2",  "D3",  "D4",  "D5",  "D6",  "D7",
                               "D8", "D9", "D10", "D11", "D12", "D13", "D14", "D15"};
  if (!request.ResolveLines(apszNames, 0xFFFF, strError)) {
    FUZZ_REQUIRE(OneLine(strError), "a refused line is told in one line");
    return 0;
  }
  ANNOTATIONS a;
  std::string strNote;
  if (!request.Run(changes, a, strNote, strError)) {
    FUZZ_REQUIRE(OneLine(strError), "a decoder that cannot run says why in one line");
    if (!request.m_bNoProgress) return 0;
    FUZZ_REQUIRE(strError.find(" made no progress in ") != std::string::npos, "a decoder stopped says why");
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    FUZZ_REQUIRE(a[i].w64End >= a[i].w64Start, "an annotation ends at or after its start");
    FUZZ_REQUIRE(i == 0 || a[i - 1].w64Start <= a[i].w64Start, "annotations come in the order of their starts");
    FUZZ_REQUIRE(a[i].bClass == AC_FOREIGN, "an annotation is of libsigrokdecode's class");
    FUZZ_REQUIRE(a[i].dwValue < request.m_astrForeign.size(), "an annotation's text is there");
  }
  for (const std::string& str : request.m_astrForeign)
    FUZZ_REQUIRE(str.find('\t') != std::string::npos, "a text is its class and its text");
  return 0;
}
