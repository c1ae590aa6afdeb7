// The interactive run and its command loop: keys to the shown ruler or the
// menu, command codes to actions.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/keys.h"
#include "capture/capturefile.h"
#include "capture/workerjob.h"
#include "decode/decoder.h"
#include "platform/codepage.h"
#include "gfx/graphics.h"
#include "gfx/mouse.h"
#include "graph/graph.h"
#include "graph/viewfiles.h"
#include "menu/menu.h"
#include "menu/ruler.h"
#include "platform/pc.h"
#include "platform/sysassert.h"
#include "platform/textescape.h"

namespace {

// The letter or digit of an Alt combination (the key's scan code * 256), for
// the menu's hot letters; 0 for any other key.
char AltKeyCharacter(WORD wKey)
{
  if ((wKey & 0xFF) != 0) return 0;
  const int nScan = wKey >> 8;
  // The rows of letter keys, each with scan codes in steps of one.
  auto From = [nScan](PcScan scFirst, PcScan scLast, const char* pszKeys) {
    const int nFirst = static_cast<int>(scFirst);
    return nScan >= nFirst && nScan <= static_cast<int>(scLast) ? pszKeys[nScan - nFirst] : '\0';
  };
  if (char ch = From(PcScan::Q, PcScan::P, "QWERTYUIOP")) return ch;
  if (char ch = From(PcScan::A, PcScan::L, "ASDFGHJKL")) return ch;
  if (char ch = From(PcScan::Z, PcScan::M, "ZXCVBNM")) return ch;
  if (char ch = From(PcScan::Alt1, PcScan::Alt0, "1234567890")) return ch;
  return 0;
}

// The capture file File, Open means by strName, a typed name with ".DAT"
// added: the program's own files ("_tmp.dat", the demo) end in ".dat", which a
// case-sensitive file system tells apart. So when only the ".dat" file is
// there, that one; when neither is, the large capture file of that name;
// when none is, the name as typed.
std::string CaptureNameToOpen(const std::string& strName)
{
  struct stat st;
  if (stat(strName.c_str(), &st) == 0 || errno != ENOENT) return strName;
  const std::string strStem = strName.substr(0, strName.size() - 4);
  for (const std::string& strOther : {strStem + ".dat", strStem + LARGE_CAPTURE_EXTENSION, strStem + ".ldat"})
    if (stat(strOther.c_str(), &st) == 0) return strOther;
  // None with an extension: the name as typed (/etc/passwd, a dump "dumpfile").
  if (stat(strStem.c_str(), &st) == 0) return strStem;
  return strName;
}

// The measuring keys of the measuring ruler, which it does not use itself.
short MeasureCommand(WORD wKey)
{
  if (wKey >= KEY_CTRL_1 && wKey <= KEY_CTRL_4 && (wKey & 0xFF) == 0)
    return static_cast<short>(CMD_MARKER_FIRST + ((wKey - KEY_CTRL_1) >> 8));
  switch (wKey) {
    case KEY_UP: return CMD_LINE_PREVIOUS;
    case KEY_DOWN: return CMD_LINE_NEXT;
    case KEY_TAB: return CMD_EDGE_NEXT;
    case KEY_SHIFT_TAB: return CMD_EDGE_PREVIOUS;
    case 'T':
    case 't': return CMD_RULER_TRIGGER;
    case '0': return CMD_RULER_ZERO;  // the keypad's too: it types the same
    default: return CMD_NONE;
  }
}

// Command of a ruler's state after a key: Enter, Esc, or none.
short RulerCommand(const CRuler& ruler, short nEnter, short nEsc)
{
  switch (ruler.GetState()) {
    case 1: return nEnter;
    case 2: return nEsc;
    default: return CMD_NONE;
  }
}

}  // namespace

