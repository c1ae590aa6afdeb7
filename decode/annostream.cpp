/*
 * Writes one decoder's annotations batch by batch as tab-separated lines, so that memory holds a
 * batch and not the whole result. Drain empties each batch it is given; in the merged mode it puts
 * the raw start ticks before each line. MergeAnnotations then reads such files back through
 * ReadHead, holding one line per file, and repeatedly writes the earliest.
 */
#include "decode/annostream.h"

#include <cstring>

CAnnotationStream::CAnnotationStream(std::FILE* pOut, std::uint64_t w64Frequency, const DECODED& decoded,
                                     const std::vector<CLASS_CHOICE>& aChoices, bool bMerged)
    : m_pOut(pOut), m_w64Frequency(w64Frequency), m_aChoices(aChoices), m_bMerged(bMerged), m_bWarningDone(bMerged)
{
  // The annotations are not copied: Drain takes them from the run and lends m_decoded only the
  // texts.
  m_decoded.strName = decoded.strName;
  m_decoded.pDescriptor = decoded.pDescriptor;
}

void CAnnotationStream::Drain(void* pContext, DECODE_RUN& run)
{
  auto& stream = *static_cast<CAnnotationStream*>(pContext);
  std::string& strLine = stream.m_strLine;
  strLine.clear();
  if (!stream.m_bWarningDone) {
    stream.m_bWarningDone = true;
    if (!run.strWarning.empty() && ClassChosen(stream.m_aChoices, stream.m_decoded.strName, "warning"))
      strLine += "0.000000000\t0.000000000\t" + stream.m_decoded.strName + "\twarning\t" + run.strWarning + "\n";
  }
  // DecodedText may look a text up in m_decoded by dwValue, so the batch's texts are swapped in,
  // uncopied, before the loop.
  stream.m_decoded.astrTexts.swap(run.astrTexts);
  for (const ANNOTATION& ann : run.aOut) {
    DecodedText(stream.m_decoded, ann, stream.m_strClass, stream.m_strText);
    if (!ClassChosen(stream.m_aChoices, stream.m_decoded.strName, stream.m_strClass)) continue;
    if (stream.m_bMerged) strLine.append(reinterpret_cast<const char*>(&ann.w64Start), sizeof ann.w64Start);
    AppendSeconds(ann.w64Start, stream.m_w64Frequency, strLine);
    strLine += '\t';
    AppendSeconds(ann.w64End, stream.m_w64Frequency, strLine);
    strLine += '\t';
    strLine += stream.m_decoded.strName;
    strLine += '\t';
    strLine += stream.m_strClass;
    strLine += '\t';
    strLine += stream.m_strText;
    strLine += '\n';
    ++stream.m_nWritten;
  }
  run.aOut.clear();
  run.astrTexts.clear();
  stream.m_decoded.astrTexts.clear();
  if (!strLine.empty() && std::fwrite(strLine.data(), 1, strLine.size(), stream.m_pOut) != strLine.size()) stream.m_bGood = false;
  // Straight out, for whoever reads the output while it is decoded.
  if (!stream.m_bMerged && !strLine.empty() && std::fflush(stream.m_pOut) != 0) stream.m_bGood = false;
}

namespace {

// One merged file's next line and its start.
struct MERGE_HEAD {
  std::FILE* pIn = nullptr;
  std::uint64_t w64Start = 0;
  std::string strLine;  // with its line feed
  bool bHave = false;
};

bool ReadHead(MERGE_HEAD& head)
{
  head.bHave = false;
  // A file at its end leaves bHave false and still counts as success; only a stream error returns
  // false.
  if (std::fread(&head.w64Start, sizeof head.w64Start, 1, head.pIn) != 1) return std::ferror(head.pIn) == 0;
  head.strLine.clear();
  for (int ch; (ch = std::getc(head.pIn)) != EOF;) {
    head.strLine += static_cast<char>(ch);
    if (ch == '\n') break;
  }
  head.bHave = true;
  return std::ferror(head.pIn) == 0;
}

}  // namespace

bool MergeAnnotations(const std::vector<std::FILE*>& apIn, std::FILE* pOut)
{
  std::vector<MERGE_HEAD> aHeads;
  for (std::FILE* pIn : apIn) {
    // The files were written before: rewind also makes the switch from writing to reading valid.
    std::rewind(pIn);
    aHeads.emplace_back();
    aHeads.back().pIn = pIn;
    if (!ReadHead(aHeads.back())) return false;
  }
  for (;;) {
    MERGE_HEAD* pBest = nullptr;
    // Comparing the heads suffices only while each file is itself in start order. The strict
    // comparison keeps the earlier file on a tie: starts 5, 3, 3 pick the second file.
    for (MERGE_HEAD& head : aHeads)
      if (head.bHave && (pBest == nullptr || head.w64Start < pBest->w64Start)) pBest = &head;
    if (pBest == nullptr) return true;
    if (std::fwrite(pBest->strLine.data(), 1, pBest->strLine.size(), pOut) != pBest->strLine.size()) return false;
    if (!ReadHead(*pBest)) return false;
  }
}
