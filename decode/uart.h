// UART on the change list: one line, frames found at their start edges and
// their bits read at the middle of each bit time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode/annotation.h"
#include "decode/changes.h"
#include "decode/descriptor.h"

// The classes of its annotations (ANNOTATION::bClass).
enum UART_CLASS : BYTE {
  AC_UART_START,
  AC_UART_DATA,
  AC_UART_PARITY,
  AC_UART_STOP,
  AC_UART_FRAMING_ERROR,
  AC_UART_PARITY_ERROR,
  AC_UART_BREAK,
};

enum UART_PARITY : BYTE {
  UP_NONE,
  UP_EVEN,
  UP_ODD,
  UP_MARK,
  UP_SPACE,
  UP_IGNORE,  // a parity bit is there, never checked
};

// How the text shows a data value (format=, sigrok's words).
enum UART_FORMAT : BYTE {
  UF_HEX_ASCII,  // hex, a TAB and the character when printable: 53<TAB>S
  UF_ASCII,      // the character when printable, else [0D]
  UF_DEC,
  UF_HEX,        // hex alone
  UF_OCT,
  UF_BIN,
};

struct UART_SETTINGS {
  int nLine = -1;          // bit number of the line decoded
  double dBaud = 0;        // bits per second; 0 = find it (FindUartBaud)
  int nDataBits = 8;       // 5..9
  BYTE bParity = UP_NONE;  // UART_PARITY
  int nStopHalves = 2;     // stop bits in half bits: 0 (none), 1, 2, 3 or 4
  BYTE bFormat = UF_HEX_ASCII;  // UART_FORMAT of the data's text
  bool bInvert = false;    // the line idles low
  bool bMsbFirst = false;  // data bits arrive most significant first
};

// The baud rate of the line found from its shortest stable interval between
// changes; rounded to a standard rate when one lies within 2%. 0 when the
// line changes too seldom to tell. *pbStandard tells whether it was rounded.
double FindUartBaud(const CChangeList& changes, int nLine, bool* pbStandard = nullptr);
// The mean of the intervals between changes of the lines of wMask that lie
// within 1.5 times the shortest one occurring at least three times, in ticks;
// 0 when there are not so many. Of a busy line only its first 8192 intervals
// are looked at.
double ShortestStableInterval(const CChangeList& changes, WORD wMask);

class CUartDecoder {
 public:
  // w64Frequency: counter ticks per second; settings.dBaud must not be 0.
  CUartDecoder(const UART_SETTINGS& settings, std::uint64_t w64Frequency, ANNOTATIONS& aOut);
  // The next changes, in time order after the ones fed before.
  void Feed(const CHANGE* pChanges, std::size_t nChanges);
  // The capture ends at w64EndTick: a frame cut off there is dropped, a break
  // (the line low for longer than a whole frame) reaches it.
  void Finish(std::uint64_t w64EndTick);

 private:
  enum STATE : BYTE {
    S_IDLE,
    S_FRAME,  // reading a frame's bits
    S_BREAK,  // low from the start edge through the stop bit: waiting for the rise
  };

  UART_SETTINGS m_settings;
  ANNOTATIONS& m_aOut;        // where the annotations go
  double m_dBitTicks;         // counter ticks per bit
  BYTE m_bState = S_IDLE;
  bool m_bHaveLevel = false;  // m_bLevel is known (after the first change)
  bool m_bLevel = true;       // the line's level, inversion applied
  bool m_bRose = false;       // the line went high within the frame
  std::uint64_t m_w64FrameStart = 0;  // tick of the start edge
  std::uint64_t m_w64NextPoint = 0;   // tick at which bit m_nPoint is read
  int m_nPoint = 0;           // next bit of the frame to read
  DWORD m_dwData = 0;         // data bits read so far, first bit lowest
  int m_nOnes = 0;            // ones among the data bits
  bool m_bParityBit = false;  // the parity bit read

  std::uint64_t BitTick(double dBits) const;
  void ReadPoint(bool bLevel);
  void EndFrame(bool bStopHigh);
  // The frame's annotations, read so far; bStopHigh: else a framing error.
  void PutFrame(bool bStopHigh);
  // Tick where the frame's stop bits end.
  std::uint64_t FrameEnd() const;
};

// The whole list at once.
void DecodeUart(const UART_SETTINGS& settings, const CChangeList& changes, ANNOTATIONS& aOut);

// -P uart: rx or tx, baudrate, data_bits, parity, stop_bits, bit_order, invert.
extern const DECODER_DESCRIPTOR g_descUart;
