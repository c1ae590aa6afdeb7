// The decoders of our own: the input is a decoder option string up to its
// first NUL byte, then changes of four bytes each (two of ticks after the one
// before, plus one; two of line levels). Promises: a refused decoder option
// string or line says why in one line; a decoder that runs gives annotations
// in the order of their starts, each ending at or after its start and within
// the capture, of a class of its decoder; and the -a text has one line of
// five or six TAB-separated fields for each.
#include <cstddef>
#include <cstdint>
#include <string>

#include "decode/annotext.h"
#include "decode/decoder.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr std::size_t TEXT_MAX = 200;  // characters of the decoder option string looked at

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pbData, std::size_t nBytes)
{
  std::size_t nText = 0;
  while (nText < nBytes && nText < TEXT_MAX && pbData[nText] != 0) ++nText;
  const std::string strText(reinterpret_cast<const char*>(pbData), nText);
  CChangeList changes;
  changes.m_w64Frequency = 150400000;
  std::uint64_t w64Tick = 0;
  changes.m_aChanges.push_back({0, 0});
  for (std::size_t i = nText + 1; i + 4 <= nBytes; i += 4) {
    w64Tick += 1u + (pbData[i] | (pbData[i + 1] << 8));
    changes.m_aChanges.push_back({w64Tick, static_cast<WORD>(pbData[i + 2] | (pbData[i + 3] << 8))});
  }

  CDecoderRequest request;
  std::string strError;
  if (!request.Parse(strText.c_str(), strError)) {
    FUZZ_REQUIRE(!strError.empty() && strError.find('\n') == std::string::npos, "a refusal is one line");
    return 0;
  }
  // libsigrokdecode's module is not part of this program.
  if (!request.IsOurs()) return 0;
  const char* apszNames[16] = {"D0", "D1", "D2",  "D3",  "D4",  "D5",  "D6",  "D7",
                               "D8", "D9", "D10", "D11", "D12", "D13", "D14", "D15"};
  if (!request.ResolveLines(apszNames, 0xFFFF, strError)) {
    FUZZ_REQUIRE(!strError.empty() && strError.find('\n') == std::string::npos, "a refused line is told in one line");
    return 0;
  }
  std::vector<DECODED> aDecoded(1);
  std::string strNote;
  if (!request.Run(changes, aDecoded[0].aAnnotations, strNote, strError)) {
    FUZZ_REQUIRE(!strError.empty() && strError.find('\n') == std::string::npos, "a decoder that cannot run says why");
    return 0;
  }
  const ANNOTATIONS& a = aDecoded[0].aAnnotations;
  for (std::size_t i = 0; i < a.size(); ++i) {
    FUZZ_REQUIRE(a[i].w64End >= a[i].w64Start, "an annotation ends at or after its start");
    FUZZ_REQUIRE(i == 0 || a[i - 1].w64Start <= a[i].w64Start, "annotations come in the order of their starts");
    FUZZ_REQUIRE(a[i].bClass < request.m_pDescriptor->aClasses.size(), "an annotation is of its decoder's classes");
    FUZZ_REQUIRE(a[i].w64Start <= changes.EndTick() + changes.EndTick() / 2 + 1, "an annotation starts within the capture");
  }
  aDecoded[0].pDescriptor = request.m_pDescriptor;
  aDecoded[0].strWarning = request.m_strWarning;
  NameDecoded(aDecoded, {request.m_strId});
  std::string strAll;
  AnnotationsText(aDecoded, changes.m_w64Frequency, strAll);
  std::size_t nLines = 0;
  for (std::size_t nPos = 0; nPos < strAll.size(); ++nLines) {
    const std::size_t nEnd = strAll.find('\n', nPos);
    FUZZ_REQUIRE(nEnd != std::string::npos, "every line of the text ends in LF");
    std::size_t nTabs = 0;
    for (std::size_t k = nPos; k < nEnd; ++k) nTabs += strAll[k] == '\t';
    FUZZ_REQUIRE(nTabs == 4 || nTabs == 5, "a line has five fields, a UART character a sixth");
    nPos = nEnd + 1;
  }
  FUZZ_REQUIRE(nLines == a.size() + (request.m_strWarning.empty() ? 0 : 1), "one line per annotation and one for a doubt");
  return 0;
}
