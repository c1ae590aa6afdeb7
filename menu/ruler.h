// A dotted vertical line over the trace area, moved with the cursor keys.
#pragma once

#include "platform/types.h"

class CGraph;
typedef void (*PFN_RULER_NOTIFY)(CGraph* pcgGraph, short x, short nMode);

class CRuler {
 public:
  CRuler(short xLeft, short yTop, short xRight, short yBottom, short xStart,
         CGraph* pcgGraph, PFN_RULER_NOTIFY pfnNotify, short nMode);
  ~CRuler();
  CRuler(const CRuler&) = delete;
  CRuler& operator=(const CRuler&) = delete;

  WORD HandleKey(WORD wKey);  // always 0: the ruler passes no key on
  short GetX() const { return m_x; }
  BYTE GetState() const { return m_nState; }
  void MoveTo(short x);

 private:
  void RestoreColumn();
  void Notify();

  short m_xLeft, m_yTop, m_xRight, m_yBottom;  // bounds of the line, pixels
  short m_x = -1;               // current column, -1 before the first placement
  short m_nPage;                // page step, (right - left) / 10
  void* m_pBuffer = nullptr;    // the column under the line (getimage format)
  PFN_RULER_NOTIFY m_pfnNotify; // called on every new position, may be null
  CGraph* m_pcgGraph;           // owner handed to the callback
  short m_nMode;                // readout mode counter, Insert adds 1
  BYTE m_nState = 0;            // 0 moving, 1 after Enter, 2 after Esc
};

// 900 Hz for 50 ms on the speaker.
void Beep();
