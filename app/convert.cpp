// -e and -v: the capture read as a file of the command line and written beside
// it as a text table or a value change dump.
#include "app/convert.h"
#include "app/messageline.h"

#include <memory>
#include <new>
#include <string>

#include "app/filenames.h"
#include "app/phaseprogress.h"
#include "capture/capturefile.h"
#include "platform/sysassert.h"

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_FILE_FAILED = 2;  // the capture file cannot be read or its export written

// Reads the file as -e reads it and writes it with pfnWrite beside it, under
// its stem plus pszExt. Returns the exit code.
int ConvertOnly(const char* pszFilename, const DUMP_SELECTION& selection, const char* pszExt,
                bool (CCaptureFile::*pfnWrite)(const char*, std::string*) const)
{
  char aszName[FILENAME_SIZE + EXTENSION_ROOM] = "";

  std::unique_ptr<CCaptureFile> pFile(new (std::nothrow) CCaptureFile);
  SIG_ASSERT_AT(pFile, "SIGTRACE", 139);

  if (!CaptureFileName(aszName, pszFilename, "read")) {
    return EXIT_FILE_FAILED;
  }
  std::string strReason;
  bool bLoaded;
  {
    CLoadProgress lpRead;
    pFile->m_pLoadProgress = &lpRead;
    pFile->m_selection = selection;
    const CPhaseProgress progress(std::string("Reading ") + aszName, &lpRead);
    bLoaded = pFile->load(aszName, &strReason);
    pFile->m_pLoadProgress = nullptr;
  }
  if (!bLoaded) {
    CMessageLine() << "Cannot read " << aszName << ": " << strReason;
    return EXIT_FILE_FAILED;
  }
  // What a value change dump left out or changed goes to the error stream.
  for (const std::string& strNote : pFile->m_astrNotes) CMessageLine() << aszName << ": " << strNote;
  // An empty table or dump would look like a conversion that worked; -p and
  // File, Open refuse such a capture too.
  if (pFile->getNoOfLines() == 0) {
    CMessageLine() << "Cannot read " << aszName << ": no line changes in it";
    return EXIT_FILE_FAILED;
  }
  const std::string strInput = aszName;
  ChangeExtension(aszName, pszExt, true);
  if (RefuseToReplaceInput(strInput.c_str(), aszName)) {
    return EXIT_FILE_FAILED;
  }
  bool bWritten;
  {
    CLoadProgress lpWrite;
    pFile->m_pLoadProgress = &lpWrite;
    const CPhaseProgress progress(std::string("Writing ") + aszName, &lpWrite);
    bWritten = ((*pFile).*pfnWrite)(aszName, &strReason);
    pFile->m_pLoadProgress = nullptr;
  }
  if (!bWritten) {
    CMessageLine() << "Cannot write " << aszName << ": " << strReason;
    return EXIT_FILE_FAILED;
  }
  return EXIT_OK;
}

}  // namespace

int ExportOnly(const char* pszFilename, const DUMP_SELECTION& selection)
{
  return ConvertOnly(pszFilename, selection, ".ASC", &CCaptureFile::exportAscii);
}

int ExportVcdOnly(const char* pszFilename, const DUMP_SELECTION& selection)
{
  return ConvertOnly(pszFilename, selection, ".VCD", &CCaptureFile::exportVcd);
}
