/*
 * Opens a help file through HtmlHelpW on a thread of its own and waits a limited time for the
 * answer. The library entry is looked up once under a lock and cached. Each call packs its
 * arguments into a shared request, gives the thread its own share and reads the result only if the
 * thread ended in time. A running count, raised before a thread starts and lowered as its last
 * step, lets a test wait for stragglers.
 */
#include "ui/core/ctrlbase/html_help_async.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/com/com.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/sync.h"
#include "platform/user/window.h"

namespace Qvpf {

namespace {

using HtmlHelpProc = HWND (*)(HWND, LPCWSTR, UINT, DWORD_PTR);

std::atomic<DWORD> g_waitMs{kHtmlHelpWaitMs};
std::mutex g_entryMutex;
HtmlHelpProc g_entry = nullptr;

// The library stays loaded once its entry is found; a failed look-up is tried again next time.
HtmlHelpProc HtmlHelpEntry() {
  std::lock_guard lock(g_entryMutex);
  if (g_entry) return g_entry;
  HMODULE library = LoadLibraryW(u"hhctrl.ocx");
  if (!library) return nullptr;
  g_entry = reinterpret_cast<HtmlHelpProc>(GetProcAddress(library, "HtmlHelpW"));
  // Balances the load, so repeated failed look-ups do not pile up library references.
  if (!g_entry) FreeLibrary(library);
  return g_entry;
}

// What the caller and the worker share; the last of the two to let go frees it.
struct HelpRequest {
  HtmlHelpProc entry;
  std::u16string file;
  UINT command;
  DWORD_PTR data;
  std::atomic<HWND> result{nullptr};
};

// Help threads still running, for the test seam.
std::mutex g_runningMutex;
std::condition_variable g_runningEnded;
int g_running = 0;

void CountThread(int step) {
  std::lock_guard lock(g_runningMutex);
  g_running += step;
  if (g_running == 0) g_runningEnded.notify_all();
}

DWORD HelpThread(LPVOID parameter) {
  {
    // The inner block frees this share before CountThread(-1), so a count of 0 means no thread
    // still holds a request.
    std::unique_ptr<std::shared_ptr<HelpRequest>> held(static_cast<std::shared_ptr<HelpRequest>*>(parameter));
    HelpRequest& request = **held;
    const HRESULT com = CoInitialize(nullptr);
    request.result = request.entry(GetDesktopWindow(), request.file.c_str(), request.command, request.data);
    // CoUninitialize may only pair with a successful CoInitialize; S_FALSE counts as success too.
    if (SUCCEEDED(com)) CoUninitialize();
  }
  CountThread(-1);
  return 0;
}

}  // namespace

HWND ShowHtmlHelpAsync(HWND, const std::u16string& file, UINT command, DWORD_PTR data) {
  HtmlHelpProc entry = HtmlHelpEntry();
  if (!entry) return nullptr;
  auto request = std::make_shared<HelpRequest>();
  request->entry = entry;
  request->file = file;
  request->command = command;
  request->data = data;
  auto threadShare = std::make_unique<std::shared_ptr<HelpRequest>>(request);
  // Counted before the start, since a quick thread could otherwise count down first and take
  // g_running to -1.
  CountThread(1);
  HANDLE thread = CreateThread(nullptr, 0, HelpThread, threadShare.get(), 0, nullptr);
  if (!thread) {
    CountThread(-1);
    return nullptr;
  }
  // The thread now owns the share and may already have deleted it; release() only forgets the
  // pointer.
  threadShare.release();
  const bool ended = WaitForSingleObject(thread, g_waitMs.load()) == WAIT_OBJECT_0;
  CloseHandle(thread);
  return ended ? request->result.load() : nullptr;
}

void SetHtmlHelpWaitForTest(DWORD waitMs) {
  g_waitMs = waitMs == 0 ? kHtmlHelpWaitMs : waitMs;
  std::lock_guard lock(g_entryMutex);
  g_entry = nullptr;
}

void WaitForHtmlHelpThreadsForTest() {
  std::unique_lock lock(g_runningMutex);
  g_runningEnded.wait(lock, [] { return g_running == 0; });
}

}  // namespace Qvpf
