#include "decode/decoder.h"

#include <cstdlib>
#include <cstring>

#include "capture/capturefile.h"
#include "decode/annotext.h"
#include "decode/foreign.h"
#include "platform/sysassert.h"

namespace {

struct OPTION_NAMES {
  BYTE bKind;
  const char* pszId;
  const char* pszLines;    // line roles, as the message lists them
  const char* pszOptions;  // other options
};

const OPTION_NAMES s_aDecoders[] = {
    {DK_UART, "uart", "rx, tx", "baudrate, data_bits, parity, stop_bits, bit_order, invert"},
    {DK_SPI, "spi", "clk, mosi, miso, cs", "mode, cpol, cpha, cs_polarity, wordsize, bit_order"},
    {DK_I2C, "i2c", "scl, sda", ""},
};

// strtol over the whole text, base 10; false when anything else is there.
bool ReadWhole(const std::string& str, long& lValue)
{
  if (str.empty()) return false;
  char* pEnd = nullptr;
  lValue = std::strtol(str.c_str(), &pEnd, 10);
  return *pEnd == '\0' && str[0] != '-' && str[0] != '+' && str[0] != ' ';
}

// "yes"/"no" and 1/0, as sigrok takes them.
bool ReadYesNo(const std::string& str, bool& bValue)
{
  if (str == "yes" || str == "1") {
    bValue = true;
    return true;
  }
  if (str == "no" || str == "0") {
    bValue = false;
    return true;
  }
  return false;
}

bool ReadBitOrder(const std::string& str, bool& bMsbFirst)
{
  if (str == "msb-first") {
    bMsbFirst = true;
    return true;
  }
  if (str == "lsb-first") {
    bMsbFirst = false;
    return true;
  }
  return false;
}

}  // namespace

const char* OwnDecoderNames() { return "uart, spi, i2c"; }

CDecoderRequest& CDecoderRequest::operator=(const CDecoderRequest& other)
{
  m_strText = other.m_strText;
  m_strId = other.m_strId;
  m_bKind = other.m_bKind;
  m_aLines = other.m_aLines;
  m_aOptions = other.m_aOptions;
  m_uart = other.m_uart;
  m_spi = other.m_spi;
  m_i2c = other.m_i2c;
  m_astrForeign = other.m_astrForeign;
  RepointLines();
  return *this;
}

void CDecoderRequest::RepointLines()
{
  for (DECODER_LINE& line : m_aLines) line.pnBit = LineTarget(line.strRole);
}

int* CDecoderRequest::LineTarget(const std::string& strRole)
{
  switch (m_bKind) {
    case DK_UART:
      if (strRole == "rx" || strRole == "tx") return &m_uart.nLine;
      break;
    case DK_SPI:
      if (strRole == "clk") return &m_spi.nClk;
      if (strRole == "mosi") return &m_spi.nMosi;
      if (strRole == "miso") return &m_spi.nMiso;
      if (strRole == "cs") return &m_spi.nCs;
      break;
    case DK_I2C:
      if (strRole == "scl") return &m_i2c.nScl;
      if (strRole == "sda") return &m_i2c.nSda;
      break;
    default: break;
  }
  return nullptr;
}

