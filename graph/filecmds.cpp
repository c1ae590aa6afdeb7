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
#include "graph/graph.h"
#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/pc.h"
#include "platform/replacefile.h"
#include "platform/sysassert.h"
#include "view/linelist.h"

namespace {

// Why a capture that loaded or recorded cannot be shown; null when it can.
const char* Unshowable(const CCaptureFile& cf)
{
  if (cf.getNoOfLines() <= 0) return "no line changes in it";
  // Every time would map to one column: there is no window to draw.
  if (cf.getFirstTime() == cf.getLastTime()) return "all samples have the same time";
  // The window runs from the first time to the last: a last time before the
  // first (stamps wrapped past 48 bits, or a damaged file) gives no window.
  if (cf.getLastTime() < cf.getFirstTime()) return "the last sample's time is before the first one's";
  return nullptr;
}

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

// True when the capture's lines are a dump's variables.
bool IsReadFromDump(const CCaptureFile& cf)
{
  for (const std::string& strSource : cf.m_astrLineSource)
    if (!strSource.empty()) return true;
  return false;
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
  CWorkerJob job(pFilename, *m_pSelection);
  if (!OpenLoaded(job)) {
    m_chosenSelection = chosen;
    return false;
  }
  OpenViewOf(pFilename);
  return true;
}

bool CGraph::OpenLoaded(CWorkerJob& job)
{
  m_strFailure.clear();
  const bool bProgressShown = AwaitJob(job);
  std::unique_ptr<CCaptureFile> pFile = job.TakeCapture();
  const char* pszUnshowable = pFile != nullptr ? Unshowable(*pFile) : nullptr;
  if (pFile != nullptr && pszUnshowable == nullptr) {
    CCaptureFile* pShown = pFile.release();
    Attach(pShown);
    // A dump's lines in the order of the -s terms that chose them.
    const std::string& strTerms = ShownSelection().strTerms;
    if (!strTerms.empty()) ShowLinesInOrder(OrderedByTerms(strTerms, ShownLineSources(*pShown)));
    ShowTitle(job.GetName());
    ShowFile(job.GetName());
    Redraw();
    // What a value change dump left out or changed: the first note on line 1,
    // the others on line 2.
    const std::vector<std::string>& astrNotes = pShown->m_astrNotes;
    if (!astrNotes.empty()) {
      std::string strLine2;
      for (std::size_t n = 1; n < astrNotes.size(); ++n) strLine2 += (n > 1 ? "; " : "") + astrNotes[n];
      ShowMessage(astrNotes[0].c_str(), strLine2.empty() ? nullptr : strLine2.c_str());
    } else if (bProgressShown) {
      ShowMessage(nullptr, nullptr);
    }
    return true;
  }
  m_strFailure = "Cannot open " + job.GetName() + ": " + (pFile != nullptr ? pszUnshowable : job.Reason().c_str());
  ShowMessage(m_strFailure.c_str(), nullptr);
  return false;
}

bool CGraph::WriteShown(const char* pFilename, const char* pszDoing, CWorkerJob::PFN_LOADER pfnWriter,
                        std::string& strReason)
{
  bool bWritten;
  bool bProgressShown;
  {
    CWorkerJob job(*m_pcfFile, pFilename, pfnWriter, pszDoing);
    bProgressShown = AwaitJob(job);
    bWritten = job.Succeeded();
    strReason = job.Reason();
  }
  if (bProgressShown) ShowMessage(nullptr, nullptr);
  return bWritten;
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
  if (!ConfirmReplace(pFilename, strShown.c_str(), bVcd ? FILE_KIND_DUMP : FILE_KIND_CAPTURE)) return;
  std::string strReason;
  if (!WriteShown(pFilename, "Saving", bVcd ? VcdWriter : SaveWriter, strReason)) {
    m_strFailure = std::string("Cannot write ") + pFilename + ": " + strReason;
    ShowMessage(m_strFailure.c_str(), nullptr);
    return;
  }
  m_bUnsaved = false;
  ShowTitle(pFilename);  // the capture is that file now
  ShowFile(pFilename);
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

bool CGraph::AskYesNo(const std::string& strQuestion)
{
  ShowMessage(strQuestion.c_str(), nullptr);
  // Any other key than Y keeps what would be lost.
  const WORD wKey = GetKey();
  ShowMessage(nullptr, nullptr);
  return (wKey & 0xFF) == 'y' || (wKey & 0xFF) == 'Y';
}

bool CGraph::ConfirmDiscard()
{
  return !m_bUnsaved || m_pcfFile == nullptr || AskYesNo("Discard the unsaved changes? (Y/N)");
}

bool CGraph::ConfirmReplace(const char* pszPath, const char* pszShown, const char* pszWriting)
{
  const char* pszKind = FileKindOf(pszPath);
  if (pszKind == nullptr || std::strcmp(pszKind, pszWriting) == 0) return true;
  return AskYesNo(std::string(pszShown) + " is " + pszKind + ": replace it with " + pszWriting + "? (Y/N)");
}

void CGraph::ShowFile(const std::string& strName)
{
  // The lines picked in a dump belong to it, not to the file now shown.
  if (strName != m_strShownFile) m_chosenSelection.strTerms.clear();
  m_strShownFile = strName;
  m_bChangeToTell = false;
  // Only a window has a wait to wake; without one nothing watches.
  m_watch.Watch(KeyboardEventSource() != nullptr ? strName : std::string());
}

bool CGraph::Reload(bool bKeepNames)
{
  m_strFailure.clear();
  const std::string strName = m_strShownFile;
  if (m_pcfFile == nullptr || strName.empty()) {
    m_strFailure = "No file to reload";
    ShowMessage(m_strFailure.c_str(), nullptr);
    return false;
  }
  // The view as it is shown, to be put back on the capture read again.
  char aszNames[LINE_COUNT][MAX_NAME_LEN + 1];
  for (int b = 0; b < LINE_COUNT; ++b) std::strcpy(aszNames[b], m_pcfFile->getBitName(b));
  const bool bNamesShown = m_nNamesWidth != 0;
  const WORD48 ttMin = ttWindowMin;
  const WORD48 ttMax = ttWindowMax;
  const CMarkers markers = m_markers;
  const CTimeZero zero = m_zero;
  const std::vector<CDecoderRequest> aRequests = m_bands.Requests();
  const std::vector<LINE_SOURCE> aShownBefore = ShownLineSources(*m_pcfFile);
  const std::vector<LINE_SOURCE> aAllBefore = AllLineSources(*m_pcfFile);
  CloseRulers();
  const bool bUnsaved = m_bUnsaved;  // the names put back are as unsaved as before
  CWorkerJob job(strName.c_str(), ShownSelection());
  if (!OpenLoaded(job)) return false;
  m_bUnsaved = bUnsaved;
  if (bKeepNames) {
    for (int b = 0; b < LINE_COUNT; ++b) m_pcfFile->setBitName(b, aszNames[b]);
    ShowLinesInOrder(LinesFoundAgain(aShownBefore, aAllBefore, AllLineSources(*m_pcfFile)));
  }
  m_nNamesWidth = bNamesShown ? NamesWidthFor() : static_cast<short>(0);
  // The zoom window where its times still lie in the capture, else the whole.
  if (!(ttMin < m_pcfFile->getFirstTime()) && !(m_pcfFile->getLastTime() < ttMax)) SetWindow(ttMin, ttMax);
  m_markers = markers;
  if (zero.IsSet()) m_zero = zero;
  const bool bNotes = !m_pcfFile->m_astrNotes.empty();
  Redraw();
  m_bandCommands.StartDecoders(aRequests);
  if (m_bands.GetDecodingCount() > 0) Redraw();
  if (!bNotes && m_strFailure.empty()) ShowMessage(("Reloaded " + strName).c_str(), nullptr);
  return true;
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
  if (!ConfirmReplace(pFilename, strShown.c_str(), pszWriting)) return;
  const bool bExported = bAnnotations ? m_bands.WriteAnnotations(pFilename, m_pcfFile->getFrequency(), strReason)
                                      : WriteShown(pFilename, "Exporting", HasVcdExtension(pFilename)  ? VcdWriter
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
  ShowFile("");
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
  ShowFile(bCopied ? (pFile->fitsDat() ? COLLECT_FILENAME : COLLECT_LARGE_FILENAME) : "");
  Redraw();
  // Line 1: a failure, else how the recording ended when that was unusual;
  // line 2: how long the loop was blind.
  const std::string& strLine1 = !m_strFailure.empty() ? m_strFailure : strWrap;
  ShowMessage(strLine1.empty() ? nullptr : strLine1.c_str(), strGaps.c_str());
}

bool CGraph::SaveView()
{
  m_strFailure.clear();
  if (m_pcfFile == nullptr || m_strShownFile.empty()) {
    m_strFailure = "No file to save the view beside";
    ShowMessage(m_strFailure.c_str(), nullptr);
    return false;
  }
  VIEW_STATE vs;
  for (int b = 0; b < LINE_COUNT; ++b) {
    vs.astrNames[b] = Utf8FromCp437(m_pcfFile->getBitName(b));
    vs.abNamed[b] = true;
  }
  // The lines' order only when it is not the one every opening shows.
  bool bDefault = true;
  for (int j = 0, b = -1; j < m_pcfFile->getNoOfLines(); ++j) {
    const WORD wMask = m_pcfFile->getLineMask(j);
    short nBit = 0;
    while ((wMask >> nBit & 1) == 0) ++nBit;
    vs.anLines.push_back(nBit);
    bDefault = bDefault && nBit > b;
    b = nBit;
  }
  if (bDefault && static_cast<int>(vs.anLines.size()) == std::popcount(m_pcfFile->getChangeMask())) vs.anLines.clear();
  // A dump's bits are of the variables its selection read.
  if (IsReadFromDump(*m_pcfFile)) vs.strSelect = ShownSelection().strTerms;
  vs.bNamesShown = m_nNamesWidth != 0;
  vs.bTimeAxis = m_bTimeAxis;
  vs.nReadout = m_nRulerMode;
  vs.bWindow = true;
  vs.u64Min = ttWindowMin.AsNative();
  vs.u64Max = ttWindowMax.AsNative();
  vs.bZero = m_zero.IsSet();
  vs.u64Zero = m_zero.Get().AsNative();
  for (short k = 0; k < MARKER_COUNT; ++k) {
    vs.abMarker[k] = m_markers.IsSet(k);
    vs.au64Marker[k] = m_markers.Get(k).AsNative();
  }
  for (const CDecoderRequest& request : m_bands.Requests()) {
    const std::string strBus = BusText(request);
    if (strBus.empty()) {
      vs.astrDecoders.push_back(Utf8FromCp437(DecoderRequestText(request).c_str()));
    } else {
      vs.astrBuses.push_back(Utf8FromCp437(strBus.c_str()));
    }
  }
  const std::string strName = ViewFileName(m_strShownFile);
  const std::string strText = ViewText(vs);
  CReplaceFile file(strName.c_str());
  if (file.IsOpen()) {
    file.Write(strText.data(), strText.size());
    if (file.Commit(false)) {
      ShowMessage(("View saved to " + strName).c_str(), nullptr);
      return true;
    }
  }
  m_strFailure = "Cannot write " + strName + ": " + file.Reason();
  ShowMessage(m_strFailure.c_str(), nullptr);
  return false;
}

bool CGraph::OpenViewOf(const std::string& strCapture)
{
  const std::string strName = ViewFileName(strCapture);
  std::ifstream is(strName, std::ios::binary);
  if (m_pcfFile == nullptr || !is) return false;
  const std::string strText((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
  std::vector<std::string> astrNotes;
  const VIEW_STATE vs = ParseView(strText, astrNotes);
  // The view's names and lines are by bit of a dump's lines as its selection
  // read them: the dump is read so again, unless -s chose others.
  bool bLinesFit = true;
  if (IsReadFromDump(*m_pcfFile) && vs.strSelect != ShownSelection().strTerms) {
    bLinesFit = m_pSelection->strTerms.empty() && !vs.strSelect.empty();
    if (bLinesFit) {
      m_chosenSelection.strTerms = vs.strSelect;
      bLinesFit = Reload(false);
      if (!bLinesFit) {
        m_chosenSelection.strTerms.clear();
        astrNotes.push_back("its lines cannot be read: " + m_strFailure);
        m_strFailure.clear();
      }
    } else {
      astrNotes.push_back(vs.strSelect.empty() ? "its lines were read without -s" : "its lines were read with -s " + vs.strSelect);
    }
  }
  const CCaptureFile& cf = *m_pcfFile;
  const auto InCapture = [&cf](std::uint64_t u64) {
    return !(WORD48::FromNative(u64) < cf.getFirstTime()) && !(cf.getLastTime() < WORD48::FromNative(u64));
  };
  for (int b = 0; b < LINE_COUNT && bLinesFit; ++b)
    if (vs.abNamed[b]) m_pcfFile->setBitName(b, Cp437NameFromUtf8(vs.astrNames[b].c_str()).c_str());
  if (!vs.anLines.empty() && bLinesFit) {
    short anBit[LINE_COUNT];
    int nLines = 0;
    for (short nBit : vs.anLines) {
      if ((m_pcfFile->getChangeMask() >> nBit & 1) != 0) {
        anBit[nLines++] = nBit;
      } else {
        astrNotes.push_back("line D" + std::to_string(nBit) + " of lines does not change in the capture");
      }
    }
    if (nLines > 0) ShowLines(anBit, nLines);
  }
  m_nNamesWidth = vs.bNamesShown ? NamesWidthFor() : static_cast<short>(0);
  SetTimeAxis(vs.bTimeAxis);
  m_nRulerMode = vs.nReadout;
  if (vs.bWindow) {
    if (InCapture(vs.u64Min) && InCapture(vs.u64Max)) {
      SetWindow(WORD48::FromNative(vs.u64Min), WORD48::FromNative(vs.u64Max));
    } else {
      astrNotes.push_back("its window lies outside the capture");
    }
  }
  m_zero.Clear();
  if (vs.bZero) m_zero.Set(WORD48::FromNative(vs.u64Zero));
  m_markers.Clear();
  for (short k = 0; k < MARKER_COUNT; ++k) {
    if (!vs.abMarker[k]) continue;
    if (InCapture(vs.au64Marker[k])) {
      m_markers.Toggle(k, WORD48::FromNative(vs.au64Marker[k]));
    } else {
      astrNotes.push_back("marker " + std::to_string(k + 1) + " lies outside the capture");
    }
  }
  std::vector<CDecoderRequest> aRequests;
  for (const std::string& strDecoder : vs.astrDecoders) {
    CDecoderRequest request;
    std::string strError;
    if (request.Parse(Cp437NameFromUtf8(strDecoder.c_str()).c_str(), strError)) {
      aRequests.push_back(request);
    } else {
      astrNotes.push_back(strError);
    }
  }
  for (const std::string& strBus : vs.astrBuses) {
    CDecoderRequest request;
    std::string strError;
    if (ParseBus(Cp437NameFromUtf8(strBus.c_str()), request, strError)) {
      aRequests.push_back(request);
    } else {
      astrNotes.push_back(strError);
    }
  }
  Redraw();
  m_bandCommands.StartDecoders(aRequests);
  if (m_bands.GetDecodingCount() > 0) Redraw();
  std::string strNotes;
  for (const std::string& strNote : astrNotes) strNotes += (strNotes.empty() ? "" : "; ") + strNote;
  const std::string strLine1 = "View " + strName + " opened" + (astrNotes.empty() ? "" : ", as far as it fits");
  if (m_strFailure.empty()) ShowMessage(strLine1.c_str(), strNotes.empty() ? nullptr : strNotes.c_str());
  return true;
}
