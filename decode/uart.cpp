/*
 * Turns the changes of one logic line into UART annotations: start, data, parity, stop, errors and
 * breaks. RunUart reads the request into settings, has FindUartBaud measure the rate when none was
 * given, then feeds the changes in chunks to a CUartDecoder and finishes it at the capture's end.
 * The decoder is a state machine (idle, in a frame, possible break) that keeps its place between
 * Feed calls, so a frame may lie across two chunks. It samples the line in the middle of each bit,
 * counted from the start edge. UartText later turns an annotation's class, value and style into
 * the text shown.
 */
#include "decode/uart.h"

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "decode/decoder.h"

#include "platform/sysassert.h"

namespace {

// FindUartBaud returns the first entry within 2%, so the order decides where two ranges overlap: a
// measured 253000 is within 2% of both 250000 and 256000, and is taken as 250000.
const double s_adStandardBauds[] = {50,     75,     110,    134,     150,     200,     300,     600,
                                    1200,   1800,   2400,   4800,    9600,    14400,   19200,   28800,
                                    31250,  38400,  57600,  76800,   115200,  128000,  230400,  250000,
                                    256000, 460800, 500000, 576000,  921600,  1000000, 1152000, 1500000,
                                    2000000, 2500000, 3000000, 3500000, 4000000};

// Fewer intervals than this around the shortest one count as glitches.
constexpr int STABLE_COUNT = 3;
// Intervals up to this many times the shortest belong to it.
constexpr double STABLE_SPREAD = 1.5;
// Intervals looked at, from the first change on.
constexpr std::size_t INTERVALS_WANTED = 8192;
// N intervals need N + 1 edges, and the list's first entry gives only the starting level: hence
// the 2.
static_assert(INTERVALS_WANTED + 2 <= CChangeList::STREAM_PREFIX, "a streamed list holds the intervals the rate is found from");

// RunUart takes the value 0 as the request to find the rate itself.
const OPTION_WORD s_aAuto[] = {{"auto", 0}};
// sigrok's words for mark and space besides ours.
const OPTION_WORD s_aParity[] = {{"none", UP_NONE}, {"even", UP_EVEN},   {"odd", UP_ODD},     {"mark", UP_MARK},
                                 {"space", UP_SPACE}, {"ignore", UP_IGNORE}, {"one", UP_MARK}, {"zero", UP_SPACE}};
// Stop bits are counted in halves so that 1.5 stays a whole number, 3; FrameEnd and PutFrame
// divide by 2.0 to get bits back.
const OPTION_WORD s_aStopHalves[] = {{"0", 0},   {"0.0", 0}, {"0.5", 1}, {"1", 2},
                                     {"1.0", 2}, {"1.5", 3}, {"2", 4},   {"2.0", 4}};
// hex is sigrok's default: ours, with the character beside.
const OPTION_WORD s_aFormats[] = {{"hex", UF_HEX_ASCII}, {"ascii", UF_ASCII}, {"dec", UF_DEC}, {"oct", UF_OCT}, {"bin", UF_BIN}};
const OPTION_WORD s_aBitOrder[] = {{"lsb-first", 0}, {"msb-first", 1}};
const OPTION_WORD s_aYesNo[] = {{"yes", 1}, {"no", 0}, {"1", 1}, {"0", 0}};

const DECODER_LINE_ROLE s_aLines[] = {{"rx", LN_ONE}, {"tx", LN_ONE}};
const DECODER_OPTION s_aOptions[] = {
    {"baudrate", "", "auto", "a rate in bits per second, e.g. 9600, or auto", 1, LONG_MAX, s_aAuto},
    {"data_bits", "", "8", "5, 6, 7, 8 or 9", 5, 9, {}},
    {"parity", "", "none", "none, even, odd, mark, space or ignore (sigrok's one and zero too)", 1, 0, s_aParity},
    {"stop_bits", "", "1", "0, 0.5, 1, 1.5 or 2", 1, 0, s_aStopHalves},
    {"bit_order", "", "lsb-first", "lsb-first or msb-first", 1, 0, s_aBitOrder},
    {"invert", "invert_rx invert_tx", "no", "yes or no", 1, 0, s_aYesNo},
    {"format", "", "hex", "hex, ascii, dec, oct or bin", 1, 0, s_aFormats},
};
const ANNOTATION_KIND s_aClasses[] = {
    {"start", AR_PART, 0}, {"data", AR_FRAME, 0},  {"parity", AR_PART, 0}, {"stop", AR_PART, 0},
    {"error", AR_ERROR, 0}, {"error", AR_ERROR, 0}, {"break", AR_ERROR, 0},
};

// Digits of dwValue in base nBase (8 or 2), nDigits at least.
void AppendDigits(DWORD dwValue, unsigned nBase, int nDigits, std::string& strText)
{
  // The digits come lowest first and are put in front, so they are built apart from what strText
  // already holds. 65 in base 8 with three digits gives 1, 0, 1: "101".
  std::string str;
  for (; dwValue != 0 || static_cast<int>(str.size()) < nDigits; dwValue /= nBase)
    str.insert(str.begin(), static_cast<char>('0' + dwValue % nBase));
  strText += str;
}

// Some styles replace strText and others append to it, so it must come in empty if the value is to
// stand alone. UF_HEX_ASCII has no case of its own and takes the path after the switch.
void DataText(const ANNOTATION& ann, bool bShort, std::string& strText)
{
  const bool bPrintable = IsPrintable(ann.dwValue);
  switch (ann.bStyle) {
    case UF_ASCII:
      if (bPrintable) {
        strText.assign(1, static_cast<char>(ann.dwValue));
        return;
      }
      strText += '[';
      // Five to eight data bits are all written at a width of 8 bits, and nine at 12, the next
      // whole hex digit.
      AppendHex(ann.dwValue, ann.bBits <= 8 ? 8 : 12, strText);
      strText += ']';
      return;
    case UF_DEC: strText += std::to_string(ann.dwValue); return;
    case UF_HEX: AppendHex(ann.dwValue, ann.bBits, strText); return;
    // Three bits to an octal digit, rounded up: 8 or 9 data bits give 3 digits, 5 or 6 give 2.
    case UF_OCT: AppendDigits(ann.dwValue, 8, (ann.bBits + 2) / 3, strText); return;
    case UF_BIN: AppendDigits(ann.dwValue, 2, ann.bBits, strText); return;
    default: break;
  }
  // The band shows a printable character as it is.
  if (bShort && bPrintable) {
    strText.assign(1, static_cast<char>(ann.dwValue));
    return;
  }
  AppendHex(ann.dwValue, ann.bBits, strText);
  if (bPrintable) {
    // The tab parts the hex digits from the character, which may itself be a digit.
    strText += '\t';
    strText += static_cast<char>(ann.dwValue);
  }
}

void UartText(const ANNOTATION& ann, bool bShort, std::string& strText)
{
  switch (ann.bClass) {
    case AC_UART_START: strText = "start"; break;
    case AC_UART_STOP: strText = "stop"; break;
    case AC_UART_PARITY: strText.assign(1, ann.dwValue != 0 ? '1' : '0'); break;
    case AC_UART_FRAMING_ERROR: strText = "framing error"; break;
    case AC_UART_PARITY_ERROR: strText = "parity error"; break;
    case AC_UART_BREAK: strText = "break"; break;
    case AC_UART_DATA: DataText(ann, bShort, strText); break;
    default: SIG_ASSERT(false, "DECODE");
  }
}

bool RunUart(const CDecoderRequest& request, DECODE_RUN& run)
{
  UART_SETTINGS settings;
  const DECODER_LINE& line = request.m_aLines[0];
  settings.nLine = line.nBit;
  settings.dBaud = static_cast<double>(request.Value("baudrate"));
  settings.nDataBits = static_cast<int>(request.Value("data_bits"));
  settings.bParity = static_cast<BYTE>(request.Value("parity"));
  settings.nStopHalves = static_cast<int>(request.Value("stop_bits"));
  settings.bMsbFirst = request.Value("bit_order") != 0;
  settings.bInvert = request.Value("invert") != 0;
  settings.bFormat = static_cast<BYTE>(request.Value("format"));
  // Each bit must span two ticks at least.
  const auto bFits = [&run](double dBaud) { return dBaud * 2 <= static_cast<double>(run.changes.m_w64Frequency); };
  // At 1000000 ticks per second the highest rate accepted is 500000. A rate of 0 skips this check
  // and is tested once it has been found.
  if (settings.dBaud != 0 && !bFits(settings.dBaud)) {
    run.strError = "decoder uart: baudrate=" + std::to_string(request.Value("baudrate")) +
                   " is above half the capture's tick rate; give at most " + std::to_string(run.changes.m_w64Frequency / 2);
    return false;
  }
  if (settings.dBaud == 0) {
    bool bStandard = false;
    settings.dBaud = FindUartBaud(run.changes, settings.nLine, &bStandard);
    if (settings.dBaud == 0 || !bFits(settings.dBaud)) {
      run.strError = "decoder uart: the baud rate of line " + line.strLine +
                     " cannot be found (it changes too seldom); give baudrate=<rate>";
      return false;
    }
    const std::string strRate = std::to_string(static_cast<long>(settings.dBaud)) + " baud";
    run.strNote = "decoder uart: " + strRate + " found on line " + line.strLine + (bStandard ? "" : " (no standard rate within 2%)");
    // A standard rate leaves only the note; a guessed one also sets the warning, as frames read at
    // a wrong rate can still look plausible.
    if (!bStandard) run.strWarning = strRate + " guessed (no standard rate within 2%): give baudrate=<rate>";
  }
  CUartDecoder decoder(settings, run.changes.m_w64Frequency, run.aOut);
  if (!FeedInChunks(decoder, run)) return false;
  // A line that stays idle after its last byte has no further change to push the remaining bit
  // middles through, so without this call the last frame could be lost.
  decoder.Finish(run.changes.EndTick());
  return true;
}

}  // namespace

