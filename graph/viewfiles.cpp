// The view's files: View, Reload keeps the view over a new reading, View,
// Save view writes it beside the shown file, and opening puts it back.
#include <algorithm>
#include <bit>
#include <fstream>
#include <iterator>
#include <cstring>
#include <string>
#include <vector>

#include "capture/capturefile.h"
#include "capture/vcd.h"
#include "capture/workerjob.h"
#include "decode/bus.h"
#include "graph/graph.h"
#include "graph/viewfiles.h"
#include "menu/menu.h"
#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/pc.h"
#include "platform/replacefile.h"
#include "platform/sysassert.h"
#include "view/linelist.h"
#include "view/viewfile.h"

namespace {

// True when the capture's lines are a dump's variables.
bool IsReadFromDump(const CCaptureFile& cf)
{
  // One bit with a variable is enough, as bits without one may stand beside it.
  for (const std::string& strSource : cf.m_astrLineSource)
    if (!strSource.empty()) return true;
  return false;
}

}  // namespace

// Copies the view into locals, opens the file again and puts the parts back on the new capture.
// OpenViewOf passes false for bKeepNames because it sets names and lines itself afterwards. False
// is returned when there is no file or the opening fails, with the reason in m_strFailure.
bool CViewFiles::Reload(bool bKeepNames)
{
  m_graph.m_strFailure.clear();
  const std::string strName = m_graph.m_shownFile.GetName();
  if (m_graph.m_pcfFile == nullptr || strName.empty()) {
    m_graph.m_strFailure = "No file to reload";
    m_graph.ShowMessage(m_graph.m_strFailure.c_str(), nullptr);
    return false;
  }
  // The view as it is shown, to be put back on the capture read again.
  char aszNames[LINE_COUNT][MAX_NAME_LEN + 1];
  // The texts are copied, not their pointers, since m_pcfFile stands for the new reading once the
  // file is opened.
  for (int b = 0; b < LINE_COUNT; ++b) std::strcpy(aszNames[b], m_graph.m_pcfFile->getBitName(b));
  const bool bNamesShown = m_graph.m_nNamesWidth != 0;
  // The window comes back if both its ends lie in the new reading: 100 to 900 is dropped when the
  // capture now ends at 800.
  const WORD48 ttMin = m_graph.ttWindowMin;
  const WORD48 ttMax = m_graph.ttWindowMax;
  const CMarkers markers = m_graph.m_markers;
  const CTimeZero zero = m_graph.m_zero;
  const std::vector<CDecoderRequest> aRequests = m_graph.m_bands.Requests();
  const std::vector<LINE_SOURCE> aShownBefore = ShownLineSources(*m_graph.m_pcfFile);
  const std::vector<LINE_SOURCE> aAllBefore = AllLineSources(*m_graph.m_pcfFile);
  std::string astrSourceBefore[LINE_COUNT];
  for (int b = 0; b < LINE_COUNT; ++b) astrSourceBefore[b] = m_graph.m_pcfFile->m_astrLineSource[b];
  m_graph.CloseRulers();
  const bool bUnsaved = m_graph.m_bUnsaved;  // the names put back are as unsaved as before
  CWorkerJob job(strName.c_str(), m_graph.m_shownFile.ShownSelection());
  if (!m_graph.m_jobs.OpenLoaded(job)) return false;
  m_graph.m_bUnsaved = bUnsaved;
  if (bKeepNames) {
    // A dump's line keeps its name by its variable, whose bit a dump written
    // again with other variables may have changed.
    for (int b = 0; b < LINE_COUNT; ++b) {
      // If a variable was on bit 3 and is now on bit 5, then b is 5 and nBefore 3, so the name of
      // old bit 3 goes to bit 5. A negative nBefore leaves the name the reading gave.
      const int nBefore = BitBefore(astrSourceBefore, m_graph.m_pcfFile->m_astrLineSource[b], b);
      if (nBefore >= 0) m_graph.m_pcfFile->setBitName(b, aszNames[nBefore]);
    }
    m_graph.m_bandLayout.ShowLinesInOrder(LinesFoundAgain(aShownBefore, aAllBefore, AllLineSources(*m_graph.m_pcfFile)));
  }
  // A width of 0 stands for hidden names. Otherwise the width is asked for anew, after the names
  // and lines are back.
  m_graph.m_nNamesWidth = bNamesShown ? m_graph.m_bandLayout.NamesWidthFor() : static_cast<short>(0);
  // The zoom window where its times still lie in the capture, else the whole.
  if (!(ttMin < m_graph.m_pcfFile->getFirstTime()) && !(m_graph.m_pcfFile->getLastTime() < ttMax)) m_graph.SetWindow(ttMin, ttMax);
  m_graph.m_markers = markers;
  if (zero.IsSet()) m_graph.m_zero = zero;
  // A decoder's lines given by bit go with their variables to the bits this
  // reading gives them; one whose variable is gone is left out.
  int anBitOf[LINE_COUNT];
  std::fill(std::begin(anBitOf), std::end(anBitOf), -1);
  for (int b = 0; b < LINE_COUNT; ++b) {
    const int nBefore = BitBefore(astrSourceBefore, m_graph.m_pcfFile->m_astrLineSource[b], b);
    // The table runs the other way from the names' loop, from old bit to new: old 3 now on 5 gives
    // anBitOf[3] = 5. The first new bit found keeps the place.
    if (nBefore >= 0 && anBitOf[nBefore] < 0) anBitOf[nBefore] = b;
  }
  std::vector<CDecoderRequest> aFollowing;
  std::string strLeftOut;
  // A copy, because MoveNumberedLines changes the request's line numbers to the new bits.
  for (CDecoderRequest request : aRequests) {
    int nGone = -1;
    if (MoveNumberedLines(request, anBitOf, nGone)) {
      aFollowing.push_back(request);
    } else {
      strLeftOut += (strLeftOut.empty() ? "" : "; ") + std::string(BusText(request).empty() ? "decoder " : "bus ") +
                    request.ShownId() + " left out: its line " +
                    (astrSourceBefore[nGone].empty() ? "D" + std::to_string(nGone) : astrSourceBefore[nGone]) +
                    " is none of the dump's lines";
    }
  }
  // With notes from the reading and no decoder left out, the message below is not shown, so it
  // does not replace them.
  const bool bNotes = !m_graph.m_pcfFile->m_astrNotes.empty();
  m_graph.Redraw();
  m_graph.m_bandCommands.StartDecoders(aFollowing);
  if (m_graph.m_bands.GetDecodingCount() > 0) m_graph.Redraw();
  if ((!bNotes || !strLeftOut.empty()) && m_graph.m_strFailure.empty())
    m_graph.ShowMessage(("Reloaded " + strName).c_str(), strLeftOut.empty() ? nullptr : strLeftOut.c_str());
  // A decoder that fails to start leaves its reason in m_strFailure, but the capture itself has
  // been reloaded.
  return true;
}

