// The zoom history: the windows Zoom out returns to.
#pragma once

#include "timearith/word48.h"

inline constexpr short ZOOM_DEPTH = 20;  // windows that Zoom out can return to

// The windows Zoom out returns to, oldest first.
class CZoomStack {
 public:
  CZoomStack() = default;

  void Clear();
  // Saves the window unless ZOOM_DEPTH windows are held already.
  void Push(WORD48 ttMin, WORD48 ttMax);
  // Takes back the most recent window; false when none is saved.
  bool Pop(WORD48& ttMin, WORD48& ttMax);
  short GetCount() const;

 private:
  short m_nCount = 0;              // saved windows, 0..ZOOM_DEPTH
  WORD48 m_attMin[ZOOM_DEPTH] = {};  // left edges, ticks
  WORD48 m_attMax[ZOOM_DEPTH] = {};  // right edges, ticks
};

inline void CZoomStack::Clear() { m_nCount = 0; }
inline short CZoomStack::GetCount() const { return m_nCount; }