bool CDecoderRequest::Parse(const char* pszText, std::string& strError)
{
  m_strText = pszText;
  // Messages quote the text: a control character in it would break their line.
  for (const char* p = pszText; *p != '\0'; ++p) {
    if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F) {
      strError = "the decoder option string holds a control character at position " + std::to_string(p - pszText + 1);
      return false;
    }
  }
  std::vector<std::string> aParts;
  std::string strPart;
  for (const char* p = pszText;; ++p) {
    if (*p == ':' || *p == '\0') {
      aParts.push_back(strPart);
      strPart.clear();
      if (*p == '\0') break;
    } else {
      strPart += *p;
    }
  }
  m_strId = aParts[0];
  if (m_strId.empty()) {
    strError = std::string("-P needs a decoder, as -P<decoder>:<option>=<value>:...; ours: ") + OwnDecoderNames() +
               ", e.g. -Puart:rx=TXD:baudrate=9600";
    return false;
  }
  m_bKind = DK_FOREIGN;
  for (const OPTION_NAMES& names : s_aDecoders)
    if (m_strId == names.pszId) m_bKind = names.bKind;
  for (std::size_t i = 1; i < aParts.size(); ++i) {
    const std::string& str = aParts[i];
    const std::size_t nEquals = str.find('=');
    if (nEquals == std::string::npos || nEquals == 0) {
      strError = "decoder " + m_strId + ": '" + str + "' is not <option>=<value>";
      return false;
    }
    const std::string strName = str.substr(0, nEquals);
    const std::string strValue = str.substr(nEquals + 1);
    for (const auto& option : m_aOptions) {
      if (option.first == strName) {
        strError = "decoder " + m_strId + ": option " + strName + " is given twice";
        return false;
      }
    }
    m_aOptions.emplace_back(strName, strValue);
    if (m_bKind != DK_FOREIGN && !ParseOption(strName, strValue, strError)) return false;
  }
  if (m_bKind == DK_FOREIGN) return true;
  // Every line a decoder cannot do without.
  const char* pszMissing = nullptr;
  if (m_bKind == DK_UART && m_aLines.empty()) pszMissing = "rx=<line>";
  if (m_bKind == DK_UART && m_aLines.size() > 1) {
    strError = "decoder uart: decodes one line, rx or tx, not both";
    return false;
  }
  if (m_bKind == DK_SPI) {
    bool bClk = false, bData = false;
    for (const DECODER_LINE& line : m_aLines) {
      bClk = bClk || line.strRole == "clk";
      bData = bData || line.strRole == "mosi" || line.strRole == "miso";
    }
    if (!bClk) pszMissing = "clk=<line>";
    else if (!bData) pszMissing = "mosi=<line> or miso=<line> (or both)";
  }
  if (m_bKind == DK_I2C) {
    bool bScl = false, bSda = false;
    for (const DECODER_LINE& line : m_aLines) {
      bScl = bScl || line.strRole == "scl";
      bSda = bSda || line.strRole == "sda";
    }
    if (!bScl) pszMissing = "scl=<line>";
    else if (!bSda) pszMissing = "sda=<line>";
  }
  if (pszMissing != nullptr) {
    strError = "decoder " + m_strId + ": give " + pszMissing;
    return false;
  }
  return true;
}

