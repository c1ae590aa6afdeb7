// The comparison set: generated captures of UART, SPI and I2C whose truth is
// known, a table of rates, parities, stop bits, breaks and framing errors,
// idle levels; SPI modes, chip select polarities, word sizes and bit orders;
// I2C with clock stretching, repeated starts, NACKs and 10-bit addresses.
// Each case holds its waves, the annotations they must give (our classes and
// texts, times in ticks), and sigrok-cli's -P where sigrok can judge it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "decode/annotation.h"
#include "tests/decode/waves.h"

namespace cmpset {

constexpr DWORD FREQUENCY = 150400000;  // ticks per second of the captures

struct TRUTH {
  std::uint64_t w64Start;  // ticks after the first sample
  std::uint64_t w64End;
  std::string strClass;  // as -a writes it
  std::string strText;   // as -a writes it, up to a TAB
};

struct CASE {
  std::string strName;
  std::string strOurs;    // -P of ours, the lines named L0..L3
  std::string strTheirs;  // sigrok-cli's -P and -A; empty where sigrok cannot judge
  bool bModule = false;   // a decoder of libsigrokdecode's, run through the module; strTheirs its -P
  DWORD dwFrequency = FREQUENCY;
  std::vector<std::string> astrClasses;  // the classes the truth holds; empty: all but a frame's parts
  dectest::CWaves waves{FREQUENCY, 0};
  std::uint64_t w64End = 0;  // the capture's last tick
  std::vector<TRUTH> aTruth;

