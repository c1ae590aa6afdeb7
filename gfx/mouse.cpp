/*
 * Holds waiting events in a fixed ring, tracked by oldest index and count; MouseFromWindow fills
 * it while listening, MouseTakeEvent empties it.
 */
#include "gfx/mouse.h"

#include "platform/keys.h"
#include "platform/pc.h"

namespace {

GFX_MOUSE_EVENT g_aevQueue[MOUSE_QUEUE_SIZE];  // ring of waiting events
int g_nFirst = 0;                              // index of the oldest
int g_nCount = 0;                              // events waiting
bool g_bListening = false;                     // MouseListen

}  // namespace

void MouseListen(bool bListen) { g_bListening = bListen; }

bool MouseIsListening() { return g_bListening; }

void MousePutEvent(const GFX_MOUSE_EVENT& ev)
{
  // An empty ring has no last event: with g_nFirst 0 the index below would be -1.
  if (g_nCount > 0 && ev.bAction == MOUSE_MOVE) {
    GFX_MOUSE_EVENT& evLast = g_aevQueue[(g_nFirst + g_nCount - 1) % MOUSE_QUEUE_SIZE];
    if (evLast.bAction == MOUSE_MOVE) {
      evLast = ev;
      return;
    }
  }
  if (g_nCount == MOUSE_QUEUE_SIZE) return;
  g_aevQueue[(g_nFirst + g_nCount) % MOUSE_QUEUE_SIZE] = ev;
  ++g_nCount;
}

void MouseFromWindow(const GFX_MOUSE_EVENT* pEvent)
{
  if (!g_bListening) return;
  // Read before queuing, since only an event entering an empty ring brings the key; a reader must
  // drain the ring to be woken again.
  const bool bWasEmpty = g_nCount == 0;
  MousePutEvent(*pEvent);
  if (bWasEmpty) KeyboardPutKey(static_cast<BYTE>(PcScan::Mouse), 0);
}

bool MouseTakeEvent(GFX_MOUSE_EVENT* pEvent)
{
  if (g_nCount == 0) return false;
  *pEvent = g_aevQueue[g_nFirst];
  g_nFirst = (g_nFirst + 1) % MOUSE_QUEUE_SIZE;
  --g_nCount;
  return true;
}

bool MousePending() { return g_nCount > 0; }

// g_nFirst can stay where it is, as slots are counted from it.
void MouseClear() { g_nCount = 0; }
