// -e, -v and -O: the capture read as a file of the command line and written
// beside it as a text table or a value change dump, or under the name -O gives.
#include "app/convert.h"
#include "app/messageline.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <thread>

#include "app/filenames.h"
#include "app/phaseprogress.h"
#include "app/runmodes.h"
#include "capture/capturefile.h"
#include "capture/export.h"
#include "capture/srfile.h"
#include "capture/vcd.h"
#include "platform/sysassert.h"

namespace {

// A name ending in ".DAT" or ".LDAT" asks for a capture file.
bool HasCaptureExtension(const char* pszName)
{
  const char* pszExt = FindExtension(pszName);
  return pszExt != nullptr && (strcasecmp(pszExt, ".DAT") == 0 || strcasecmp(pszExt, LARGE_CAPTURE_EXTENSION) == 0);
}

constexpr int EXIT_OK = 0;
constexpr int EXIT_FILE_FAILED = 2;  // the capture file cannot be read or its export written

typedef bool (CCaptureFile::*PFN_WRITE)(const char*, std::string*) const;

// A table whose unit holds more than one change tells how many share one and
// the finer unit that parts them.
void NoteSharedUnits(std::int64_t nShared, const char* pszName, int nTableUnitExponent)
{
  struct UNIT {
    int nExponent;
    const char* pszOne;
    const char* pszFiner;  // -u's parameter for the next finer unit, null for none
  };
  static const UNIT s_aUnits[] = {
      {-12, "picosecond", nullptr}, {-9, "nanosecond", "ps"}, {-6, "microsecond", "ns"}, {-3, "millisecond", "us"}};
  for (const UNIT& unit : s_aUnits) {
    if (unit.nExponent != nTableUnitExponent || nShared == 0) continue;
    CMessageLine line;
    line << pszName << ": " << nShared << (nShared == 1 ? " change falls" : " changes fall") << " into the "
         << unit.pszOne << " of the change before";
    if (unit.pszFiner != nullptr) line << ": -u" << unit.pszFiner << " writes them apart";
  }
}

// The table in the unit -u chose, 10^nTableUnitExponent s.
bool WriteTable(const CCaptureFile& cf, const char* pszName, int nTableUnitExponent, std::string* pstrReason)
{
  return CTableExport(cf).WriteFile(pszName, nTableUnitExponent, pstrReason);
}

// Reads the file as -e reads it and writes it with pfnWrite beside it, under
// its stem plus pszExt, or under pszOutput when that is not null; a dump's
// lines chosen by selection, a table's times in 10^nTableUnitExponent s.
// Returns the exit code.
int ConvertOnly(const char* pszFilename, const DUMP_SELECTION& selection, int nTableUnitExponent, const char* pszExt,
                PFN_WRITE pfnWrite, const char* pszOutput = nullptr)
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
  // File, Open refuse such a capture too (but show a dump's lines that stand
  // still).
  if (pFile->getNoOfLines() == 0 || pFile->m_bLinesStill) {
    CMessageLine() << "Cannot read " << aszName << ": no line changes in it";
    return EXIT_FILE_FAILED;
  }
  const std::string strInput = aszName;
  const bool bToStandardOutput = pszOutput != nullptr && std::strcmp(pszOutput, STANDARD_OUTPUT_NAME) == 0;
  if (bToStandardOutput) {
    std::snprintf(aszName, sizeof aszName, "standard output");
  } else if (pszOutput != nullptr) {
    std::snprintf(aszName, sizeof aszName, "%s", pszOutput);
  } else {
    ChangeExtension(aszName, pszExt, true);
  }
  if (!bToStandardOutput && RefuseToReplaceInput(strInput.c_str(), aszName)) {
    return EXIT_FILE_FAILED;
  }
  // The changes that share a unit of the table are counted while it is written.
  const bool bTable = pfnWrite == &CCaptureFile::exportAscii;
  std::int64_t nShared = 0;
  std::thread thCount;
  if (bTable) {
    const auto Count = [&nShared, &pFile, nTableUnitExponent]() {
      nShared = CTableExport(*pFile).CountChangesSharingUnit(nTableUnitExponent);
    };
    try {
      thCount = std::thread(Count);
    } catch (const std::system_error&) {
      Count();  // without a thread to spare, first
    }
  }
  bool bWritten;
  {
    CLoadProgress lpWrite;
    pFile->m_pLoadProgress = &lpWrite;
    const CPhaseProgress progress(std::string("Writing ") + aszName, &lpWrite);
    if (bToStandardOutput) {
      // Text only: a dump where one was asked for, the table else.
      bWritten = pfnWrite == &CCaptureFile::exportVcd ? pFile->exportVcdTo(stdout, &strReason)
                                                      : CTableExport(*pFile).WriteTo(stdout, nTableUnitExponent, &strReason);
    } else {
      bWritten = pfnWrite == &CCaptureFile::exportAscii ? WriteTable(*pFile, aszName, nTableUnitExponent, &strReason)
                                                         : ((*pFile).*pfnWrite)(aszName, &strReason);
    }
    pFile->m_pLoadProgress = nullptr;
  }
  if (thCount.joinable()) thCount.join();
  if (!bWritten) {
    CMessageLine() << "Cannot write " << aszName << ": " << strReason;
    return EXIT_FILE_FAILED;
  }
  if (bTable) NoteSharedUnits(nShared, strInput.c_str(), nTableUnitExponent);
  // A table, a .DAT and a sigrok session have levels alone.
  const char* pszWritten = FindExtension(aszName);
  const bool bLarge = pszWritten != nullptr && strcasecmp(pszWritten, LARGE_CAPTURE_EXTENSION) == 0;
  if (pFile->hasUnknown() && pfnWrite != &CCaptureFile::exportVcd &&
      (pfnWrite != &CCaptureFile::save || (pFile->fitsDat() && !bLarge)))
    CMessageLine() << strInput << ": unknown levels (x, z) are written as 0 in " << aszName;
  return EXIT_OK;
}

}  // namespace

int ExportOnly(const char* pszFilename, const DUMP_SELECTION& selection, int nTableUnitExponent, const char* pszOutput)
{
  return ConvertOnly(pszFilename, selection, nTableUnitExponent, ".ASC", &CCaptureFile::exportAscii, pszOutput);
}

int ExportVcdOnly(const char* pszFilename, const DUMP_SELECTION& selection, const char* pszOutput)
{
  return ConvertOnly(pszFilename, selection, TABLE_UNIT_EXPONENT, ".VCD", &CCaptureFile::exportVcd, pszOutput);
}

int ConvertToOnly(const char* pszFilename, const DUMP_SELECTION& selection, int nTableUnitExponent,
                  const char* pszOutput)
{
  if (!FileNameFits(pszOutput, "write")) return EXIT_FILE_FAILED;
  const PFN_WRITE pfnWrite = HasSrExtension(pszOutput)    ? &CCaptureFile::exportSr
                             : HasVcdExtension(pszOutput) ? &CCaptureFile::exportVcd
                             : HasCaptureExtension(pszOutput) ? &CCaptureFile::save
                                                              : &CCaptureFile::exportAscii;
  return ConvertOnly(pszFilename, selection, nTableUnitExponent, nullptr, pfnWrite, pszOutput);
}
