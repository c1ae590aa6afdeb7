// -a's annotations written as the decoders find them, never all held: one
// decoder's straight to the output, several decoders' each to a file of its
// own first and then merged in the order of their starts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "decode/annotext.h"
#include "decode/classchoice.h"

class CAnnotationStream {
 public:
  // Writes the annotations of decoded's decoder (its name and descriptor set)
  // to pOut that aChoices show; bMerged: each line behind its start's 8
  // bytes of ticks, for MergeAnnotations, and no doubt (told beforehand).
  CAnnotationStream(std::FILE* pOut, std::uint64_t w64Frequency, const DECODED& decoded,
                    const std::vector<CLASS_CHOICE>& aChoices, bool bMerged);
  CAnnotationStream(const CAnnotationStream&) = delete;
  CAnnotationStream& operator=(const CAnnotationStream&) = delete;

  // A DECODE_RUN's drain (its context a CAnnotationStream): writes and empties run.aOut and run.astrTexts.
  static void Drain(void* pContext, DECODE_RUN& run);
  // Whether every write went through.
  bool Good() const { return m_bGood; }
  std::uint64_t Written() const { return m_nWritten; }

 private:
  std::FILE* m_pOut;
  std::uint64_t m_w64Frequency;          // ticks per second
  DECODED m_decoded;                     // name, descriptor and texts of the batch being written
  const std::vector<CLASS_CHOICE>& m_aChoices;
  bool m_bMerged;
  bool m_bWarningDone = false;           // the doubt was written (or is not ours to write)
  bool m_bGood = true;
  std::uint64_t m_nWritten = 0;          // annotations written
  std::string m_strLine, m_strClass, m_strText;  // reused
};

// The lines of the files that CAnnotationStreams wrote with bMerged, each
// read from its start, to pOut in the order of their starts (the first file's
// on a tie); false when a read or write failed.
bool MergeAnnotations(const std::vector<std::FILE*>& apIn, std::FILE* pOut);
