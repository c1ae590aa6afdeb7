// The menu bar: titles, pull-down boxes, hot letters and accelerator keys.
#include "platform/keys.h"
#include "menu/menu.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "gfx/graphics.h"
#include "platform/sysassert.h"

namespace {

// Any address that is not one of the labels will do; only its identity counts.
// Taken directly so that the label table is initialised at compile time.
const char g_chSeparatorMark = 0;
constexpr const char* SEPARATOR_MARK = &g_chSeparatorMark;

// Ends the search in HandleKey; 0 can't do that, as it marks an item without an accelerator in the
// middle of the table.
constexpr WORD ACCEL_END = 0xFFFF;

constexpr int ITEM_TEXT_SIZE = 80;  // characters of the shared text buffer, end mark included

// Spacing of the drawing, pixels.
constexpr int TEXT_DX = 5;           // text right of an entry's x
constexpr int TEXT_DY = 2;           // text below an entry's y
constexpr int UNDERLINE_DX = 4;      // underline start right of an entry's x
constexpr int UNDERLINE_DY = 3;      // underline below the text's height
constexpr int ITEM_GAP = 10;         // from one title's text end to the next title
constexpr int FIRST_TITLE_X = 5;
constexpr int BOX_EXTRA_WIDTH = 13;  // frame and margins beside the entries
constexpr int LINE_GAP = 5;          // added to the text height per entry line

char g_szItemText[ITEM_TEXT_SIZE];  // returned by GetItemText, overwritten by each call

// Plain range tests, since a WORD can hold values above 255, for which isalnum is undefined.
bool IsHotKeyChar(WORD wKey)
{
  return (wKey >= '0' && wKey <= '9') || (wKey >= 'a' && wKey <= 'z') || (wKey >= 'A' && wKey <= 'Z');
}

// The cast to unsigned char keeps a negative char from reaching toupper, where it is undefined.
// DrawItem and HotKey both index m_anHotKey through this, so 'f' and 'F' find the same item.
BYTE UpperCase(char ch)
{
  return static_cast<BYTE>(std::toupper(static_cast<unsigned char>(ch)));
}

}  // namespace

const char* const MENU_SEPARATOR = SEPARATOR_MARK;

// An item's index here is its command number, as m_nCommand reports it. The leading digit is the
// position of the hot letter in the text after it: "8Zoom to fit" underlines the f. A null ends
// each menu, the item after it is the next title, and a second null ends the table.
const char* const g_apszMenuItems[] = {
    "0File",                   //  0
    "0Open...\t<F3>",          //  1
    "0Save...\t<F2>",          //  2
    "2Export",                 //  3
    "0Collect",                //  4
    SEPARATOR_MARK,            //  5
    "1Exit\t<Alt+X>",          //  6
    nullptr,                   //  7
    "0Edit",                   //  8
    "0Ruler\t<F8>",            //  9
    "5Line 1\t<Alt+1>",        // 10
    "5Line 2\t<Alt+2>",        // 11
    "5Line 3\t<Alt+3>",        // 12
    "5Line 4\t<Alt+4>",        // 13
    "5Line 5\t<Alt+5>",        // 14
    "5Line 6\t<Alt+6>",        // 15
    "5Line 7\t<Alt+7>",        // 16
    "5Line 8\t<Alt+8>",        // 17
    "5Line 9\t<Alt+9>",        // 18
    "6Line 10\t<Alt+0>",       // 19
    "0Line 11\t<Alt+L>",       // 20
    "1Line 12\t<Alt+I>",       // 21
    "2Line 13\t<Alt+N>",       // 22
    nullptr,                   // 23
    "0View",                   // 24
    "0Names\t<F9>",            // 25
    SEPARATOR_MARK,            // 26
    "0Zoom in\t<F6>",          // 27
    "5Zoom out\t<F7>",         // 28
    "0Time axis\t<Alt+T>",     // 29
    "8Zoom to fit\t<Alt+Z>",   // 30
    "0Decode...\t<Alt+D>",     // 31
    "0Reload\t<Ctrl+R>",       // 32
    "0Save view",              // 33
    "0Group...\t<Alt+G>",      // 34
    "0Lines...",               // 35
    nullptr,                   // 36
    nullptr,                   // 37
};

