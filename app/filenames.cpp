// The file-name rules of the run modes.
#include "app/filenames.h"
#include "app/messageline.h"

#include <cstring>
#include <filesystem>
#include <system_error>

void ChangeExtension(char* pszName, const char* pszExt, bool bCut)
{
  // Only the file's own name has an extension: a '.' in a directory (v1.2/,
  // ./, ../) must neither stop the extension nor move the output elsewhere.
  char* pszOwnName = std::strrchr(pszName, '/');
  pszOwnName = pszOwnName != nullptr ? pszOwnName + 1 : pszName;
  char* pDot = std::strchr(pszOwnName, '.');
  if (bCut && pDot != nullptr) {
    *pDot = '\0';
    pDot = nullptr;
  }
  if (pDot == nullptr) {
    std::strcat(pszName, pszExt);
  }
}

bool RefuseToReplaceInput(const char* pszInput, const char* pszOutput)
{
  std::error_code ec;
  if (!std::filesystem::equivalent(pszInput, pszOutput, ec)) return false;
  CMessageLine() << "Cannot write " << pszOutput << ": it is the file being read";
  return true;
}
