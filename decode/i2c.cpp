/*
 * Turns level changes of SCL and SDA into I2C annotations. Feed sorts each change: an SCL rise
 * goes to Bit, an SCL fall ends a waiting ACK, and SDA moving while SCL stays high is a start or
 * stop condition. Bit gathers eight bits and on the ninth rise calls Byte, which tells address
 * from data by the byte's place since the last START. Put and Release hold annotations back while
 * a 10-bit address is incomplete. Finish has to follow the last Feed, since it sends out what
 * still waits.
 */
#include "decode/i2c.h"

#include <algorithm>

#include "decode/annotext.h"
#include "decode/decoder.h"
#include "platform/sysassert.h"

namespace {

const DECODER_LINE_ROLE s_aLines[] = {{"scl", LN_REQUIRED}, {"sda", LN_REQUIRED}};
const OPTION_WORD s_aAddressFormats[] = {{"shifted", 0}, {"unshifted", 1}};
const DECODER_OPTION s_aOptions[] = {
    {"address_format", "", "shifted", "shifted or unshifted", 1, 0, s_aAddressFormats},
};
const ANNOTATION_KIND s_aClasses[] = {
    {"start", AR_CONDITION, 0}, {"repeated-start", AR_CONDITION, 0}, {"address", AR_FRAME, 0}, {"data", AR_FRAME, 0},
    {"ack", AR_PART, 0},        {"nack", AR_REFUSAL, 0},             {"stop", AR_CONDITION, 0},
};

void I2cText(const ANNOTATION& ann, bool, std::string& strText)
{
  switch (ann.bClass) {
    case AC_I2C_DATA: AppendHex(ann.dwValue, ann.bBits, strText); break;
    case AC_I2C_ADDRESS:
      // Address 0x50 read is shown as 0xA1 in the unshifted style and as 0x50 otherwise; a 10-bit
      // address keeps its plain value in both.
      if (ann.bStyle != 0 && ann.bBits == 7) {
        AppendHex((ann.dwValue << 1) | ann.bRead, 8, strText);
      } else {
        AppendHex(ann.dwValue, ann.bBits, strText);
      }
      strText += ann.bRead ? " R" : " W";
      break;
    case AC_I2C_START: strText = "start"; break;
    case AC_I2C_REPEATED_START: strText = "repeated start"; break;
    case AC_I2C_ACK: strText = "ACK"; break;
    case AC_I2C_NACK: strText = "NACK"; break;
    case AC_I2C_STOP: strText = "stop"; break;
    default: SIG_ASSERT(false, "DECODE");
  }
}

bool RunI2c(const CDecoderRequest& request, DECODE_RUN& run)
{
  I2C_SETTINGS settings;
  settings.nScl = request.LineBit("scl");
  settings.nSda = request.LineBit("sda");
  settings.bUnshifted = request.Value("address_format") != 0;
  CI2cDecoder decoder(settings, run.aOut);
  // A run that stops here skips Finish, so a waiting ACK is not sent.
  if (!FeedInChunks(decoder, run)) return false;
  decoder.Finish(run.changes.EndTick());
  return true;
}

}  // namespace

const DECODER_DESCRIPTOR g_descI2c = {"i2c", s_aLines, s_aOptions, s_aClasses, I2cText, RunI2c, nullptr, true};

CI2cDecoder::CI2cDecoder(const I2C_SETTINGS& settings, ANNOTATIONS& aOut) : m_settings(settings), m_aOut(aOut)
{
  // LineBit gives -1 for a role without a line, and Feed could not shift by that.
  SIG_ASSERT(settings.nScl >= 0 && settings.nSda >= 0, "DECODE");
}

void CI2cDecoder::Feed(const CHANGE* pChanges, std::size_t nChanges)
{
  const WORD wScl = static_cast<WORD>(1u << m_settings.nScl);
  const WORD wSda = static_cast<WORD>(1u << m_settings.nSda);
  const WORD wWatched = static_cast<WORD>(wScl | wSda);
  std::size_t i = 0;
  // The first change only supplies the levels to compare with, so no edge is seen in it. Later
  // calls go on from the kept m_wLines.
  if (!m_bHaveLevels && nChanges > 0) {
    m_bHaveLevels = true;
    m_wLines = pChanges[0].Lines();
    i = 1;
  }
  // Changes of other lines cost one comparison each.
  for (; (i = NextWatchedChange(pChanges, i, nChanges, m_wLines, wWatched)) < nChanges; ++i) {
    const CHANGE& c = pChanges[i];
    const WORD wChanged = static_cast<WORD>(m_wLines ^ c.Lines());
    const WORD wBefore = m_wLines;
    m_wLines = c.Lines();
    // SCL is tested first: when both lines move in one change, it counts as a clock edge with the
    // new SDA level, not as a condition.
    if (wChanged & wScl) {
      if (c.Lines() & wScl) {
        Bit(c.Tick(), (c.Lines() & wSda) != 0);
      } else {
        EndAck(c.Tick());
      }
    } else if ((wChanged & wSda) && (wBefore & wScl)) {
      // The ACK has to end before the condition is put out, or the two would leave in the wrong
      // order.
      EndAck(c.Tick());
      // A condition ends a 10-bit address cut short: what waited for it goes out.
      m_bTenBitWrite = false;
      Release();
      if (c.Lines() & wSda) {
        if (m_bInTransfer) Put({c.Tick(), c.Tick(), 0, AC_I2C_STOP, 0, 0});
        m_bInTransfer = false;
      } else {
        Put({c.Tick(), c.Tick(), 0, static_cast<BYTE>(m_bInTransfer ? AC_I2C_REPEATED_START : AC_I2C_START), 0, 0});
        m_bInTransfer = true;
        // The clock rise leading up to a repeated START was already counted as a bit; without this
        // reset it would shift the address that follows.
        m_nBits = 0;
        m_nByte = 0;
      }
    }
  }
}

