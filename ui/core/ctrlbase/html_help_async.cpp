#include "ui/core/ctrlbase/html_help_async.h"

#include <memory>

#include "platform/com/com.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/sync.h"
#include "platform/user/html_help.h"

namespace Qvpf {

namespace {

// What the worker needs; it owns the request, so a caller that stops waiting leaves it nothing
// dangling.
struct HelpRequest {
  HWND owner;
  std::u16string path;
  UINT command;
  DWORD_PTR data;
};

DWORD HelpThread(LPVOID parameter) {
  std::unique_ptr<HelpRequest> request(static_cast<HelpRequest*>(parameter));
  const HRESULT com = CoInitialize(nullptr);
  HtmlHelpW(request->owner, request->path.c_str(), request->command, request->data);
  if (SUCCEEDED(com)) CoUninitialize();
  return 0;
}

}  // namespace

bool ShowHtmlHelpAsync(HWND owner, const std::u16string& path, UINT command, DWORD_PTR data) {
  auto request = std::make_unique<HelpRequest>(HelpRequest{owner, path, command, data});
  HANDLE thread = CreateThread(nullptr, 0, HelpThread, request.get(), 0, nullptr);
  if (!thread) return false;
  request.release();
  const bool ended = WaitForSingleObject(thread, kHtmlHelpWaitMs) == WAIT_OBJECT_0;
  CloseHandle(thread);
  return ended;
}

}  // namespace Qvpf