bool CDecoderRequest::ParseOption(const std::string& strName, const std::string& strValue, std::string& strError)
{
  const OPTION_NAMES* pNames = nullptr;
  for (const OPTION_NAMES& names : s_aDecoders)
    if (names.bKind == m_bKind) pNames = &names;
  SIG_ASSERT(pNames != nullptr, "DECODE");
  const std::string strWhat = "decoder " + m_strId + ": " + strName + "=" + strValue + " ";
  if (LineTarget(strName) != nullptr) {
    if (strValue.empty()) {
      strError = strWhat + "names no line; give a line number 0..15 or a line's name";
      return false;
    }
    m_aLines.push_back({strName, strValue, LineTarget(strName)});
    return true;
  }
  long lValue = 0;
  bool bGood = true;
  const char* pszValid = "";
  if (m_bKind == DK_UART) {
    if (strName == "baudrate") {
      pszValid = "a rate in bits per second, e.g. 9600, or auto";
      if (strValue == "auto") m_uart.dBaud = 0;
      else if ((bGood = ReadWhole(strValue, lValue) && lValue > 0)) m_uart.dBaud = static_cast<double>(lValue);
    } else if (strName == "data_bits") {
      pszValid = "5, 6, 7, 8 or 9";
      if ((bGood = ReadWhole(strValue, lValue) && lValue >= 5 && lValue <= 9)) m_uart.nDataBits = static_cast<int>(lValue);
    } else if (strName == "parity") {
      pszValid = "none, even, odd, mark or space";
      static const char* const s_apszParity[] = {"none", "even", "odd", "mark", "space"};
      bGood = false;
      for (int p = 0; p < 5; ++p) {
        if (strValue == s_apszParity[p]) {
          m_uart.bParity = static_cast<BYTE>(p);
          bGood = true;
        }
      }
      // sigrok's words for mark and space.
      if (strValue == "one") m_uart.bParity = UP_MARK, bGood = true;
      if (strValue == "zero") m_uart.bParity = UP_SPACE, bGood = true;
    } else if (strName == "stop_bits") {
      pszValid = "1, 1.5 or 2";
      if (strValue == "1" || strValue == "1.0") m_uart.nStopHalves = 2;
      else if (strValue == "1.5") m_uart.nStopHalves = 3;
      else if (strValue == "2" || strValue == "2.0") m_uart.nStopHalves = 4;
      else bGood = false;
    } else if (strName == "bit_order") {
      pszValid = "lsb-first or msb-first";
      bGood = ReadBitOrder(strValue, m_uart.bMsbFirst);
    } else if (strName == "invert" || strName == "invert_rx" || strName == "invert_tx") {
      pszValid = "yes or no";
      bGood = ReadYesNo(strValue, m_uart.bInvert);
    }
    if (pszValid[0] == '\0') {
      strError = "decoder uart: unknown option " + strName + "; options: " + pNames->pszLines + ", " + pNames->pszOptions;
      return false;
    }
  } else if (m_bKind == DK_SPI) {
    if (strName == "mode") {
      pszValid = "0, 1, 2 or 3";
      if ((bGood = ReadWhole(strValue, lValue) && lValue >= 0 && lValue <= 3)) {
        m_spi.bCpol = (lValue & 2) != 0;
        m_spi.bCpha = (lValue & 1) != 0;
      }
    } else if (strName == "cpol" || strName == "cpha") {
      pszValid = "0 or 1";
      if ((bGood = ReadWhole(strValue, lValue) && lValue >= 0 && lValue <= 1))
        (strName == "cpol" ? m_spi.bCpol : m_spi.bCpha) = lValue != 0;
    } else if (strName == "cs_polarity") {
      pszValid = "active-low or active-high";
      if (strValue == "active-low") m_spi.bCsActiveHigh = false;
      else if (strValue == "active-high") m_spi.bCsActiveHigh = true;
      else bGood = false;
    } else if (strName == "wordsize") {
      pszValid = "4 to 32";
      if ((bGood = ReadWhole(strValue, lValue) && lValue >= 4 && lValue <= 32)) m_spi.nWordSize = static_cast<int>(lValue);
    } else if (strName == "bit_order" || strName == "bitorder") {
      pszValid = "msb-first or lsb-first";
      bGood = ReadBitOrder(strValue, m_spi.bMsbFirst);
    }
    if (pszValid[0] == '\0') {
      strError = "decoder spi: unknown option " + strName + "; options: " + pNames->pszLines + ", " + pNames->pszOptions;
      return false;
    }
  } else {
    strError = "decoder i2c: unknown option " + strName + "; options: " + pNames->pszLines;
    return false;
  }
  if (!bGood) {
    strError = strWhat + "is not valid; give " + pszValid;
    return false;
  }
  return true;
}

