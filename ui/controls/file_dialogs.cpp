#include "ui/controls/file_dialogs.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "framework/settings/devmode/paper_info.h"
#include "platform/kernel/files.h"
#include "platform/kernel/system_folders.h"
#include "platform/user/dialog_items.h"
#include "platform/user/message_box.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

constexpr UINT kSubmitButtonText = 23083;

bool IsFolder(const std::u16string& path) {
  if (path.empty() || path.size() >= kFileDialogChars) return false;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Copies at most capacity - 1 characters and the NUL.
void CopyBounded(const std::u16string& text, WCHAR* buffer, std::size_t capacity) {
  const std::size_t length = std::min(text.size(), capacity - 1);
  std::copy_n(text.data(), length, buffer);
  buffer[length] = 0;
}

bool ClimbsUp(const std::u16string& path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of(u"\\/", start);
    if (end == std::u16string::npos) end = path.size();
    if (path.compare(start, end - start, u"..") == 0) return true;
    start = end + 1;
  }
  return false;
}

// Every level of the path that is not a folder is made, from the first backslash on, then the
// whole path; false at the first level that cannot be made. A drive ("C:") is not a level.
bool CreateEachLevel(const std::u16string& path) {
  std::size_t next = path.find(u'\\');
  while (true) {
    const std::u16string level = next == std::u16string::npos ? path : path.substr(0, next);
    const bool drive = level.size() == 2 && level[1] == u':';
    if (!level.empty() && !drive && !IsFolder(level) && !CreateDirectoryW(level.c_str(), nullptr)) return false;
    if (next == std::u16string::npos) return true;
    next = path.find(u'\\', next + 1);
  }
}

std::u16string CurrentFolder() {
  WCHAR buffer[kFileDialogChars] = {};
  const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(kFileDialogChars), buffer);
  return length > 0 && length < kFileDialogChars ? std::u16string(buffer, length) : std::u16string();
}

// "X:\..." or "\\server\...": a stored folder is never made below whatever the current directory is.
bool IsAbsolute(const std::u16string& path) {
  const char16_t letter = path.empty() ? u'\0' : static_cast<char16_t>(path[0] | 0x20);
  const bool drive = path.size() >= 3 && letter >= u'a' && letter <= u'z' && path[1] == u':' && path[2] == u'\\';
  return drive || path.starts_with(u"\\\\");
}

// The walk of both dialogs (see file_dialogs.h); true when the folder was there or made.
bool MakeStartFolder(std::u16string& path) {
  if (path.size() >= kFileDialogChars || !IsAbsolute(path) || ClimbsUp(path) || !CreateEachLevel(path)) {
    path = GetMyDocumentsFolder();
    return false;
  }
  return true;
}

// The chosen path split at its last backslash; false for a path without a folder or a file name.
bool SplitChosenPath(const WCHAR* chosen, std::u16string& folder, std::u16string& fileName) {
  const std::u16string path(chosen);
  const std::size_t slash = path.rfind(u'\\');
  if (slash == std::u16string::npos || slash + 1 >= path.size()) return false;
  folder = path.substr(0, slash + 1);
  fileName = path.substr(slash + 1);
  return true;
}

UINT_PTR SubmitFormHook(HWND window, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* record = reinterpret_cast<const OPENFILENAMEW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, record ? record->lCustData : 0);
    return 0;
  }
  if (message != WM_NOTIFY) return 0;
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  auto* dialog = reinterpret_cast<CCommOpenFileDlg*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!header || header->code != CDN_INITDONE || !dialog || !dialog->GetDataMgr()) return 0;
  std::u16string text;
  if (dialog->GetDataMgr()->GetResourceString(kSubmitButtonText, text) && !text.empty())
    SetDlgItemTextW(GetParent(window), IDOK, text.c_str());
  return 0;
}

}  // namespace

std::size_t BuildFileFilter(const FileFilterList& filters, WCHAR* buffer, std::size_t capacity) {
  if (!buffer || capacity < 2) return 0;
  std::size_t used = 0;
  for (const auto& [description, pattern] : filters) {
    const auto bad = [](const std::u16string& part) { return part.empty() || part.find(u'\0') != std::u16string::npos; };
    if (bad(description) || bad(pattern)) continue;
    // Both strings with their NULs, and room left for the list's closing NUL.
    if (used + description.size() + pattern.size() + 3 > capacity) break;
    for (const std::u16string* part : {&description, &pattern}) {
      std::copy(part->begin(), part->end(), buffer + used);
      used += part->size();
      buffer[used++] = 0;
    }
  }
  if (used == 0) buffer[used++] = 0;
  buffer[used++] = 0;
  return used;
}

