/*
 * Turns changes of clock and chip select into SPI words, reading the data lines at the sampling
 * edges. CheckSpi refuses contradicting mode options, RunSpi turns the request into SPI_SETTINGS,
 * and CSpiDecoder does the decoding. Its Feed picks the sampling edges while chip select is
 * active, and Shift gathers bits and puts out one annotation per connected data line when a word
 * is full. A word may span several Feed calls, as its state is kept in the decoder; one still
 * unfinished at the end is dropped.
 */
#include "decode/spi.h"

#include <cstring>

#include "decode/decoder.h"
#include "platform/sysassert.h"

namespace {

const OPTION_WORD s_aCsPolarity[] = {{"active-low", 0}, {"active-high", 1}};
const OPTION_WORD s_aBitOrder[] = {{"msb-first", 1}, {"lsb-first", 0}};

const DECODER_LINE_ROLE s_aLines[] = {{"clk", LN_REQUIRED}, {"mosi", LN_SOME}, {"miso", LN_SOME}, {"cs", LN_OPTIONAL}};
const DECODER_OPTION s_aOptions[] = {
    {"mode", "", "0", "0, 1, 2 or 3", 0, 3, {}},
    {"cpol", "", "0", "0 or 1", 0, 1, {}},
    {"cpha", "", "0", "0 or 1", 0, 1, {}},
    {"cs_polarity", "", "active-low", "active-low or active-high", 1, 0, s_aCsPolarity},
    {"wordsize", "", "8", "4 to 32", 4, 32, {}},
    {"bit_order", "bitorder", "msb-first", "msb-first or lsb-first", 1, 0, s_aBitOrder},
};
const ANNOTATION_KIND s_aClasses[] = {{"mosi", AR_FRAME, 0}, {"miso", AR_FRAME, 1}};

void SpiText(const ANNOTATION& ann, bool, std::string& strText) { AppendHex(ann.dwValue, ann.bBits, strText); }

// mode sets cpol and cpha: given beside it, they must agree with it.
bool CheckSpi(const CDecoderRequest& request, std::string& strError)
{
  const DECODER_VALUE* pMode = nullptr;
  for (const DECODER_VALUE& value : request.m_aValues)
    if (std::strcmp(s_aOptions[value.nOption].pszName, "mode") == 0) pMode = &value;
  // Without a given mode there is nothing to contradict, and cpol and cpha may take either value.
  if (pMode == nullptr) return true;
  for (const DECODER_VALUE& value : request.m_aValues) {
    const char* pszName = s_aOptions[value.nOption].pszName;
    // mode=2 wants cpol 1 and cpha 0, so cpha=1 beside it is refused. Other options are compared
    // with themselves and pass.
    const long lWanted = std::strcmp(pszName, "cpol") == 0 ? (pMode->lValue >> 1) & 1
                         : std::strcmp(pszName, "cpha") == 0 ? pMode->lValue & 1
                                                             : value.lValue;
    if (value.lValue == lWanted) continue;
    strError = "decoder spi: mode=" + std::to_string(pMode->lValue) + " and " + pszName + "=" + std::to_string(value.lValue) +
               " disagree; give mode, or cpol and cpha";
    return false;
  }
  return true;
}

bool RunSpi(const CDecoderRequest& request, DECODE_RUN& run)
{
  SPI_SETTINGS settings;
  settings.nClk = request.LineBit("clk");
  settings.nMosi = request.LineBit("mosi");
  settings.nMiso = request.LineBit("miso");
  settings.nCs = request.LineBit("cs");
  // mode, or cpol and cpha (CheckSpi: they agree).
  const long lMode = request.Value("mode");
  // Joining with "or" works because the defaults are all 0: mode=3 alone sets both flags, and
  // cpol=1 alone acts as mode 2.
  settings.bCpol = (lMode & 2) != 0 || request.Value("cpol") != 0;
  settings.bCpha = (lMode & 1) != 0 || request.Value("cpha") != 0;
  settings.bCsActiveHigh = request.Value("cs_polarity") != 0;
  settings.nWordSize = static_cast<int>(request.Value("wordsize"));
  settings.bMsbFirst = request.Value("bit_order") != 0;
  CSpiDecoder decoder(settings, run.aOut);
  return FeedInChunks(decoder, run);
}

DWORD Reversed(DWORD dwValue, int nBits)
{
  DWORD dwResult = 0;
  // In 8 bits 0x01 becomes 0x80, in 12 bits 0x800; bits from nBits up are left out.
  for (int b = 0; b < nBits; ++b)
    if (dwValue & (DWORD{1} << b)) dwResult |= DWORD{1} << (nBits - 1 - b);
  return dwResult;
}

}  // namespace

const DECODER_DESCRIPTOR g_descSpi = {"spi", s_aLines, s_aOptions, s_aClasses, SpiText, RunSpi, CheckSpi, true};