const DECODER_DESCRIPTOR g_descUart = {"uart", s_aLines, s_aOptions, s_aClasses, UartText, RunUart, nullptr, true};

// The mean length of the shortest group of similar intervals on the masked lines, in ticks, taken
// as one bit's length; 0 when no group is large enough. Averaging evens out the rounding of single
// edges to whole ticks.
double ShortestStableInterval(const CChangeList& changes, WORD wMask)
{
  if (changes.size() < 2) return 0;
  // The intervals between the lines' changes, in one pass over the list as
  // far as the first INTERVALS_WANTED of them: enough to tell the shortest
  // stable one, and a long capture is not read twice for it.
  const std::uint64_t w64Mask = wMask;
  std::vector<std::uint64_t> aw64Intervals;
  const CHANGE* p = changes.data();
  const std::size_t n = changes.size();
  std::uint64_t w64Level = p[0].w64Packed & w64Mask;
  std::uint64_t w64Last = 0;
  // The first edge only sets w64Last: the time before it is idle of unknown length, not an
  // interval between two edges.
  bool bHaveEdge = false;
  for (std::size_t i = 1;; ++i) {
    while (i < n && (p[i].w64Packed & w64Mask) == w64Level) ++i;
    if (i == n) break;
    w64Level = p[i].w64Packed & w64Mask;
    if (bHaveEdge) aw64Intervals.push_back(p[i].Tick() - w64Last);
    bHaveEdge = true;
    w64Last = p[i].Tick();
    if (aw64Intervals.size() >= INTERVALS_WANTED) break;
  }
  // Each pass looks at the intervals from dFloor on; one that finds too few
  // near its shortest raises the floor past them. The passes are few, each linear.
  double dFloor = 0;
  // With intervals 2, 104, 104, 105 and 208, the first pass finds 2 alone below its limit of 3 and
  // raises the floor to 3. The second starts at 104, counts three below 156 and returns 313 / 3,
  // about 104.3.
  for (int nPass = 0; nPass < 16; ++nPass) {
    std::uint64_t w64Shortest = std::numeric_limits<std::uint64_t>::max();
    for (std::uint64_t w64 : aw64Intervals)
      if (static_cast<double>(w64) >= dFloor && w64 < w64Shortest) w64Shortest = w64;
    // The maximum left in place means that no interval reaches the floor any more.
    if (w64Shortest == std::numeric_limits<std::uint64_t>::max() || w64Shortest == 0) return 0;
    const double dLimit = static_cast<double>(w64Shortest) * STABLE_SPREAD;
    double dSum = 0;
    int nCount = 0;
    for (std::uint64_t w64 : aw64Intervals) {
      const double dInterval = static_cast<double>(w64);
      if (w64 >= w64Shortest && dInterval < dLimit) {
        dSum += dInterval;
        ++nCount;
      }
    }
    if (nCount >= STABLE_COUNT) return dSum / nCount;
    dFloor = dLimit;
  }
  return 0;
}