// Runs parallel to g_apszMenuItems: slot i holds the key for item i, and 0 where there is none. An
// item inserted above needs its slot at the same place here.
const WORD g_awMenuAccelerators[] = {
    0,          KEY_F3,     KEY_F2,     0,          0,          0,          KEY_ALT_X,  0,          //  0 -  7
    0,          KEY_F8,     KEY_ALT_1,  KEY_ALT_2,  KEY_ALT_3,  KEY_ALT_4,  KEY_ALT_5,  KEY_ALT_6,  //  8 - 15
    KEY_ALT_7,  KEY_ALT_8,  KEY_ALT_9,  KEY_ALT_0,  KEY_ALT_L,  KEY_ALT_I,  KEY_ALT_N,  0,          // 16 - 23
    0,          KEY_F9,     0,          KEY_F6,     KEY_F7,     KEY_ALT_T,  KEY_ALT_Z,  KEY_ALT_D,  // 24 - 31
    KEY_CTRL_R, 0,          KEY_ALT_G,  0,          0,          ACCEL_END,                      // 32 - 37
};

// These catch an entry added to one table only, not two entries in a different order.
static_assert(sizeof(g_apszMenuItems) / sizeof(g_apszMenuItems[0]) == 38);
static_assert(sizeof(g_awMenuAccelerators) / sizeof(g_awMenuAccelerators[0]) == 38);

CMenu g_menu(g_apszMenuItems, g_awMenuAccelerators);

CMenu::CMenu(const char* const* ppszItems, const WORD* pMenuAccelerator)
    : m_ppszItems(ppszItems), m_pMenuAccelerator(pMenuAccelerator)
{
  ClearHotKeys();
}

// Empty is -1 because 0 is a valid item, the first title.
void CMenu::ClearHotKeys()
{
  for (short& nEntry : m_anHotKey) nEntry = -1;
}

// Item i's text without its digit, in the shared buffer. With pLeft and pRight it measures: the
// text is cut at the TAB and the lengths of both parts are returned. Otherwise a label with a TAB
// is padded to nLength characters with its hint at the right end: "Exit" and "<Alt+X>" at 15 put
// the hint at positions 8 to 14. A label without a TAB comes back as it is, with pLeft and pRight
// untouched.
const char* CMenu::GetItemText(short i, int nLength, int* pLeft, int* pRight)
{
  const char* pszLabel = m_ppszItems[i];
  // Must come before any use of pszLabel + 1: the mark is a single character, with nothing
  // readable after it.
  if (pszLabel == MENU_SEPARATOR) {
    // The buffer bounds the line; no menu comes near that width.
    const int nDashes = nLength > 0 ? (nLength < ITEM_TEXT_SIZE ? nLength : ITEM_TEXT_SIZE - 1) : 0;
    std::memset(g_szItemText, '-', static_cast<size_t>(nDashes));
    g_szItemText[nDashes] = '\0';
    return g_szItemText;
  }

  std::strncpy(g_szItemText, pszLabel + 1, ITEM_TEXT_SIZE - 1);
  // strncpy leaves no end mark when the label fills the buffer.
  g_szItemText[ITEM_TEXT_SIZE - 1] = '\0';
  char* pTab = std::strchr(g_szItemText, '\t');
  if (pTab == nullptr) return g_szItemText;

  const int nLeft = static_cast<int>(pTab - g_szItemText);
  if (pLeft != nullptr && pRight != nullptr) {
    SIG_ASSERT(nLength < 0, "MENU");
    *pTab = '\0';
    *pLeft = nLeft;
    *pRight = static_cast<int>(std::strlen(pTab + 1));
    return g_szItemText;
  }

  SIG_ASSERT(nLength > 0, "MENU");
  if (nLength > ITEM_TEXT_SIZE - 1) nLength = ITEM_TEXT_SIZE - 1;
  // Taken from the label, not the buffer, whose copy of the hint the spaces below overwrite.
  const char* pszHint = std::strchr(pszLabel, '\t') + 1;
  const char* pRead = std::strchr(pszHint, '\0');
  SIG_ASSERT(pRead, "MENU");
  int nHint = static_cast<int>(pRead - pszHint);
  if (nHint > nLength) nHint = nLength;
  // Spaces from the TAB on, then the hint ending at the last position.
  std::memset(pTab, ' ', static_cast<size_t>(nLength > nLeft ? nLength - nLeft : 0));
  std::memcpy(g_szItemText + nLength - nHint, pszHint, static_cast<size_t>(nHint));
  g_szItemText[nLength] = '\0';
  return g_szItemText;
}