int RunInteractive(const char* pszFilename, const RECORD_SETTINGS& record, const DUMP_SELECTION& selection,
                   const std::vector<CDecoderRequest>& aDecoderRequests)
{
  std::string strFailure;
  bool bOpenFailed = false;
  {
    // The start file loads while the graphics start.
    std::unique_ptr<CWorkerJob> pLoad;
    DUMP_SELECTION read = selection;
    if (pszFilename != nullptr && pszFilename[0] != '\0') {
      read = CViewFiles::SelectionToRead(pszFilename, selection);
      pLoad = std::make_unique<CWorkerJob>(pszFilename, read);
    }
    CGraph cgGraph;
    cgGraph.UseRecordSettings(record);
    cgGraph.UseSelection(selection);
    if (pLoad != nullptr && !cgGraph.m_viewFiles.OpenWithView(*pLoad, read)) {
      bOpenFailed = true;
      strFailure = cgGraph.GetFailure();
    } else {
      pLoad.reset();
      // The decoders of -P get their bands on the start file, filled in
      // while the window answers; a failure is told on the screen.
      cgGraph.m_bandCommands.StartDecoders(aDecoderRequests);
      cgGraph.RunCommands();
      cgGraph.Detach();
    }
  }
  if (bOpenFailed) {
    // Graphics is closed now, so the reason can be read.
    std::fprintf(stderr, "%s\n", TerminalText(strFailure).c_str());
    return 2;
  }
  return 0;
}

void CGraph::PrepareMenu()
{
  g_menu.SetBarHeight(m_nMenuHeight);
  g_menu.Deactivate();
}

bool CGraph::RunCommands()
{
  PrepareMenu();
  Redraw();
  bool bEnd = false;
  while (!bEnd) bEnd = Execute(NextCommand());
  return true;
}

short CGraph::NextCommand()
{
  // A resized window lays the screen out anew before anything else is drawn.
  if (GfxTakeResize()) {
    FitScreen();
    return CMD_NONE;
  }
  // Mouse events that wait come first; the mouse is heard only here.
  if (MousePending()) return m_mouse.NextMouseCommand();
  // A band's frames that came meanwhile are drawn before the next key.
  if (m_bandCommands.AwaitDecodingOrKey()) return CMD_NONE;
  if (MousePending()) return m_mouse.NextMouseCommand();
  m_shownFile.TellFileChange();
  MouseListen(true);
  // A resize while nobody listened put no key into the buffer to wake GetKey.
  if (GfxTakeResize()) {
    MouseListen(false);
    FitScreen();
    return CMD_NONE;
  }
  const WORD wKey = GetKey();
  MouseListen(false);
  if (wKey == KEY_MOUSE) return m_mouse.NextMouseCommand();
  if (wKey == KEY_RESIZE) return CMD_NONE;  // taken at the top of the next round
  // The watcher's wake: the change is told on the way round.
  if (wKey == KEY_FILE_CHANGED) return CMD_NONE;
  // Esc, where no ruler or menu has a use for it, stops the bands decoding.
  if (wKey == KEY_ESC && m_bands.GetDecodingCount() > 0 && m_pRuler == nullptr && m_pZoomStart == nullptr &&
      m_pZoomEnd == nullptr && !g_menu.IsActive()) {
    m_bands.StopAll();
    return CMD_NONE;
  }
  // A picture shows the screen as it is: no ruler or menu sees the key.
  if (wKey == KEY_F12) return CMD_PICTURE;
  // So is the keys' screen, put back as it was.
  if (wKey == KEY_F1) return CMD_KEYS;
  // Alt+X is Exit from everywhere: a ruler or a zoom edge shown, a menu open
  // (which closes first; the program ends with the bar inactive). It takes
  // the one way out, File, Exit's.
  if (wKey == KEY_ALT_X) {
    if (g_menu.IsActive()) g_menu.Deactivate();
    return CMD_EXIT;
  }
  if (m_pZoomEnd != nullptr) {
    m_pZoomEnd->HandleKey(wKey);
    return RulerCommand(*m_pZoomEnd, CMD_EDGE2_ENTER, CMD_EDGE2_ESC);
  }
  if (m_pZoomStart != nullptr) {
    m_pZoomStart->HandleKey(wKey);
    return RulerCommand(*m_pZoomStart, CMD_EDGE1_ENTER, CMD_EDGE1_ESC);
  }
  if (m_pRuler != nullptr) {
    if (const short nMeasure = MeasureCommand(wKey); nMeasure != CMD_NONE) return nMeasure;
    // + and - zoom around the ruler; it has no use for them.
    const short nMove = MoveCommandOf(wKey);
    if (nMove == CMD_ZOOM_IN_2X || nMove == CMD_ZOOM_OUT_2X) return nMove;
    m_pRuler->HandleKey(wKey);
    return RulerCommand(*m_pRuler, CMD_RULER_ENTER, CMD_RULER_ESC);
  }
  const bool bMenuWasActive = g_menu.IsActive();
  const WORD wMenuKey = g_menu.HandleKey(wKey);
  short nCommand = g_menu.GetCommand();
  // The keys that move the window, where neither a ruler nor the menu uses them.
  if (nCommand == CMD_NONE && !bMenuWasActive) nCommand = MoveCommandOf(wMenuKey);
  const char chAlt = AltKeyCharacter(wMenuKey);
  if (chAlt != 0) {
    const char szWhat[2] = {chAlt, '\0'};
    g_menu.HotKey(szWhat);
  } else if (wMenuKey == KEY_F10) {
    g_menu.Activate();
  }
  return nCommand;
}

