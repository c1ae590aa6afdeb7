// The decoders of our own on change lists built as the signals are sent:
// UART settings, SPI modes and I2C transactions, with their errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decode/annotext.h"
#include "decode/decoder.h"
#include "decode/i2c.h"
#include "decode/spi.h"
#include "decode/uart.h"
#include "tests/decode/waves.h"

using dectest::CWaves;

namespace {

// Builds signals with known contents through CWaves, decodes them and compares the resulting
// annotations with the values that were sent. Each builder call returns the time at which the next
// one may continue, so t runs through a test like a clock, and Changes then closes the capture at
// a chosen end. The decoders take a settings struct and the change list and fill an annotation
// list, which Texts flattens into strings so that a whole decoding can be compared at once. The
// last tests check the time format and the merging of several decoders' annotations without any
// signal.
constexpr DWORD FREQUENCY = 150400000;  // ticks per second

// "class text" of each annotation, for comparing whole decodings.
std::vector<std::string> Texts(const DECODER_DESCRIPTOR& descriptor, const ANNOTATIONS& aAnnotations,
                               bool bDataOnly = false)
{
  std::vector<std::string> astr;
  std::string strText;
  for (const ANNOTATION& ann : aAnnotations) {
    if (bDataOnly && ann.bClass != AC_UART_DATA) continue;
    strText.clear();
    descriptor.pfnText(ann, false, strText);
    astr.push_back(std::string(descriptor.aClasses[ann.bClass].pszName) + " " + strText);
  }
  return astr;
}

// The text of one annotation of the decoder, as -a writes it.
std::string Text(const DECODER_DESCRIPTOR& descriptor, const ANNOTATION& ann)
{
  std::string strText;
  descriptor.pfnText(ann, false, strText);
  return strText;
}

// ---------------------------------------------------------------- UART

struct UART_CASE {
  const char* pszName;
  int nBaud;
  int nDataBits;
  BYTE bParity;
  int nStopHalves;
  bool bInvert;
  bool bMsbFirst;
};

void PrintTo(const UART_CASE& c, std::ostream* pos) { *pos << c.pszName; }

class UartSettings : public ::testing::TestWithParam<UART_CASE> {};

bool ParityBit(BYTE bParity, DWORD dwValue)
{
  // Even parity sends a 1 exactly when the data has an odd number of ones, which makes the total
  // even: 0x41 has two ones and gets 0, 0x43 has three and gets 1. Space parity, and no parity at
  // all, fall to the default of 0.
  const bool bOdd = __builtin_popcount(dwValue) % 2 == 1;
  switch (bParity) {
    case UP_EVEN: return bOdd;
    case UP_ODD: return !bOdd;
    case UP_MARK: return true;
    default: return false;
  }
}

// Frames back to back (the next start right after the stop bits) and with
// idle gaps; decoded with the rate given and with the rate found.
TEST_P(UartSettings, FramesDecodeToTheirValuesWithTheRateGivenAndFound)
{
  const UART_CASE& c = GetParam();
  const double dBitTicks = static_cast<double>(FREQUENCY) / c.nBaud;
  const DWORD dwMask = (DWORD{1} << c.nDataBits) - 1;
  const std::vector<DWORD> adwValues = {0x55 & dwMask, 0x00, dwMask, 0x1A5 & dwMask, 0x53 & dwMask, 0x0F & dwMask};
  CWaves waves(FREQUENCY, c.bInvert ? 0 : 0x0004);
  std::uint64_t t = static_cast<std::uint64_t>(3 * dBitTicks);
  for (std::size_t i = 0; i < adwValues.size(); ++i) {
    const DWORD dw = adwValues[i];
    t = waves.Uart(2, t, dBitTicks, dw, c.nDataBits, c.bMsbFirst, c.bParity != UP_NONE ? 1 : 0,
                   ParityBit(c.bParity, dw), c.nStopHalves, c.bInvert);
    if (i % 2 == 1) t += static_cast<std::uint64_t>(2.7 * dBitTicks);
  }
  const CChangeList changes = waves.Changes(t + 1000);

  UART_SETTINGS settings;
  settings.nLine = 2;
  settings.nDataBits = c.nDataBits;
  settings.bParity = c.bParity;
  settings.nStopHalves = c.nStopHalves;
  settings.bInvert = c.bInvert;
  settings.bMsbFirst = c.bMsbFirst;
  bool bStandard = false;
  EXPECT_EQ(FindUartBaud(changes, 2, &bStandard), c.nBaud);
  EXPECT_TRUE(bStandard);
  settings.dBaud = c.nBaud;
  ANNOTATIONS aAnnotations;
  DecodeUart(settings, changes, aAnnotations);

  std::vector<std::string> astrExpected;
  for (DWORD dw : adwValues) {
    const ANNOTATION ann{0, 0, dw, AC_UART_DATA, static_cast<BYTE>(c.nDataBits), 0};
    astrExpected.push_back("start start");
    astrExpected.push_back("data " + Text(g_descUart, ann));
    if (c.bParity != UP_NONE) astrExpected.push_back(std::string("parity ") + (ParityBit(c.bParity, dw) ? "1" : "0"));
    astrExpected.push_back("stop stop");
  }
  EXPECT_EQ(Texts(g_descUart, aAnnotations), astrExpected);
  // Each data annotation spans its data bits.
  for (const ANNOTATION& ann : aAnnotations) {
    if (ann.bClass != AC_UART_DATA) continue;
    EXPECT_NEAR(static_cast<double>(ann.w64End - ann.w64Start), c.nDataBits * dBitTicks, 2.0);
  }
}

// The names read as baud rate, data bits, parity and stop bits, with 1_5 for one and a half. A bit
// lasts from 150.4 ticks at 1000000 baud to more than 501000 at 300.
INSTANTIATE_TEST_SUITE_P(
    Table, UartSettings,
    ::testing::Values(UART_CASE{"b9600_8N1", 9600, 8, UP_NONE, 2, false, false},
                      UART_CASE{"b115200_8E1", 115200, 8, UP_EVEN, 2, false, false},
                      UART_CASE{"b19200_7O2", 19200, 7, UP_ODD, 4, false, false},
                      UART_CASE{"b300_5N1_5", 300, 5, UP_NONE, 3, false, false},
                      UART_CASE{"b57600_9M1", 57600, 9, UP_MARK, 2, false, false},
                      UART_CASE{"b38400_6S1", 38400, 6, UP_SPACE, 2, false, false},
                      UART_CASE{"b9600_8N1_inverted", 9600, 8, UP_NONE, 2, true, false},
                      UART_CASE{"b1000000_8N1_msb_first", 1000000, 8, UP_NONE, 2, false, true},
                      UART_CASE{"b2400_7E2_inverted_msb_first", 2400, 7, UP_EVEN, 4, true, true}),
    [](const ::testing::TestParamInfo<UART_CASE>& info) { return std::string(info.param.pszName); });

// A rate a little off its standard one (within 2%) is taken as the standard
// rate; one further off is said as measured.
TEST(UartBaud, FoundRateIsRoundedToAStandardRateOnlyWithinTwoPercent)
{
  struct CASE {
    double dActual;
    double dFound;
    bool bStandard;
  };
  // 9744 and 9456 baud lie 1.5% from 9600 and are rounded to it. 10500 is 9.4% above it and must
  // come back as measured, with bStandard false.
  for (const CASE& c : {CASE{9600 * 1.015, 9600, true}, CASE{9600 * 0.985, 9600, true}, CASE{10500, 10500, false}}) {
    CWaves waves(FREQUENCY, 1);
    std::uint64_t t = 1000;
    for (DWORD dw : {0x55u, 0x53u, 0x49u}) t = waves.Uart(0, t, FREQUENCY / c.dActual, dw, 8, false, 0, false, 2, false);
    bool bStandard = false;
    const double dFound = FindUartBaud(waves.Changes(t + 10), 0, &bStandard);
    // At 10500 baud a bit is 14323.8 ticks and one tick more or less shifts the rate by about
    // 0.73, so 0.6 demands a bit time found to less than one tick.
    EXPECT_NEAR(dFound, c.dFound, 0.6) << c.dActual;
    EXPECT_EQ(bStandard, c.bStandard) << c.dActual;
  }
}

// A glitch or two shorter than a bit must not be taken for the bit time.
TEST(UartBaud, ShortGlitchesAreNotTheBitTime)
{
  const double dBitTicks = FREQUENCY / 9600.0;
  CWaves waves(FREQUENCY, 1);
  waves.Set(100, 0, false);
  waves.Set(110, 0, true);
  std::uint64_t t = 5000;
  for (DWORD dw : {0x55u, 0x53u, 0x49u}) t = waves.Uart(0, t, dBitTicks, dw, 8, false, 0, false, 2, false);
  waves.Set(t + 100000, 0, false);
  waves.Set(t + 100020, 0, true);
  const CChangeList changes = waves.Changes(t + 200000);
  EXPECT_EQ(FindUartBaud(changes, 0), 9600);
  UART_SETTINGS settings;
  settings.nLine = 0;
  settings.dBaud = 9600;
  ANNOTATIONS aAnnotations;
  DecodeUart(settings, changes, aAnnotations);
  EXPECT_EQ(Texts(g_descUart, aAnnotations, true), (std::vector<std::string>{"data 55\tU", "data 53\tS", "data 49\tI"}));
}

TEST(UartBaud, ALineThatHardlyChangesHasNoRate)
{
  CWaves waves(FREQUENCY, 1);
  waves.Set(100, 0, false);
  waves.Set(5000, 0, true);
  // Zero means that no rate was found; a single pulse is too little to measure.
  EXPECT_EQ(FindUartBaud(waves.Changes(10000), 0), 0);
}

// Framing and parity errors keep the data; a break is the line held low
// past a whole frame, marked until it rises again.
TEST(UartErrors, FramingParityAndBreakAreMarked)
{
  const double dBitTicks = FREQUENCY / 9600.0;
  CWaves waves(FREQUENCY, 1);
  std::uint64_t t = 1000;
  t = waves.Uart(0, t, dBitTicks, 0x41, 8, false, 1, false, 2, false);            // even parity: 0x41 needs 0: good
  t = waves.Uart(0, t, dBitTicks, 0x42, 8, false, 1, true, 2, false);             // parity error
  t = waves.Uart(0, t, dBitTicks, 0x43, 8, false, 1, true, 2, false, false);      // stop bit low: framing error
  t += 1000;
  const std::uint64_t w64BreakStart = t;
  waves.Set(t, 0, false);
  t += static_cast<std::uint64_t>(25 * dBitTicks);
  waves.Set(t, 0, true);
  t = waves.Uart(0, t + 5000, dBitTicks, 0x44, 8, false, 1, false, 2, false);
  UART_SETTINGS settings;
  settings.nLine = 0;
  settings.dBaud = 9600;
  settings.bParity = UP_EVEN;
  ANNOTATIONS aAnnotations;
  DecodeUart(settings, waves.Changes(t + 100), aAnnotations);
  EXPECT_EQ(Texts(g_descUart, aAnnotations),
            (std::vector<std::string>{"start start", "data 41\tA", "parity 0", "stop stop",
                                      "start start", "data 42\tB", "parity 1", "error parity error", "stop stop",
                                      "start start", "data 43\tC", "parity 1", "error framing error",
                                      "break break",
                                      "start start", "data 44\tD", "parity 0", "stop stop"}));
  for (const ANNOTATION& ann : aAnnotations) {
    if (ann.bClass != AC_UART_BREAK) continue;
    EXPECT_EQ(ann.w64Start, w64BreakStart);
    EXPECT_EQ(ann.w64End, w64BreakStart + static_cast<std::uint64_t>(25 * dBitTicks));
    EXPECT_EQ(g_descUart.aClasses[ann.bClass].bRole, AR_ERROR);
  }
}

// A line low from a start edge: for no longer than a whole frame with its
// stop bits (9.6 and exactly 10 bits of 8N1, 11 of 8E1) a 00 byte with its
// framing error; longer, a break until it rises.
TEST(UartErrors, BreakOnlyPastAWholeFrame)
{
  struct CASE {
    double dLowBits;
    bool bParity;
    bool bBreak;
  };
  const double dBitTicks = 1000;
  for (const CASE c : {CASE{9.6, false, false}, CASE{10.0, false, false}, CASE{10.2, false, true}, CASE{25, false, true},
                       CASE{11.0, true, false}, CASE{11.3, true, true}}) {
    CWaves waves(9600 * 1000, 1);
    const std::uint64_t w64Low = static_cast<std::uint64_t>(std::llround(c.dLowBits * dBitTicks));
    waves.Set(5000, 0, false);
    waves.Set(5000 + w64Low, 0, true);
    const std::uint64_t t = waves.Uart(0, 5000 + w64Low + 3000, dBitTicks, 0x44, 8, false, c.bParity ? 1 : 0, false, 2, false);
    UART_SETTINGS settings;
    settings.nLine = 0;
    settings.dBaud = 9600;
    settings.bParity = c.bParity ? UP_EVEN : UP_NONE;
    ANNOTATIONS a;
    DecodeUart(settings, waves.Changes(t + 100), a);
    std::vector<std::string> astrExpected{"break break"};
    if (!c.bBreak) astrExpected = {"start start", "data 00", "error framing error"};
    if (!c.bBreak && c.bParity) astrExpected = {"start start", "data 00", "parity 0", "error framing error"};
    astrExpected.insert(astrExpected.end(), {"start start", "data 44\tD"});
    if (c.bParity) astrExpected.push_back("parity 0");
    astrExpected.push_back("stop stop");
    EXPECT_EQ(Texts(g_descUart, a), astrExpected) << c.dLowBits << " bits low";
    if (c.bBreak) {
      EXPECT_EQ(a[0].w64End, 5000 + w64Low);
    }
  }
}

// sigrok's words: parity=ignore reads the parity bit and never complains;
// stop_bits=0 ends a frame with its last data or parity bit, so that the next
// start bit may follow at once.
TEST(UartSigrokValues, IgnoredParityAndNoStopBits)
{
  const double dBitTicks = 1000;
  CWaves waves(9600 * 1000, 1);
  // 0x41 with a parity bit of 1 (odd parity), 0x43 with 1 (even): one of them wrong for any check.
  std::uint64_t t = waves.Uart(0, 5000, dBitTicks, 0x41, 8, false, 1, true, 2, false);
  t = waves.Uart(0, t, dBitTicks, 0x43, 8, false, 1, true, 2, false);
  CDecoderRequest request;
  std::string strError, strNote;
  ASSERT_TRUE(request.Parse("uart:rx=0:baudrate=9600:parity=ignore", strError)) << strError;
  const char* apszNames[16] = {};
  for (const char*& psz : apszNames) psz = "";
  ASSERT_TRUE(request.ResolveLines(apszNames, 1, strError)) << strError;
  ANNOTATIONS a;
  ASSERT_TRUE(request.Run(waves.Changes(t + 3000), a, strNote, strError)) << strError;
  EXPECT_EQ(Texts(g_descUart, a), (std::vector<std::string>{"start start", "data 41\tA", "parity 1", "stop stop", "start start",
                                                            "data 43\tC", "parity 1", "stop stop"}));
  // No stop bits: 7 data bits, the next start bit right after the last.
  CWaves wavesTight(9600 * 1000, 1);
  t = wavesTight.Uart(0, 5000, dBitTicks, 0x41, 7, false, 0, false, 0, false);
  t = wavesTight.Uart(0, t, dBitTicks, 0x01, 7, false, 0, false, 0, false);
  wavesTight.Set(t, 0, true);
  CDecoderRequest tight;
  ASSERT_TRUE(tight.Parse("uart:rx=0:baudrate=9600:data_bits=7:stop_bits=0", strError)) << strError;
  ASSERT_TRUE(tight.ResolveLines(apszNames, 1, strError)) << strError;
  a.clear();
  ASSERT_TRUE(tight.Run(wavesTight.Changes(t + 3000), a, strNote, strError)) << strError;
  EXPECT_EQ(Texts(g_descUart, a), (std::vector<std::string>{"start start", "data 41\tA", "start start", "data 01"}));
}

// A frame cut off by the end of the capture is dropped; a pulse shorter than
// half a bit is no start bit.
TEST(UartErrors, CutFramesAndGlitchesGiveNothing)
{
  const double dBitTicks = FREQUENCY / 9600.0;
  CWaves waves(FREQUENCY, 1);
  waves.Set(1000, 0, false);
  waves.Set(1000 + static_cast<std::uint64_t>(dBitTicks / 4), 0, true);
  const std::uint64_t t = waves.Uart(0, 100000, dBitTicks, 0x41, 8, false, 0, false, 2, false);
  ANNOTATIONS aAnnotations;
  UART_SETTINGS settings;
  settings.nLine = 0;
  settings.dBaud = 9600;
  DecodeUart(settings, waves.Changes(t - static_cast<std::uint64_t>(3 * dBitTicks)), aAnnotations);
  EXPECT_TRUE(aAnnotations.empty()) << Texts(g_descUart, aAnnotations).size();
}

// ---------------------------------------------------------------- SPI

struct SPI_CASE {
  const char* pszName;
  int nMode;
  bool bMosi;
  bool bMiso;
  int nCs;  // 0: none, 1: active low, 2: active high
  int nWordSize;
  bool bMsbFirst;
};

void PrintTo(const SPI_CASE& c, std::ostream* pos) { *pos << c.pszName; }

class SpiModes : public ::testing::TestWithParam<SPI_CASE> {};

// Words inside chip select decode; clocks outside it, and a word cut short by
// chip select, give nothing.
TEST_P(SpiModes, WordsDecodeInEveryMode)
{
  const SPI_CASE& c = GetParam();
  const bool bCpol = (c.nMode & 2) != 0;
  const bool bCpha = (c.nMode & 1) != 0;
  const int nClk = 0, nMosi = c.bMosi ? 1 : -1, nMiso = c.bMiso ? 2 : -1, nCs = c.nCs != 0 ? 3 : -1;
  const bool bCsIdle = c.nCs == 1;  // the inactive level
  CWaves waves(FREQUENCY, static_cast<WORD>((bCpol ? 1 : 0) | (nCs >= 0 && bCsIdle ? 8 : 0)));
  const DWORD dwMask = c.nWordSize == 32 ? 0xFFFFFFFFu : (DWORD{1} << c.nWordSize) - 1;
  const std::vector<DWORD> adwMosi = {0xA5A5A5A5u & dwMask, 0x12345678u & dwMask, 0};
  const std::vector<DWORD> adwMiso = {0x0F0F0F0Fu & dwMask, dwMask, 0x80000001u & dwMask};
  std::uint64_t t = 100;
  if (nCs >= 0) {
    // Clocks while chip select is inactive are not data.
    t = waves.SpiWord(nClk, nMosi, nMiso, t, 50, 0xFFFFFFFF, 0xFFFFFFFF, 3, bCpol, bCpha, c.bMsbFirst);
    waves.Set(t + 20, nCs, !bCsIdle);
    t += 40;
  }
  for (std::size_t i = 0; i < adwMosi.size(); ++i)
    t = waves.SpiWord(nClk, nMosi, nMiso, t, 50, adwMosi[i], adwMiso[i], c.nWordSize, bCpol, bCpha, c.bMsbFirst);
  if (nCs >= 0) {
    // Half a word, then chip select ends: dropped.
    t = waves.SpiWord(nClk, nMosi, nMiso, t, 50, 0xFFFFFFFF, 0xFFFFFFFF, c.nWordSize / 2, bCpol, bCpha, c.bMsbFirst);
    waves.Set(t + 20, nCs, bCsIdle);
    t += 40;
  }
  SPI_SETTINGS settings;
  settings.nClk = nClk;
  settings.nMosi = nMosi;
  settings.nMiso = nMiso;
  settings.nCs = nCs;
  settings.bCpol = bCpol;
  settings.bCpha = bCpha;
  settings.bCsActiveHigh = c.nCs == 2;
  settings.nWordSize = c.nWordSize;
  settings.bMsbFirst = c.bMsbFirst;
  ANNOTATIONS aAnnotations;
  DecodeSpi(settings, waves.Changes(t + 100), aAnnotations);

  std::vector<std::string> astrExpected;
  for (std::size_t i = 0; i < adwMosi.size(); ++i) {
    if (c.bMosi) {
      astrExpected.push_back("mosi " + Text(g_descSpi, {0, 0, adwMosi[i], AC_SPI_MOSI, static_cast<BYTE>(c.nWordSize), 0}));
    }
    if (c.bMiso) {
      astrExpected.push_back("miso " + Text(g_descSpi, {0, 0, adwMiso[i], AC_SPI_MISO, static_cast<BYTE>(c.nWordSize), 0}));
    }
  }
  EXPECT_EQ(Texts(g_descSpi, aAnnotations), astrExpected);
}

// Each mode occurs twice. The two rows without chip select check that words are then cut purely by
// counting clocks from the first one; the 4, 12 and 32-bit rows check sizes other than a byte, and
// two rows send the lowest bit first.
INSTANTIATE_TEST_SUITE_P(Table, SpiModes,
                         ::testing::Values(SPI_CASE{"mode0_both_cs_low", 0, true, true, 1, 8, true},
                                           SPI_CASE{"mode1_both_cs_low", 1, true, true, 1, 8, true},
                                           SPI_CASE{"mode2_mosi_only_cs_high", 2, true, false, 2, 8, true},
                                           SPI_CASE{"mode3_miso_only_no_cs", 3, false, true, 0, 8, true},
                                           SPI_CASE{"mode0_word4_lsb_first", 0, true, true, 1, 4, false},
                                           SPI_CASE{"mode3_word12_cs_low", 3, true, true, 1, 12, true},
                                           SPI_CASE{"mode1_word32_no_cs", 1, true, true, 0, 32, true},
                                           SPI_CASE{"mode2_word32_lsb_first_cs_high", 2, true, false, 2, 32, false}),
                         [](const ::testing::TestParamInfo<SPI_CASE>& info) { return std::string(info.param.pszName); });

// ---------------------------------------------------------------- I2C

// Transactions as the bus carries them: a write, a read ended by NACK after
// a repeated START, and a 10-bit address written then read.
TEST(I2cTransactions, StartsAddressesDataAcksAndStops)
{
  CWaves waves(FREQUENCY, 0x3);
  const int nScl = 0, nSda = 1;
  const std::uint64_t q = 40;
  std::uint64_t t = 100;
  t = waves.I2cStart(nScl, nSda, t, q);
  t = waves.I2cByte(nScl, nSda, t, q, 0x50 << 1, false);
  t = waves.I2cByte(nScl, nSda, t, q, 0x53, false);
  t = waves.I2cStart(nScl, nSda, t, q);  // repeated
  t = waves.I2cByte(nScl, nSda, t, q, (0x50 << 1) | 1, false);
  t = waves.I2cByte(nScl, nSda, t, q, 0xA7, false);
  t = waves.I2cByte(nScl, nSda, t, q, 0x01, true);
  t = waves.I2cStop(nScl, nSda, t, q);
  // 10 bits: 11110 + two high bits + W, then the low byte; read after a repeated START.
  t = waves.I2cStart(nScl, nSda, t, q);
  t = waves.I2cByte(nScl, nSda, t, q, 0xF0 | (0x3 << 1), false);
  t = waves.I2cByte(nScl, nSda, t, q, 0xA5, false);
  t = waves.I2cByte(nScl, nSda, t, q, 0x10, false);
  t = waves.I2cStart(nScl, nSda, t, q);
  t = waves.I2cByte(nScl, nSda, t, q, 0xF0 | (0x3 << 1) | 1, false);
  t = waves.I2cByte(nScl, nSda, t, q, 0x99, true);
  t = waves.I2cStop(nScl, nSda, t, q);
  // A byte nobody answers.
  t = waves.I2cStart(nScl, nSda, t, q);
  t = waves.I2cByte(nScl, nSda, t, q, 0x11 << 1, true);
  t = waves.I2cStop(nScl, nSda, t, q);

  I2C_SETTINGS settings;
  settings.nScl = nScl;
  settings.nSda = nSda;
  ANNOTATIONS aAnnotations;
  DecodeI2c(settings, waves.Changes(t + 100), aAnnotations);
  SortAnnotations(aAnnotations);
  EXPECT_EQ(Texts(g_descI2c, aAnnotations),
            (std::vector<std::string>{"start start", "address 50 W", "ack ACK", "data 53", "ack ACK",
                                      "repeated-start repeated start", "address 50 R", "ack ACK", "data A7", "ack ACK",
                                      "data 01", "nack NACK", "stop stop",
                                      "start start", "address 3A5 W", "ack ACK", "ack ACK", "data 10", "ack ACK",
                                      "repeated-start repeated start", "address 3A5 R", "ack ACK", "data 99", "nack NACK",
                                      "stop stop",
                                      "start start", "address 11 W", "nack NACK", "stop stop"}));
  for (std::size_t i = 1; i < aAnnotations.size(); ++i) EXPECT_LE(aAnnotations[i - 1].w64Start, aAnnotations[i].w64Start);
}

// A receiver that holds the clock low before its ACK: each ACK lasts from its
// clock's rise to its fall, the stretch counted nowhere, and the last NACK
// ends before the STOP.
TEST(I2cTransactions, AckEndsAtItsClocksFallAfterStretching)
{
  CWaves waves(1000000, 0x3);  // 1 tick a microsecond
  const std::uint64_t q = 5;
  std::uint64_t t = waves.I2cStart(0, 1, 100, q);
  const std::uint64_t w64AddressAck = t + 8 * 4 * q + q + 300;
  t = waves.I2cByte(0, 1, t, q, 0x50 << 1, false, 300);
  const std::uint64_t w64DataAck = t + 8 * 4 * q + q + 40;
  t = waves.I2cByte(0, 1, t, q, 0x53, true, 40);
  const std::uint64_t w64Stop = t + 2 * q;
  t = waves.I2cStop(0, 1, t, q);
  I2C_SETTINGS settings;
  settings.nScl = 0;
  settings.nSda = 1;
  ANNOTATIONS a;
  DecodeI2c(settings, waves.Changes(t + 100), a);
  ASSERT_EQ(Texts(g_descI2c, a), (std::vector<std::string>{"start start", "address 50 W", "ack ACK", "data 53", "nack NACK",
                                                           "stop stop"}));
  EXPECT_EQ(a[2].w64Start, w64AddressAck);
  EXPECT_EQ(a[2].w64End, w64AddressAck + 2 * q);
  EXPECT_EQ(a[4].w64Start, w64DataAck);
  EXPECT_EQ(a[4].w64End, w64DataAck + 2 * q);
  EXPECT_LE(a[4].w64End, a[5].w64Start);
  EXPECT_EQ(a[5].w64Start, w64Stop);
}

// Clocks and data before the first START are no transaction.
TEST(I2cTransactions, NothingBeforeTheFirstStart)
{
  CWaves waves(FREQUENCY, 0x3);
  // The clock goes low first, because SDA falling while SCL is high would itself be a START.
  waves.Set(50, 0, false);
  std::uint64_t t = waves.I2cByte(0, 1, 100, 40, 0x55, false);
  t = waves.I2cStop(0, 1, t, 40);
  I2C_SETTINGS settings;
  settings.nScl = 0;
  settings.nSda = 1;
  ANNOTATIONS aAnnotations;
  DecodeI2c(settings, waves.Changes(t + 100), aAnnotations);
  EXPECT_TRUE(aAnnotations.empty());
}

// ---------------------------------------------------------------- -a text

TEST(AnnotationsText, SecondsWithNineDecimalsRounded)
{
  struct CASE {
    std::uint64_t w64Ticks;
    DWORD dwFrequency;
    const char* pszText;
  };
  // The 48-bit case would overflow 64 bits if the ticks were simply multiplied by 1000000000. In
  // the last one, 2999999999 of 3000000000 ticks is 0.99999999967 s, so rounding has to carry into
  // the whole seconds.
  for (const CASE& c : {CASE{0, 150400000, "0.000000000"}, CASE{150400000, 150400000, "1.000000000"},
                        CASE{3008000, 150400000, "0.020000000"}, CASE{1, 3, "0.333333333"}, CASE{2, 3, "0.666666667"},
                        CASE{(1ull << 48) - 1, 1000000000, "281474.976710655"}, CASE{2999999999, 3000000000u, "1.000000000"}}) {
    std::string str;
    AppendSeconds(c.w64Ticks, c.dwFrequency, str);
    EXPECT_EQ(str, c.pszText) << c.w64Ticks << "/" << c.dwFrequency;
  }
}

TEST(AnnotationsText, DecodersMergeByStartAndRepeatedIdsAreNumbered)
{
  std::vector<DECODED> aDecoded(3);
  NameDecoded(aDecoded, {"uart", "i2c", "uart"});
  aDecoded[0].pDescriptor = aDecoded[2].pDescriptor = &g_descUart;
  aDecoded[1].pDescriptor = &g_descI2c;
  aDecoded[0].aAnnotations = {{10, 20, 0x53, AC_UART_DATA, 8, 0}, {30, 40, 0x0A, AC_UART_DATA, 8, 0}};
  aDecoded[1].aAnnotations = {{10, 10, 0, AC_I2C_START, 0, 0}, {15, 25, 0x50, AC_I2C_ADDRESS, 7, 1}};
  aDecoded[2].aAnnotations = {{5, 6, 0, AC_UART_FRAMING_ERROR, 0, 0}};
  std::string strText;
  AnnotationsText(aDecoded, 1000000000, strText);
  EXPECT_EQ(strText,
            "0.000000005\t0.000000006\tuart-2\terror\tframing error\n"
            "0.000000010\t0.000000020\tuart\tdata\t53\tS\n"
            "0.000000010\t0.000000010\ti2c\tstart\tstart\n"
            "0.000000015\t0.000000025\ti2c\taddress\t50 R\n"
            "0.000000030\t0.000000040\tuart\tdata\t0A\n");
}

}  // namespace
