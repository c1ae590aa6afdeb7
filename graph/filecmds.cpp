// The File menu's commands: open, save and export capture files, and record a
// new capture from the parallel port.
#include <strings.h>

#include <bit>
#include <chrono>
#include <fstream>
#include <iterator>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "capture/capturefile.h"
#include "capture/recording.h"
#include "capture/sampler.h"
#include "capture/srfile.h"
#include "capture/vcd.h"
#include "capture/workerjob.h"
#include "decode/bus.h"
#include "platform/codepage.h"
#include "graph/confirm.h"
#include "graph/graph.h"
#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/pc.h"
#include "platform/replacefile.h"
#include "platform/sysassert.h"
#include "view/linelist.h"

namespace {

// Before the gap report on message line 2 when the recording filled every sample.

// What Collect shows on message line 2 while a long recording runs.
struct COLLECT_PROGRESS {
  CGraph* pGraph;
  const CCaptureFile* pFile;
  const char* pszLine1;  // the prompt on line 1, as shown
  const std::string* pstrTriggerText;  // -t as typed
};

void ShowCollectProgress(void* pContext)
{
  const COLLECT_PROGRESS& progress = *static_cast<const COLLECT_PROGRESS*>(pContext);
  const RECORDING_RING* pRing = RecordingUnderWay();
  if (pRing == nullptr) return;
  const std::string strLine2 = RecordingProgressText(*pRing, progress.pFile->getFrequency(), -1, *progress.pstrTriggerText);
  // Once triggered it records as any Collect does.
  const bool bTriggered = pRing->nTrigger.load(std::memory_order_relaxed) >= 0;
  progress.pGraph->ShowMessage(bTriggered ? COLLECT_MESSAGE : progress.pszLine1, strLine2.c_str());
}

// The writes of File, Save and File, Export, run by a CWorkerJob.
bool SaveWriter(CCaptureFile& cf, const std::string& strName, std::string& strReason)
{
  return cf.save(strName.c_str(), &strReason);
}
bool AsciiWriter(CCaptureFile& cf, const std::string& strName, std::string& strReason)
{
  return cf.exportAscii(strName.c_str(), &strReason);
}
bool VcdWriter(CCaptureFile& cf, const std::string& strName, std::string& strReason)
{
  return cf.exportVcd(strName.c_str(), &strReason);
}
bool SrWriter(CCaptureFile& cf, const std::string& strName, std::string& strReason)
{
  return cf.exportSr(strName.c_str(), &strReason);
}

// What a write that keeps levels alone says of a capture with unknown ones.
std::string DroppedUnknownText(const char* pszName)
{
  return std::string("unknown levels (x, z) are written as 0 in ") + pszName;
}

}  // namespace

bool CGraph::OpenFile(const char* pFilename)
{
  SIG_ASSERT(pFilename, "GRAPHIC");
  // The shown capture stays until the new one is known to be good: a failed
  // open loses nothing, not even unsaved renames.
  // Another file is read with -s's selection, whatever was picked in the last one.
  const DUMP_SELECTION chosen = m_chosenSelection;
  m_chosenSelection.strTerms.clear();
  const DUMP_SELECTION read = CViewFiles::SelectionToRead(pFilename, *m_pSelection);
  CWorkerJob job(pFilename, read);
  if (!m_viewFiles.OpenWithView(job, read)) {
    m_chosenSelection = chosen;
    return false;
  }
  return true;
}



