// Our decoders judged by sigrok-cli's on the value change dumps of the same
// captures: the same data, addresses and conditions, text for text, at times
// within one sample of the rate sigrok-cli decodes at; and the comparison
// set's generated captures, each against its known truth too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "decode/foreign_module.h"
#include "tests/support/child_process.h"
#include "tests/decode/comparison.h"
#include "tests/decode/waves.h"
#include "tests/support/peers.h"

using testsupport::CTempDir;
using testsupport::RunSigtraceSim;
using dectest::CaptureOf;
using dectest::CWaves;
using peers::Quoted;
using peers::RunPeer;

namespace {

constexpr DWORD FREQUENCY = 150400000;  // ticks per second of the captures
constexpr int DOWNSAMPLE = 10;          // sigrok-cli reads the 1 ns dumps at 100 MHz
constexpr double SAMPLE_S = DOWNSAMPLE * 1e-9;
// One sample of sigrok's, and the nanosecond to which the dump rounds each
// time and the one to which -a writes it.
constexpr double TOLERANCE_S = SAMPLE_S + 2e-9;
// sigrok places a UART's bits from its frame's start by a bit width in
// samples with a fraction, each place taken at a whole sample: half a
// sample more.
constexpr double UART_TOLERANCE_S = 1.5 * SAMPLE_S + 2e-9;
// sigrok ends an SPI word and an I2C byte one bit after its last edge, the bit as long as its
// last two edges apart, all three times taken at the sample before them: that
// end may lie up to two samples early.
constexpr double EXTRAPOLATED_TOLERANCE_S = 2 * SAMPLE_S + 2e-9;
// sigrok's I2C ACK ends that way too, ours where its clock falls: two of the
// generated quarters after its rise.
constexpr double I2C_ACK_HIGH_S = 400.0 / FREQUENCY;

struct FOUND {
  double dStart;         // seconds
  double dEnd;
  std::string strText;  // in sigrok's words
};

std::vector<std::string> Lines(const std::string& str)
{
  std::vector<std::string> astr;
  std::size_t nPos = 0;
  while (nPos < str.size()) {
    std::size_t nEnd = str.find('\n', nPos);
    if (nEnd == std::string::npos) nEnd = str.size();
    astr.push_back(str.substr(nPos, nEnd - nPos));
    nPos = nEnd + 1;
  }
  return astr;
}

// Annotations of one start in the order of their texts: sigrok puts MISO
// before MOSI, we the other way round.
void Order(std::vector<FOUND>& aFound)
{
  std::stable_sort(aFound.begin(), aFound.end(), [](const FOUND& a, const FOUND& b) {
    return a.dStart < b.dStart - 1e-12 || (std::fabs(a.dStart - b.dStart) <= 1e-12 && a.strText < b.strText);
  });
}

// sigrok-cli's "12345-12400 uart-1: 53" lines, times in seconds. Its I2C
// address ends before the R/W bit, which it tells apart: one annotation here,
// as ours is.
std::vector<FOUND> TheirAnnotations(const std::string& strOut)
{
  std::vector<FOUND> aFound, aReadWrite;
  for (const std::string& strLine : Lines(strOut)) {
    unsigned long long ullStart = 0, ullEnd = 0;
    int nUsed = 0;
    if (std::sscanf(strLine.c_str(), "%llu-%llu %*s %n", &ullStart, &ullEnd, &nUsed) < 2 || nUsed == 0) continue;
    const std::string strText = strLine.substr(static_cast<std::size_t>(nUsed));
    (strText == "Write" || strText == "Read" ? aReadWrite : aFound).push_back({ullStart * SAMPLE_S, ullEnd * SAMPLE_S, strText});
  }
  for (const FOUND& rw : aReadWrite)
    for (FOUND& found : aFound)
      if (found.strText.rfind("Address ", 0) == 0 && found.dEnd == rw.dStart) found.dEnd = rw.dEnd;
  Order(aFound);
  return aFound;
}

// Our -a lines in sigrok's words: I2C data says its direction as sigrok does.
std::vector<FOUND> OurAnnotations(const std::string& strOut)
{
  std::vector<FOUND> aFound;
  bool bRead = false;
  for (const std::string& strLine : Lines(strOut)) {
    std::vector<std::string> astrCells;
    std::size_t nPos = 0;
    for (int i = 0; i < 4; ++i) {
      const std::size_t nTab = strLine.find('\t', nPos);
      astrCells.push_back(strLine.substr(nPos, nTab - nPos));
      nPos = nTab + 1;
    }
    const std::string strClass = astrCells[3];
    std::string strText = strLine.substr(nPos);
    if (astrCells[2] == "uart") {
      if (strClass != "data") continue;
      strText = strText.substr(0, strText.find('\t'));
      if (strText.empty()) strText = "\t";  // format=ascii's TAB, which sigrok-cli's line shows as it is
    } else if (astrCells[2] == "spi") {
      // sigrok writes a word in at least two digits, ours in as many as its bits need.
      char achWord[16];
      std::snprintf(achWord, sizeof achWord, "%02lX", std::strtoul(strText.c_str(), nullptr, 16));
      strText = achWord;
    } else if (astrCells[2] == "i2c") {
      if (strClass == "start") strText = "Start";
      if (strClass == "repeated-start") strText = "Start repeat";
      if (strClass == "stop") strText = "Stop";
      if (strClass == "address") {
        bRead = strText.back() == 'R';
        strText = std::string(bRead ? "Address read: " : "Address write: ") + strText.substr(0, strText.find(' '));
      }
      if (strClass == "data") strText = std::string(bRead ? "Data read: " : "Data write: ") + strText;
    }
    aFound.push_back({std::atof(astrCells[0].c_str()), std::atof(astrCells[1].c_str()), strText});
  }
  Order(aFound);
  return aFound;
}

struct PEER_CASE {
  const char* pszName;
  std::string strOurs;    // -P of ours
  std::string strTheirs;  // sigrok-cli's -P and -A
  CChangeList (*pfnWaves)();
};

CChangeList UartWaves()
{
  CWaves waves(FREQUENCY, 0x3);
  const double dBit = FREQUENCY / 115200.0;
  std::uint64_t t = 2000;
  for (DWORD dw : {0x53u, 0x49u, 0x00u, 0xFFu, 0x47u, 0xA5u}) {
    t = waves.Uart(0, t, dBit, dw, 8, false, 0, false, 2, false);
    t += 300;
  }
  // 7 data bits, even parity, 2 stop bits on line 1.
  for (DWORD dw : {0x41u, 0x7Fu, 0x2Au}) {
    t = waves.Uart(1, t, dBit, dw, 7, false, 1, __builtin_popcount(dw) % 2 == 1, 4, false);
    t += 500;
  }
  return waves.Changes(t + 5000);
}

CChangeList SpiWaves(bool bCpol, bool bCpha)
{
  CWaves waves(FREQUENCY, static_cast<WORD>(0x8 | (bCpol ? 1 : 0)));
  std::uint64_t t = 1000;
  waves.Set(t, 3, false);
  t += 200;
  for (DWORD dw : {0xA5u, 0x3Cu, 0x01u, 0xFEu}) {
    t = waves.SpiWord(0, 1, 2, t, 75, dw, dw ^ 0xFF, 8, bCpol, bCpha, true);
    t += 100;
  }
  waves.Set(t + 100, 3, true);
  return waves.Changes(t + 2000);
}

// w64Stretch: ticks the receiver holds the clock low before each ACK.
CChangeList I2cWaves(std::uint64_t w64Stretch)
{
  CWaves waves(FREQUENCY, 0x3);
  const std::uint64_t q = 200;  // I2C_ACK_HIGH_S is two of them
  std::uint64_t t = 1000;
  t = waves.I2cStart(0, 1, t, q);
  t = waves.I2cByte(0, 1, t, q, 0x50 << 1, false, w64Stretch);
  t = waves.I2cByte(0, 1, t, q, 0x53, false, w64Stretch);
  t = waves.I2cStart(0, 1, t, q);
  t = waves.I2cByte(0, 1, t, q, (0x50 << 1) | 1, false, w64Stretch);
  t = waves.I2cByte(0, 1, t, q, 0xA7, false, w64Stretch);
  t = waves.I2cByte(0, 1, t, q, 0x01, true, w64Stretch);
  t = waves.I2cStop(0, 1, t, q);
  return waves.Changes(t + 2000);
}

void PrintTo(const PEER_CASE& c, std::ostream* pos) { *pos << c.pszName; }

// libsigrokdecode's decoder (strDecoder, as both take it) through the
// module beside sigrok-cli on the same dump at the capture's own rate: the
// same texts, the same annotations, however late a short interval comes.
void ExpectSigrokAgreesThroughTheModule(const CChangeList& changes, const std::string& strDecoder)
{
  if (!std::filesystem::exists(std::filesystem::path(SIGTRACE_BINARY_DIR) / FOREIGN_MODULE_FILE))
    GTEST_SKIP() << FOREIGN_MODULE_FILE " was not built";
  CTempDir dir;
  const auto pcf = CaptureOf(changes, {"L0"});
  const std::string strCapture = (dir.Path() / "module.LDAT").string();
  std::string strReason;
  ASSERT_TRUE(pcf->save(strCapture.c_str(), &strReason)) << strReason;
  ASSERT_EQ(RunSigtraceSim({"-v", strCapture}, dir.Path()).nExit, 0);
  const auto rOurs = RunSigtraceSim({"-a", "-P" + strDecoder, strCapture}, dir.Path());
  ASSERT_EQ(rOurs.nExit, 0) << rOurs.strErr;
  const auto rTheirs = RunPeer("sigrok-cli -i " + Quoted((dir.Path() / "module.VCD").string()) + " -I vcd:downsample=" +
                               std::to_string(DOWNSAMPLE) + " -P " + strDecoder + " --protocol-decoder-samplenum 2>&1");
  ASSERT_EQ(rTheirs.nExit, 0) << rTheirs.strOut;
  std::vector<FOUND> aOurs, aTheirs = TheirAnnotations(rTheirs.strOut);
  for (const std::string& strLine : Lines(rOurs.strOut)) {
    const std::size_t nTab1 = strLine.find('\t');
    aOurs.push_back({std::atof(strLine.c_str()), std::atof(strLine.c_str() + nTab1 + 1), strLine.substr(strLine.rfind('\t') + 1)});
  }
  Order(aOurs);
  ASSERT_EQ(aOurs.size(), aTheirs.size()) << rOurs.strOut << "---\n" << rTheirs.strOut;
  for (std::size_t i = 0; i < aOurs.size(); ++i) {
    EXPECT_EQ(aOurs[i].strText, aTheirs[i].strText) << i;
    // The dump's times start at the first sample, ours too.
    EXPECT_NEAR(aOurs[i].dStart, aTheirs[i].dStart, TOLERANCE_S) << i;
    EXPECT_NEAR(aOurs[i].dEnd, aTheirs[i].dEnd, TOLERANCE_S) << i;
  }
}

// sigrok-cli's stack on the I2C of an EEPROM: a byte written to word address
// 0x10 and read back from it, each decoded by eeprom24xx on i2c; ours the
// same stack through the module, its annotations the top decoder's.
TEST(SigrokAgreesOnStacks, Eeprom24xxOnI2c)
{
  REQUIRE_PEER("sigrok-cli");
  if (!std::filesystem::exists(std::filesystem::path(SIGTRACE_BINARY_DIR) / FOREIGN_MODULE_FILE))
    GTEST_SKIP() << FOREIGN_MODULE_FILE " was not built";
  CWaves waves(FREQUENCY, 0x3);
  const std::uint64_t q = 200;
  std::uint64_t t = 1000;
  t = waves.I2cStart(0, 1, t, q);
  t = waves.I2cByte(0, 1, t, q, 0x50 << 1, false);
  t = waves.I2cByte(0, 1, t, q, 0x10, false);
  t = waves.I2cByte(0, 1, t, q, 0xA5, false);
  t = waves.I2cStop(0, 1, t, q);
  t += 20 * q;
  t = waves.I2cStart(0, 1, t, q);
  t = waves.I2cByte(0, 1, t, q, 0x50 << 1, false);
  t = waves.I2cByte(0, 1, t, q, 0x10, false);
  t = waves.I2cStart(0, 1, t, q);
  t = waves.I2cByte(0, 1, t, q, (0x50 << 1) | 1, false);
  t = waves.I2cByte(0, 1, t, q, 0xA5, true);
  t = waves.I2cStop(0, 1, t, q);
  CTempDir dir;
  const auto pcf = CaptureOf(waves.Changes(t + 2000), {"SCL", "SDA"});
  const std::string strCapture = (dir.Path() / "eeprom.dat").string();
  std::string strReason;
  ASSERT_TRUE(pcf->save(strCapture.c_str(), &strReason)) << strReason;
  ASSERT_EQ(RunSigtraceSim({"-v", strCapture}, dir.Path()).nExit, 0);
  const auto rOurs = RunSigtraceSim({"-a", "-Pi2c:scl=SCL:sda=SDA,eeprom24xx", strCapture}, dir.Path());
  ASSERT_EQ(rOurs.nExit, 0) << rOurs.strErr;
  const auto rTheirs = RunPeer("sigrok-cli -i " + Quoted((dir.Path() / "eeprom.VCD").string()) + " -I vcd:downsample=" +
                               std::to_string(DOWNSAMPLE) + " -P i2c:scl=SCL:sda=SDA,eeprom24xx 2>&1");
  ASSERT_EQ(rTheirs.nExit, 0) << rTheirs.strOut;
  // Theirs: "eeprom24xx-1: text"; ours: "start\tend\teeprom24xx\tclass\ttext".
  std::vector<std::string> astrOurs, astrTheirs;
  for (const std::string& strLine : Lines(rOurs.strOut)) astrOurs.push_back(strLine.substr(strLine.rfind('\t') + 1));
  for (const std::string& strLine : Lines(rTheirs.strOut)) {
    const std::size_t nColon = strLine.find(": ");
    if (strLine.rfind("eeprom24xx-1: ", 0) == 0) astrTheirs.push_back(strLine.substr(nColon + 2));
  }
  ASSERT_FALSE(astrTheirs.empty()) << rTheirs.strOut;
  std::sort(astrOurs.begin(), astrOurs.end());
  std::sort(astrTheirs.begin(), astrTheirs.end());
  EXPECT_EQ(astrOurs, astrTheirs) << rOurs.strOut << "---\n" << rTheirs.strOut;
  EXPECT_NE(rOurs.strOut.find("\teeprom24xx\t"), std::string::npos);
}

// Ours (-a of strOurs) and sigrok-cli's (strTheirs) on the capture of changes:
// the same texts, starts within one of sigrok's samples, ends as each
// decoder draws them.
void ExpectSigrokAgrees(const CChangeList& changes, const std::string& strOurs, const std::string& strTheirs)
{
  CTempDir dir;
  const auto pcf = CaptureOf(changes, {"L0", "L1", "L2", "L3"});
  const std::string strCapture = (dir.Path() / "peer.dat").string();
  std::string strReason;
  ASSERT_TRUE(pcf->save(strCapture.c_str(), &strReason)) << strReason;
  ASSERT_EQ(RunSigtraceSim({"-v", strCapture}, dir.Path()).nExit, 0);
  const auto rOurs = RunSigtraceSim({"-a", "-P" + strOurs, strCapture}, dir.Path());
  ASSERT_EQ(rOurs.nExit, 0) << rOurs.strErr;
  const auto rTheirs = RunPeer("sigrok-cli -i " + Quoted((dir.Path() / "peer.VCD").string()) + " -I vcd:downsample=" +
                               std::to_string(DOWNSAMPLE) + " " + strTheirs + " --protocol-decoder-samplenum 2>&1");
  ASSERT_EQ(rTheirs.nExit, 0) << rTheirs.strOut;
  const std::vector<FOUND> aOurs = OurAnnotations(rOurs.strOut);
  const std::vector<FOUND> aTheirs = TheirAnnotations(rTheirs.strOut);
  ASSERT_EQ(aOurs.size(), aTheirs.size()) << rOurs.strOut << "---\n" << rTheirs.strOut;
  ASSERT_FALSE(aOurs.empty());
  for (std::size_t i = 0; i < aOurs.size(); ++i) {
    EXPECT_EQ(aOurs[i].strText, aTheirs[i].strText) << i;
    const bool bUart = strOurs.rfind("uart", 0) == 0;
    EXPECT_NEAR(aOurs[i].dStart, aTheirs[i].dStart, bUart ? UART_TOLERANCE_S : TOLERANCE_S) << i << " " << aOurs[i].strText;
    if (aOurs[i].strText == "ACK" || aOurs[i].strText == "NACK") {
      EXPECT_NEAR(aOurs[i].dEnd, aOurs[i].dStart + I2C_ACK_HIGH_S, 2e-9) << i << " " << aOurs[i].strText;
      continue;
    }
    const bool bExtrapolated = strOurs.rfind("spi", 0) == 0 || aOurs[i].strText.rfind("Data", 0) == 0 ||
                               aOurs[i].strText.rfind("Address", 0) == 0;
    EXPECT_NEAR(aOurs[i].dEnd, aTheirs[i].dEnd,
                bExtrapolated ? EXTRAPOLATED_TOLERANCE_S : bUart ? UART_TOLERANCE_S : TOLERANCE_S)
        << i << " " << aOurs[i].strText;
  }
}

class SigrokAgrees : public ::testing::TestWithParam<PEER_CASE> {};

TEST_P(SigrokAgrees, SameAnnotationsWithinOneSample)
{
  REQUIRE_PEER("sigrok-cli");
  const PEER_CASE& c = GetParam();
  ExpectSigrokAgrees(c.pfnWaves(), c.strOurs, c.strTheirs);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SigrokAgrees,
    ::testing::Values(
        PEER_CASE{"uart_8n1", "uart:rx=L0:baudrate=115200", "-P uart:rx=L0:baudrate=115200 -A uart=rx-data", UartWaves},
        PEER_CASE{"uart_7e2", "uart:rx=L1:baudrate=115200:data_bits=7:parity=even:stop_bits=2",
                  "-P uart:rx=L1:baudrate=115200:data_bits=7:parity=even:stop_bits=2.0 -A uart=rx-data", UartWaves},
        PEER_CASE{"uart_ascii", "uart:rx=L0:baudrate=115200:format=ascii",
                  "-P uart:rx=L0:baudrate=115200:format=ascii -A uart=rx-data", UartWaves},
        PEER_CASE{"uart_oct", "uart:rx=L0:baudrate=115200:format=oct", "-P uart:rx=L0:baudrate=115200:format=oct -A uart=rx-data",
                  UartWaves},
        PEER_CASE{"uart_bin_7ignore", "uart:rx=L1:baudrate=115200:data_bits=7:parity=ignore:stop_bits=2:format=bin",
                  "-P uart:rx=L1:baudrate=115200:data_bits=7:parity=ignore:stop_bits=2.0:format=bin -A uart=rx-data",
                  UartWaves},
        PEER_CASE{"uart_dec_half_stop", "uart:rx=L0:baudrate=115200:stop_bits=0.5:format=dec",
                  "-P uart:rx=L0:baudrate=115200:stop_bits=0.5:format=dec -A uart=rx-data", UartWaves},
        PEER_CASE{"spi_mode0", "spi:clk=L0:mosi=L1:miso=L2:cs=L3:mode=0",
                  "-P spi:clk=L0:mosi=L1:miso=L2:cs=L3:cpol=0:cpha=0 -A spi=mosi-data:miso-data",
                  [] { return SpiWaves(false, false); }},
        PEER_CASE{"spi_mode3", "spi:clk=L0:mosi=L1:miso=L2:cs=L3:cpol=1:cpha=1",
                  "-P spi:clk=L0:mosi=L1:miso=L2:cs=L3:cpol=1:cpha=1 -A spi=mosi-data:miso-data",
                  [] { return SpiWaves(true, true); }},
        PEER_CASE{"i2c", "i2c:scl=L0:sda=L1", "-P i2c:scl=L0:sda=L1 -A i2c=addr-data", [] { return I2cWaves(0); }},
        PEER_CASE{"i2c_unshifted", "i2c:scl=L0:sda=L1:address_format=unshifted",
                  "-P i2c:scl=L0:sda=L1:address_format=unshifted -A i2c=addr-data", [] { return I2cWaves(0); }},
        PEER_CASE{"i2c_stretched", "i2c:scl=L0:sda=L1", "-P i2c:scl=L0:sda=L1 -A i2c=addr-data",
                  [] { return I2cWaves(45000); }}),
    [](const ::testing::TestParamInfo<PEER_CASE>& info) { return std::string(info.param.pszName); });

// The comparison set: every generated case against its known truth, and
// against sigrok-cli where sigrok can judge it.
class Comparison : public ::testing::TestWithParam<cmpset::CASE> {};

TEST_P(Comparison, OursGiveTheTruth)
{
  const cmpset::CASE& c = GetParam();
  if (c.bModule && !std::filesystem::exists(std::filesystem::path(SIGTRACE_BINARY_DIR) / FOREIGN_MODULE_FILE))
    GTEST_SKIP() << FOREIGN_MODULE_FILE " was not built";
  CTempDir dir;
  const auto pcf = CaptureOf(c.Changes(), {"L0", "L1", "L2", "L3"});
  const std::string strCapture = (dir.Path() / "case.LDAT").string();
  std::string strReason;
  ASSERT_TRUE(pcf->save(strCapture.c_str(), &strReason)) << strReason;
  const auto rOurs = RunSigtraceSim({"-a", "-P" + c.strOurs, strCapture}, dir.Path());
  ASSERT_EQ(rOurs.nExit, 0) << rOurs.strErr;
  // Ours in the truth's terms; the parts of a frame (start, stop and parity
  // bits) are not in it.
  std::vector<cmpset::TRUTH> aOurs;
  std::vector<double> adStart, adEnd;
  for (const std::string& strLine : Lines(rOurs.strOut)) {
    std::vector<std::string> astrCells;
    std::size_t nPos = 0;
    for (std::size_t nTab; (nTab = strLine.find('\t', nPos)) != std::string::npos; nPos = nTab + 1)
      astrCells.push_back(strLine.substr(nPos, nTab - nPos));
    astrCells.push_back(strLine.substr(nPos));
    ASSERT_GE(astrCells.size(), 5u) << strLine;
    if (astrCells[3] == "start" && astrCells[2] == "uart") continue;
    if (astrCells[3] == "stop" && astrCells[2] == "uart") continue;
    if (astrCells[3] == "parity") continue;
    if (!c.astrClasses.empty() && std::find(c.astrClasses.begin(), c.astrClasses.end(), astrCells[3]) == c.astrClasses.end()) continue;
    aOurs.push_back({0, 0, astrCells[3], astrCells[4]});
    adStart.push_back(std::atof(astrCells[0].c_str()));
    adEnd.push_back(std::atof(astrCells[1].c_str()));
  }
  std::string strTruth;
  for (const cmpset::TRUTH& t : c.aTruth) strTruth += t.strClass + " " + t.strText + "\n";
  ASSERT_EQ(aOurs.size(), c.aTruth.size()) << rOurs.strOut << "--- the truth:\n" << strTruth;
  const double dTick = 1.0 / c.dwFrequency;
  for (std::size_t i = 0; i < aOurs.size(); ++i) {
    const cmpset::TRUTH& t = c.aTruth[i];
    EXPECT_EQ(aOurs[i].strClass, t.strClass) << i;
    EXPECT_EQ(aOurs[i].strText, t.strText) << i << " " << t.strClass;
    EXPECT_NEAR(adStart[i], static_cast<double>(t.w64Start) * dTick, 2 * dTick + 1e-9) << i << " " << t.strClass << " " << t.strText;
    EXPECT_NEAR(adEnd[i], static_cast<double>(t.w64End) * dTick, 2 * dTick + 1e-9) << i << " " << t.strClass << " " << t.strText;
  }
}

TEST_P(Comparison, SigrokAgreesWhereItCanJudge)
{
  const cmpset::CASE& c = GetParam();
  if (c.strTheirs.empty()) GTEST_SKIP() << "sigrok-cli cannot judge this case";
  REQUIRE_PEER("sigrok-cli");
  if (c.bModule) {
    ExpectSigrokAgreesThroughTheModule(c.Changes(), c.strTheirs);
  } else {
    ExpectSigrokAgrees(c.Changes(), c.strOurs, c.strTheirs);
  }
}

INSTANTIATE_TEST_SUITE_P(Set, Comparison, ::testing::ValuesIn(cmpset::Cases()),
                         [](const ::testing::TestParamInfo<cmpset::CASE>& info) { return info.param.strName; });

}  // namespace
