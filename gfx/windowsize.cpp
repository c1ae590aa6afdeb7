// The window size the user last chose, kept between runs. Nothing is written
// until the user resizes a window: a run that never does leaves no file.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gfx/framebuffer.h"
#include "gfx/graphics.h"

namespace {

// $XDG_STATE_HOME/sigtrace, or ~/.local/state/sigtrace; "" without either.
std::string StateDirectory()
{
  const char* pszState = std::getenv("XDG_STATE_HOME");
  if (pszState != nullptr && pszState[0] == '/') return std::string(pszState) + "/sigtrace";
  const char* pszHome = std::getenv("HOME");
  if (pszHome != nullptr && pszHome[0] == '/') return std::string(pszHome) + "/.local/state/sigtrace";
  return "";
}

// mkdir -p for the directory's parts from the first missing one on.
bool MakeDirectories(const std::string& strDir)
{
  struct stat st;
  if (stat(strDir.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  const size_t nSlash = strDir.rfind('/');
  if (nSlash != std::string::npos && nSlash > 0 && !MakeDirectories(strDir.substr(0, nSlash))) return false;
  return mkdir(strDir.c_str(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

bool GfxReadLastWindowSize(int* pnWidth, int* pnHeight)
{
  const std::string strDir = StateDirectory();
  if (strDir.empty()) return false;
  std::FILE* pFile = std::fopen((strDir + "/window-size").c_str(), "r");
  if (pFile == nullptr) return false;
  int nWidth = 0, nHeight = 0;
  const bool bRead = std::fscanf(pFile, "%dx%d", &nWidth, &nHeight) == 2;
  std::fclose(pFile);
  // A file edited into nonsense is no size.
  if (!bRead || nWidth < GFX_WIDTH || nHeight < GFX_HEIGHT || nWidth > GFX_MAX_WIDTH || nHeight > GFX_MAX_HEIGHT)
    return false;
  *pnWidth = nWidth;
  *pnHeight = nHeight;
  return true;
}

void GfxKeepWindowSize(int nWidth, int nHeight)
{
  const std::string strDir = StateDirectory();
  if (strDir.empty()) return;
  const std::string strPath = strDir + "/window-size";
  const std::string strTemp = strPath + ".new";
  std::FILE* pFile = MakeDirectories(strDir) ? std::fopen(strTemp.c_str(), "w") : nullptr;
  bool bWritten = pFile != nullptr && std::fprintf(pFile, "%dx%d\n", nWidth, nHeight) > 0;
  if (pFile != nullptr) bWritten = std::fclose(pFile) == 0 && bWritten;
  if (bWritten) bWritten = std::rename(strTemp.c_str(), strPath.c_str()) == 0;
  if (!bWritten) {
    std::fprintf(stderr, "cannot keep the window size in %s: %s\n", strPath.c_str(), std::strerror(errno));
    std::remove(strTemp.c_str());
  }
}