// ---- the open dialog

CCommOpenFileDlg::CCommOpenFileDlg(HWND owner, IDataMgr_UI* dataMgr, DWORD createMissingFolders)
    : owner_(owner), dataMgr_(dataMgr), createMissingFolders_(createMissingFolders) {}

void CCommOpenFileDlg::AddFilter(const std::u16string& description, const std::u16string& pattern) {
  filters_.emplace_back(description, pattern);
}

bool CCommOpenFileDlg::EnsureFolder(std::u16string& path) {
  if (IsFolder(path)) return true;
  if (createMissingFolders_ == 0) {
    path = CurrentFolder();
    return false;
  }
  MakeStartFolder(path);
  return false;
}

void CCommOpenFileDlg::FillDialogRecord(CommOpenFileBlock& block) {
  OPENFILENAMEW& record = block.record;
  record.lStructSize = OPENFILENAMEW_SIZE32;
  record.hwndOwner = owner_;
  record.Flags = flags_;
  record.lpstrFile = block.file;
  record.nMaxFile = static_cast<DWORD>(kFileDialogChars);
  record.lpstrFileTitle = block.fileTitle;
  record.nMaxFileTitle = static_cast<DWORD>(kFileDialogChars);
  CopyBounded(title_, block.title, kFileDialogChars);
  record.lpstrTitle = block.title;
  std::u16string folder = initialFolder_;
  EnsureFolder(folder);
  CopyBounded(folder, block.initialFolder, kFileDialogChars);
  record.lpstrInitialDir = block.initialFolder;
  BuildFileFilter(filters_, block.filter, kFileDialogChars);
  record.lpstrFilter = block.filter;
  record.nFilterIndex = 1;
}

bool CCommOpenFileDlg::RunDialog(std::u16string& folder, std::u16string& fileName) {
  auto block = std::make_unique<CommOpenFileBlock>();
  std::memset(block.get(), 0, sizeof(CommOpenFileBlock));
  FillDialogRecord(*block);
  if (!GetOpenFileNameW(&block->record)) return false;
  return SplitChosenPath(block->file, folder, fileName);
}

void CCommOpenFileDlg_SubmitForm::FillDialogRecord(CommOpenFileBlock& block) {
  CCommOpenFileDlg::FillDialogRecord(block);
  block.record.Flags |= OFN_EXPLORER | OFN_ENABLEHOOK;
  block.record.lpfnHook = &SubmitFormHook;
  block.record.lCustData = reinterpret_cast<LPARAM>(static_cast<CCommOpenFileDlg*>(this));
}

// ---- the save dialog

void CCommSaveFileDlg::AddFilter(const std::u16string& description, const std::u16string& pattern) {
  filters_.emplace_back(description, pattern);
}

bool CCommSaveFileDlg::EnsureFolder(std::u16string& path) {
  if (IsFolder(path)) return true;
  MakeStartFolder(path);
  return true;
}

bool CCommSaveFileDlg::RunDialog(std::u16string& folder, std::u16string& fileName) {
  WCHAR file[kFileDialogChars] = {};
  WCHAR fileTitle[kFileDialogChars] = {};
  WCHAR filter[kFileDialogChars] = {};
  CopyBounded(defaultName_, file, kFileDialogChars);
  std::u16string start = initialFolder_;
  EnsureFolder(start);
  BuildFileFilter(filters_, filter, kFileDialogChars);
  OPENFILENAMEW record{};
  record.lStructSize = OPENFILENAMEW_SIZE32;
  record.hwndOwner = owner_;
  record.Flags = flags_;
  record.lpstrFile = file;
  record.nMaxFile = static_cast<DWORD>(kFileDialogChars);
  record.lpstrFileTitle = fileTitle;
  record.nMaxFileTitle = static_cast<DWORD>(kFileDialogChars);
  record.lpstrTitle = title_.c_str();
  record.lpstrInitialDir = start.c_str();
  record.lpstrFilter = filter;
  record.nFilterIndex = 1;
  if (!GetSaveFileNameW(&record)) {
    CommDlgExtendedError();
    return false;
  }
  return SplitChosenPath(file, folder, fileName);
}

}  // namespace Qvpf
