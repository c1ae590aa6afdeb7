// The menu bar with its pull-down menus, hot letters and accelerator keys.
#pragma once

#include <cstdint>

#include "platform/types.h"

// Entry indices are the command codes. Each menu is its title, its entries and
// a null; a second null ends the table. A label's first character is the index
// of its hot letter in the shown text ('@' for none); a TAB separates the
// accelerator hint, shown right-aligned.
extern const char* const g_apszMenuItems[];
// Slot i: the key that chooses entry i while the bar is inactive, 0 for none;
// 0xFFFF ends the table.
extern const WORD g_awMenuAccelerators[];
// A label pointer with this value marks a separator line.
extern const char* const MENU_SEPARATOR;

class CMenu {
 public:
  CMenu(const char* const* ppszItems, const WORD* pMenuAccelerator);
  ~CMenu() = default;
  CMenu(const CMenu&) = delete;
  CMenu& operator=(const CMenu&) = delete;

  void SetBarHeight(short nHeight) { m_nBarHeight = nHeight; }
  WORD HandleKey(WORD wKey);
  short GetCommand() const { return m_nCommand; }
  bool HotKey(const char* what);
  void Activate();
  void Deactivate();
  bool IsActive() const { return m_nActive >= 0; }
  // A click of the mouse at (x, y): on a title opens its menu (or closes it
  // when open), on an entry of the open menu chooses it as Enter would
  // (GetCommand), anywhere else closes an active bar. false when the bar was
  // inactive and the click missed it: the click is someone else's.
  bool Click(int x, int y);
  // Entry i is drawn in dark grey while it has nothing to act on (Line 9 of
  // a capture of five lines); it is still chosen as any other, so that its
  // command can say why it does nothing. Shown from the next drawing on.
  void SetGreyed(short i, bool bGreyed);
  bool IsGreyed(short i) const;

  // For tests: what the menu currently shows.
  short GetTitle() const { return m_nTitle; }
  short GetItem() const { return m_nItem; }
  bool IsBoxSaved() const { return m_pVideoMem != nullptr; }

 private:
  friend class CMenuProbe;  // tests reach the text layout through it

  bool Select(short i, bool bOpen);
  void PrevMenu();
  void NextMenu();
  void PrevItem();
  void NextItem();
  void Draw();
  int DrawItem(int x, int y, short i, bool bHighlight, int nLength);
  const char* GetItemText(short i, int nLength, int* pLeft = nullptr, int* pRight = nullptr);
  int ItemWidth(short i, int nLength);
  void SaveScreen(int x1, int y1, int x2, int y2);
  void RestoreScreen();
  void ClearHotKeys();

  const char* const* m_ppszItems;   // label table, set at construction
  const WORD* m_pMenuAccelerator;   // accelerator table, set at construction
  short m_nActive = -1;     // entry last handed to Select, 0 after Activate, -1 inactive
  short m_nTitle = -1;      // highlighted title, -1 none
  short m_nItem = -1;       // highlighted entry of the open pull-down, -1 none open
  short m_nLastTitle = 0;   // rightmost title drawn, for wrapping left
  short m_nCommand = -1;    // command of the last key, -1 none
  short m_nBarHeight = 0;   // pixels, from SetBarHeight
  short m_xSaved = 0, m_ySaved = 0;  // top-left of the saved area
  void* m_pVideoMem = nullptr;       // screen under the open pull-down (getimage format)
  short m_anHotKey[256];             // upper-case character -> entry index, -1 none
  // Where Draw put the titles and the open pull-down, for Click.
  static constexpr int MAX_TITLES = 8;
  short m_anTitleItem[MAX_TITLES] = {};  // entry index of each title drawn
  short m_axTitleEnd[MAX_TITLES] = {};   // its right end (the next divider), pixels
  short m_nTitles = 0;                   // titles drawn
  short m_xBoxLeft = 0, m_yBoxTop = 0, m_xBoxRight = -1, m_yBoxBottom = -1;  // the pull-down; right < left: none
  short m_yFirstEntry = 0;               // top of its first entry, pixels
  short m_nEntryHeight = 1;              // pixels per entry
  std::uint64_t m_u64Greyed = 0;         // bit i: entry i greyed; SetGreyed
};

extern CMenu g_menu;