// The rate of the line, snapped to a standard one within 2%, else rounded to a whole number; 0
// when no stable interval is found. pbStandard may be null.
double FindUartBaud(const CChangeList& changes, int nLine, bool* pbStandard)
{
  if (pbStandard != nullptr) *pbStandard = false;
  const double dInterval = ShortestStableInterval(changes, static_cast<WORD>(1u << nLine));
  if (changes.m_w64Frequency == 0 || dInterval <= 0) return 0;
  // At 1000000 ticks per second an interval of 104.3 ticks gives about 9585 baud, which lies
  // within 192 of 9600 and becomes 9600.
  const double dBaud = changes.m_w64Frequency / dInterval;
  for (double dStandard : s_adStandardBauds) {
    if (std::fabs(dBaud - dStandard) <= 0.02 * dStandard) {
      if (pbStandard != nullptr) *pbStandard = true;
      return dStandard;
    }
  }
  return std::round(dBaud);
}

// Annotations go straight into the caller's aOut through a reference, so that list must outlive
// the decoder.
CUartDecoder::CUartDecoder(const UART_SETTINGS& settings, std::uint64_t w64Frequency, ANNOTATIONS& aOut)
    : m_settings(settings),
      m_aOut(aOut),
      m_dBitTicks(w64Frequency / settings.dBaud)
{
  // A packed change holds the line levels in its low 16 bits, so the line's number must stay below
  // 16.
  SIG_ASSERT(settings.dBaud > 0 && settings.nLine >= 0 && settings.nLine < 16, "DECODE");
  SIG_ASSERT(settings.nDataBits >= 5 && settings.nDataBits <= 9, "DECODE");
}

