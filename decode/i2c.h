// I2C on the change list: START and STOP from SDA while SCL is high, bits on
// SCL's rising edges, nine to a byte with its ACK; the annotations in the
// order of their starts as they are found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "decode/annotation.h"
#include "decode/changes.h"
#include "decode/descriptor.h"

// The classes of its annotations (ANNOTATION::bClass).
enum I2C_CLASS : BYTE {
  AC_I2C_START,
  AC_I2C_REPEATED_START,
  AC_I2C_ADDRESS,
  AC_I2C_DATA,
  AC_I2C_ACK,
  AC_I2C_NACK,
  AC_I2C_STOP,
};

struct I2C_SETTINGS {
  int nScl = -1;  // bit numbers of the two lines
  int nSda = -1;
  bool bUnshifted = false;  // a 7-bit address shown with its R/W bit, as the byte sent (address_format=unshifted)
};

class CI2cDecoder {
 public:
  CI2cDecoder(const I2C_SETTINGS& settings, ANNOTATIONS& aOut);
  void Feed(const CHANGE* pChanges, std::size_t nChanges);
  // The capture ends at w64EndTick: an ACK whose clock is still high ends there.
  void Finish(std::uint64_t w64EndTick);

 private:
  I2C_SETTINGS m_settings;
  ANNOTATIONS& m_aOut;            // where the annotations go
  bool m_bHaveLevels = false;     // m_wLines is known
  WORD m_wLines = 0;              // levels before the next change
  bool m_bInTransfer = false;     // between a START and its STOP
  int m_nBits = 0;                // bits of the byte so far, 8 = its ACK next
  DWORD m_dwByte = 0;             // the byte so far
  int m_nByte = 0;                // bytes since the last START
  std::uint64_t m_w64ByteStart = 0;  // tick of the byte's first bit
  std::uint64_t m_w64AddressStart = 0;  // tick of a 10-bit address's first byte
  bool m_bTenBitWrite = false;    // the first byte announced a 10-bit address
  DWORD m_dwTenBitHigh = 0;       // its two high bits
  int m_nLastTenBit = -1;         // the last 10-bit address written, for a read after a repeated START
  std::uint64_t m_w64LastRise = 0;      // tick of the byte's last bit's SCL rise so far
  std::uint64_t m_w64PreviousRise = 0;  // and of the bit's before it
  ANNOTATION m_ack{};             // the last ACK or NACK, sent once its clock falls
  bool m_bAckPending = false;     // m_ack waits for its end

  std::vector<ANNOTATION> m_aHeld;  // what comes after a 10-bit address's first byte, until the address is known

  void EndAck(std::uint64_t w64Tick);
  // Out to m_aOut, in the order of the starts: held back behind a 10-bit address still being read.
  void Put(const ANNOTATION& ann);
  // The held annotations out.
  void Release();

  void Bit(std::uint64_t w64Tick, bool bSda);
  // The byte read, its annotation ending at w64End.
  void Byte(std::uint64_t w64End);
};

void DecodeI2c(const I2C_SETTINGS& settings, const CChangeList& changes, ANNOTATIONS& aOut);

// -P i2c: scl and sda.
extern const DECODER_DESCRIPTOR g_descI2c;