  CChangeList Changes() const { return waves.Changes(w64End); }
  void Truth(std::uint64_t w64Start, std::uint64_t w64End, const std::string& strClass, const std::string& strText)
  {
    aTruth.push_back({w64Start, w64End, strClass, strText});
  }
  // The truth in the order of the starts (as -a writes them), equal starts as told.
  void SortTruth()
  {
    std::stable_sort(aTruth.begin(), aTruth.end(), [](const TRUTH& a, const TRUTH& b) { return a.w64Start < b.w64Start; });
  }
};

// A case's name where a test of it fails.
inline void PrintTo(const CASE& c, std::ostream* pos) { *pos << c.strName; }

inline std::string Hex(DWORD dwValue, int nBits)
{
  std::string str;
  AppendHex(dwValue, nBits, str);
  return str;
}

// ---- UART ----

struct UART_FRAMING {
  long lBaud;
  int nDataBits;
  char chParity;    // 'N', 'E', 'O'
  int nStopHalves;  // 2: one stop bit
  bool bInvert;     // idle low
};

// What happens to one frame: sent as it is, its parity or stop bit wrong,
// or the line held low (a break of nLowBits, or shorter: a 00 byte).
enum UART_FAULT { UF_NONE, UF_PARITY, UF_FRAMING, UF_LOW };

inline std::string UartOptions(const UART_FRAMING& s, bool bTheirs)
{
  std::string str = ":baudrate=" + std::to_string(s.lBaud);
  if (s.nDataBits != 8) str += ":data_bits=" + std::to_string(s.nDataBits);
  if (s.chParity != 'N') str += std::string(":parity=") + (s.chParity == 'E' ? "even" : "odd");
  if (s.nStopHalves != 2) {
    const char* apszOurs[] = {"0", "0.5", "1", "1.5", "2"};
    const char* apszTheirs[] = {"0.0", "0.5", "1.0", "1.5", "2.0"};
    str += std::string(":stop_bits=") + (bTheirs ? apszTheirs : apszOurs)[s.nStopHalves];
  }
  if (s.bInvert) str += bTheirs ? ":invert_rx=yes" : ":invert=yes";
  return str;
}

// A UART on line 0 sending adwValues, frame k faulted as aFaults[k] says
// (dLowBits: how long UF_LOW holds the line low, in bits).
inline CASE UartCase(const std::string& strName, const UART_FRAMING& s, const std::vector<DWORD>& adwValues,
                     const std::vector<UART_FAULT>& aFaults = {}, double dLowBits = 0, bool bJudged = true)
{
  CASE c;
  c.strName = strName;
  c.strOurs = "uart:rx=L0" + UartOptions(s, false);
  if (bJudged) c.strTheirs = "-P uart:rx=L0" + UartOptions(s, true) + " -A uart=rx-data";
  c.waves = dectest::CWaves(FREQUENCY, s.bInvert ? 0 : 1);
  const double dBit = static_cast<double>(FREQUENCY) / static_cast<double>(s.lBaud);
  std::uint64_t t = 2000;
  for (std::size_t k = 0; k < adwValues.size(); ++k) {
    const UART_FAULT fault = k < aFaults.size() ? aFaults[k] : UF_NONE;
    const auto at = [&](double dBits) { return t + static_cast<std::uint64_t>(std::llround(dBits * dBit)); };
    const int n = s.nDataBits;
    const double dStop = 1 + n + (s.chParity != 'N' ? 1 : 0);
    if (fault == UF_LOW) {
      c.waves.Set(at(0), 0, !s.bInvert ? false : true);
      c.waves.Set(at(dLowBits), 0, !s.bInvert);
      if (dLowBits > dStop + s.nStopHalves / 2.0) {
        c.Truth(at(0), at(dLowBits), "break", "break");
      } else {
        c.Truth(at(1), at(1 + n), "data", Hex(0, n));
        c.Truth(at(dStop), at(dStop + s.nStopHalves / 2.0), "error", "framing error");
      }
      t = at(dLowBits) + static_cast<std::uint64_t>(3 * dBit);
      continue;
    }
    const DWORD dw = adwValues[k];
    const bool bOdd = __builtin_popcount(dw) % 2 == 1;
    bool bParityBit = s.chParity == 'E' ? bOdd : !bOdd;
    if (fault == UF_PARITY) bParityBit = !bParityBit;
    const std::uint64_t w64Next =
        c.waves.Uart(0, t, dBit, dw, n, false, s.chParity != 'N' ? 1 : 0, bParityBit, s.nStopHalves, s.bInvert, fault != UF_FRAMING);
    c.Truth(at(1), at(1 + n), "data", Hex(dw, n));
    if (fault == UF_PARITY) c.Truth(at(1 + n), at(2 + n), "error", "parity error");
    if (fault == UF_FRAMING) c.Truth(at(dStop), at(dStop + s.nStopHalves / 2.0), "error", "framing error");
    t = w64Next + static_cast<std::uint64_t>((k % 3) * dBit) + 300;
  }
  c.w64End = t + 5000;
  c.SortTruth();
  return c;
}

// ---- SPI ----

struct SPI_SETUP {
  int nMode;  // cpol * 2 + cpha
  bool bCsActiveHigh;
  int nWordSize;
  bool bLsbFirst;
};

// SPI: clock L0, MOSI L1, MISO L2, chip select L3 around the words.
inline CASE SpiCase(const std::string& strName, const SPI_SETUP& s, const std::vector<DWORD>& adwMosi)
{
  const bool bCpol = (s.nMode & 2) != 0, bCpha = (s.nMode & 1) != 0;
  CASE c;
  c.strName = strName;
  std::string strOptions = ":cs=L3:cpol=" + std::to_string(bCpol ? 1 : 0) + ":cpha=" + std::to_string(bCpha ? 1 : 0);
  if (s.bCsActiveHigh) strOptions += ":cs_polarity=active-high";
  if (s.nWordSize != 8) strOptions += ":wordsize=" + std::to_string(s.nWordSize);
  c.strOurs = "spi:clk=L0:mosi=L1:miso=L2" + strOptions + (s.bLsbFirst ? ":bit_order=lsb-first" : "");
  c.strTheirs = "-P spi:clk=L0:mosi=L1:miso=L2" + strOptions + (s.bLsbFirst ? ":bitorder=lsb-first" : "") +
                " -A spi=mosi-data:miso-data";
  c.waves = dectest::CWaves(FREQUENCY, static_cast<WORD>((s.bCsActiveHigh ? 0 : 0x8) | (bCpol ? 1 : 0)));
  const std::uint64_t h = 75;
  std::uint64_t t = 1000;
  c.waves.Set(t, 3, s.bCsActiveHigh);
  t += 200;
  const DWORD dwMask = s.nWordSize == 32 ? 0xFFFFFFFFu : (DWORD{1} << s.nWordSize) - 1;
  for (const DWORD dwMosi : adwMosi) {
    const DWORD dwMiso = ~dwMosi & dwMask;
    // The sampling edges: the lead edge without cpha, the trail edge with it; 3h apart.
    const std::uint64_t w64First = t + (bCpha ? 2 * h : h);
    const std::uint64_t w64Last = w64First + 3 * h * static_cast<std::uint64_t>(s.nWordSize - 1);
    t = c.waves.SpiWord(0, 1, 2, t, h, dwMosi, dwMiso, s.nWordSize, bCpol, bCpha, !s.bLsbFirst);
    c.Truth(w64First, w64Last + 3 * h, "mosi", Hex(dwMosi, s.nWordSize));
    c.Truth(w64First, w64Last + 3 * h, "miso", Hex(dwMiso, s.nWordSize));
    t += 100;
  }
  c.waves.Set(t + 100, 3, !s.bCsActiveHigh);
  c.w64End = t + 2000;
  return c;
}

// ---- I2C ----

// I2C on SCL L0, SDA L1, quarters of q ticks: the steps of a transfer.
class CI2cScript {
 public:
  // bUnshifted: a 7-bit address told as its byte on the wire (address_format=unshifted).
  CI2cScript(CASE& c, std::uint64_t q, bool bUnshifted) : m_c(c), m_q(q), m_bUnshifted(bUnshifted)
  {
    m_c.waves = dectest::CWaves(FREQUENCY, 0x3);
  }

