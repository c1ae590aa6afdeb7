// -p: the window's first screen of a capture, drawn on the headless screen and
// written as a PNG picture.
#include "app/picture.h"

#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "app/sigtrace.h"
#include "gfx/graphics.h"
#include "graph/graph.h"

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FILE_FAILED = 2;  // the capture cannot be opened or the picture written

// Room for the extension behind the longest file name.
constexpr std::size_t EXTENSION_ROOM = 4;

}  // namespace

int PictureOnly(const char* pszFilename)
{
  if (pszFilename[0] == '\0') {
    std::cerr << "-p needs the name of the capture file to draw" << "\n";
    return EXIT_FILE_FAILED;
  }
  if (std::strlen(pszFilename) >= FILENAME_SIZE) {
    std::cerr << "Cannot open " << pszFilename << ": file name is too long" << "\n";
    return EXIT_FILE_FAILED;
  }
  // Never a window: the picture is drawn where no display is needed.
  GfxUseHeadless();
  CGraph cgGraph;
  if (!cgGraph.OpenFile(pszFilename)) {
    std::cerr << cgGraph.GetFailure() << "\n";
    return EXIT_FILE_FAILED;
  }
  // What RunCommands shows before its first key.
  cgGraph.PrepareMenu();
  cgGraph.Redraw();

  char aszPicture[FILENAME_SIZE + EXTENSION_ROOM] = "";
  std::strcpy(aszPicture, pszFilename);
  ChangeExtension(aszPicture, ".PNG", true);
  // "-p CAPTURE.PNG" must not draw over the capture it drew.
  std::error_code ec;
  if (std::filesystem::equivalent(pszFilename, aszPicture, ec)) {
    std::cerr << "Cannot write " << aszPicture << ": it is the file being read" << "\n";
    return EXIT_FILE_FAILED;
  }
  std::string strReason;
  if (!WriteScreenPicture(aszPicture, strReason)) {
    std::cerr << "Cannot write " << aszPicture << ": " << strReason << "\n";
    return EXIT_FILE_FAILED;
  }
  return EXIT_OK;
}
