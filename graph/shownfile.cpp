// The shown capture's file, watched while a window shows it: a change on
// disk is told once on the first message line.
#include <filesystem>
#include <string>

#include "gfx/graphics.h"
#include "graph/graph.h"
#include "graph/shownfile.h"
#include "menu/menu.h"
#include "platform/console.h"
#include "platform/keys.h"
#include "platform/pc.h"
#include "platform/textescape.h"

namespace {

// On the watcher's thread: wakes the window's wait for a key.
void WakeOnFileChange() { KeyboardPutCode(KEY_FILE_CHANGED); }

}  // namespace

CShownFile::CShownFile(CGraph& graph) : m_graph(graph), m_watch(WakeOnFileChange) {}

void CShownFile::ShowFile(const std::string& strName)
{
  // The lines picked in a dump belong to it, not to the file now shown.
  if (strName != m_strShownFile) m_graph.m_chosenSelection.strTerms.clear();
  m_strShownFile = strName;
  m_bChangeToTell = false;
  // Only a window has a wait to wake; without one nothing watches.
  m_watch.Watch(KeyboardEventSource() != nullptr ? strName : std::string());
}

void CShownFile::TellFileChange()
{
  if (m_watch.TakeChange()) m_bChangeToTell = true;
  if (!m_bChangeToTell || m_graph.m_pRuler != nullptr || m_graph.m_pZoomStart != nullptr || m_graph.m_pZoomEnd != nullptr || g_menu.IsActive())
    return;
  m_bChangeToTell = false;
  m_graph.ShowMessage((m_strShownFile + " changed on disk: Ctrl+R reloads it").c_str(), nullptr);
}

void ShowTitle(const std::string& strFilename)
{
  const std::string strName = TerminalText(std::filesystem::path(strFilename).filename().string());
  GfxSetTitle(strName.empty() ? "SIGTRACE" : ("SIGTRACE - " + strName).c_str());
}

const DUMP_SELECTION& CShownFile::ShownSelection() const
{
  return m_graph.m_chosenSelection.strTerms.empty() ? *m_graph.m_pSelection : m_graph.m_chosenSelection;
}