void CGraph::SaveFile(const char* pFilename)
{
  SIG_ASSERT(pFilename, "GRAPHIC");
  m_strFailure.clear();
  if (m_pcfFile == nullptr) return;
  // A name ending in ".VCD" gets a value change dump, as Export writes it:
  // a capture file under a dump's name would fool the tools that read dumps.
  const bool bVcd = HasVcdExtension(pFilename);
  const std::string strShown = Cp437NameFromUtf8(pFilename);
  if (!m_confirm.ConfirmReplace(pFilename, strShown.c_str(), bVcd ? FILE_KIND_DUMP : FILE_KIND_CAPTURE)) return;
  std::string strReason;
  if (!m_jobs.WriteShown(pFilename, "Saving", bVcd ? VcdWriter : SaveWriter, strReason)) {
    m_strFailure = std::string("Cannot write ") + pFilename + ": " + strReason;
    ShowMessage(m_strFailure.c_str(), nullptr);
    return;
  }
  m_bUnsaved = false;
  ShowTitle(pFilename);  // the capture is that file now
  m_shownFile.ShowFile(pFilename);
  // A large capture file (and a dump) keeps unknown levels, a .DAT has no room for them.
  const std::size_t nLen = std::strlen(pFilename);
  const std::size_t nExt = std::strlen(LARGE_CAPTURE_EXTENSION);
  const bool bLarge = !m_pcfFile->fitsDat() || (nLen >= nExt && strcasecmp(pFilename + nLen - nExt, LARGE_CAPTURE_EXTENSION) == 0);
  if (m_pcfFile->hasUnknown() && !bLarge && !bVcd) {
    ShowMessage(DroppedUnknownText(pFilename).c_str(), nullptr);
  } else {
    ShowMessage(("Saved " + strShown + " (" + std::to_string(m_pcfFile->getNoOfInfoLines()) + " samples)").c_str(), nullptr);
  }
}





void CGraph::ExportFile(const char* pFilename)
{
  SIG_ASSERT(pFilename, "GRAPHIC");
  m_strFailure.clear();
  if (m_pcfFile == nullptr) return;
  std::string strReason;
  // A name ending in ".VCD" asks for a value change dump, one in ".sr" for
  // libsigrok's session file, one in ".ANN" for the decoders' annotations,
  // any other the table.
  const std::size_t nLen = std::strlen(pFilename);
  const bool bAnnotations = nLen >= 4 && strcasecmp(pFilename + nLen - 4, ANNOTATIONS_EXTENSION) == 0;
  const std::string strShown = Cp437NameFromUtf8(pFilename);
  const char* pszWriting = bAnnotations                  ? "annotations"
                           : HasVcdExtension(pFilename) ? FILE_KIND_DUMP
                           : HasSrExtension(pFilename)  ? FILE_KIND_SESSION
                                                        : "a table";
  if (!m_confirm.ConfirmReplace(pFilename, strShown.c_str(), pszWriting)) return;
  const bool bExported = bAnnotations ? m_bands.WriteAnnotations(pFilename, m_pcfFile->getFrequency(), strReason)
                                      : m_jobs.WriteShown(pFilename, "Exporting", HasVcdExtension(pFilename)  ? VcdWriter
                                                   : HasSrExtension(pFilename) ? SrWriter
                                                                               : AsciiWriter,
                                                   strReason);
  if (!bExported) {
    m_strFailure = std::string("Cannot export ") + pFilename + ": " + strReason;
    ShowMessage(m_strFailure.c_str(), nullptr);
    return;
  }
  if (m_pcfFile->hasUnknown() && !bAnnotations && !HasVcdExtension(pFilename)) {
    ShowMessage(DroppedUnknownText(pFilename).c_str(), nullptr);
    return;
  }
  ShowMessage(("Exported " + strShown).c_str(), nullptr);
}

