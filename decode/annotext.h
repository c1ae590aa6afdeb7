// The annotations as -a writes them and File, Export saves them: one line
// each, start and end in seconds with 9 decimals, decoder, class, text,
// separated by TAB; the decoders' lines merged in the order of their starts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decode/annotation.h"
#include "decode/descriptor.h"

struct DECODED {
  std::string strName;     // as the decoder column shows it: "uart", a second one "uart-2"
  const DECODER_DESCRIPTOR* pDescriptor = nullptr;  // its decoder's: the classes and texts of its annotations
  ANNOTATIONS aAnnotations;  // in the order of their starts
  std::vector<std::string> astrTexts;  // "class\ttext" of libsigrokdecode's annotations, by their dwValue
  std::string strWarning;  // a doubt about the result (a rate guessed): -a's first line of the decoder, told in its band
};

// The class of one of the decoder's annotations.
const ANNOTATION_KIND& DecodedKind(const DECODED& decoded, const ANNOTATION& ann);
// The class and text of one of the decoder's annotations, as -a writes them;
// bShort: the text a band's box shows.
void DecodedText(const DECODED& decoded, const ANNOTATION& ann, std::string& strClass, std::string& strText,
                 bool bShort = false);

// Seconds with 9 decimals from counter ticks at w64Frequency (not 0): "0.020833333".
void AppendSeconds(std::uint64_t w64Ticks, std::uint64_t w64Frequency, std::string& strText);
void AnnotationsText(const std::vector<DECODED>& aDecoded, std::uint64_t w64Frequency, std::string& strText);
// Appends -a's line of one of decoded's annotations; strClass and strAnnotation are scratch.
void AppendAnnotationLine(const DECODED& decoded, const ANNOTATION& ann, std::uint64_t w64Frequency, std::string& strText,
                          std::string& strClass, std::string& strAnnotation);
// Appends the first lines of -a: each decoder's doubt about its result, at the capture's start.
void AppendWarningLines(const std::vector<DECODED>& aDecoded, std::string& strText);
// Names the decoders by their ids, a repeated id numbered from its second on.
void NameDecoded(std::vector<DECODED>& aDecoded, const std::vector<std::string>& astrIds);
// Puts the annotations in the order of their starts where a decoder emitted
// one late (a 10-bit address after its first byte's ACK); stable.
void SortAnnotations(ANNOTATIONS& aAnnotations);