// One bit per item, hence the limit of 64. Greying changes the colour DrawItem uses; HandleKey and
// Click still report the item in m_nCommand.
void CMenu::SetGreyed(short i, bool bGreyed)
{
  SIG_ASSERT(i >= 0 && i < 64, "MENU");
  const std::uint64_t u64Bit = std::uint64_t{1} << i;
  m_u64Greyed = bGreyed ? (m_u64Greyed | u64Bit) : (m_u64Greyed & ~u64Bit);
}

bool CMenu::IsGreyed(short i) const
{
  return i >= 0 && i < 64 && (m_u64Greyed >> i & 1) != 0;
}

int CMenu::ItemWidth(short i, int nLength)
{
  return textwidth(GetItemText(i, nLength));
}

// Draws one title or entry and registers its hot letter, so a letter works only while its item is
// on screen. Returns the x where a next title would start.
int CMenu::DrawItem(int x, int y, short i, bool bHighlight, int nLength)
{
  // The highlight takes precedence over greying, so a greyed entry shows green while selected.
  setcolor(bHighlight ? GREEN : IsGreyed(i) ? DARKGRAY : WHITE);
  outtextxy(x + TEXT_DX, y + TEXT_DY, GetItemText(i, nLength));

  const char* pszLabel = m_ppszItems[i];
  const int nHot = pszLabel == MENU_SEPARATOR ? -1 : pszLabel[0] - '0';
  // '@' (or anything but a digit within the text) means no hot letter.
  if (nHot >= 0 && nHot <= 9 && nHot < static_cast<int>(std::strlen(pszLabel + 1))) {
    const char* pszShown = pszLabel + 1;
    char szPart[ITEM_TEXT_SIZE];
    std::strncpy(szPart, pszShown, static_cast<size_t>(nHot + 1));
    szPart[nHot + 1] = '\0';
    // The last item drawn keeps a letter. Entries are drawn after the titles, so with View open F
    // means Zoom to fit (30), not File (0).
    m_anHotKey[UpperCase(szPart[nHot])] = i;
    const int xEnd = x + UNDERLINE_DX + textwidth(szPart);
    szPart[nHot] = '\0';
    // The text measured with and without the hot letter gives the two ends of the underline.
    const int xStart = x + UNDERLINE_DX + textwidth(szPart);
    const int yLine = y + textheight(pszShown) + UNDERLINE_DY;
    line(xStart, yLine, xEnd, yLine);
  }

  setcolor(WHITE);
  return x + ItemWidth(i, nLength) + ITEM_GAP;
}

