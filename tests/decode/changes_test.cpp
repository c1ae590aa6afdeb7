// The change list made in the capture's place: the same list as made beside
// it, for a capture read into memory and for one mapped from its file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/capturefile.h"
#include "decode/changes.h"
#include "decode/decoder.h"
#include "tests/decode/waves.h"
#include "tests/support/child_process.h"

namespace {

TEST(ChangeList, ReleasingSamplesGivesTheSameList)
{
  testsupport::CTempDir dir;
  for (const int nChanges : {1000, 300000}) {  // 2.4 MB: mapped from the file
    dectest::CWaves waves(150400000, 0);
    for (int k = 1; k < nChanges; ++k) waves.Set(static_cast<std::uint64_t>(k) * 997, k % 16, (k / 16) % 2 == 0);
    const auto pcfMade = dectest::CaptureOf(waves.Changes(static_cast<std::uint64_t>(nChanges) * 997 + 5), {});
    const std::string strCapture = (dir.Path() / ("changes" + std::to_string(nChanges) + ".LDAT")).string();
    std::string strReason;
    ASSERT_TRUE(pcfMade->save(strCapture.c_str(), &strReason)) << strReason;
    CCaptureFile cfBeside, cfInPlace;
    ASSERT_TRUE(cfBeside.load(strCapture.c_str(), &strReason)) << strReason;
    ASSERT_TRUE(cfInPlace.load(strCapture.c_str(), &strReason)) << strReason;
    const CChangeList changesBeside(cfBeside);
    const CChangeList changesInPlace = CChangeList::ReleasingSamples(cfInPlace);
    ASSERT_EQ(changesInPlace.size(), changesBeside.size());
    EXPECT_EQ(changesInPlace.m_w64Frequency, changesBeside.m_w64Frequency);
    for (std::size_t i = 0; i < changesBeside.size(); ++i)
      ASSERT_EQ(changesInPlace[i].w64Packed, changesBeside[i].w64Packed) << i;
  }
}

// A decoder reading only its own lines' changes, held or streamed, finds what
// it finds in every change: a UART (its rate guessed), SPI, I2C and a bus
// beside lines that change far more often.
TEST(ChangeList, ADecodersOwnLinesGiveWhatEveryChangeGives)
{
  dectest::CWaves waves(10000000, 0x00E1);  // UART idle high, SPI's CS high, I2C's lines high
  std::uint64_t t = 1000;
  for (int k = 0; k < 40; ++k) t = waves.Uart(0, t, 868.0, static_cast<DWORD>(0x30 + k), 8, false, 0, false, 2, false) + 500;
  std::uint64_t s = 1000;
  waves.Set(s, 4, false);
  for (int k = 0; k < 20; ++k) s = waves.SpiWord(1, 2, 3, s, 50, static_cast<DWORD>(k * 7), static_cast<DWORD>(255 - k), 8, false, false, true);
  waves.Set(s + 100, 4, true);
  std::uint64_t i = waves.I2cStart(5, 6, 2000, 250);
  for (int k = 0; k < 6; ++k) i = waves.I2cByte(5, 6, i, 250, static_cast<DWORD>(0xA0 + k), k == 5);
  i = waves.I2cStop(5, 6, i, 250);
  // Lines 8 to 15 change every 37 ticks.
  for (std::uint64_t n = 1; n * 37 < std::max({t, s, i}); ++n) waves.Set(n * 37, 8 + static_cast<int>(n % 8), n % 3 == 0);
  const CChangeList changes = waves.Changes(std::max({t, s, i}) + 2000);
  const auto pcf = dectest::CaptureOf(changes, {});
  ASSERT_NE(pcf, nullptr);
  const CChangeList every(*pcf);
  const char* apszNames[LINE_COUNT] = {};
  for (const char* pszRequest : {"uart:rx=0", "spi:clk=1:mosi=2:miso=3:cs=4", "i2c:scl=5:sda=6", "bus:d0=5:d1=6:d2=4"}) {
    CDecoderRequest request;
    std::string strError;
    ASSERT_TRUE(request.Parse(pszRequest, strError)) << strError;
    ASSERT_TRUE(request.ResolveLines(apszNames, 0, strError)) << strError;
    WORD wWatched = 0;
    for (const DECODER_LINE& line : request.m_aLines) wWatched = static_cast<WORD>(wWatched | 1u << line.nBit);
    ANNOTATIONS aEvery;
    std::string strNoteEvery;
    ASSERT_TRUE(request.Run(every, aEvery, strNoteEvery, strError)) << strError;
    EXPECT_GT(aEvery.size(), 12u) << pszRequest;
    // The own lines' changes held, and streamed from the capture as they are fed.
    ASSERT_TRUE(request.m_pDescriptor->bStreams) << pszRequest;
    for (const CChangeList& own : {CChangeList(*pcf, wWatched), CChangeList::Streamed(*pcf, wWatched)}) {
      EXPECT_LT(own.Count() * 4, every.size()) << pszRequest;
      ANNOTATIONS aOwn;
      std::string strNoteOwn;
      ASSERT_TRUE(request.Run(own, aOwn, strNoteOwn, strError)) << strError;
      EXPECT_EQ(strNoteOwn, strNoteEvery) << pszRequest;
      ASSERT_EQ(aOwn.size(), aEvery.size()) << pszRequest;
      for (std::size_t n = 0; n < aOwn.size(); ++n) {
        EXPECT_EQ(aOwn[n].w64Start, aEvery[n].w64Start) << pszRequest << " " << n;
        EXPECT_EQ(aOwn[n].w64End, aEvery[n].w64End) << pszRequest << " " << n;
        EXPECT_EQ(aOwn[n].dwValue, aEvery[n].dwValue) << pszRequest << " " << n;
        EXPECT_EQ(aOwn[n].bClass, aEvery[n].bClass) << pszRequest << " " << n;
      }
    }
  }
}

// A streamed list gives, chunk by chunk and again from the start, the changes
// the list held whole has; its first ones at once, its end and count too.
TEST(ChangeList, AStreamedListReadsWhatTheHeldOneHolds)
{
  dectest::CWaves waves(150400000, 0);
  for (std::uint64_t k = 1; k < 300000; ++k) waves.Set(k * 11, static_cast<int>(k % 5), (k / 5) % 2 == 0);
  const auto pcf = dectest::CaptureOf(waves.Changes(300000 * 11 + 50), {});
  ASSERT_NE(pcf, nullptr);
  const WORD wWatched = 0x0006;  // lines 1 and 2
  const CChangeList held(*pcf, wWatched);
  const CChangeList streamed = CChangeList::Streamed(*pcf, wWatched);
  ASSERT_GT(held.size(), CChangeList::STREAM_PREFIX + 1000);
  ASSERT_EQ(streamed.Count(), held.size());
  EXPECT_EQ(streamed.EndTick(), held.EndTick());
  EXPECT_EQ(streamed.m_w64Frequency, held.m_w64Frequency);
  ASSERT_EQ(streamed.size(), CChangeList::STREAM_PREFIX);
  for (std::size_t i = 0; i < streamed.size(); ++i) ASSERT_EQ(streamed[i].w64Packed, held[i].w64Packed) << i;
  std::vector<CHANGE> aChunk;
  for (const std::size_t nChunk : {std::size_t{1} << 16, std::size_t{777}}) {
    std::size_t nRead = 0;
    for (; nRead < streamed.Count(); nRead += aChunk.size()) {
      streamed.ReadChunk(nRead, nChunk, aChunk);
      ASSERT_FALSE(aChunk.empty()) << nRead;
      for (std::size_t k = 0; k < aChunk.size(); ++k) ASSERT_EQ(aChunk[k].w64Packed, held[nRead + k].w64Packed) << nRead + k;
    }
    EXPECT_EQ(nRead, held.size());
    streamed.ReadChunk(nRead, nChunk, aChunk);
    EXPECT_TRUE(aChunk.empty()) << "nothing past the end";
  }
}

}  // namespace