bool CDecoderRequest::ResolveLines(const char* const apszNames[16], WORD wShown, std::string& strError)
{
  if (m_bKind == DK_FOREIGN && m_aLines.empty()) {
    // Which options are lines only the decoder knows.
    std::string strReason;
    const FOREIGN_MODULE* pModule = ForeignModule(strReason);
    if (pModule == nullptr) {
      strError = "decoder " + m_strId + " " + strReason;
      return false;
    }
    char achList[FOREIGN_TEXT_SIZE] = "";
    if (!pModule->pfnChannels(m_strId.c_str(), achList)) {
      strError = achList;
      return false;
    }
    const std::string strList = std::string(",") + achList + ",";
    std::vector<std::pair<std::string, std::string>> aOthers;
    for (const auto& option : m_aOptions) {
      if (strList.find("," + option.first + ",") != std::string::npos) {
        m_aLines.push_back({option.first, option.second, nullptr});
      } else {
        aOthers.push_back(option);
      }
    }
    m_aOptions = aOthers;
  }
  for (DECODER_LINE& line : m_aLines) {
    int nBit = -1;
    long lValue = 0;
    if (ReadWhole(line.strLine, lValue)) {
      if (lValue <= 15) nBit = static_cast<int>(lValue);
    }
    for (int b = 0; b < 16 && nBit < 0; ++b)
      if (line.strLine == apszNames[b]) nBit = b;
    if (nBit < 0) {
      std::string strNames;
      for (int b = 0; b < 16; ++b) {
        if (!(wShown & (1u << b))) continue;
        strNames += strNames.empty() ? "" : ", ";
        strNames += apszNames[b];
      }
      strError = "decoder " + m_strId + ": no line " + line.strLine + " for " + line.strRole +
                 "; give a number 0..15" + (strNames.empty() ? std::string() : " or a name: " + strNames);
      return false;
    }
    for (const DECODER_LINE& other : m_aLines) {
      if (&other != &line && other.nBit == nBit) {
        strError = "decoder " + m_strId + ": " + other.strRole + " and " + line.strRole + " are the same line " +
                   line.strLine;
        return false;
      }
    }
    line.nBit = nBit;
    if (line.pnBit != nullptr) *line.pnBit = nBit;
  }
  return true;
}

bool CDecoderRequest::Run(const CChangeList& changes, ANNOTATIONS& aOut, std::string& strNote, std::string& strError)
{
  strNote.clear();
  switch (m_bKind) {
    case DK_UART: {
      UART_SETTINGS settings = m_uart;
      if (settings.dBaud == 0) {
        bool bStandard = false;
        settings.dBaud = FindUartBaud(changes, settings.nLine, &bStandard);
        if (settings.dBaud == 0) {
          strError = "decoder uart: the baud rate of line " + m_aLines[0].strLine +
                     " cannot be found (it changes too seldom); give baudrate=<rate>";
          return false;
        }
        strNote = "decoder uart: " + std::to_string(static_cast<long>(settings.dBaud)) + " baud found on line " +
                  m_aLines[0].strLine + (bStandard ? "" : " (no standard rate within 2%)");
      }
      DecodeUart(settings, changes, aOut);
      m_uart.dBaud = settings.dBaud;
      return true;
    }
    case DK_SPI: DecodeSpi(m_spi, changes, aOut); return true;
    case DK_I2C:
      DecodeI2c(m_i2c, changes, aOut);
      SortAnnotations(aOut);
      return true;
    default: break;
  }
  std::vector<std::pair<std::string, int>> aChannels;
  for (const DECODER_LINE& line : m_aLines) aChannels.emplace_back(line.strRole, line.nBit);
  m_astrForeign.clear();
  return DecodeForeign(m_strId, aChannels, m_aOptions, changes, aOut, m_astrForeign, strError, m_pnPerMille, m_pbCancel);
}


bool DecodeCapture(const CCaptureFile& cf, std::vector<CDecoderRequest>& aRequests, std::vector<DECODED>& aDecoded,
                   std::vector<std::string>& astrNotes, std::string& strError)
{
  const char* apszNames[LINE_COUNT];
  for (int b = 0; b < LINE_COUNT; ++b) apszNames[b] = g_aszCaptureNames[b];
  WORD wShown = 0;
  for (int j = 0; j < cf.getNoOfLines(); ++j) wShown = static_cast<WORD>(wShown | cf.getLineMask(j));
  const CChangeList changes(cf);
  aDecoded.assign(aRequests.size(), DECODED());
  std::vector<std::string> astrIds;
  for (std::size_t d = 0; d < aRequests.size(); ++d) {
    CDecoderRequest& request = aRequests[d];
    astrIds.push_back(request.m_strId);
    std::string strNote;
    if (!request.ResolveLines(apszNames, wShown, strError)) return false;
    if (!request.Run(changes, aDecoded[d].aAnnotations, strNote, strError)) return false;
    aDecoded[d].astrTexts = request.m_astrForeign;
    if (!strNote.empty()) astrNotes.push_back(strNote);
  }
  NameDecoded(aDecoded, astrIds);
  return true;
}
