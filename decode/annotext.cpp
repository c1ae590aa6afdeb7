/*
 * Builds the annotation text: NameDecoded gives the decoders their names, SortAnnotations puts a
 * list in start order, and AnnotationsText writes the warnings and then merges the lists line by
 * line. Each line's times come from AppendSeconds, its class and text from DecodedText. The merge
 * compares only the next annotation of each decoder, so an unsorted list would come out unsorted.
 */
#include "decode/annotext.h"

#include <algorithm>

#include "platform/sysassert.h"

// Works in integers, so long captures lose no precision, and rounds to the nearest nanosecond. One
// tick at 48 Hz: 10^9 plus half of 48, divided by 48, gives 20833333, hence "0.020833333".
void AppendSeconds(std::uint64_t w64Ticks, std::uint64_t w64Frequency, std::string& strText)
{
  SIG_ASSERT(w64Frequency != 0, "DECODE");
  std::uint64_t w64Seconds = w64Ticks / w64Frequency;
  // The product can reach (w64Frequency - 1) * 10^9, too much for 64 bits from about 18.4 GHz on.
  const UINT128 uRest = static_cast<UINT128>(w64Ticks % w64Frequency) * 1000000000u;
  std::uint64_t w64Nanos = static_cast<std::uint64_t>((uRest + w64Frequency / 2) / w64Frequency);
  // Rounding can reach a full second: 2999999999 ticks at 3 GHz round to 10^9 nanoseconds and
  // become "1.000000000".
  if (w64Nanos >= 1000000000u) {
    w64Nanos -= 1000000000u;
    ++w64Seconds;
  }
  char achBuffer[40];
  // Digits come out lowest first, so the buffer is filled from its end; at most 20 + 1 + 9
  // characters are needed.
  char* p = achBuffer + sizeof achBuffer;
  for (int i = 0; i < 9; ++i) {
    *--p = static_cast<char>('0' + w64Nanos % 10);
    w64Nanos /= 10;
  }
  *--p = '.';
  do {
    *--p = static_cast<char>('0' + w64Seconds % 10);
    w64Seconds /= 10;
  } while (w64Seconds != 0);
  strText.append(p, achBuffer + sizeof achBuffer);
}

const ANNOTATION_KIND& DecodedKind(const DECODED& decoded, const ANNOTATION& ann)
{
  SIG_ASSERT(decoded.pDescriptor != nullptr && ann.bClass < decoded.pDescriptor->aClasses.size(), "DECODE");
  return decoded.pDescriptor->aClasses[ann.bClass];
}

void DecodedText(const DECODED& decoded, const ANNOTATION& ann, std::string& strClass, std::string& strText, bool bShort)
{
  SIG_ASSERT(decoded.pDescriptor != nullptr, "DECODE");
  // Without pfnText the texts are ready-made: dwValue is an index into astrTexts, bShort has no
  // effect, and only the first tab splits, so later tabs stay in the text.
  if (decoded.pDescriptor->pfnText == nullptr) {
    SIG_ASSERT(ann.dwValue < decoded.astrTexts.size(), "DECODE");
    const std::string& str = decoded.astrTexts[ann.dwValue];
    const std::size_t nTab = str.find('\t');
    strClass.assign(str, 0, nTab);
    strText.assign(str, nTab + 1, std::string::npos);
    return;
  }
  strClass = DecodedKind(decoded, ann).pszName;
  // A pfnText may append, as the bus decoder's does, so the previous text must go first.
  strText.clear();
  decoded.pDescriptor->pfnText(ann, bShort, strText);
}

void AnnotationsText(const std::vector<DECODED>& aDecoded, std::uint64_t w64Frequency, std::string& strText)
{
  strText.clear();
  std::vector<std::size_t> anNext(aDecoded.size(), 0);
  std::string strAnnotation, strClass;
  AppendWarningLines(aDecoded, strText);
  for (;;) {
    // The earliest start among the decoders' next annotations; the first decoder on a tie.
    std::size_t nBest = aDecoded.size();
    for (std::size_t d = 0; d < aDecoded.size(); ++d) {
      if (anNext[d] >= aDecoded[d].aAnnotations.size()) continue;
      if (nBest == aDecoded.size() ||
          aDecoded[d].aAnnotations[anNext[d]].w64Start < aDecoded[nBest].aAnnotations[anNext[nBest]].w64Start)
        nBest = d;
    }
    if (nBest == aDecoded.size()) break;
    AppendAnnotationLine(aDecoded[nBest], aDecoded[nBest].aAnnotations[anNext[nBest]++], w64Frequency, strText, strClass,
                         strAnnotation);
  }
}

void AppendWarningLines(const std::vector<DECODED>& aDecoded, std::string& strText)
{
  for (const DECODED& decoded : aDecoded)
    if (!decoded.strWarning.empty())
      strText += "0.000000000\t0.000000000\t" + decoded.strName + "\twarning\t" + decoded.strWarning + "\n";
}

void AppendAnnotationLine(const DECODED& decoded, const ANNOTATION& ann, std::uint64_t w64Frequency, std::string& strText,
                          std::string& strClass, std::string& strAnnotation)
{
  AppendSeconds(ann.w64Start, w64Frequency, strText);
  strText += '\t';
  AppendSeconds(ann.w64End, w64Frequency, strText);
  strText += '\t';
  strText += decoded.strName;
  strText += '\t';
  DecodedText(decoded, ann, strClass, strAnnotation);
  strText += strClass;
  strText += '\t';
  strText += strAnnotation;
  strText += '\n';
}

void NameDecoded(std::vector<DECODED>& aDecoded, const std::vector<std::string>& astrIds)
{
  SIG_ASSERT(aDecoded.size() == astrIds.size(), "DECODE");
  for (std::size_t d = 0; d < astrIds.size(); ++d) {
    int nSame = 0;
    // Counts the equal ids before this one, so uart, i2c, uart become uart, i2c, uart-2.
    for (std::size_t e = 0; e < d; ++e) nSame += astrIds[e] == astrIds[d] ? 1 : 0;
    aDecoded[d].strName = nSame == 0 ? astrIds[d] : astrIds[d] + "-" + std::to_string(nSame + 1);
  }
}

void SortAnnotations(ANNOTATIONS& aAnnotations)
{
  const auto byStart = [](const ANNOTATION& a, const ANNOTATION& b) { return a.w64Start < b.w64Start; };
  if (!std::is_sorted(aAnnotations.begin(), aAnnotations.end(), byStart))
    std::stable_sort(aAnnotations.begin(), aAnnotations.end(), byStart);
}
