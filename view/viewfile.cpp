// The view's file: written, and read as far as it fits.
#include "view/viewfile.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "view/measure.h"

namespace {

// The number in str (decimal), false when it is none.
bool ReadNumber(const std::string& str, std::uint64_t& u64)
{
  // Refuses signs, spaces and empty text, which strtoull alone would let through. The limit of 19
  // digits rules out overflow: 9999999999999999999 is still below 2^64. On false u64 keeps its old
  // value.
  if (str.empty() || str.find_first_not_of("0123456789") != std::string::npos || str.size() > 19) return false;
  u64 = std::strtoull(str.c_str(), nullptr, 10);
  return true;
}

// Strips '\r' too, so a file with CRLF line ends reads the same as one with LF.
std::string Trimmed(const std::string& str)
{
  const std::size_t nFirst = str.find_first_not_of(" \t\r");
  // An empty or blank string must leave here, as substr would throw on npos.
  if (nFirst == std::string::npos) return std::string();
  return str.substr(nFirst, str.find_last_not_of(" \t\r") - nFirst + 1);
}

}  // namespace

std::string ViewFileName(const std::string& strCapture)
{
  // The last '.' counts only behind the last '/': in "runs.d/cap" the dot is at 4 and the own name
  // begins at 7, so the result is "runs.d/cap.view", while "a/cap.vcd" gives "a/cap.view".
  const std::size_t nSlash = strCapture.rfind('/');
  const std::size_t nOwn = nSlash == std::string::npos ? 0 : nSlash + 1;
  const std::size_t nDot = strCapture.rfind('.');
  // A '.' that begins the own name starts no extension.
  const bool bExtension = nDot != std::string::npos && nDot > nOwn;
  return (bExtension ? strCapture.substr(0, nDot) : strCapture) + VIEW_EXTENSION;
}

// Builds "id:option=value:role=line", then ",id:option=value" for each stacked decoder, in the
// order the request holds them.
std::string DecoderRequestText(const CDecoderRequest& request)
{
  std::string str = request.m_strId;
  for (const auto& option : request.m_aOptions) str += ":" + option.first + "=" + option.second;
  for (const DECODER_LINE& line : request.m_aLines) {
    // A role that is also among the options has been written with them already; it must not appear
    // twice.
    const bool bInOptions = std::any_of(request.m_aOptions.begin(), request.m_aOptions.end(),
                                        [&line](const auto& option) { return option.first == line.strRole; });
    if (!bInOptions) str += ":" + line.strRole + "=" + line.strLine;
  }
  for (const STACKED_DECODER& stacked : request.m_aStack) {
    str += "," + stacked.strId;
    for (const auto& option : stacked.aOptions) str += ":" + option.first + "=" + option.second;
  }
  return str;
}

bool MoveNumberedLines(CDecoderRequest& request, const int anBitOf[LINE_COUNT], int& nGone)
{
  // All changes go into a copy, so a line found gone halfway leaves the request untouched.
  CDecoderRequest moved = request;
  for (DECODER_LINE& line : moved.m_aLines) {
    std::uint64_t u64 = 0;
    // A number beyond the lines is left for ResolveLines to refuse.
    if (!ReadNumber(line.strLine, u64) || u64 >= LINE_COUNT) continue;
    if (anBitOf[u64] < 0) {
      nGone = static_cast<int>(u64);
      return false;
    }
    // With anBitOf[3] == 1 the line "3" becomes "1". Each line is looked up once by its old
    // number, so two lines that swap bits don't chain into each other.
    const std::string strNow = std::to_string(anBitOf[u64]);
    // The option of the same role has to follow, because DecoderRequestText writes the option and
    // skips the line.
    for (auto& option : moved.m_aOptions)
      if (option.first == line.strRole) option.second = strNow;
    line.strLine = strNow;
  }
  request = moved;
  return true;
}

std::string ViewText(const VIEW_STATE& vs)
{
  std::ostringstream os;
  os << "# SIGTRACE view\n";
  // First: the lines the bits below are of.
  if (!vs.strSelect.empty()) os << "select = " << vs.strSelect << "\n";
  for (int b = 0; b < LINE_COUNT; ++b)
    if (vs.abNamed[b]) os << "name." << b << " = " << vs.astrNames[b] << "\n";
  for (int b = 0; b < LINE_COUNT; ++b)
    if (!vs.astrVariables[b].empty()) os << "variable." << b << " = " << vs.astrVariables[b] << "\n";
  os << "names = " << (vs.bNamesShown ? "shown" : "hidden") << "\n";
  if (vs.bWindow) os << "window = " << vs.u64Min << " " << vs.u64Max << "\n";
  os << "time axis = " << (vs.bTimeAxis ? "shown" : "hidden") << "\n";
  os << "readout = " << vs.nReadout << "\n";
  if (vs.bZero) os << "zero = " << vs.u64Zero << "\n";
  // Markers are numbered from 1 in the file and from 0 in the arrays; ParseView takes the 1 off
  // again.
  for (int k = 0; k < MARKER_COUNT; ++k)
    if (vs.abMarker[k]) os << "marker." << (k + 1) << " = " << vs.au64Marker[k] << "\n";
  for (const std::string& strDecoder : vs.astrDecoders) os << "decoder = " << strDecoder << "\n";
  for (const std::string& strBus : vs.astrBuses) os << "bus = " << strBus << "\n";
  // An empty list writes no line at all: ParseView refuses an empty value, and without the key its
  // list stays empty as well.
  if (!vs.anLines.empty()) {
    os << "lines = ";
    for (std::size_t j = 0; j < vs.anLines.size(); ++j) os << (j == 0 ? "" : ",") << vs.anLines[j];
    os << "\n";
  }
  return os.str();
}

