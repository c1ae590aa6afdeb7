// The questions asked before something is lost, answered Y or N on the
// first message line.
#include <cstring>
#include <string>

#include "capture/capturefile.h"
#include "graph/confirm.h"
#include "graph/graph.h"
#include "platform/keys.h"

bool CConfirmations::AskYesNo(const std::string& strQuestion)
{
  m_graph.ShowMessage(strQuestion.c_str(), nullptr);
  // Any other key than Y keeps what would be lost.
  const WORD wKey = GetKey();
  m_graph.ShowMessage(nullptr, nullptr);
  return (wKey & 0xFF) == 'y' || (wKey & 0xFF) == 'Y';
}

bool CConfirmations::ConfirmDiscard()
{
  return !m_graph.m_bUnsaved || m_graph.m_pcfFile == nullptr || AskYesNo("Discard the unsaved changes? (Y/N)");
}

bool CConfirmations::ConfirmReplace(const char* pszPath, const char* pszShown, const char* pszWriting)
{
  const char* pszKind = FileKindOf(pszPath);
  if (pszKind == nullptr || std::strcmp(pszKind, pszWriting) == 0) return true;
  return AskYesNo(std::string(pszShown) + " is " + pszKind + ": replace it with " + pszWriting + "? (Y/N)");
}

bool CConfirmations::HasUnsavedChanges() const { return m_graph.m_bUnsaved; }
