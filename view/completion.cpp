/*
 * Completes a typed path from the directory it names and formats the candidates for a line of
 * limited width. CompleteFileName splits the text at its last slash, gathers the matching names,
 * sorts them and extends the text by what they share. ChoicesListing takes such a list and cuts it
 * with a count when it is too long.
 */
#include "view/completion.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

NAME_COMPLETION CompleteFileName(const std::string& strTyped)
{
  NAME_COMPLETION completion;
  completion.strCompleted = strTyped;
  const std::size_t nSlash = strTyped.rfind('/');
  const std::string strDir = nSlash == std::string::npos ? std::string() : strTyped.substr(0, nSlash + 1);
  const std::string strPrefix = nSlash == std::string::npos ? strTyped : strTyped.substr(nSlash + 1);
  std::error_code ec;
  // With the error code an unreadable directory gives back the typed text unchanged instead of
  // throwing.
  std::filesystem::directory_iterator it(strDir.empty() ? std::filesystem::path(".") : std::filesystem::path(strDir), ec);
  if (ec) return completion;
  for (const std::filesystem::directory_entry& entry : it) {
    std::string strName = entry.path().filename().string();
    if (strName.compare(0, strPrefix.size(), strPrefix) != 0) continue;
    if (!strName.empty() && strName[0] == '.' && (strPrefix.empty() || strPrefix[0] != '.')) continue;
    std::error_code ecDir;
    // The slash goes on before sorting and comparing, so a directory that is the sole match
    // completes with it.
    if (entry.is_directory(ecDir)) strName += '/';
    completion.astrChoices.push_back(strName);
  }
  if (completion.astrChoices.empty()) return completion;
  std::sort(completion.astrChoices.begin(), completion.astrChoices.end());
  // The part all choices share: the first and the last in order bound it.
  const std::string& strFirst = completion.astrChoices.front();
  const std::string& strLast = completion.astrChoices.back();
  std::size_t nCommon = 0;
  while (nCommon < strFirst.size() && nCommon < strLast.size() && strFirst[nCommon] == strLast[nCommon]) ++nCommon;
  completion.strCompleted = strDir + strFirst.substr(0, nCommon);
  return completion;
}

std::string ChoicesListing(const std::vector<std::string>& astrChoices, std::size_t nCells)
{
  std::string strListing;
  for (const std::string& strChoice : astrChoices) strListing += (strListing.empty() ? "" : "  ") + strChoice;
  if (strListing.size() <= nCells) return strListing;
  strListing.clear();
  for (std::size_t k = 0; k < astrChoices.size(); ++k) {
    const std::string strNext = (strListing.empty() ? "" : "  ") + astrChoices[k];
    const std::size_t nLeft = astrChoices.size() - k - 1;
    // Room for this name, and for the count of the others when some follow.
    const std::string strMore = "  (" + std::to_string(nLeft) + " more)";
    // Three names of 6 characters in 20 cells: the first needs 6 + 10 and fits, the second 6 + 8 +
    // 10 and does not, which leaves "alpha1  (2 more)". Reserving the count with a name guarantees
    // its room on the next pass.
    if (strListing.size() + strNext.size() + (nLeft > 0 ? strMore.size() : 0) <= nCells) {
      strListing += strNext;
      continue;
    }
    strListing += (strListing.empty() ? "(" : "  (") + std::to_string(astrChoices.size() - k) + " more)";
    break;
  }
  return strListing;
}