// Each position is worked out from the frame's start, so rounding does not add up over the bits.
// At 104.1667 ticks a bit, 9.5 bits land on tick 990; adding rounded steps of 104 to a first 52
// would reach only 988.
std::uint64_t CUartDecoder::BitTick(double dBits) const
{
  return m_w64FrameStart + static_cast<std::uint64_t>(std::llround(dBits * m_dBitTicks));
}

void CUartDecoder::Feed(const CHANGE* pChanges, std::size_t nChanges)
{
  const int nLine = m_settings.nLine;
  const bool bInvert = m_settings.bInvert;
  const std::uint64_t w64Mask = std::uint64_t{1} << nLine;
  std::size_t i = 0;
  // The first change ever fed tells only the line's level. It is no edge, so a line that is low
  // from the beginning starts no frame.
  if (!m_bHaveLevel && nChanges > 0) {
    m_bHaveLevel = true;
    m_bLevel = ((pChanges[0].Lines() & w64Mask) != 0) != bInvert;
    i = 1;
  }
  while (i < nChanges) {
    // The changes that neither move the line nor pass a bit's middle cost
    // one comparison each.
    const std::uint64_t w64Raw = m_bLevel != bInvert ? w64Mask : 0;
    if (m_bState == S_FRAME) {
      // The tick sits above the 16 line bits; filling those with ones makes a change on the very
      // tick of the next point still compare as not past it, whatever its lines are.
      const std::uint64_t w64Limit = (m_w64NextPoint << 16) | 0xFFFF;
      while (i < nChanges && (pChanges[i].w64Packed & w64Mask) == w64Raw && pChanges[i].w64Packed <= w64Limit) ++i;
    } else {
      while (i < nChanges && (pChanges[i].w64Packed & w64Mask) == w64Raw) ++i;
    }
    // Points still due stay pending: the next Feed or Finish reads them.
    if (i == nChanges) break;
    // Points before this change are read with the level held until then, so m_bLevel is updated
    // only after them. A point on the same tick as the change is left for later and sees the new
    // level.
    const CHANGE& c = pChanges[i++];
    while (m_bState == S_FRAME && m_w64NextPoint < c.Tick()) ReadPoint(m_bLevel);
    const bool bLevel = ((c.Lines() & w64Mask) != 0) != bInvert;
    if (bLevel == m_bLevel) continue;
    m_bLevel = bLevel;
    if (!bLevel) {
      // Only a fall while idle is a start edge; within a frame it is just data. The points read
      // above may have made the state idle a moment ago, which lets the next frame begin right
      // after the stop bit.
      if (m_bState == S_IDLE) {
        m_bState = S_FRAME;
        m_w64FrameStart = c.Tick();
        m_nPoint = 0;
        m_dwData = 0;
        m_nOnes = 0;
        m_bRose = false;
        m_w64NextPoint = BitTick(0.5);
      }
    } else if (m_bState == S_FRAME) {
      // A single rise rules out a break: EndFrame then reports a low stop bit as a framing error
      // at once.
      m_bRose = true;
    } else if (m_bState == S_BREAK) {
      // Low for longer than a whole frame with its stop bits: a break; else
      // the frame read, with its framing error.
      if (c.Tick() > FrameEnd()) {
        m_aOut.push_back({m_w64FrameStart, c.Tick(), 0, AC_UART_BREAK, 0, 0});
      } else {
        // The line rose after the stop bit's middle but no later than the frame's end.
        PutFrame(false);
      }
      m_bState = S_IDLE;
    }
  }
}