  void Start()
  {
    m_c.Truth(m_t + 2 * m_q, m_t + 2 * m_q, m_bInTransfer ? "repeated-start" : "start",
              m_bInTransfer ? "repeated start" : "start");
    m_t = m_c.waves.I2cStart(0, 1, m_t, m_q);
    m_bInTransfer = true;
  }
  // A byte and its ACK (bNack: none), the receiver holding the clock low
  // w64Stretch ticks before the ACK; its annotation the caller's (Address, Data).
  void Byte(DWORD dwByte, bool bNack, std::uint64_t w64Stretch = 0)
  {
    m_w64ByteStart = m_t + m_q;  // its first bit's rise
    m_w64ByteEnd = m_w64ByteStart + 8 * 4 * m_q;  // a bit after its last bit's rise
    m_t = m_c.waves.I2cByte(0, 1, m_t, m_q, dwByte, bNack, w64Stretch);
    // The ACK from its clock's rise to its fall.
    const std::uint64_t w64AckRise = m_w64ByteEnd + w64Stretch;
    m_c.Truth(w64AckRise, w64AckRise + 2 * m_q, bNack ? "nack" : "ack", bNack ? "NACK" : "ACK");
  }
  void Address7(DWORD dwAddress, bool bRead, bool bNack = false, std::uint64_t w64Stretch = 0)
  {
    Byte((dwAddress << 1) | (bRead ? 1 : 0), bNack, w64Stretch);
    const std::string strAddress = m_bUnshifted ? Hex((dwAddress << 1) | (bRead ? 1 : 0), 8) : Hex(dwAddress, 7);
    m_c.Truth(m_w64ByteStart, m_w64ByteEnd, "address", strAddress + (bRead ? " R" : " W"));
  }
  // A 10-bit address written: 11110xx0, then its low eight bits; read:
  // 11110xx1 alone, after a repeated START, naming the address last written.
  void Address10(DWORD dwAddress, bool bRead)
  {
    Byte(0xF0 | ((dwAddress >> 7) & 6) | (bRead ? 1 : 0), false);
    const std::uint64_t w64Start = m_w64ByteStart;
    if (!bRead) Byte(dwAddress & 0xFF, false);
    m_c.Truth(w64Start, m_w64ByteEnd, "address", Hex(dwAddress, 10) + (bRead ? " R" : " W"));
  }
  void Data(DWORD dwByte, bool bNack = false, std::uint64_t w64Stretch = 0)
  {
    Byte(dwByte, bNack, w64Stretch);
    m_c.Truth(m_w64ByteStart, m_w64ByteEnd, "data", Hex(dwByte, 8));
  }
  void Stop()
  {
    m_c.Truth(m_t + 2 * m_q, m_t + 2 * m_q, "stop", "stop");
    m_t = m_c.waves.I2cStop(0, 1, m_t, m_q);
    m_bInTransfer = false;
  }
  void Idle(std::uint64_t w64Ticks) { m_t += w64Ticks; }
  void End()
  {
    m_c.w64End = m_t + 2000;
    m_c.SortTruth();
  }