// Redraws the bar and, when m_nItem is not negative, the open menu's box. It also rebuilds what
// the input methods rely on: the hot letters, the last title for PrevMenu, and the title and box
// positions for Click. Each change of the selection therefore ends in a call to it.
void CMenu::Draw()
{
  ClearHotKeys();
  setfillstyle(EMPTY_FILL, WHITE);
  bar(0, 0, getmaxx(), m_nBarHeight - 1);

  int x = FIRST_TITLE_X;
  int xBox = 0;
  short nOpenTitle = -1;
  m_nTitles = 0;
  // No x from 0 up lies in a box that ends at -1, until a box is drawn below.
  m_xBoxRight = -1;
  for (short i = 0; m_ppszItems[i] != nullptr;) {
    line(x, 0, x, m_nBarHeight);
    if (i == m_nTitle) {
      xBox = x;
      nOpenTitle = i;
    }
    m_nLastTitle = i;
    x = DrawItem(x, 0, i, i == m_nTitle, -1);
    if (m_nTitles < MAX_TITLES) {
      m_anTitleItem[m_nTitles] = i;
      // Includes the gap after the title, so a click in the gap counts for the title on its left.
      m_axTitleEnd[m_nTitles] = static_cast<short>(x);
      ++m_nTitles;
    }
    while (m_ppszItems[i] != nullptr) ++i;
    // Steps over the null to the next title; at the table's end this lands on the second null and
    // the loop stops.
    ++i;
  }
  line(x, 0, x, m_nBarHeight);

  if (m_nItem < 0 || nOpenTitle < 0) {
    RestoreScreen();
    return;
  }

  int nMaxLeft = 0, nMaxRight = 0, nEntries = 0;
  for (short i = nOpenTitle + 1; m_ppszItems[i] != nullptr; ++i) {
    // Zeroed for each entry, because GetItemText leaves them alone for a separator or a label
    // without a hint.
    int nLeft = 0, nRight = 0;
    GetItemText(i, -1, &nLeft, &nRight);
    if (nLeft > nMaxLeft) nMaxLeft = nLeft;
    if (nRight > nMaxRight) nMaxRight = nRight;
    ++nEntries;
  }
  // The 1 keeps a space between the longest text and the longest hint. In View that is "Zoom to
  // fit" (11) and "<Ctrl+R>" (8), so 20 characters.
  const int nWidth = nMaxLeft + nMaxRight + 1;

  const int nLineHeight = textheight("W") + LINE_GAP;
  const int nTop = m_nBarHeight;
  // The first entry, padded to nWidth, sets the width of the whole box, so it should be one that
  // GetItemText pads: a label with a hint, or a separator.
  const int nRight = xBox + ItemWidth(static_cast<short>(nOpenTitle + 1), nWidth) + BOX_EXTRA_WIDTH;
  const int nBottom = nLineHeight * (nEntries + 1) + 4;
  // While the same box stays open only its entries are drawn again, over the same places.
  // RestoreScreen sets m_xSaved to 0, which no box has, as titles start at FIRST_TITLE_X.
  if (m_xSaved != xBox) {
    SaveScreen(xBox, nTop, nRight, nBottom);
    setfillstyle(EMPTY_FILL, WHITE);
    bar3d(xBox, nTop, nRight, nBottom, 0, 0);
    bar3d(xBox, nTop, nRight - 2, nBottom - 2, 0, 0);
  }

  m_xBoxLeft = static_cast<short>(xBox);
  m_yBoxTop = static_cast<short>(nTop);
  m_xBoxRight = static_cast<short>(nRight);
  m_yBoxBottom = static_cast<short>(nBottom);
  m_yFirstEntry = static_cast<short>(nTop + 2);
  m_nEntryHeight = static_cast<short>(nLineHeight);
  int y = nTop + 2;
  for (short i = nOpenTitle + 1; m_ppszItems[i] != nullptr; ++i) {
    DrawItem(xBox + 2, y, i, i == m_nItem, nWidth);
    y += nLineHeight;
  }
}