// Keys may come in any order, and a missing one keeps the default of VIEW_STATE. A repeated
// decoder or bus adds an entry. Notes are appended to what astrNotes already holds.
VIEW_STATE ParseView(const std::string& strText, std::vector<std::string>& astrNotes)
{
  VIEW_STATE vs;
  std::istringstream is(strText);
  std::string strLine;
  int nLine = 0;
  while (std::getline(is, strLine)) {
    // Blank lines and comments count too, so the number in a note is the line's place in the text.
    ++nLine;
    const std::string strTrimmed = Trimmed(strLine);
    if (strTrimmed.empty() || strTrimmed[0] == '#') continue;
    // The first '=' splits the line, so a value may hold more of them, as decoder strings do:
    // "decoder = id:role=2" has the value "id:role=2".
    const std::size_t nEquals = strTrimmed.find('=');
    const std::string strWhere = "line " + std::to_string(nLine) + ": ";
    if (nEquals == std::string::npos) {
      astrNotes.push_back(strWhere + "no key = value");
      continue;
    }
    const std::string strKey = Trimmed(strTrimmed.substr(0, nEquals));
    const std::string strValue = Trimmed(strTrimmed.substr(nEquals + 1));
    std::uint64_t u64 = 0;
    bool bRead = true;
    if (strKey.rfind("name.", 0) == 0) {
      bRead = ReadNumber(strKey.substr(5), u64) && u64 < LINE_COUNT;
      if (bRead) {
        vs.astrNames[u64] = strValue;
        vs.abNamed[u64] = true;
      }
    } else if (strKey.rfind("variable.", 0) == 0) {
      bRead = ReadNumber(strKey.substr(9), u64) && u64 < LINE_COUNT && !strValue.empty();
      if (bRead) vs.astrVariables[u64] = strValue;
    } else if (strKey.rfind("marker.", 0) == 0) {
      std::uint64_t u64At = 0;
      // The lower bound keeps u64 - 1 from wrapping below zero as an index.
      bRead = ReadNumber(strKey.substr(7), u64) && u64 >= 1 && u64 <= MARKER_COUNT && ReadNumber(strValue, u64At);
      if (bRead) {
        vs.abMarker[u64 - 1] = true;
        vs.au64Marker[u64 - 1] = u64At;
      }
    } else if (strKey == "names" || strKey == "time axis") {
      bRead = strValue == "shown" || strValue == "hidden";
      if (bRead) (strKey == "names" ? vs.bNamesShown : vs.bTimeAxis) = strValue == "shown";
    } else if (strKey == "readout") {
      bRead = ReadNumber(strValue, u64) && u64 < static_cast<std::uint64_t>(RULER_MODES);
      if (bRead) vs.nReadout = static_cast<short>(u64);
    } else if (strKey == "zero") {
      bRead = ReadNumber(strValue, vs.u64Zero);
      vs.bZero = bRead;
    } else if (strKey == "window") {
      const std::size_t nSpace = strValue.find(' ');
      // The first edge may be stored before the second fails to read, so the edges mean something
      // only while bWindow is set. Equal edges are refused.
      bRead = nSpace != std::string::npos && ReadNumber(strValue.substr(0, nSpace), vs.u64Min) &&
              ReadNumber(Trimmed(strValue.substr(nSpace + 1)), vs.u64Max) && vs.u64Min < vs.u64Max;
      vs.bWindow = bRead;
    } else if (strKey == "lines") {
      // Bit numbers, each once, top first: "2,0".
      std::vector<short> anLines;
      // One bit for each line already listed. "2,0" takes it from 0 to 4 to 5; in "2,2" the second
      // 2 finds its bit set and the whole value is refused.
      WORD wSeen = 0;
      std::size_t nStart = 0;
      while (bRead) {
        const std::size_t nComma = strValue.find(',', nStart);
        const std::string strBit = Trimmed(strValue.substr(nStart, nComma == std::string::npos ? std::string::npos : nComma - nStart));
        // The range test has to come before the shift by u64. An empty piece, as after the comma
        // in "2,", fails in ReadNumber.
        bRead = ReadNumber(strBit, u64) && u64 < LINE_COUNT && (wSeen >> u64 & 1) == 0;
        if (bRead) {
          wSeen = static_cast<WORD>(wSeen | 1u << u64);
          anLines.push_back(static_cast<short>(u64));
        }
        if (nComma == std::string::npos) break;
        nStart = nComma + 1;
      }
      // The list is taken over whole or not at all, so a bad entry leaves the former order in
      // place.
      if (bRead) vs.anLines = anLines;
    } else if (strKey == "select") {
      bRead = !strValue.empty();
      if (bRead) vs.strSelect = strValue;
    } else if (strKey == "decoder" || strKey == "bus") {
      bRead = !strValue.empty();
      if (bRead) (strKey == "bus" ? vs.astrBuses : vs.astrDecoders).push_back(strValue);
    } else {
      astrNotes.push_back(strWhere + "unknown key " + strKey);
      continue;
    }
    if (!bRead) astrNotes.push_back(strWhere + "cannot read " + strKey + " = " + strValue);
  }
  return vs;
}