// Gathers the state into a VIEW_STATE, turns it into text and writes that in one go; the shown
// view is not changed. OpenViewOf is the counterpart that reads each part back.
bool CViewFiles::SaveView()
{
  m_graph.m_strFailure.clear();
  if (m_graph.m_pcfFile == nullptr || m_graph.m_shownFile.GetName().empty()) {
    m_graph.m_strFailure = "No file to save the view beside";
    m_graph.ShowMessage(m_graph.m_strFailure.c_str(), nullptr);
    return false;
  }
  VIEW_STATE vs;
  for (int b = 0; b < LINE_COUNT; ++b) {
    // Names are CP437 in the capture and UTF-8 in the view file; opening converts them back.
    vs.astrNames[b] = Utf8FromCp437(m_graph.m_pcfFile->getBitName(b));
    vs.abNamed[b] = true;
  }
  // The lines' order only when it is not the one every opening shows.
  bool bDefault = true;
  // b starts at -1 so that bit 0 may come first. Bits 0, 2, 5 rise and count as the default order;
  // 2, 0, 5 do not.
  for (int j = 0, b = -1; j < m_graph.m_pcfFile->getNoOfLines(); ++j) {
    // The line's bit is the lowest one set in its mask, 0x0008 giving 3. The mask must have a bit
    // set, since the search ends nowhere else.
    const WORD wMask = m_graph.m_pcfFile->getLineMask(j);
    short nBit = 0;
    while ((wMask >> nBit & 1) == 0) ++nBit;
    vs.anLines.push_back(nBit);
    bDefault = bDefault && nBit > b;
    b = nBit;
  }
  // Rising order alone is not enough: with three changing lines and two shown, the list must be
  // saved or the hidden line would come back. An empty list leaves the opening's lines as they
  // are.
  if (bDefault && static_cast<int>(vs.anLines.size()) == std::popcount(m_graph.m_pcfFile->getChangeMask())) vs.anLines.clear();
  // A dump's bits are of the variables its selection read.
  // A dump's bits are of the variables its selection read; each bit's
  // variable finds its line again whatever bit a reading gives it.
  if (IsReadFromDump(*m_graph.m_pcfFile)) {
    vs.strSelect = m_graph.m_shownFile.ShownSelection().strTerms;
    for (int b = 0; b < LINE_COUNT; ++b) vs.astrVariables[b] = m_graph.m_pcfFile->m_astrLineSource[b];
  }
  vs.bNamesShown = m_graph.m_nNamesWidth != 0;
  vs.bTimeAxis = m_graph.m_bandLayout.IsTimeAxisShown();
  vs.nReadout = m_graph.m_nRulerMode;
  vs.bWindow = true;
  vs.u64Min = m_graph.ttWindowMin.AsNative();
  vs.u64Max = m_graph.ttWindowMax.AsNative();
  vs.bZero = m_graph.m_zero.IsSet();
  // Written even when no zero is set; bZero decides whether opening uses it, as abMarker does for
  // the markers.
  vs.u64Zero = m_graph.m_zero.Get().AsNative();
  for (short k = 0; k < MARKER_COUNT; ++k) {
    vs.abMarker[k] = m_graph.m_markers.IsSet(k);
    vs.au64Marker[k] = m_graph.m_markers.Get(k).AsNative();
  }
  for (const CDecoderRequest& request : m_graph.m_bands.Requests()) {
    // BusText is empty for a request that is no bus. The two kinds go into separate lists as they
    // are parsed differently, and opening hands on the decoders before the buses.
    const std::string strBus = BusText(request);
    if (strBus.empty()) {
      vs.astrDecoders.push_back(Utf8FromCp437(DecoderRequestText(request).c_str()));
    } else {
      vs.astrBuses.push_back(Utf8FromCp437(strBus.c_str()));
    }
  }
  const std::string strName = ViewFileName(m_graph.m_shownFile.GetName());
  const std::string strText = ViewText(vs);
  CReplaceFile file(strName.c_str());
  if (file.IsOpen()) {
    file.Write(strText.data(), strText.size());
    // A file that cannot be opened and a commit that fails both fall through to the one message
    // below.
    if (file.Commit(false)) {
      m_graph.ShowMessage(("View saved to " + strName).c_str(), nullptr);
      return true;
    }
  }
  m_graph.m_strFailure = "Cannot write " + strName + ": " + file.Reason();
  m_graph.ShowMessage(m_graph.m_strFailure.c_str(), nullptr);
  return false;
}