 private:
  CASE& m_c;
  std::uint64_t m_q;
  bool m_bUnshifted;
  std::uint64_t m_t = 1000;
  std::uint64_t m_w64ByteStart = 0, m_w64ByteEnd = 0;
  bool m_bInTransfer = false;
};

// ---- libsigrokdecode's pwm and timing ----

constexpr DWORD MODULE_FREQUENCY = 100000000;  // one tick a sample of sigrok-cli's

// A pulse train on line 0 from tick 1000: each pulse high for its first
// number of ticks, its period the second; the line rises once more at the end.
inline CASE PulseCase(const std::string& strName, const std::string& strDecoder,
                      const std::vector<std::pair<std::uint64_t, std::uint64_t>>& aPulses)
{
  CASE c;
  c.strName = strName;
  c.strOurs = strDecoder + ":data=L0";
  c.strTheirs = c.strOurs;
  c.bModule = true;
  c.dwFrequency = MODULE_FREQUENCY;
  c.waves = dectest::CWaves(MODULE_FREQUENCY, 0);
  const auto micros = [](std::uint64_t w64Ticks) { return static_cast<double>(w64Ticks) / (MODULE_FREQUENCY / 1000000); };
  char achText[64];
  std::uint64_t t = 1000;
  for (const auto& [w64High, w64Period] : aPulses) {
    c.waves.Set(t, 0, true);
    c.waves.Set(t + w64High, 0, false);
    if (strDecoder == "pwm") {
      // Each period from its rise to the next: its duty cycle and its length.
      std::snprintf(achText, sizeof achText, "%.6f%%", 100.0 * static_cast<double>(w64High) / static_cast<double>(w64Period));
      c.Truth(t, t + w64Period, "duty-cycle", achText);
      std::snprintf(achText, sizeof achText, "%.1f μs", micros(w64Period));
      c.Truth(t, t + w64Period, "period", achText);
    } else {
      // Each interval between two edges, and the rate it makes.
      for (const auto& [w64From, w64To] : {std::pair{t, t + w64High}, std::pair{t + w64High, t + w64Period}}) {
        const double dMicros = micros(w64To - w64From);
        std::snprintf(achText, sizeof achText, "%.3f μs (%.3f kHz)", dMicros, 1000.0 / dMicros);
        c.Truth(w64From, w64To, "time", achText);
      }
    }
    t += w64Period;
  }
  c.waves.Set(t, 0, true);
  c.w64End = t + 1000;
  if (strDecoder == "timing") c.astrClasses = {"time"};
  c.SortTruth();
  return c;
}

// A 1 kHz PWM at 10 % for 4200 periods, then 20 periods of 50 kHz at 30 %.
inline CASE PwmSpeedingUp()
{
  std::vector<std::pair<std::uint64_t, std::uint64_t>> aPulses(4200, {10000, 100000});
  aPulses.insert(aPulses.end(), 20, {600, 2000});
  return PulseCase("pwm_speeding_up", "pwm", aPulses);
}

// A 10 kHz PWM at 50 % with two 2 us pulses among its periods.
inline CASE PulsesWithShortOnes(const std::string& strDecoder)
{
  std::vector<std::pair<std::uint64_t, std::uint64_t>> aPulses;
  for (int k = 0; k < 40; ++k) aPulses.push_back({k == 10 || k == 30 ? 200 : 5000, 10000});
  return PulseCase(strDecoder + "_short_pulses", strDecoder, aPulses);
}

// The whole table.
inline std::vector<CASE> Cases()
{
  std::vector<CASE> a;
  const std::vector<DWORD> adwBytes{0x53, 0x49, 0x00, 0xFF, 0x47, 0xA5, 0x0A, 0x7E};
  struct RATE_FORMAT {
    const char* pszName;
    UART_FRAMING framing;
  };
  const RATE_FORMAT aUarts[] = {
      {"uart_9600_8n1", {9600, 8, 'N', 2, false}},       {"uart_115200_8n1", {115200, 8, 'N', 2, false}},
      {"uart_1m_8n1", {1000000, 8, 'N', 2, false}},      {"uart_115200_7e1", {115200, 7, 'E', 2, false}},
      {"uart_115200_8o1", {115200, 8, 'O', 2, false}},   {"uart_115200_8e2", {115200, 8, 'E', 4, false}},
      {"uart_115200_8n15", {115200, 8, 'N', 3, false}},  {"uart_115200_5n1", {115200, 5, 'N', 2, false}},
      {"uart_115200_9n1", {115200, 9, 'N', 2, false}},   {"uart_57600_8n1_inverted", {57600, 8, 'N', 2, true}},
      {"uart_19200_7o2_inverted", {19200, 7, 'O', 4, true}},  {"uart_2400_8n1", {2400, 8, 'N', 2, false}},
      {"uart_460800_8n1", {460800, 8, 'N', 2, false}},   {"uart_230400_8o15", {230400, 8, 'O', 3, false}},
      {"uart_38400_6e1_inverted", {38400, 6, 'E', 2, true}},
  };
  for (const RATE_FORMAT& u : aUarts) {
    std::vector<DWORD> adw;
    const DWORD dwMask = (DWORD{1} << u.framing.nDataBits) - 1;
    for (const DWORD dw : adwBytes) adw.push_back(dw & dwMask);
    a.push_back(UartCase(u.pszName, u.framing, adw));
  }
  const UART_FRAMING s8n1{115200, 8, 'N', 2, false}, s8e1{115200, 8, 'E', 2, false};
  a.push_back(UartCase("uart_framing_error", s8n1, {0x41, 0x42, 0x43}, {UF_NONE, UF_FRAMING, UF_NONE}));
  a.push_back(UartCase("uart_parity_error", s8e1, {0x41, 0x42, 0x43}, {UF_NONE, UF_PARITY, UF_NONE}));
  a.push_back(UartCase("uart_break", s8n1, {0x41, 0, 0x43}, {UF_NONE, UF_LOW, UF_NONE}, 25, false));
  a.push_back(UartCase("uart_low_9_6_bits", s8n1, {0x41, 0, 0x43}, {UF_NONE, UF_LOW, UF_NONE}, 9.6, false));
  a.push_back(UartCase("uart_low_one_frame", s8n1, {0x41, 0, 0x43}, {UF_NONE, UF_LOW, UF_NONE}, 10.0, false));

  const std::vector<DWORD> adwWords{0xA5, 0x3C, 0x01, 0xFE};
  for (int nMode = 0; nMode < 4; ++nMode)
    a.push_back(SpiCase("spi_mode" + std::to_string(nMode), {nMode, false, 8, false}, adwWords));
  a.push_back(SpiCase("spi_cs_active_high", {0, true, 8, false}, adwWords));
  a.push_back(SpiCase("spi_mode3_cs_active_high", {3, true, 8, false}, adwWords));
  a.push_back(SpiCase("spi_16_bits", {0, false, 16, false}, {0xBEEF, 0x0001, 0x8000}));
  a.push_back(SpiCase("spi_12_bits_mode1", {1, false, 12, false}, {0xABC, 0x123}));
  a.push_back(SpiCase("spi_4_bits", {0, false, 4, false}, {0x5, 0xA, 0xF}));
  a.push_back(SpiCase("spi_lsb_first", {0, false, 8, true}, adwWords));
  a.push_back(SpiCase("spi_32_bits_mode2", {2, false, 32, false}, {0xDEADBEEF}));
  a.push_back(SpiCase("spi_16_bits_lsb_first_mode1", {1, false, 16, true}, {0x1234, 0xF00D}));
  a.push_back(SpiCase("spi_mode2_cs_active_high_lsb_first", {2, true, 8, true}, adwWords));

  const auto i2c = [&a](const std::string& strName, const std::string& strOurs, bool bJudged, auto fnScript) {
    CASE c;
    c.strName = strName;
    c.strOurs = "i2c:scl=L0:sda=L1" + strOurs;
    if (bJudged) c.strTheirs = "-P i2c:scl=L0:sda=L1" + strOurs + " -A i2c=addr-data";
    CI2cScript script(c, 200, strOurs.find("unshifted") != std::string::npos);
    fnScript(script);
    script.End();
    a.push_back(std::move(c));
  };
  i2c("i2c_write", "", true, [](CI2cScript& s) {
    s.Start();
    s.Address7(0x50, false);
    s.Data(0x53);
    s.Data(0x00);
    s.Stop();
  });
  i2c("i2c_repeated_start_read", "", true, [](CI2cScript& s) {
    s.Start();
    s.Address7(0x50, false);
    s.Data(0x10);
    s.Start();
    s.Address7(0x50, true);
    s.Data(0xA7);
    s.Data(0x01, true);
    s.Stop();
  });
  i2c("i2c_unshifted", ":address_format=unshifted", true, [](CI2cScript& s) {
    s.Start();
    s.Address7(0x21, false);
    s.Data(0x99);
    s.Stop();
  });
  i2c("i2c_nacked_address", "", true, [](CI2cScript& s) {
    s.Start();
    s.Address7(0x3C, false, true);
    s.Stop();
    s.Idle(4000);
    s.Start();
    s.Address7(0x3D, true);
    s.Data(0x5A, true);
    s.Stop();
  });
  i2c("i2c_clock_stretching", "", true, [](CI2cScript& s) {
    s.Start();
    s.Address7(0x50, false, false, 45000);
    s.Data(0x53, false, 45000);
    s.Data(0x49, true, 3000);
    s.Stop();
  });
  i2c("i2c_read_many_bytes", "", true, [](CI2cScript& s) {
    s.Start();
    s.Address7(0x68, true);
    for (const DWORD dw : {0x12u, 0x34u, 0x56u, 0x78u}) s.Data(dw);
    s.Data(0x9A, true);
    s.Stop();
  });
  i2c("i2c_two_transfers_stretched_data", "", true, [](CI2cScript& s) {
    s.Start();
    s.Address7(0x20, false);
    s.Data(0x01, false, 800);
    s.Stop();
    s.Idle(3000);
    s.Start();
    s.Address7(0x20, true, false, 1600);
    s.Data(0xFE, true);
    s.Stop();
  });
  i2c("i2c_10_bit_address", "", false, [](CI2cScript& s) {
    s.Start();
    s.Address10(0x2A5, false);
    s.Data(0x11);
    s.Start();
    s.Address10(0x2A5, true);
    s.Data(0x22, true);
    s.Stop();
  });
  a.push_back(PwmSpeedingUp());
  a.push_back(PulsesWithShortOnes("pwm"));
  a.push_back(PulsesWithShortOnes("timing"));
  return a;
}

}  // namespace cmpset
