// -p: the window's first screen of a capture, drawn on the headless screen and
// written as a PNG picture.
#include "app/picture.h"
#include "app/messageline.h"

#include <cstring>
#include <string>

#include "app/filenames.h"
#include "decode/decoder.h"
#include "capture/capturefile.h"
#include "gfx/graphics.h"
#include "graph/graph.h"

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FILE_FAILED = 2;  // the capture cannot be opened or the picture written

}  // namespace

int PictureOnly(const char* pszFilename, const DUMP_SELECTION& selection, const std::vector<CDecoderRequest>& aRequests,
                const char* pszOutput)
{
  if (!FileNameFits(pszFilename, "open")) {
    return EXIT_FILE_FAILED;
  }
  // Never a window: the picture is drawn where no display is needed.
  GfxUseHeadless();
  CGraph cgGraph;
  cgGraph.UseSelection(selection);
  if (!cgGraph.OpenFile(pszFilename)) {
    CMessageLine() << cgGraph.GetFailure();
    return EXIT_FILE_FAILED;
  }
  // The picture shows a dump's notes on the message lines; the terminal too.
  for (const std::string& strNote : cgGraph.GetCapture()->m_astrNotes)
    CMessageLine() << pszFilename << ": " << strNote;
  // The -P decoders' bands, as the window shows them.
  for (const CDecoderRequest& request : aRequests) {
    if (!cgGraph.m_bandCommands.AddDecoder(request)) {
      CMessageLine() << cgGraph.GetFailure();
      return EXIT_FILE_FAILED;
    }
  }
  // What RunCommands shows before its first key.
  cgGraph.PrepareMenu();
  cgGraph.Redraw();

  char aszPicture[FILENAME_SIZE + EXTENSION_ROOM] = "";
  if (pszOutput != nullptr) {
    std::snprintf(aszPicture, sizeof aszPicture, "%s", pszOutput);
  } else {
    std::strcpy(aszPicture, pszFilename);
    ChangeExtension(aszPicture, ".PNG", true);
  }
  // "-p CAPTURE.PNG" must not draw over the capture it drew.
  if (RefuseToReplaceInput(pszFilename, aszPicture)) {
    return EXIT_FILE_FAILED;
  }
  std::string strReason;
  if (!WriteScreenPicture(aszPicture, strReason)) {
    CMessageLine() << "Cannot write " << aszPicture << ": " << strReason;
    return EXIT_FILE_FAILED;
  }
  return EXIT_OK;
}
