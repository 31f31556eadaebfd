// Messages. SendMessageW runs the window's current procedure at once and answers its result.
// PostMessageW queues the message on the queue of the thread that made the window (a null window
// posts to the calling thread); nothing runs until the thread pumps: PeekMessageW/DispatchMessageW,
// or qv::user::PumpMessages, which runs the queue in FIFO order until it is empty, including what
// is posted meanwhile. Messages of windows destroyed before their turn are dropped. A message sent
// to a window of another thread runs on the sending thread: nothing here waits for another thread.
#pragma once

#include <cstddef>

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"

// 0 with ERROR_INVALID_WINDOW_HANDLE when the window is not a live window of this process.
LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// FALSE with ERROR_INVALID_WINDOW_HANDLE when the window is not a live window of this process, with
// ERROR_INVALID_THREAD_ID when the thread that made it has ended (its queue went with it).
BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// Messages of the calling thread's queue for hWnd (all when null) within the range (all when
// both are 0); PM_REMOVE takes the message off the queue.
BOOL PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg);
// Runs the message's window procedure; 0 for a thread message or a window that is gone.
LRESULT DispatchMessageW(const MSG* lpMsg);

namespace qv::user {

// Runs the calling thread's queue until it is empty, then sends WM_PAINT to its windows that have
// an update region (window_paint.h), one at a time, pumping again after each; answers the count of
// messages dispatched and paints sent. Thread messages (posted to no window) are taken off the
// queue and not dispatched.
std::size_t PumpMessages();

}  // namespace qv::user
