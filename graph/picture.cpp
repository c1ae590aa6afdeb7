// Pictures of the screen: F12 writes what the window shows to the first free
// sigtrace-N.png of the current directory; -p uses the same writer.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "gfx/graphics.h"
#include "graph/graph.h"
#include "graph/picture.h"

namespace {

// Beyond this many pictures in one directory something else is wrong.
constexpr unsigned PICTURE_NUMBER_MAX = 99999;

}  // namespace

bool WriteScreenPicture(const char* pszPath, std::string& strReason)
{
  std::string strWhy;
  if (GfxSavePng(pszPath, &strWhy)) {
    strReason.clear();
    return true;
  }
  // The writer may put the file's name in front; the callers name it themselves.
  const std::string strPrefix = std::string(pszPath) + ": ";
  if (strWhy.rfind(strPrefix, 0) == 0) strWhy.erase(0, strPrefix.size());
  strReason = strWhy;
  return false;
}

bool FindFreePictureName(std::string& strName, std::string& strReason)
{
  for (unsigned n = 1; n <= PICTURE_NUMBER_MAX; ++n) {
    strName = "sigtrace-" + std::to_string(n) + ".png";
    // lstat: a dangling link is taken too, nothing is written through it.
    struct stat st;
    if (lstat(strName.c_str(), &st) != 0) {
      if (errno == ENOENT) return true;
      strReason = std::string("cannot look for ") + strName + ": " + std::strerror(errno);
      return false;
    }
  }
  strReason = "every name up to sigtrace-" + std::to_string(PICTURE_NUMBER_MAX) + ".png is taken";
  return false;
}

void CPictureCommand::SavePicture()
{
  std::string strName;
  std::string strReason;
  std::string strMessage;
  if (!FindFreePictureName(strName, strReason)) {
    strMessage = "Screen not saved: " + strReason;
  } else if (!WriteScreenPicture(strName.c_str(), strReason)) {
    strMessage = "Screen not saved: cannot write " + strName + ": " + strReason;
  } else {
    strMessage = "Screen saved to " + strName;
  }
  // Only the first line's rows: the second line keeps what it shows.
  setfillstyle(EMPTY_FILL, WHITE);
  bar(0, m_graph.m_nMaxY - m_graph.m_nMessageHeight + 1, m_graph.m_nMaxX, m_graph.m_nMaxY - m_graph.m_nLineHeight);
  outtextxy(10, m_graph.m_nMaxY - m_graph.m_nMessageHeight + 2, strMessage.c_str());
}