void CI2cDecoder::Bit(std::uint64_t w64Tick, bool bSda)
{
  // Clocks before the first START are ignored, so a capture that begins inside a transfer yields
  // nothing until then.
  if (!m_bInTransfer) return;
  if (m_nBits < 8) {
    if (m_nBits == 0) {
      m_w64ByteStart = w64Tick;
      m_dwByte = 0;
    }
    m_dwByte = (m_dwByte << 1) | (bSda ? 1u : 0u);
    // Both rises are kept to work out the last bit's length: rises at 700 and 800 end the byte at
    // 900, even if the ACK's rise comes only at 1500, while one at 850 ends it there.
    m_w64PreviousRise = m_w64LastRise;
    m_w64LastRise = w64Tick;
    ++m_nBits;
    return;
  }
  // The byte ends one bit after its last bit's rise, the bit as long as the
  // one before it, as sigrok draws it; never past the ACK's rise.
  Byte(std::min(w64Tick, m_w64LastRise + (m_w64LastRise - m_w64PreviousRise)));
  // The ACK bit lasts until its clock falls (EndAck), however long the clock was held low before it.
  m_ack = {w64Tick, w64Tick, 0, static_cast<BYTE>(bSda ? AC_I2C_NACK : AC_I2C_ACK), 0, 0};
  m_bAckPending = true;
  m_nBits = 0;
  // Counted after the call of Byte, which takes 0 to mean the address byte.
  ++m_nByte;
}

void CI2cDecoder::EndAck(std::uint64_t w64Tick)
{
  if (!m_bAckPending) return;
  m_bAckPending = false;
  m_ack.w64End = w64Tick;
  Put(m_ack);
}

void CI2cDecoder::Put(const ANNOTATION& ann)
{
  if (m_bTenBitWrite) {
    m_aHeld.push_back(ann);
  } else {
    m_aOut.push_back(ann);
  }
}

void CI2cDecoder::Release()
{
  m_aOut.insert(m_aOut.end(), m_aHeld.begin(), m_aHeld.end());
  m_aHeld.clear();
}

void CI2cDecoder::Finish(std::uint64_t w64EndTick)
{
  // Done while m_bTenBitWrite is still set, so the ACK joins the held ones and Release sends them
  // in order. A byte of fewer than eight bits is dropped.
  EndAck(w64EndTick);
  m_bTenBitWrite = false;
  Release();
}

void CI2cDecoder::Byte(std::uint64_t w64End)
{
  const DWORD dwByte = m_dwByte;
  if (m_nByte == 0) {
    const BYTE bRead = static_cast<BYTE>(dwByte & 1);
    if ((dwByte & 0xF8) == 0xF0) {
      // 11110xx: the first byte of a 10-bit address. A write names the low
      // eight bits in the next byte; a read (after a repeated START) reads
      // from the address last written.
      m_dwTenBitHigh = (dwByte >> 1) & 3;
      if (!bRead) {
        m_bTenBitWrite = true;
        m_w64AddressStart = m_w64ByteStart;
        return;
      }
      // With no earlier write that has the same high bits, the low eight are unknown and stay 0:
      // 0xF5 gives 0x200, but 0x256 after a write to 0x256.
      DWORD dwAddress = m_dwTenBitHigh << 8;
      if (m_nLastTenBit >= 0 && (static_cast<DWORD>(m_nLastTenBit) >> 8) == m_dwTenBitHigh)
        dwAddress = static_cast<DWORD>(m_nLastTenBit);
      Put({m_w64ByteStart, w64End, dwAddress, AC_I2C_ADDRESS, 10, 1});
      return;
    }
    Put({m_w64ByteStart, w64End, dwByte >> 1, AC_I2C_ADDRESS, 7, bRead, m_settings.bUnshifted ? BYTE{1} : BYTE{0}});
    return;
  }
  if (m_nByte == 1 && m_bTenBitWrite) {
    // First byte 0xF4 leaves 2 as the high bits; with 0x56 next, the address is 0x256.
    const DWORD dwAddress = (m_dwTenBitHigh << 8) | dwByte;
    // Neither STOP nor START clears this, so a read in a later transfer can still use it.
    m_nLastTenBit = static_cast<int>(dwAddress);
    m_bTenBitWrite = false;
    // The address goes out before what waited for it (its first byte's ACK).
    m_aOut.push_back({m_w64AddressStart, w64End, dwAddress, AC_I2C_ADDRESS, 10, 0});
    Release();
    return;
  }
  Put({m_w64ByteStart, w64End, dwByte, AC_I2C_DATA, 8, 0});
}

void DecodeI2c(const I2C_SETTINGS& settings, const CChangeList& changes, ANNOTATIONS& aOut)
{
  CI2cDecoder decoder(settings, aOut);
  decoder.Feed(changes.data(), changes.size());
  decoder.Finish(changes.EndTick());
}
