#include "platform/user/messages.h"

#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/base/win_errors.h"
#include "platform/user/window_internal.h"

namespace {

struct Queues {
  std::mutex mutex;
  std::map<std::thread::id, std::deque<MSG>> byThread;  // threads that run, each with its queue
};

Queues& TheQueues() {
  static Queues* queues = new Queues;  // never destroyed: windows may post at exit
  return *queues;
}

// Made on a thread's first use of the queues; its end drops the thread's queue and what is in it,
// and later posts to that thread's windows are refused.
struct ThreadQueue {
  ThreadQueue() {
    Queues& q = TheQueues();
    std::lock_guard lock(q.mutex);
    q.byThread[std::this_thread::get_id()];
  }
  ~ThreadQueue() {
    Queues& q = TheQueues();
    std::lock_guard lock(q.mutex);
    q.byThread.erase(std::this_thread::get_id());
  }
};

void OwnQueue() { thread_local ThreadQueue queue; }

bool InRange(UINT message, UINT low, UINT high) {
  return (low == 0 && high == 0) || (message >= low && message <= high);
}

}  // namespace

LRESULT SendMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  auto w = qv::user::detail::FindOrFail(hWnd);
  if (!w) return 0;
  WNDPROC proc;
  {
    std::lock_guard lock(qv::user::detail::TableMutex());
    proc = w->proc;
  }
  // `w` keeps the window's object alive until the procedure returns, even if it destroys the window.
  return proc ? proc(hWnd, Msg, wParam, lParam) : 0;
}

BOOL PostMessageW(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  std::thread::id thread = std::this_thread::get_id();
  if (hWnd) {
    auto w = qv::user::detail::FindOrFail(hWnd);
    if (!w) return FALSE;
    thread = w->thread;
  } else {
    OwnQueue();
  }
  Queues& q = TheQueues();
  std::lock_guard lock(q.mutex);
  auto queue = q.byThread.find(thread);
  if (queue == q.byThread.end()) {
    // The window's thread has ended: nothing would ever run the message.
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  queue->second.push_back(MSG{hWnd, Msg, wParam, lParam, 0, POINT{0, 0}});
  return TRUE;
}

BOOL PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (!lpMsg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Queues& q = TheQueues();
  std::lock_guard lock(q.mutex);
  auto found = q.byThread.find(std::this_thread::get_id());
  if (found == q.byThread.end()) return FALSE;
  std::deque<MSG>& queue = found->second;
  for (auto it = queue.begin(); it != queue.end();) {
    // A destroyed window's messages are dropped.
    if (it->hwnd && !qv::user::detail::Find(it->hwnd)) {
      it = queue.erase(it);
      continue;
    }
    if ((!hWnd || it->hwnd == hWnd) && InRange(it->message, wMsgFilterMin, wMsgFilterMax)) {
      *lpMsg = *it;
      if (wRemoveMsg & PM_REMOVE) queue.erase(it);
      return TRUE;
    }
    ++it;
  }
  return FALSE;
}

LRESULT DispatchMessageW(const MSG* lpMsg) {
  if (!lpMsg || !lpMsg->hwnd || !qv::user::detail::Find(lpMsg->hwnd)) return 0;
  return SendMessageW(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

namespace qv::user::detail {

void EnsureThreadQueue() { OwnQueue(); }

}  // namespace qv::user::detail

namespace qv::user {

std::size_t PumpMessages() {
  std::size_t count = 0;
  MSG msg;
  for (;;) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (!msg.hwnd) continue;
      DispatchMessageW(&msg);
      ++count;
    }
    // An empty queue hands out the WM_PAINT windows are owed, one at a time.
    if (!detail::PaintOnePending()) return count;
    ++count;
  }
}

}  // namespace qv::user
