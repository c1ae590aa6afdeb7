// -A<decoder>=<class>[:<class>...], as sigrok-cli's -A: which decoders, and
// which of their classes, -a shows.
#pragma once

#include <string>
#include <vector>

#include "decode/annotext.h"

// One -A: the decoder as -a names it and the classes of it to show.
struct CLASS_CHOICE {
  std::string strDecoder;                // "uart", "uart-2", "pwm"
  std::vector<std::string> astrClasses;  // as -a writes them; empty: all of them
};

// Reads one -A text; false with one line when it is malformed.
bool ParseClassChoice(const std::string& strText, CLASS_CHOICE& choice, std::string& strError);
// Every choice names one of the decoded and, of ours, classes it has; false with one line.
bool CheckClassChoices(const std::vector<CLASS_CHOICE>& aChoices, const std::vector<DECODED>& aDecoded,
                       std::string& strError);
// Whether an annotation of class strClass of the decoder named strDecoder is
// shown: every one when there is no choice at all.
bool ClassChosen(const std::vector<CLASS_CHOICE>& aChoices, const std::string& strDecoder, const std::string& strClass);
// Drops the annotations, and doubts, that the choices do not show.
void KeepChosenClasses(const std::vector<CLASS_CHOICE>& aChoices, std::vector<DECODED>& aDecoded);
