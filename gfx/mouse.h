// The mouse events of the window, waiting for the command loop. The loop
// listens only while it waits for a command; events at other times (a prompt,
// a recording, "press any key") are dropped, so a moved mouse is never a key.
// The first event that waits puts KEY_MOUSE into the keyboard buffer, which
// wakes a waiting GetKey; the loop then takes the events one at a time.
#pragma once

#include "gfx/window_backend.h"

inline constexpr int MOUSE_QUEUE_SIZE = 64;  // events waiting at most; more are dropped

void MouseListen(bool bListen);
bool MouseIsListening();
// Queues the event (a window's, or a test's directly): a move after a move
// replaces it, so a drag waits as one event.
void MousePutEvent(const GFX_MOUSE_EVENT& ev);
// The window's events: queued while listening, with KEY_MOUSE as said.
void MouseFromWindow(const GFX_MOUSE_EVENT* pEvent);
// The oldest event; false when none waits.
bool MouseTakeEvent(GFX_MOUSE_EVENT* pEvent);
bool MousePending();
void MouseClear();