// Reads the points up to and including the end tick with the last known level, then settles what
// is still open. To be called once, after the last Feed.
void CUartDecoder::Finish(std::uint64_t w64EndTick)
{
  while (m_bState == S_FRAME && m_w64NextPoint <= w64EndTick) ReadPoint(m_bLevel);
  // A break reaches the end; a frame cut off there is dropped.
  if (m_bState == S_BREAK && w64EndTick > FrameEnd()) m_aOut.push_back({m_w64FrameStart, w64EndTick, 0, AC_UART_BREAK, 0, 0});
  m_bState = S_IDLE;
}

// Takes the line's level at the middle of bit m_nPoint and sets the next point. Point 0 is the
// start bit, 1 to nDataBits are data, then comes parity if there is one, then the stop bit.
void CUartDecoder::ReadPoint(bool bLevel)
{
  const int nDataBits = m_settings.nDataBits;
  const bool bParity = m_settings.bParity != UP_NONE;
  if (m_nPoint == 0) {
    // High in the middle of the start bit: a glitch, not a frame.
    if (bLevel) {
      m_bState = S_IDLE;
      return;
    }
  } else if (m_nPoint <= nDataBits) {
    if (bLevel) {
      // The first data bit on the wire goes to bit 0; PutFrame turns the order round if needed.
      // Highs at points 1 and 7 give 0x01 | 0x40 = 0x41.
      m_dwData |= DWORD{1} << (m_nPoint - 1);
      ++m_nOnes;
    }
  } else if (bParity && m_nPoint == nDataBits + 1) {
    m_bParityBit = bLevel;
  } else {
    EndFrame(bLevel);
    return;
  }
  ++m_nPoint;
  // With 8 data bits the stop bit is point 9, or 10 with parity.
  const int nStopPoint = 1 + nDataBits + (bParity ? 1 : 0);
  if (m_nPoint < nStopPoint) {
    m_w64NextPoint = BitTick(m_nPoint + 0.5);
  } else if (m_settings.nStopHalves == 0) {
    EndFrame(true);  // no stop bit to read
  } else {
    // The middle of the first stop bit, or of half a one.
    m_w64NextPoint = BitTick(m_nPoint + (m_settings.nStopHalves == 1 ? 0.25 : 0.5));
  }
}