// Keeps the pixels a box will cover, in memory owned by m_pVideoMem until RestoreScreen frees it.
// The old box is taken off first; otherwise its memory would be lost and its pixels saved as
// background where the two overlap.
void CMenu::SaveScreen(int x1, int y1, int x2, int y2)
{
  RestoreScreen();
  m_xSaved = static_cast<short>(x1);
  m_ySaved = static_cast<short>(y1);
  m_pVideoMem = std::malloc(imagesize(x1, y1, x2, y2));
  SIG_ASSERT(m_pVideoMem, "MENU");
  getimage(x1, y1, x2, y2, m_pVideoMem);
}

void CMenu::RestoreScreen()
{
  if (m_pVideoMem == nullptr) return;
  putimage(m_xSaved, m_ySaved, m_pVideoMem, COPY_PUT);
  std::free(m_pVideoMem);
  m_pVideoMem = nullptr;
  m_xSaved = 0;
  m_ySaved = 0;
}

// Selects item i, a title or an entry, and returns true only for an entry. A title opens with its
// first entry highlighted: Select(24, true) gives m_nItem 25. For an entry the title is found by
// walking back to the null before it: 30 leads to 24. With bOpen false just the title is
// highlighted.
bool CMenu::Select(short i, bool bOpen)
{
  bool bEntry = false;
  m_nItem = m_nTitle = m_nActive = i;
  if (i == 0) {
    m_nItem = 1;
  } else if (m_ppszItems[i - 1] != nullptr) {
    while (m_nTitle > 0 && m_ppszItems[m_nTitle - 1] != nullptr) --m_nTitle;
    bEntry = true;
  } else {
    m_nItem = static_cast<short>(i + 1);
  }
  if (!bOpen) m_nItem = -1;
  Draw();
  return bEntry;
}

// True when the letter chose an entry, which HandleKey then treats as Enter; a title's letter
// opens its menu and gives false, as does an unused letter.
bool CMenu::HotKey(const char* what)
{
  SIG_ASSERT(what, "MENU");
  const short i = m_anHotKey[UpperCase(what[0])];
  return i >= 0 ? Select(i, true) : false;
}

void CMenu::Activate()
{
  m_nTitle = m_nActive = 0;
  m_nItem = -1;
  Draw();
}

// Leaves m_nCommand alone, so a command set just before closing survives for the caller.
void CMenu::Deactivate()
{
  m_nItem = m_nTitle = m_nActive = -1;
  Draw();
}

// From the first title it wraps to the last. From View (24) it steps to the null at 23 and back to
// Edit at 8. An open box stays open on the new menu's first entry.
void CMenu::PrevMenu()
{
  short nTitle = m_nLastTitle;
  if (m_nTitle > 0) {
    // Back over the null that ends the previous menu to its title.
    nTitle = static_cast<short>(m_nTitle - 1);
    while (nTitle > 0 && m_ppszItems[nTitle - 1] != nullptr) --nTitle;
  }
  if (m_nItem >= 0) {
    Select(static_cast<short>(nTitle + 1), true);
  } else {
    Select(nTitle, false);
  }
}

void CMenu::NextMenu()
{
  short i = m_nActive < 0 ? 0 : m_nActive;
  while (m_ppszItems[i] != nullptr) ++i;
  short nTitle = static_cast<short>(i + 1);
  // A null right after a menu's null is the table's end, so the last menu wraps to the first.
  if (m_ppszItems[nTitle] == nullptr) nTitle = 0;
  if (m_nItem >= 0) {
    Select(static_cast<short>(nTitle + 1), true);
  } else {
    Select(nTitle, false);
  }
}

// Wraps from the first entry to the last: in File, 1 becomes 0, the title, and then runs forward
// to 6. With no box open nothing moves.
void CMenu::PrevItem()
{
  if (m_nItem >= 0) {
    --m_nItem;
    if (m_nItem <= m_nTitle) {
      m_nItem = m_nTitle;
      while (m_ppszItems[m_nItem + 1] != nullptr) ++m_nItem;
    }
  }
  Draw();
}

