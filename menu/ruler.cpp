// The ruler: a dotted vertical line that keeps the pixel column under it.
#include "platform/keys.h"
#include "menu/ruler.h"

#include <cstdlib>

#include "gfx/graphics.h"
#include "platform/pc.h"
#include "platform/sysassert.h"

namespace {

constexpr unsigned DOTTED_PATTERN = 0x00FF;  // 8 pixels drawn, 8 left out

constexpr unsigned BEEP_HZ = 900;
constexpr unsigned BEEP_MS = 50;

}  // namespace

void Beep()
{
  SpeakerBeep(BEEP_HZ, BEEP_MS);
}

CRuler::CRuler(short xLeft, short yTop, short xRight, short yBottom, short xStart,
               CGraph* pcgGraph, PFN_RULER_NOTIFY pfnNotify, short nMode)
    : m_xLeft(xLeft),
      m_yTop(yTop),
      m_xRight(xRight),
      m_yBottom(yBottom),
      m_nPage(static_cast<short>((xRight - xLeft) / 10)),
      m_pfnNotify(pfnNotify),
      m_pcgGraph(pcgGraph),
      m_nMode(nMode)
{
  // A saved column holds only its on-screen rows, the same for every column on
  // the screen: size the buffer for one there, which a left bound off the
  // screen would not give.
  m_pBuffer = std::malloc(imagesize(0, yTop, 0, yBottom));
  SIG_ASSERT(m_pBuffer, "RULER");
  MoveTo(xStart < 0 ? xLeft : xStart);
}

CRuler::~CRuler()
{
  if (m_pBuffer != nullptr) {
    RestoreColumn();
    std::free(m_pBuffer);
  }
}

void CRuler::RestoreColumn()
{
  if (m_x < 0) return;
  putimage(m_x, m_yTop, m_pBuffer, COPY_PUT);
}

void CRuler::Notify()
{
  if (m_pfnNotify != nullptr && m_pcgGraph != nullptr) m_pfnNotify(m_pcgGraph, m_x, m_nMode);
}

void CRuler::MoveTo(short x)
{
  if (x == m_x) return;
  RestoreColumn();
  m_x = x;
  Notify();
  getimage(x, m_yTop, x, m_yBottom, m_pBuffer);
  setlinestyle(USERBIT_LINE, DOTTED_PATTERN, NORM_WIDTH);
  line(x, m_yTop, x, m_yBottom);
  setlinestyle(SOLID_LINE, 0, NORM_WIDTH);
}

WORD CRuler::HandleKey(WORD wKey)
{
  m_nState = 0;
  // Wider than the columns so that a step past a bound is still seen as one.
  int x = m_x;
  switch (wKey) {
    case KEY_ENTER: m_nState = 1; break;
    case KEY_ESC: m_nState = 2; break;
    case KEY_LEFT: x -= 1; break;
    case KEY_RIGHT: x += 1; break;
    case KEY_CTRL_LEFT: x -= 5; break;
    case KEY_CTRL_RIGHT: x += 5; break;
    case KEY_ALT_LEFT: x -= 10; break;
    case KEY_ALT_RIGHT: x += 10; break;
    case KEY_PGUP: x -= m_nPage; break;
    case KEY_PGDN: x += m_nPage; break;
    case KEY_HOME: x = m_xLeft; break;
    case KEY_END: x = m_xRight; break;
    case KEY_INSERT:
      ++m_nMode;
      Notify();
      break;
    default:
      return 0;
  }
  if (x < m_xLeft) {
    x = m_xLeft;
    Beep();
  }
  if (x > m_xRight) {
    x = m_xRight;
    Beep();
  }
  MoveTo(static_cast<short>(x));
  return 0;
}
