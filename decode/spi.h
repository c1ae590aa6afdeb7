// SPI on the change list: words shifted in on the clock's sampling edges
// while chip select is active.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decode/annotation.h"
#include "decode/changes.h"
#include "decode/descriptor.h"

// The classes of its annotations (ANNOTATION::bClass).
enum SPI_CLASS : BYTE { AC_SPI_MOSI, AC_SPI_MISO };

struct SPI_SETTINGS {
  int nClk = -1;               // bit number of the clock line
  int nMosi = -1;              // bit numbers; -1 = absent (not both)
  int nMiso = -1;
  int nCs = -1;                // -1 = no chip select: every clock counts
  bool bCpol = false;          // clock idles high
  bool bCpha = false;          // data read on the clock's second edge
  bool bCsActiveHigh = false;  // chip select active high (else low)
  int nWordSize = 8;           // bits per word, 4..32
  bool bMsbFirst = true;       // first bit is the most significant
};

class CSpiDecoder {
 public:
  CSpiDecoder(const SPI_SETTINGS& settings, ANNOTATIONS& aOut);
  void Feed(const CHANGE* pChanges, std::size_t nChanges);

 private:
  SPI_SETTINGS m_settings;
  ANNOTATIONS& m_aOut;          // where the annotations go
  bool m_bHaveLevels = false;   // m_wLines is known
  WORD m_wLines = 0;            // levels of clock and chip select before the next change
  bool m_bActive = true;        // chip select active (always without one)
  int m_nBits = 0;              // bits of the word so far
  DWORD m_dwMosi = 0;           // the word so far, as shifted in
  DWORD m_dwMiso = 0;
  std::uint64_t m_w64First = 0; // tick of the word's first sampling edge
  std::uint64_t m_w64Last = 0;  // tick of the last sampling edge

  void Shift(const CHANGE& c);
};

void DecodeSpi(const SPI_SETTINGS& settings, const CChangeList& changes, ANNOTATIONS& aOut);

// -P spi: clk, mosi and/or miso, cs; mode, cpol, cpha, cs_polarity, wordsize, bit_order.
extern const DECODER_DESCRIPTOR g_descSpi;
