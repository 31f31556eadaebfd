#include "platform/user/messages.h"

#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/base/win_errors.h"
#include "platform/user/window_internal.h"
#include "platform/user/window_table.h"

namespace {

// A posted message with the machine it was posted on: a window's handle means nothing on another
// machine, where a new window may be given it again.
struct Posted {
  MSG msg;
  unsigned machine;
};

struct Queues {
  std::mutex mutex;
  std::map<std::thread::id, std::deque<Posted>> byThread;  // threads that run, each with its queue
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
  const unsigned machine = qv::user::detail::MachineGeneration();
  Queues& q = TheQueues();
  std::lock_guard lock(q.mutex);
  auto queue = q.byThread.find(thread);
  if (queue == q.byThread.end()) {
    // The window's thread has ended: nothing would ever run the message.
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  queue->second.push_back(Posted{MSG{hWnd, Msg, wParam, lParam, 0, POINT{0, 0}}, machine});
  return TRUE;
}

BOOL PeekMessageW(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
  if (!lpMsg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const unsigned machine = qv::user::detail::MachineGeneration();
  Queues& q = TheQueues();
  std::lock_guard lock(q.mutex);
  auto found = q.byThread.find(std::this_thread::get_id());
  if (found == q.byThread.end()) return FALSE;
  std::deque<Posted>& queue = found->second;
  for (auto it = queue.begin(); it != queue.end();) {
    // A destroyed window's messages are dropped, and so are those of a window of another machine.
    if (it->msg.hwnd && (it->machine != machine || !qv::user::detail::Find(it->msg.hwnd))) {
      it = queue.erase(it);
      continue;
    }
    if ((!hWnd || it->msg.hwnd == hWnd) && InRange(it->msg.message, wMsgFilterMin, wMsgFilterMax)) {
      *lpMsg = it->msg;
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
