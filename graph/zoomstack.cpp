// The zoom history: saving windows and taking them back.
#include "graph/zoomstack.h"

void CZoomStack::Push(WORD48 ttMin, WORD48 ttMax)
{
  if (m_nCount >= ZOOM_DEPTH) return;  // the zoom still happens, unremembered
  m_attMin[m_nCount] = ttMin;
  m_attMax[m_nCount] = ttMax;
  ++m_nCount;
}

bool CZoomStack::Pop(WORD48& ttMin, WORD48& ttMax)
{
  if (m_nCount <= 0) return false;
  --m_nCount;
  ttMin = m_attMin[m_nCount];
  ttMax = m_attMax[m_nCount];
  return true;
}
