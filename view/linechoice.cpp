/*
 * Turns the variables into pickable rows and keeps two lists of indexes into them: the rows that
 * fit the filter and the rows picked. The rows are built once in the constructor and stay as they
 * are, so the indexes in both lists remain valid. Filter and -s terms share one match, Fits, and
 * every pick goes through Pick, which keeps out duplicates and caps the count.
 */
#include "view/linechoice.h"

#include <utility>

#include "capture/settings.h"

CLineChoice::CLineChoice(std::vector<CHOOSABLE_VARIABLE> aVariables) : m_aVariables(std::move(aVariables))
{
  for (std::size_t n = 0; n < m_aVariables.size(); ++n) {
    // The names carry the declared bit numbers: for [8:15], with nLowBit 15 and nBitStep -1, the
    // rows run from [15] down to [8].
    const CHOOSABLE_VARIABLE& var = m_aVariables[n];
    if (var.nWidth <= 1) {
      m_aRows.push_back({var.strPath, n});
      continue;
    }
    // A vector's bits, least significant first, as -s names them.
    for (int k = 0; k < var.nWidth && k < LINE_COUNT; ++k)
      m_aRows.push_back({var.strPath + "[" + std::to_string(var.nLowBit + var.nBitStep * k) + "]", n});
  }
  // Without this Shown() would be empty until the first filter is typed.
  SetFilter(std::string());
}

bool CLineChoice::Fits(const std::string& strPattern, const std::string& strName)
{
  std::size_t nFrom = 0;
  for (;;) {
    if (PatternMatches(strPattern, std::string_view(strName).substr(nFrom))) return true;
    // The next shorter form: without the outermost scope left. A '.' inside
    // a bit's brackets is no scope's.
    const std::size_t nBracket = strName.find('[', nFrom);
    const std::size_t nDot = strName.find('.', nFrom);
    // For "top.cpu.clk" the pattern "cpu.clk" fails on the whole name and fits once "top." is
    // dropped; after "clk" no '.' is left and the search ends.
    if (nDot == std::string::npos || (nBracket != std::string::npos && nBracket < nDot)) return false;
    nFrom = nDot + 1;
  }
}

void CLineChoice::SetFilter(const std::string& strFilter)
{
  m_strFilter = strFilter;
  m_anShown.clear();
  std::vector<std::string> astrPatterns = SplitSelection(strFilter);
  for (std::string& str : astrPatterns) str += '*';
  // Each row is tested once, so one that fits two patterns is listed once and the list stays
  // ascending. The picked lines are untouched by a new filter.
  for (std::size_t n = 0; n < m_aRows.size(); ++n) {
    bool bFits = astrPatterns.empty();
    for (std::size_t p = 0; p < astrPatterns.size() && !bFits; ++p) bFits = Fits(astrPatterns[p], m_aRows[n].strName);
    if (bFits) m_anShown.push_back(n);
  }
}

std::size_t CLineChoice::RowNamed(const std::string& strName) const
{
  for (std::size_t n = 0; n < m_aRows.size(); ++n)
    if (m_aRows[n].strName == strName) return n;
  return m_aRows.size();
}

bool CLineChoice::PickRowNamed(const std::string& strName)
{
  for (std::size_t n = 0; n < m_aRows.size(); ++n)
    if (m_aRows[n].strName == strName && !Picked(n)) return Pick(n);
  return false;
}

bool CLineChoice::Picked(std::size_t nRow) const
{
  for (const CHOSEN_LINE& line : m_aChosen)
    if (line.nRow == nRow) return true;
  return false;
}

bool CLineChoice::Pick(std::size_t nRow)
{
  if (nRow >= m_aRows.size() || m_aChosen.size() >= static_cast<std::size_t>(LINE_COUNT) || Picked(nRow)) return false;
  m_aChosen.push_back({nRow, false});
  return true;
}

void CLineChoice::PickNamed(const std::string& strTerms)
{
  // The terms are the outer loop, so their order becomes the order of the lines. Pick's refusals
  // are ignored: a row that an earlier term picked keeps its place.
  for (const std::string& strTerm : SplitSelection(strTerms)) {
    // A vector named whole gives its bits.
    for (std::size_t n = 0; n < m_aRows.size(); ++n) {
      const CHOICE_ROW& row = m_aRows[n];
      if (Fits(strTerm, row.strName) || (m_aVariables[row.nVariable].nWidth > 1 && Fits(strTerm, m_aVariables[row.nVariable].strPath)))
        Pick(n);
    }
  }
}

void CLineChoice::Unpick(std::size_t nChosen)
{
  // The lines below move up one place, so a caller's index into Chosen() may then name another
  // line or none.
  if (nChosen < m_aChosen.size()) m_aChosen.erase(m_aChosen.begin() + static_cast<std::ptrdiff_t>(nChosen));
}

std::size_t CLineChoice::Move(std::size_t nChosen, int nStep)
{
  if (nChosen >= m_aChosen.size()) return nChosen;
  if (nStep < 0 && nChosen > 0) {
    // The whole entry is swapped, so a hidden line stays hidden where it goes.
    std::swap(m_aChosen[nChosen], m_aChosen[nChosen - 1]);
    return nChosen - 1;
  }
  if (nStep > 0 && nChosen + 1 < m_aChosen.size()) {
    std::swap(m_aChosen[nChosen], m_aChosen[nChosen + 1]);
    return nChosen + 1;
  }
  return nChosen;
}

void CLineChoice::ToggleHidden(std::size_t nChosen)
{
  if (nChosen < m_aChosen.size()) m_aChosen[nChosen].bHidden = !m_aChosen[nChosen].bHidden;
}

std::string CLineChoice::SelectionTerms() const
{
  std::string strTerms;
  // Hidden lines are named too; the terms don't tell which they are.
  for (const CHOSEN_LINE& line : m_aChosen) {
    if (!strTerms.empty()) strTerms += ',';
    strTerms += m_aRows[line.nRow].strName;
  }
  return strTerms;
}