CSpiDecoder::CSpiDecoder(const SPI_SETTINGS& settings, ANNOTATIONS& aOut) : m_settings(settings), m_aOut(aOut)
{
  SIG_ASSERT(settings.nClk >= 0 && (settings.nMosi >= 0 || settings.nMiso >= 0), "DECODE");
  // Up to 32 bits a word fits the DWORD it is shifted into.
  SIG_ASSERT(settings.nWordSize >= 4 && settings.nWordSize <= 32, "DECODE");
}

void CSpiDecoder::Feed(const CHANGE* pChanges, std::size_t nChanges)
{
  const WORD wClk = static_cast<WORD>(1u << m_settings.nClk);
  // Without chip select the mask is 0, so the tests on it below do not fire and m_bActive stays
  // true.
  const WORD wCs = m_settings.nCs >= 0 ? static_cast<WORD>(1u << m_settings.nCs) : 0;
  // The clock level that a sampling edge goes to: rising in modes 0 and 3.
  const WORD wSampleLevel = m_settings.bCpol == m_settings.bCpha ? wClk : 0;
  const WORD wWatched = static_cast<WORD>(wClk | wCs);
  std::size_t i = 0;
  if (!m_bHaveLevels && nChanges > 0) {
    m_bHaveLevels = true;
    m_wLines = pChanges[0].Lines();
    // Taken from the level, not an edge, so a capture that starts with chip select already active
    // decodes from its first clock.
    if (wCs != 0) m_bActive = ((m_wLines & wCs) != 0) == m_settings.bCsActiveHigh;
    i = 1;
  }
  // Only the clock and chip select move the decoder; m_wLines keeps theirs.
  for (; (i = NextWatchedChange(pChanges, i, nChanges, m_wLines, wWatched)) < nChanges; ++i) {
    const CHANGE& c = pChanges[i];
    const WORD wChanged = static_cast<WORD>(m_wLines ^ c.Lines());
    m_wLines = c.Lines();
    if (wChanged & wCs) {
      // A word cut short by chip select is dropped.
      m_bActive = ((c.Lines() & wCs) != 0) == m_settings.bCsActiveHigh;
      m_nBits = 0;
    }
    // Comes after the chip select step: an edge in the same change that activates it counts as the
    // first bit, and one in the change that ends it does not. In mode 1 wSampleLevel is 0, so
    // falling edges sample.
    if ((wChanged & wClk) && (c.Lines() & wClk) == wSampleLevel && m_bActive) Shift(c);
  }
}

void CSpiDecoder::Shift(const CHANGE& c)
{
  if (m_nBits == 0) {
    m_w64First = c.Tick();
    // Words shorter than 32 bits would otherwise keep bits of the word before above their own.
    m_dwMosi = m_dwMiso = 0;
  }
  // Saved before it is overwritten, to get the last bit's length: edges at 700 and 800 end the
  // word at 900. With four bits or more, both edges lie in the same word.
  const std::uint64_t w64Previous = m_w64Last;
  m_w64Last = c.Tick();
  if (m_settings.nMosi >= 0) m_dwMosi = (m_dwMosi << 1) | ((c.Lines() >> m_settings.nMosi) & 1u);
  if (m_settings.nMiso >= 0) m_dwMiso = (m_dwMiso << 1) | ((c.Lines() >> m_settings.nMiso) & 1u);
  if (++m_nBits < m_settings.nWordSize) return;
  // The next sampling edge starts a new word, so words can follow each other under one chip
  // select.
  m_nBits = 0;
  const int nBits = m_settings.nWordSize;
  // The word ends a bit after its last sampling edge, a bit as long as the one before.
  const std::uint64_t w64End = c.Tick() + (c.Tick() - w64Previous);
  const BYTE bBits = static_cast<BYTE>(nBits);
  if (m_settings.nMosi >= 0) {
    // The first bit shifted in ends up highest, which is right for msb-first; lsb-first needs the
    // word turned round.
    const DWORD dw = m_settings.bMsbFirst ? m_dwMosi : Reversed(m_dwMosi, nBits);
    m_aOut.push_back({m_w64First, w64End, dw, AC_SPI_MOSI, bBits, 0});
  }
  if (m_settings.nMiso >= 0) {
    const DWORD dw = m_settings.bMsbFirst ? m_dwMiso : Reversed(m_dwMiso, nBits);
    m_aOut.push_back({m_w64First, w64End, dw, AC_SPI_MISO, bBits, 0});
  }
}

void DecodeSpi(const SPI_SETTINGS& settings, const CChangeList& changes, ANNOTATIONS& aOut)
{
  CSpiDecoder decoder(settings, aOut);
  // The whole list goes in at once, and no closing call is needed, since Shift puts out each word
  // as it fills.
  decoder.Feed(changes.data(), changes.size());
}
