/*
 * Turns one annotation's class, value and width into the strings a user reads. AnnotationText
 * picks the full text by class, and AnnotationShortText falls back on it except for printable UART
 * data. Both replace what the caller's string held, and nothing is kept between calls.
 */
#include "decode/annotation.h"

#include "platform/sysassert.h"

namespace {

// Indexed by ANNOTATION_CLASS, so the entries must follow the enum's order; one too few would
// leave a null pointer at the end.
const char* const s_apszClassNames[AC_COUNT] = {
    "start", "data", "parity", "stop", "error", "error", "break", "mosi", "miso",
    "start", "repeated-start", "address", "data", "ack", "nack", "stop", "foreign",
};

// Upper-case hex, as many digits as the width needs (at least one).
void AppendHex(DWORD dwValue, int nBits, std::string& strText)
{
  static const char s_achDigits[] = "0123456789ABCDEF";
  // Rounds up to whole digits: 7 bits give 2, 9 bits give 3.
  int nDigits = (nBits + 3) / 4;
  if (nDigits < 1) nDigits = 1;
  for (int i = nDigits - 1; i >= 0; --i) strText += s_achDigits[(dwValue >> (4 * i)) & 0xF];
}

bool IsPrintable(DWORD dwValue) { return dwValue >= 0x20 && dwValue <= 0x7E; }

}  // namespace

const char* AnnotationClassName(BYTE bClass)
{
  SIG_ASSERT(bClass < AC_COUNT, "DECODE");
  return s_apszClassNames[bClass];
}

bool AnnotationIsError(BYTE bClass)
{
  return bClass == AC_UART_FRAMING_ERROR || bClass == AC_UART_PARITY_ERROR || bClass == AC_UART_BREAK;
}

void AnnotationText(const ANNOTATION& ann, std::string& strText)
{
  strText.clear();
  switch (ann.bClass) {
    case AC_UART_START: strText = "start"; break;
    case AC_UART_STOP: strText = "stop"; break;
    case AC_UART_PARITY: strText.assign(1, ann.dwValue != 0 ? '1' : '0'); break;
    case AC_UART_FRAMING_ERROR: strText = "framing error"; break;
    case AC_UART_PARITY_ERROR: strText = "parity error"; break;
    case AC_UART_BREAK: strText = "break"; break;
    case AC_UART_DATA:
      AppendHex(ann.dwValue, ann.bBits, strText);
      // 0x41 in 8 bits gives "41", a TAB and "A"; a control character such as 0x0A stays plain
      // "0A".
      if (IsPrintable(ann.dwValue)) {
        strText += '\t';
        strText += static_cast<char>(ann.dwValue);
      }
      break;
    case AC_SPI_MOSI:
    case AC_SPI_MISO:
    case AC_I2C_DATA: AppendHex(ann.dwValue, ann.bBits, strText); break;
    case AC_I2C_ADDRESS:
      AppendHex(ann.dwValue, ann.bBits, strText);
      strText += ann.bRead ? " R" : " W";
      break;
    case AC_I2C_START: strText = "start"; break;
    case AC_I2C_REPEATED_START: strText = "repeated start"; break;
    case AC_I2C_ACK: strText = "ACK"; break;
    case AC_I2C_NACK: strText = "NACK"; break;
    case AC_I2C_STOP: strText = "stop"; break;
    case AC_FOREIGN: break;  // its text is the decoder's (DecodedText)
    // Each class below AC_COUNT has its case above, so a value that gets here fails the assertion.
    default: SIG_ASSERT(ann.bClass < AC_COUNT, "DECODE");
  }
}

void AnnotationShortText(const ANNOTATION& ann, std::string& strText)
{
  // The class is tested too: SPI and I2C data stay hexadecimal even when printable.
  if (ann.bClass == AC_UART_DATA && IsPrintable(ann.dwValue)) {
    strText.assign(1, static_cast<char>(ann.dwValue));
    return;
  }
  AnnotationText(ann, strText);
}