// The frame's end including all its stop bits: 10 bits after the start edge for 8 data bits, no
// parity and 1 stop bit. Feed and Finish hold a low line against it to tell a break.
std::uint64_t CUartDecoder::FrameEnd() const
{
  const int nParityBits = m_settings.bParity != UP_NONE ? 1 : 0;
  return BitTick(1 + m_settings.nDataBits + nParityBits + m_settings.nStopHalves / 2.0);
}

void CUartDecoder::EndFrame(bool bStopHigh)
{
  // Idle from the first stop bit's middle on, not from the frame's end, so a next start edge that
  // comes slightly early is still caught.
  m_bState = S_IDLE;
  if (!bStopHigh && !m_bRose) {
    // Low from the start edge through the stop bit: a break if it stays low
    // past the frame's end, which the line's rise tells.
    m_bState = S_BREAK;
    return;
  }
  PutFrame(bStopHigh);
}

// Appends the frame's annotations in the order of their starts, a parity error following the
// parity bit it belongs to. m_dwData, m_nOnes and m_bParityBit must still be this frame's, which
// holds for a call delayed by the break state too, as no new frame starts meanwhile.
void CUartDecoder::PutFrame(bool bStopHigh)
{
  const int nDataBits = m_settings.nDataBits;
  const bool bParity = m_settings.bParity != UP_NONE;
  DWORD dwValue = m_dwData;
  if (m_settings.bMsbFirst) {
    dwValue = 0;
    // Mirrors the bits within the frame's width: with 8 data bits, 0x82 becomes 0x41.
    for (int b = 0; b < nDataBits; ++b)
      if (m_dwData & (DWORD{1} << b)) dwValue |= DWORD{1} << (nDataBits - 1 - b);
  }
  const BYTE bBits = static_cast<BYTE>(nDataBits);
  m_aOut.push_back({m_w64FrameStart, BitTick(1), 0, AC_UART_START, 0, 0});
  m_aOut.push_back({BitTick(1), BitTick(1 + nDataBits), dwValue, AC_UART_DATA, bBits, 0, m_settings.bFormat});
  double dStop = 1 + nDataBits;
  if (bParity) {
    const std::uint64_t w64Start = BitTick(dStop);
    const std::uint64_t w64End = BitTick(dStop + 1);
    m_aOut.push_back({w64Start, w64End, m_bParityBit ? 1u : 0u, AC_UART_PARITY, 1, 0});
    bool bGood = true;
    // Even and odd parity count the parity bit with the data: 0x41 has two ones, so under even
    // parity a parity bit of 1 makes three and is an error. UP_IGNORE falls to the default and
    // stays good.
    const int nOnes = m_nOnes + (m_bParityBit ? 1 : 0);
    switch (m_settings.bParity) {
      case UP_EVEN: bGood = nOnes % 2 == 0; break;
      case UP_ODD: bGood = nOnes % 2 == 1; break;
      case UP_MARK: bGood = m_bParityBit; break;
      case UP_SPACE: bGood = !m_bParityBit; break;
      default: break;
    }
    if (!bGood) m_aOut.push_back({w64Start, w64End, 0, AC_UART_PARITY_ERROR, 0, 0});
    dStop += 1;
  }
  if (m_settings.nStopHalves == 0) return;
  // A framing error takes the place of the stop annotation, over the same span.
  m_aOut.push_back({BitTick(dStop), BitTick(dStop + m_settings.nStopHalves / 2.0), 0,
                    static_cast<BYTE>(bStopHigh ? AC_UART_STOP : AC_UART_FRAMING_ERROR), 0, 0});
}

// Decodes a whole list in one go. The rate must be set already: 0, which RunUart resolves, fails
// the constructor's assertion here.
void DecodeUart(const UART_SETTINGS& settings, const CChangeList& changes, ANNOTATIONS& aOut)
{
  CUartDecoder decoder(settings, changes.m_w64Frequency, aOut);
  decoder.Feed(changes.data(), changes.size());
  decoder.Finish(changes.EndTick());
}