// Finds the view's variables before the dump is opened, so that OpenViewOf need not read it a
// second time. Terms already given win, and any doubt returns the selection passed in.
DUMP_SELECTION CViewFiles::SelectionToRead(const std::string& strCapture, const DUMP_SELECTION& selection)
{
  if (!selection.strTerms.empty()) return selection;
  std::ifstream isView(ViewFileName(strCapture), std::ios::binary);
  if (!isView) return selection;
  // Only a dump's lines are chosen so; another capture is read as it is.
  char achStart[4096];
  std::ifstream isCapture(strCapture, std::ios::binary);
  isCapture.read(achStart, sizeof achStart);
  // The first 4096 bytes decide; gcount is what was really read, less for a short file.
  if (!LooksLikeVcd(achStart, static_cast<std::size_t>(isCapture.gcount()))) return selection;
  const std::string strText((std::istreambuf_iterator<char>(isView)), std::istreambuf_iterator<char>());
  std::vector<std::string> astrNotes;  // told when the view is opened
  DUMP_SELECTION read;
  read.strTerms = ParseView(strText, astrNotes).strSelect;
  return read.strTerms.empty() ? selection : read;
}

bool CViewFiles::OpenWithView(CWorkerJob& job, const DUMP_SELECTION& read)
{
  // True when the terms to read with come from the view and not from the user's own selection, so
  // there is another selection to fall back on.
  const bool bViews = read.strTerms != m_graph.m_pSelection->strTerms;
  std::string strUnread;
  if (m_graph.m_jobs.OpenLoaded(job)) {
    // Set after the opening, because CShownFile::ShowFile clears the chosen terms when given
    // another file name.
    if (bViews) m_graph.m_chosenSelection = read;
  } else {
    // A job that was stopped is not tried again. Otherwise the capture is opened with the user's
    // selection, and the reason kept in strUnread becomes a note of the view.
    if (!bViews || job.IsStopped()) return false;
    strUnread = m_graph.m_strFailure;
    CWorkerJob again(job.GetName().c_str(), *m_graph.m_pSelection);
    if (!m_graph.m_jobs.OpenLoaded(again)) return false;
  }
  OpenViewOf(job.GetName(), strUnread);
  return true;
}