// Opens the box when only the title is highlighted; past the last entry it wraps to the first.
void CMenu::NextItem()
{
  if (m_nItem < 0) {
    m_nItem = static_cast<short>(m_nTitle + 1);
  } else {
    ++m_nItem;
    if (m_ppszItems[m_nItem] == nullptr) m_nItem = static_cast<short>(m_nTitle + 1);
  }
  Draw();
}

// True when the menu used the click. A chosen entry is left in m_nCommand, which is -1 otherwise.
bool CMenu::Click(int x, int y)
{
  m_nCommand = -1;
  if (y >= 0 && y < m_nBarHeight && x >= FIRST_TITLE_X) {
    for (short k = 0; k < m_nTitles; ++k) {
      if (x >= m_axTitleEnd[k]) continue;
      const short nTitle = m_anTitleItem[k];
      if (IsActive() && m_nItem >= 0 && m_nTitle == nTitle) {
        Deactivate();  // a click on the open menu's title closes it
      } else {
        Select(nTitle, true);
      }
      return true;
    }
  }
  const bool bInBox = m_nItem >= 0 && x >= m_xBoxLeft && x <= m_xBoxRight && y > m_yBoxTop && y <= m_yBoxBottom;
  if (bInBox) {
    if (y < m_yFirstEntry) return true;
    // The entries of the open menu, one below the other from its title on.
    short i = m_nTitle;
    for (int yEntry = m_yFirstEntry; m_ppszItems[i + 1] != nullptr; yEntry += m_nEntryHeight) {
      ++i;
      // The first entry whose lower edge lies below y is the one clicked.
      if (y < yEntry + m_nEntryHeight) {
        if (m_ppszItems[i] == MENU_SEPARATOR) return true;  // a separator chooses nothing
        m_nCommand = i;
        Deactivate();
        return true;
      }
    }
    return true;
  }
  if (!IsActive()) return false;
  // A click beside an active menu closes it and is used up by that.
  Deactivate();
  return true;
}

// With the menu inactive, an accelerator sets m_nCommand and the key is still returned, so the
// caller has to look at m_nCommand. With it active, accelerators are not searched; Enter and hot
// letters return 0, other keys come back after moving or closing the menu.
WORD CMenu::HandleKey(WORD wKey)
{
  m_nCommand = -1;
  if (!IsActive()) {
    SIG_ASSERT(m_pMenuAccelerator, "MENU");
    for (short i = 0; m_pMenuAccelerator[i] != ACCEL_END; ++i) {
      // Without the test for 0 a wKey of 0 would match the first item without an accelerator.
      if (m_pMenuAccelerator[i] != 0 && m_pMenuAccelerator[i] == wKey) {
        m_nCommand = i;
        break;
      }
    }
    return wKey;
  }

  if (IsHotKeyChar(wKey)) {
    const char szKey[2] = {static_cast<char>(wKey), '\0'};
    // HotKey has already made the entry m_nItem, so the Enter case below picks it up: f with View
    // open gives command 30.
    wKey = HotKey(szKey) ? KEY_ENTER : 0;
  }

  switch (wKey) {
    case KEY_ENTER:
      // A separator can carry the highlight but is never a command.
      m_nCommand = (m_nItem >= 0 && m_ppszItems[m_nItem] == MENU_SEPARATOR) ? -1 : m_nItem;
      // Only after m_nCommand is taken, since this resets m_nItem to -1.
      Deactivate();
      return 0;
    case KEY_ESC:
      Deactivate();
      return KEY_ESC;
    case KEY_UP:
      PrevItem();
      break;
    case KEY_LEFT:
      PrevMenu();
      break;
    case KEY_RIGHT:
      NextMenu();
      break;
    case KEY_DOWN:
      NextItem();
      break;
    default:
      break;
  }
  return wKey;
}
