// The message queue: posted messages in order, then input from the host driver, then WM_PAINT for
// invalid windows, and only then a wait for the user. One queue, one thread.
#pragma once

#include "pm/core/types.h"

namespace pm {

// WinCreateMsgQueue size when cmsg is 0. Posting to a full queue fails.
inline constexpr ULONG kDefaultQueueSize = 4096;

HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL WinDestroyMsgQueue(HMQ hmq);

// Appends a message for a window. Fails for an invalid (or destroyed) window or a full queue.
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
// Appends a message for the queue itself (hwnd null), such as WM_QUIT.
BOOL WinPostQueueMsg(HMQ hmq, ULONG msg, MPARAM mp1, MPARAM mp2);
// Calls the window's procedure at once; 0 for an invalid window or one destroyed meanwhile.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Fills *pqmsg with the next message and returns FALSE when it is WM_QUIT. With a filter window
// only its messages (and its descendants') come; msgFirst..msgLast limits the numbers (0, 0: all).
// When nothing is pending it asks the host driver for input; when the driver has none to give
// (a headless run with nothing left), it returns a WM_QUIT and FALSE (see queueEndedByHost). While
// posted messages never let it wait, it still polls the driver (pollInput) at least every 20 ms of
// running and then lets waiting paints go first.
BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast);

inline constexpr ULONG PM_REMOVE = 0x0001u;
inline constexpr ULONG PM_NOREMOVE = 0x0000u;
// Like WinGetMsg but never waits: FALSE when nothing is pending (a pending WM_PAINT counts).
BOOL WinPeekMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFirst, ULONG msgLast, ULONG fl);
MRESULT WinDispatchMsg(HAB hab, const QMSG* pqmsg);

// True when WinGetMsg returned its last WM_QUIT because the host could give no more input, the
// user closed the display, or a stop was requested.
bool queueEndedByHost();

// Ends the message loops at their next look at the queue (within one message, or one wait of the
// host): from then on every WinGetMsg returns FALSE with WM_QUIT. Safe in a signal handler.
void requestStop();
bool stopRequested();

// Nothing posted, no input waiting and nothing to paint.
bool queueIdle();
// Dispatches every pending message (paints included) until the queue is idle, without waiting.
// Stops early at WM_QUIT, which stays in the queue; returns the number of messages dispatched.
ULONG dispatchUntilIdle(HAB hab = 0);

// Number of posted messages waiting (input and paints not counted).
ULONG postedMessageCount();

}  // namespace pm