bool CGraph::Execute(short nCommand)
{
  switch (nCommand) {
    case CMD_NONE:
      break;
    case CMD_OPEN:
    case CMD_SAVE:
    case CMD_EXPORT: {
      if (nCommand == CMD_OPEN && !m_confirm.ConfirmDiscard()) break;
      // Room for the typed name (or the longer one Save offers), the extension and the terminator.
      char szName[SAVE_NAME_MAX + 8] = {};
      const char* pszPrompt = nCommand == CMD_OPEN ? PROMPT_OPEN : nCommand == CMD_SAVE ? PROMPT_SAVE : PROMPT_EXPORT;
      // Save offers the shown capture's file, its name in the window's code page.
      short nMaxLen = FILENAME_INPUT_LEN;
      if (nCommand == CMD_SAVE && m_pcfFile != nullptr) {
        const std::string strShown = Cp437NameFromUtf8(m_shownFile.GetName().c_str());
        if (strShown.size() <= static_cast<std::size_t>(SAVE_NAME_MAX)) {
          std::memcpy(szName, strShown.c_str(), strShown.size() + 1);
          if (strShown.size() > static_cast<std::size_t>(nMaxLen)) nMaxLen = static_cast<short>(strShown.size());
        }
      }
      if (!Prompt(pszPrompt, szName, nMaxLen, INPUT_FILE_NAME | (szName[0] != '\0' ? INPUT_OFFERED : 0))) break;
      const bool bTypedExtension = std::strchr(szName, '.') != nullptr;
      // A capture a .DAT cannot hold goes to a large capture file.
      const bool bLarge = nCommand == CMD_SAVE && m_pcfFile != nullptr && !m_pcfFile->fitsDat();
      AddExtension(szName, nCommand == CMD_EXPORT ? ".ASC" : bLarge ? LARGE_CAPTURE_EXTENSION : ".DAT");
      // Typed in code page 437; Linux and the shell name files in UTF-8.
      const std::string strName = Utf8FromCp437(szName);
      if (nCommand == CMD_OPEN) {
        OpenFile(bTypedExtension ? strName.c_str() : CaptureNameToOpen(strName).c_str());
      } else if (nCommand == CMD_SAVE) {
        SaveFile(strName.c_str());
      } else {
        ExportFile(strName.c_str());
      }
      // The screen shows code page 437: a failure names the file as it was typed.
      if (const std::size_t nAt = m_strFailure.find(strName); nAt != std::string::npos && strName != szName) {
        std::string strShown = m_strFailure;
        strShown.replace(nAt, strName.size(), szName);
        ShowMessage(strShown.c_str(), nullptr);
      }
      break;
    }
    case CMD_COLLECT:
      if (m_confirm.ConfirmDiscard()) Collect();
      break;
    case CMD_PICTURE:
      m_picture.SavePicture();
      break;
    case CMD_KEYS:
      m_keysScreen.ShowKeys();
      break;
    case CMD_EXIT:
      return m_confirm.ConfirmDiscard();
    case CMD_RULER:
      if (m_pcfFile != nullptr) m_pRuler = NewRuler(m_nNamesWidth, RulerCallback);
      break;
    case CMD_ZOOM_IN:
      if (m_pcfFile != nullptr) m_pZoomStart = NewRuler(m_nNamesWidth, ZoomStartCallback);
      break;
    case CMD_EDGE1_ENTER: {
      short xStart = static_cast<short>(m_pZoomStart->GetX() + 2);
      if (xStart > m_nMaxX) xStart = static_cast<short>(m_pZoomStart->GetX() - 2);
      m_pZoomEnd = NewRuler(xStart, ZoomEndCallback);
      break;
    }
    case CMD_LINE_PREVIOUS:
    case CMD_LINE_NEXT:
      m_measuring.ChooseLine(nCommand == CMD_LINE_NEXT ? 1 : -1);
      break;
    case CMD_EDGE_NEXT:
    case CMD_EDGE_PREVIOUS:
      m_measuring.MoveRulerToChange(nCommand == CMD_EDGE_NEXT);
      break;
    case CMD_RULER_TRIGGER:
      m_measuring.MoveRulerToTrigger();
      break;
    case CMD_RULER_ZERO:
      m_measuring.ToggleZero();
      break;
    case CMD_RULER_ENTER:
    case CMD_RULER_ESC:
      ShowMessage(nullptr, nullptr);
      m_markPainter.ClearNamesMarks();
      delete m_pRuler;
      m_pRuler = nullptr;
      break;
    case CMD_EDGE1_ESC:
      ShowMessage(nullptr, nullptr);
      delete m_pZoomStart;
      m_pZoomStart = nullptr;
      break;
    case CMD_EDGE2_ENTER:
      // A refused zoom (same time at both edges) has beeped; both edges stay.
      if (!ZoomIn(m_pZoomStart->GetX(), m_pZoomEnd->GetX())) break;
      [[fallthrough]];
    case CMD_EDGE2_ESC:
      ShowMessage(nullptr, nullptr);
      delete m_pZoomEnd;
      m_pZoomEnd = nullptr;
      delete m_pZoomStart;
      m_pZoomStart = nullptr;
      Redraw();
      break;
    case CMD_NAMES:
      if (m_pcfFile == nullptr) break;
      m_nNamesWidth = m_nNamesWidth == 0 ? m_bandLayout.NamesWidthFor() : static_cast<short>(0);
      Redraw();
      break;
    case CMD_ZOOM_OUT:
      if (m_pcfFile == nullptr) break;
      ZoomOut();
      Redraw();
      break;
    case CMD_TIME_AXIS:
      m_bandLayout.SetTimeAxis(!m_bandLayout.IsTimeAxisShown());
      Redraw();
      break;
    case CMD_DECODE:
      m_bandCommands.AskDecoder();
      break;
    case CMD_RELOAD:
      m_viewFiles.Reload();
      break;
    case CMD_SAVE_VIEW:
      m_viewFiles.SaveView();
      break;
    case CMD_GROUP:
      m_bandCommands.AskBus();
      break;
    case CMD_LINES:
      m_lineLists.ChooseLines();
      break;
    default:
      if (m_moves.ExecuteMove(nCommand)) break;
      if (nCommand >= CMD_MARKER_FIRST && nCommand < CMD_MARKER_FIRST + MARKER_COUNT) {
        m_measuring.SetMarker(static_cast<short>(nCommand - CMD_MARKER_FIRST));
        break;
      }
      if (nCommand >= CMD_LINE_FIRST && nCommand <= CMD_LINE_LAST) {
        RenameLine(static_cast<short>(nCommand - 9));
        break;
      }
      std::printf("UNKNOWN nCommand %d encountered!!!\n", nCommand);
      std::fflush(stdout);
      SIG_ASSERT_AT(1==0, "GRAPHIC", 1325);
  }
  return false;
}


void CGraph::FitScreen()
{
  // The rulers saved and bounded what lay under them on the old screen:
  // they end as Esc ends them, their texts gone from the message lines.
  if (m_pRuler != nullptr || m_pZoomStart != nullptr || m_pZoomEnd != nullptr) {
    CloseRulers();
    m_messages.Forget();
  }
  m_nMaxX = static_cast<short>(getmaxx());
  m_nMaxY = static_cast<short>(getmaxy());
  setfillstyle(EMPTY_FILL, WHITE);
  bar(0, 0, m_nMaxX, m_nMaxY);
  if (m_pcfFile != nullptr) m_bandLayout.FitBands();
  PrepareMenu();
  Redraw();
  // A first line that wrapped wraps again, or no longer needs to.
  const std::string strLine1 = m_messages.GetLine1();
  const std::string strLine2 = m_messages.GetLine2();
  if (strLine2.empty()) ShowMessageLine1(strLine1.empty() ? nullptr : strLine1.c_str());
  else ShowMessage(strLine1.empty() ? nullptr : strLine1.c_str(), strLine2.c_str());
}