void CGraph::Collect()
{
  const RECORD_SETTINGS& settings = *m_pRecordSettings;
  m_strFailure.clear();
  // Every reason a recording cannot start is found here, before the shown
  // capture is given up: a refused Collect loses nothing.
  std::string strMessage;
  if (!SamplerCanRecord(strMessage, settings)) {
    m_strFailure = strMessage;
    ShowMessage(m_strFailure.c_str(), nullptr);
    return;
  }
  // -n (and a trigger's ring) must fit in memory.
  strMessage = RecordingRoomRefusal(settings, true);
  if (!strMessage.empty()) {
    SamplerReleasePort();
    m_strFailure = "Cannot record: " + strMessage;
    ShowMessage(m_strFailure.c_str(), nullptr);
    return;
  }
  Attach(nullptr);
  // The file given up is watched no more: its watcher's wake is no key to end the recording.
  m_shownFile.ShowFile("");
  Redraw();
  CCaptureFile* pFile = new (std::nothrow) CCaptureFile;
  SIG_ASSERT(pFile, "GRAPHIC");
  // What keeps this recording from being faithful, told once, while it runs.
  const std::string strNotice = PcTakeRecordingNotice();
  // A trigger's wait says what it waits for; a key ends it as it ends a recording.
  const std::string strWaiting = std::string("waiting for trigger ") + settings.strTriggerText + "... Press any key to stop...";
  ShowMessage(settings.trigger.IsArmed() ? strWaiting.c_str() : COLLECT_MESSAGE, strNotice.empty() ? nullptr : strNotice.c_str());
  // A recording that may last shows how far it got, a few times a second.
  const bool bLong = settings.nSamples > MAX_SAMPLES || settings.trigger.IsArmed() || settings.w64DurationMicros != 0;
  COLLECT_PROGRESS progress{this, pFile, settings.trigger.IsArmed() ? strWaiting.c_str() : COLLECT_MESSAGE,
                            &settings.strTriggerText};
  if (bLong) SetRecordingProgress(ShowCollectProgress, &progress);
  // A device's channels left out are told with how the recording ended.
  const std::string strDeviceNote = SamplerDeviceNote();
  pFile->record(settings);
  SetRecordingProgress(nullptr, nullptr);
  // After a key stop this is the stopping key. A recording that ended by
  // itself (full, its -l over, the stamps' end) is shown at once: a key
  // waited for then would leave the screen saying it still collects.
  if (KeyboardHit()) GetKey();
  const std::string strGaps = CollectReportText(pFile->m_report, pFile->getFrequency());
  // How the recording ended when not by the key (the stamps' end, a full
  // buffer), and where its trigger was.
  std::string strWrap = pFile->m_report.bEndedAtWrap ? WrapEndText(pFile->getFrequency()) : std::string();
  if (strWrap.empty() && pFile->getNoOfInfoLines() >= settings.nSamples)
    strWrap = "capture full: " + std::to_string(settings.nSamples) + " samples";
  if (strWrap.empty() && pFile->m_report.bEndedAtDuration)
    strWrap = "duration over: " + std::to_string(pFile->getNoOfInfoLines()) + " samples";
  const std::string strTrigger = TriggerOutcomeText(settings, pFile->getTriggerSample());
  if (!strTrigger.empty()) strWrap += (strWrap.empty() ? "" : "; ") + strTrigger;
  if (!strDeviceNote.empty()) strWrap += (strWrap.empty() ? "" : "; ") + strDeviceNote;
  if (Unshowable(*pFile) != nullptr) {
    delete pFile;
    pFile = nullptr;
  }
  if (pFile != nullptr) {
    std::string strReason;
    const char* pszCopy = pFile->fitsDat() ? COLLECT_FILENAME : COLLECT_LARGE_FILENAME;
    if (!pFile->save(pszCopy, &strReason)) m_strFailure = std::string("Cannot write ") + pszCopy + ": " + strReason;
  }
  ShowMessage(nullptr, nullptr);
  Attach(pFile);
  // Kept only in _tmp.dat, which the next Collect replaces.
  m_bUnsaved = pFile != nullptr;
  const bool bCopied = pFile != nullptr && m_strFailure.empty();
  ShowTitle(bCopied ? COLLECT_FILENAME : "");
  m_shownFile.ShowFile(bCopied ? (pFile->fitsDat() ? COLLECT_FILENAME : COLLECT_LARGE_FILENAME) : "");
  Redraw();
  // Line 1: a failure, else how the recording ended when that was unusual;
  // line 2: how long the loop was blind.
  const std::string& strLine1 = !m_strFailure.empty() ? m_strFailure : strWrap;
  ShowMessage(strLine1.empty() ? nullptr : strLine1.c_str(), strGaps.c_str());
}


