// The file-name rules of the run modes.
#include "app/filenames.h"
#include "app/messageline.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

const char* FindExtension(const char* pszName)
{
  // Only the file's own name has an extension: a '.' in a directory (v1.2/,
  // ./, ../) must neither stop the extension nor move the output elsewhere.
  const char* pszOwnName = std::strrchr(pszName, '/');
  pszOwnName = pszOwnName != nullptr ? pszOwnName + 1 : pszName;
  // The last '.': cap.v1.dat and cap.v2.dat export to two tables. A leading
  // '.' marks a hidden file, not an extension.
  const char* pDot = std::strrchr(pszOwnName, '.');
  return pDot != nullptr && pDot != pszOwnName ? pDot : nullptr;
}

void ChangeExtension(char* pszName, const char* pszExt, bool bCut)
{
  char* pDot = const_cast<char*>(FindExtension(pszName));
  if (bCut && pDot != nullptr) {
    *pDot = '\0';
    pDot = nullptr;
  }
  if (pDot == nullptr) {
    std::strcat(pszName, pszExt);
  }
}

bool FileNameFits(const char* pszName, const char* pszVerb)
{
  if (std::strlen(pszName) < FILENAME_SIZE) return true;
  CMessageLine() << "Cannot " << pszVerb << " " << pszName << ": file name is too long";
  return false;
}

bool CaptureFileName(char (&aszTo)[FILENAME_SIZE + EXTENSION_ROOM], const char* pszName, const char* pszVerb)
{
  if (!FileNameFits(pszName, pszVerb)) return false;
  std::strcpy(aszTo, pszName);
  ChangeExtension(aszTo, ".DAT", false);
  // A dump or a file of another tool named without an extension: when no
  // NAME.DAT is there, the name as typed.
  struct stat st {};
  if (std::strcmp(aszTo, pszName) != 0 && stat(aszTo, &st) != 0 && errno == ENOENT && stat(pszName, &st) == 0)
    std::strcpy(aszTo, pszName);
  return true;
}

bool RefuseToReplaceInput(const char* pszInput, const char* pszOutput)
{
  std::error_code ec;
  if (!std::filesystem::equivalent(pszInput, pszOutput, ec)) return false;
  CMessageLine() << "Cannot write " << pszOutput << ": it is the file being read";
  return true;
}