// Returns false when no capture is open or no view file can be read. After that, parts that do not
// fit become notes while the others are still applied.
bool CViewFiles::OpenViewOf(const std::string& strCapture, const std::string& strUnread)
{
  const std::string strName = ViewFileName(strCapture);
  std::ifstream is(strName, std::ios::binary);
  if (m_graph.m_pcfFile == nullptr || !is) return false;
  const std::string strText((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
  std::vector<std::string> astrNotes;
  const VIEW_STATE vs = ParseView(strText, astrNotes);
  // A dump is read again with the variables the view was read with, unless
  // -s chose its own.
  const bool bDump = IsReadFromDump(*m_graph.m_pcfFile);
  if (!strUnread.empty()) {
    astrNotes.push_back("its lines cannot be read: " + strUnread);
  } else if (bDump && !vs.strSelect.empty() && vs.strSelect != m_graph.m_shownFile.ShownSelection().strTerms &&
      m_graph.m_pSelection->strTerms.empty()) {
    // Must be set before Reload, which reads with ShownSelection. If that fails the terms are
    // cleared again, and the failure moves to the notes so that the closing message still shows.
    m_graph.m_chosenSelection.strTerms = vs.strSelect;
    if (!Reload(false)) {
      m_graph.m_chosenSelection.strTerms.clear();
      astrNotes.push_back("its lines cannot be read: " + m_graph.m_strFailure);
      m_graph.m_strFailure.clear();
    }
  }
  // The view's bits as the capture's: a dump's found by their variables
  // (-1: not among its lines), other captures' as they are.
  const bool bByVariable =
      bDump && std::any_of(std::begin(vs.astrVariables), std::end(vs.astrVariables), [](const std::string& str) { return !str.empty(); });
  int anBitOf[LINE_COUNT];
  // Keeps two view bits with the same variable name apart: if view bits 1 and 4 name it and
  // capture bits 0 and 6 carry it, 1 goes to 0 and 4 to 6.
  WORD wTaken = 0;
  for (int b = 0; b < LINE_COUNT; ++b) {
    anBitOf[b] = bByVariable ? -1 : b;
    for (int k = 0; bByVariable && !vs.astrVariables[b].empty() && k < LINE_COUNT; ++k)
      if ((wTaken >> k & 1) == 0 && m_graph.m_pcfFile->m_astrLineSource[k] == vs.astrVariables[b]) {
        wTaken = static_cast<WORD>(wTaken | 1u << k);
        anBitOf[b] = k;
        break;
      }
  }
  // Taken after the possible Reload, which puts another capture behind m_pcfFile.
  const CCaptureFile& cf = *m_graph.m_pcfFile;
  // Both ends belong to the capture: from 0 to 1000, time 1000 is accepted and 1001 is not.
  const auto InCapture = [&cf](std::uint64_t u64) {
    return !(WORD48::FromNative(u64) < cf.getFirstTime()) && !(cf.getLastTime() < WORD48::FromNative(u64));
  };
  for (int b = 0; b < LINE_COUNT; ++b)
    if (vs.abNamed[b] && anBitOf[b] >= 0)
      m_graph.m_pcfFile->setBitName(anBitOf[b], Cp437NameFromUtf8(vs.astrNames[b].c_str()).c_str());
  if (!vs.anLines.empty()) {
    short anBit[LINE_COUNT];
    int nLines = 0;
    for (short nBit : vs.anLines) {
      const int nNow = anBitOf[nBit];
      // The sign is tested first, as shifting by -1 is undefined.
      if (nNow >= 0 && (m_graph.m_pcfFile->getChangeMask() >> nNow & 1) != 0) {
        anBit[nLines++] = static_cast<short>(nNow);
      } else if (bByVariable) {
        astrNotes.push_back("line " + (vs.astrVariables[nBit].empty() ? "D" + std::to_string(nBit) : vs.astrVariables[nBit]) +
                            " of lines is none of the dump's lines");
      } else {
        astrNotes.push_back("line D" + std::to_string(nBit) + " of lines does not change in the capture");
      }
    }
    // When none of the view's lines fits, the lines of the opening stay rather than an empty
    // window.
    if (nLines > 0) m_graph.m_bandLayout.ShowLines(anBit, nLines);
  }
  m_graph.m_nNamesWidth = vs.bNamesShown ? m_graph.m_bandLayout.NamesWidthFor() : static_cast<short>(0);
  m_graph.m_bandLayout.SetTimeAxis(vs.bTimeAxis);
  m_graph.m_nRulerMode = vs.nReadout;
  if (vs.bWindow) {
    if (InCapture(vs.u64Min) && InCapture(vs.u64Max)) {
      m_graph.SetWindow(WORD48::FromNative(vs.u64Min), WORD48::FromNative(vs.u64Max));
    } else {
      astrNotes.push_back("its window lies outside the capture");
    }
  }
  m_graph.m_zero.Clear();
  if (vs.bZero) m_graph.m_zero.Set(WORD48::FromNative(vs.u64Zero));
  // Cleared first because Toggle below is meant to set: on a marker already standing it would not
  // start from nothing.
  m_graph.m_markers.Clear();
  for (short k = 0; k < MARKER_COUNT; ++k) {
    if (!vs.abMarker[k]) continue;
    if (InCapture(vs.au64Marker[k])) {
      m_graph.m_markers.Toggle(k, WORD48::FromNative(vs.au64Marker[k]));
    } else {
      astrNotes.push_back("marker " + std::to_string(k + 1) + " lies outside the capture");
    }
  }
  std::vector<CDecoderRequest> aRequests;
  const auto Follow = [&](CDecoderRequest& request, const char* pszWhat) {
    // A dump's decoder decodes its variables' lines, whatever bits they have now.
    if (!bByVariable) return true;
    std::string strError;
    const char* apszNames[LINE_COUNT];
    for (int b = 0; b < LINE_COUNT; ++b) apszNames[b] = g_aszCaptureNames[b];
    // Which of a libsigrokdecode decoder's options are lines only it knows;
    // one that cannot say is told when it starts.
    if (!request.IsOurs() && request.m_aLines.empty() && !request.ResolveLines(apszNames, 0, strError)) return true;
    int nGone = -1;
    if (MoveNumberedLines(request, anBitOf, nGone)) return true;
    astrNotes.push_back(std::string(pszWhat) + " " + request.ShownId() + " left out: its line " +
                        (vs.astrVariables[nGone].empty() ? "D" + std::to_string(nGone) : vs.astrVariables[nGone]) +
                        " is none of the dump's lines");
    return false;
  };
  for (const std::string& strDecoder : vs.astrDecoders) {
    CDecoderRequest request;
    std::string strError;
    // A request that cannot be parsed costs its own band; the rest go on.
    if (!request.Parse(Cp437NameFromUtf8(strDecoder.c_str()).c_str(), strError)) {
      astrNotes.push_back(strError);
    } else if (Follow(request, "decoder")) {
      aRequests.push_back(request);
    }
  }
  for (const std::string& strBus : vs.astrBuses) {
    CDecoderRequest request;
    std::string strError;
    if (!ParseBus(Cp437NameFromUtf8(strBus.c_str()), request, strError)) {
      astrNotes.push_back(strError);
    } else if (Follow(request, "bus")) {
      aRequests.push_back(request);
    }
  }
  m_graph.Redraw();
  m_graph.m_bandCommands.StartDecoders(aRequests);
  if (m_graph.m_bands.GetDecodingCount() > 0) m_graph.Redraw();
  std::string strNotes;
  for (const std::string& strNote : astrNotes) strNotes += (strNotes.empty() ? "" : "; ") + strNote;
  const std::string strLine1 = "View " + strName + " opened" + (astrNotes.empty() ? "" : ", as far as it fits");
  // A failure left by StartDecoders keeps its own message in place of this one.
  if (m_graph.m_strFailure.empty()) m_graph.ShowMessage(strLine1.c_str(), strNotes.empty() ? nullptr : strNotes.c_str());
  return true;
}
